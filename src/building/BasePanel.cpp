/*
 * Draws the edit view's ground with fixed-function OpenGL: a grey quad centred on the origin, a
 * grid every kGridStep, red axis strokes and an optional underlay chosen by file suffix.
 * UpdateCorners sets the corners from width and length and empties the grid arrays, so the next
 * Draw rebuilds them. A picture underlay must first be loaded with LoadUnderlayTexture in the
 * current context; Draw only binds that texture. A drawing underlay is painted by one process-wide
 * callback set through SetDrawingPainter.
 */
#include "building/BasePanel.h"

#include "core/GLQt.h"
#include "core/Object.h"

#include <QDebug>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <utility>

namespace {

constexpr float kStrongGreyX = 0.58f;
constexpr float kStrongGreyZ = 0.4f;
constexpr float kGridGrey = 0.7f;
constexpr int kMetre = 100;
constexpr int kAxisStroke = 20;
// Pictures taller than this are shown at this height.
constexpr int kMaxPictureHeight = 600;
// Centimetres of ground per scaled picture pixel.
constexpr double kCentimetresPerPixel = 3.0;
constexpr int kFallbackPictureSize = 128;
constexpr unsigned int kFallbackPixel = 12;

CBasePanel::DrawingPainter& DrawingPainterSlot()
{
    static CBasePanel::DrawingPainter painter;
    return painter;
}

} // namespace

UnderlayKind ClassifyUnderlay(const QString& path)
{
    // suffix() is the text after the last dot: floor.v2.png gives png and is a Picture.
    const QString suffix = QFileInfo(path).suffix();
    if (suffix == QLatin1String("png") || suffix == QLatin1String("jpg")
        || suffix == QLatin1String("bmp"))
        return UnderlayKind::Picture;
    if (suffix == QLatin1String("dxf"))
        return UnderlayKind::Drawing;
    return UnderlayKind::None;
}

QSizeF UnderlayPictureExtent(const QSize& pixels, double scale)
{
    double w = pixels.width();
    double h = pixels.height();
    // A 1200 x 900 picture is brought to 800 x 600; at scale 1 it covers 2400 x 1800 cm.
    if (h > kMaxPictureHeight) {
        w = w / h * kMaxPictureHeight;
        h = kMaxPictureHeight;
    }
    return QSizeF(w * scale * kCentimetresPerPixel, h * scale * kCentimetresPerPixel);
}

float GridLineGrey(int coordinate, bool constantX)
{
    // C++ remainder gives 0 for negative multiples too, so -200 is a whole-metre line.
    if (coordinate % kMetre == 0)
        return constantX ? kStrongGreyX : kStrongGreyZ;
    return kGridGrey;
}

CBasePanel::CBasePanel(int width, int length)
    : m_nWidth(width)
    , m_nLength(length)
{
    UpdateCorners();
}

CBasePanel::~CBasePanel()
{
    ReleaseUnderlayTexture();
}

void CBasePanel::SetDrawingPainter(DrawingPainter painter)
{
    DrawingPainterSlot() = std::move(painter);
}

void CBasePanel::UpdateCorners()
{
    // Integer halving drops an odd centimetre: a width of 1001 puts the corners at -500 and 500, a
    // quad 1000 wide.
    const int hw = m_nWidth / 2;
    const int hl = m_nLength / 2;
    m_ptCorner[0] = CPlanPoint(-hw, -hl);
    m_ptCorner[1] = CPlanPoint(-hw, hl);
    m_ptCorner[2] = CPlanPoint(hw, hl);
    m_ptCorner[3] = CPlanPoint(hw, -hl);
    m_gridVertices.clear();
    m_gridColours.clear();
}

void CBasePanel::BuildGrid()
{
    const CPlanPoint& c0 = m_ptCorner[0];
    const CPlanPoint& c2 = m_ptCorner[2];
    auto addLine = [this](int x1, int z1, int x2, int z2, float grey) {
        // Each line adds two vertices of three ints (x, height, z) and an RGB grey per vertex, so
        // both arrays grow by six values per line and stay in step for glDrawArrays.
        m_gridVertices.insert(m_gridVertices.end(), { x1, kGridHeight, z1, x2, kGridHeight, z2 });
        m_gridColours.insert(m_gridColours.end(), { grey, grey, grey, grey, grey, grey });
    };
    // Stepping in 64 bits keeps a panel reaching the int limits from overflowing.
    for (long long x = c0.x; x <= c2.x; x += kGridStep)
        addLine(int(x), c0.y, int(x), c2.y, GridLineGrey(int(x), true));
    // The bound is inclusive, so corners at -500 and 500 with step 20 give 51 lines each way, the
    // last on the far edge.
    for (long long z = c0.y; z <= c2.y; z += kGridStep)
        addLine(c0.x, int(z), c2.x, int(z), GridLineGrey(int(z), false));
}

void CBasePanel::ReleaseUnderlayTexture()
{
    if (m_uUnderlayTexture == 0)
        return;
    // A texture of a context that is gone went with it.
    if (m_pTextureContext && QOpenGLContext::currentContext() == m_pTextureContext)
        glDeleteTextures(1, &m_uUnderlayTexture);
    m_uUnderlayTexture = 0;
    m_pTextureContext = nullptr;
}

GLuint CBasePanel::LoadUnderlayTexture(const QString& file)
{
    // Returning here keeps the old texture, as no GL call can be made without a context.
    if (file.isEmpty() || !QOpenGLContext::currentContext())
        return 0;
    QImage image(file);
    if (image.isNull()) {
        qWarning() << "could not read image file using single-color instead:" << file;
        image = QImage(kFallbackPictureSize, kFallbackPictureSize, QImage::Format_RGB32);
        image.fill(kFallbackPixel);
    }
    // GL rows run bottom-up.
    const QImage gl = image.convertToFormat(QImage::Format_RGBA8888).mirrored();
    if (gl.isNull())
        return 0;
    // The old texture goes only once the new image is ready, so a failed conversion keeps it.
    ReleaseUnderlayTexture();
    glGenTextures(1, &m_uUnderlayTexture);
    m_pTextureContext = QOpenGLContext::currentContext();
    // RGBA rows are uploaded with alignment 1; GL's default of 4 is put back afterwards for later
    // uploads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, m_uUnderlayTexture);
    // gluBuild2DMipmaps rescales pictures of any size and builds every mipmap level; the 3 asks
    // for three colour components, dropping alpha.
    gluBuild2DMipmaps(
        GL_TEXTURE_2D, 3, gl.width(), gl.height(), GL_RGBA, GL_UNSIGNED_BYTE, gl.constBits());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return m_uUnderlayTexture;
}

void CBasePanel::Draw(QPaintDevice* device, const UnderlayState& underlay)
{
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);

    glColor3fv(m_colour);
    glBegin(GL_QUADS);
    for (const CPlanPoint& c : m_ptCorner)
        glVertex3i(c.x, kGroundHeight, c.y);
    glEnd();

    if (m_gridVertices.empty())
        BuildGrid();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_INT, 0, m_gridVertices.data());
    glColorPointer(3, GL_FLOAT, 0, m_gridColours.data());
    // The vertex count is the number of ints divided by 3: 102 lines give 612 ints and 204
    // vertices.
    glDrawArrays(GL_LINES, 0, GLsizei(m_gridVertices.size() / 3));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);

    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_LINES);
    glVertex3i(-kAxisStroke, 0, 0);
    glVertex3i(kAxisStroke, 0, 0);
    glVertex3i(0, 0, -kAxisStroke);
    glVertex3i(0, 0, kAxisStroke);
    glEnd();

    if (!underlay.hidden && !underlay.file.isEmpty() && QFileInfo::exists(underlay.file)) {
        switch (ClassifyUnderlay(underlay.file)) {
        case UnderlayKind::Picture:
            DrawUnderlayImage(underlay);
            break;
        case UnderlayKind::Drawing:
            DrawUnderlayDrawing(device);
            break;
        case UnderlayKind::None:
            break;
        }
    }

    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_COLOR_MATERIAL);
    glPopClientAttrib();
    glPopAttrib();
}

void CBasePanel::DrawUnderlayImage(const UnderlayState& underlay)
{
    // The header is read only when the path changes; an unreadable file leaves an invalid size,
    // which skips the draw.
    if (m_szSizedPicture != underlay.file) {
        m_szSizedPicture = underlay.file;
        m_pictureSize = QImageReader(underlay.file).size();
    }
    if (!m_pictureSize.isValid())
        return;
    const QSizeF extent = UnderlayPictureExtent(m_pictureSize, underlay.scale);
    const float hw = float(extent.width() / 2.0);
    const float hh = float(extent.height() / 2.0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_uUnderlayTexture);
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-hw, 0.0f, hh);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(hw, 0.0f, hh);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(hw, 0.0f, -hh);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-hw, 0.0f, -hh);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

void CBasePanel::DrawUnderlayDrawing(QPaintDevice* device)
{
    const DrawingPainter& paint = DrawingPainterSlot();
    if (!device || !paint)
        return;
    QPainter painter(device);
    paint(painter);
    painter.end();
}

void CBasePanel::DrawPickQuad()
{
    // The two names pushed here mark a hit on this quad during GL picking; both are popped
    // afterwards, leaving the name stack as it was found.
    glPushName(ObjectType::kBuilding);
    glPushName(ObjectType::kGroundPick);
    glDisable(GL_LIGHTING);
    glBegin(GL_QUADS);
    for (const CPlanPoint& c : m_ptCorner)
        glVertex3i(c.x, kGroundHeight, c.y);
    glEnd();
    glEnable(GL_LIGHTING);
    glPopName();
    glPopName();
}
