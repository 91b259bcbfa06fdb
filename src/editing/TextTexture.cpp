/*
 * Turns text into GL textures and draws them as flat labels at projected world points.
 * RenderTextImage paints the text on a transparent image with a one pixel margin, and
 * UploadImageTexture makes that image an RGBA texture. CTextTextureCache keeps these textures for
 * one GL context, keyed by font, colour and text. DrawTextAt projects the world point, gets the
 * entry from Find, and draws a pixel-aligned quad over the scene.
 */
#include "editing/TextTexture.h"

#include "core/GLQt.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

GLuint UploadImageTexture(const QImage& image)
{
    if (image.isNull() || !QOpenGLContext::currentContext())
        return 0;
    // Flipped because GL takes the first row as the bottom. RGBA8888 rows are a multiple of 4
    // bytes, which matches the unpack alignment below.
    const QImage gl = image.convertToFormat(QImage::Format_RGBA8888).mirrored();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, gl.width(), gl.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
        gl.constBits());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

int TextBaseline(const QFont& font)
{
    // One pixel below the ascent, matching the one pixel top margin of the rendered image.
    return QFontMetrics(font).ascent() + 1;
}

QImage RenderTextImage(const QString& text, const QFont& font, const QColor& colour)
{
    const QFontMetrics metrics(font);
    // Advance plus 2 leaves a pixel on each side, so empty text still gives a 2 pixel wide image.
    const int width = std::max(1, metrics.horizontalAdvance(text) + 2);
    const int height = std::max(1, metrics.height() + 2);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(1, TextBaseline(font), text);
    painter.end();
    return image;
}

CTextTextureCache::~CTextTextureCache()
{
    Clear();
}

void CTextTextureCache::Clear()
{
    // GL names can only be deleted while their own context is current; otherwise they are just
    // forgotten. m_pContext is reset either way.
    if (m_pContext && QOpenGLContext::currentContext() == m_pContext) {
        for (const Entry& entry : std::as_const(m_entries))
            glDeleteTextures(1, &entry.texture);
    }
    m_entries.clear();
    m_pContext = nullptr;
}

const CTextTextureCache::Entry* CTextTextureCache::Find(
    const QString& text, const QFont& font, const QColor& colour)
{
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (!current)
        return nullptr;
    if (current != m_pContext) {
        // Names of another context are not ours to delete here; that context frees them.
        m_entries.clear();
        m_pContext = current;
    }
    // The same text in another font or colour is a separate entry.
    const QString key
        = font.key() + QLatin1Char('|') + colour.name(QColor::HexArgb) + QLatin1Char('|') + text;
    auto it = m_entries.constFind(key);
    if (it != m_entries.constEnd())
        return &it.value();
    if (m_entries.size() >= kMaxEntries) {
        // Clear also nulls m_pContext, so it is set again to tie the new entry to this context.
        Clear();
        m_pContext = current;
    }
    const QImage image = RenderTextImage(text, font, colour);
    Entry entry;
    entry.texture = UploadImageTexture(image);
    // A failed upload is not cached, so the next call tries again.
    if (entry.texture == 0)
        return nullptr;
    entry.width = image.width();
    entry.height = image.height();
    entry.baseline = TextBaseline(font);
    // The pointer stays valid only until the next insertion or clear, since inserting may rehash.
    return &m_entries.insert(key, entry).value();
}

void CTextTextureCache::DrawTextAt(
    const CVector3& world, const QString& text, const QFont& font, const QColor& colour)
{
    GLdouble modelview[16];
    GLdouble projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble wx = 0.0;
    GLdouble wy = 0.0;
    GLdouble wz = 0.0;
    // A window depth outside 0 to 1 lies before the near plane or past the far plane.
    if (gluProject(world.x, world.y, world.z, modelview, projection, viewport, &wx, &wy, &wz)
            != GL_TRUE
        || wz < 0.0 || wz > 1.0)
        return;
    const Entry* entry = Find(text, font, colour);
    if (!entry)
        return;

    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit equals one pixel, with the origin at the viewport's bottom left and y pointing up.
    glOrtho(
        viewport[0], viewport[0] + viewport[2], viewport[1], viewport[1] + viewport[3], -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, entry->texture);
    // Draws the texel colours as they are, ignoring the current colour.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // The margin and baseline offsets put the image's baseline start on the projected point. For
    // example, (100.6, 200.2) with baseline 12 and height 18 gives left 99, top 212 and bottom
    // 194.
    const float left = float(std::floor(wx)) - 1.0f;
    const float top = float(std::floor(wy)) + float(entry->baseline);
    const float bottom = top - float(entry->height);
    const float right = left + float(entry->width);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(left, bottom);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(right, bottom);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(right, top);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(left, top);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}
