/*
 * Renders a tile pattern into an offscreen framebuffer and turns the result into one mipmapped,
 * repeating texture. The constructor checks the pattern size, a current context, the framebuffer
 * entry points and the GL size limits, then either lays copies of the shape over the repeat or
 * keeps the shape as it stands, and hands over to Render. Render saves the caller's state with
 * SavedGLState, switches to plain fixed-function drawing, uploads a texture per tile, draws a
 * white ground and every tile quad into a renderbuffer, reads the pixels back and uploads them
 * with UploadMipmapped. It restores the caller's state before deleting the framebuffer, the
 * renderbuffer and the tile textures; only the pattern texture survives.
 */
#include "core/GL.h"

#include "render/TextureFBO.h"

#include "core/PatternLayout.h"
#include "platform/GLContext.h"

#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// The framebuffer, matrices and the states outside the attribute stacks that rendering changes.
// Everything else goes onto the attribute stacks.
class SavedGLState
{
public:
    // False when an attribute stack is full: pushing would fail and popping would then take the
    // caller's entry.
    bool Save()
    {
        // A depth equal to the maximum means one more push would overflow, so Save refuses before
        // changing anything.
        GLint depth = 0;
        GLint maxDepth = 0;
        glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
        glGetIntegerv(GL_MAX_ATTRIB_STACK_DEPTH, &maxDepth);
        GLint clientDepth = 0;
        GLint maxClientDepth = 0;
        glGetIntegerv(GL_CLIENT_ATTRIB_STACK_DEPTH, &clientDepth);
        glGetIntegerv(GL_MAX_CLIENT_ATTRIB_STACK_DEPTH, &maxClientDepth);
        if (depth >= maxDepth || clientDepth >= maxClientDepth)
            return false;

        // Read before the push so these are the caller's values; Restore binds them again before
        // popping.
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_drawFramebuffer);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_readFramebuffer);
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &m_renderbuffer);
        glGetIntegerv(GL_CURRENT_PROGRAM, &m_program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &m_activeTexture);
        glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &m_packBuffer);
        glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &m_unpackBuffer);
        glGetIntegerv(GL_MATRIX_MODE, &m_matrixMode);

        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);

        // The texture matrix is per unit; unit 0 is the one whose matrix Render loads with
        // identity.
        glActiveTexture(GL_TEXTURE0);
        glGetFloatv(GL_PROJECTION_MATRIX, m_projection);
        glGetFloatv(GL_MODELVIEW_MATRIX, m_modelView);
        glGetFloatv(GL_TEXTURE_MATRIX, m_texture);
        // Lets Restore do nothing when Save failed, and do nothing on a second call.
        m_saved = true;
        return true;
    }

    void Restore()
    {
        if (!m_saved)
            return;
        // Bindings and matrices go back first, so the pops below apply to the caller's own
        // framebuffers and unit 0.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_drawFramebuffer));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(m_readFramebuffer));
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(m_renderbuffer));
        glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(m_packBuffer));
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(m_unpackBuffer));
        glUseProgram(static_cast<GLuint>(m_program));

        glActiveTexture(GL_TEXTURE0);
        glMatrixMode(GL_TEXTURE);
        glLoadMatrixf(m_texture);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(m_modelView);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(m_projection);

        // Popped after the caller's framebuffers are bound again, so their draw and read buffers
        // get back the values saved from them.
        glPopClientAttrib();
        glPopAttrib();
        // Matrix mode and active unit are set last, because loading the three matrices above
        // switched both.
        glMatrixMode(static_cast<GLenum>(m_matrixMode));
        glActiveTexture(static_cast<GLenum>(m_activeTexture));
        m_saved = false;
    }

private:
    bool m_saved = false;
    GLint m_drawFramebuffer = 0;
    GLint m_readFramebuffer = 0;
    GLint m_renderbuffer = 0;
    GLint m_program = 0;
    GLint m_activeTexture = GL_TEXTURE0;
    GLint m_packBuffer = 0;
    GLint m_unpackBuffer = 0;
    GLint m_matrixMode = GL_MODELVIEW;
    GLfloat m_projection[16] = {};
    GLfloat m_modelView[16] = {};
    GLfloat m_texture[16] = {};
};

// Render calls each of these through its pointer, so a single missing one stops the pattern before
// any GL work.
bool HasFramebufferFunctions()
{
    return glGenFramebuffers != nullptr && glBindFramebuffer != nullptr
        && glFramebufferRenderbuffer != nullptr && glCheckFramebufferStatus != nullptr
        && glGenRenderbuffers != nullptr && glRenderbufferStorage != nullptr
        && glDeleteFramebuffers != nullptr && glDeleteRenderbuffers != nullptr
        && glGenerateMipmap != nullptr && glActiveTexture != nullptr && glUseProgram != nullptr
        && glBindBuffer != nullptr;
}

// Used both to cap the pattern's side and to fit tile pictures before upload.
GLint MaxTextureSize()
{
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

// Plain, tightly packed pixel transfers whatever the caller had set.
void ResetPixelStore()
{
    // Each unpack setting is paired with its pack counterpart, so uploads and the read-back both
    // see tightly packed rows.
    const GLenum modes[][2] = {
        { GL_UNPACK_ROW_LENGTH, GL_PACK_ROW_LENGTH },
        { GL_UNPACK_SKIP_ROWS, GL_PACK_SKIP_ROWS },
        { GL_UNPACK_SKIP_PIXELS, GL_PACK_SKIP_PIXELS },
        { GL_UNPACK_IMAGE_HEIGHT, GL_PACK_IMAGE_HEIGHT },
        { GL_UNPACK_SKIP_IMAGES, GL_PACK_SKIP_IMAGES },
        { GL_UNPACK_SWAP_BYTES, GL_PACK_SWAP_BYTES },
        { GL_UNPACK_LSB_FIRST, GL_PACK_LSB_FIRST },
    };
    for (const auto& pair : modes) {
        glPixelStorei(pair[0], 0);
        glPixelStorei(pair[1], 0);
    }
    // Alignment 4 adds no padding here: an RGBA8 row is width x 4 bytes, always a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
}

// Fixed-function drawing of flat, textured quads: nothing of the caller's 3D set-up may apply.
void SetPlainDrawingState()
{
    // GL_TEXTURE_2D is switched on again per tile in Render; everything else stays off for the
    // whole pattern.
    const GLenum off[] = { GL_LIGHTING, GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE, GL_ALPHA_TEST,
        GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_FOG, GL_COLOR_LOGIC_OP, GL_COLOR_MATERIAL,
        GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q, GL_TEXTURE_1D,
        GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP };
    for (GLenum capability : off)
        glDisable(capability);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    // Units above 0 are disabled one by one, so only unit 0 can texture the quads; the loop ends
    // back on unit 0.
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    for (GLint unit = 1; unit < units; ++unit) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        glDisable(GL_TEXTURE_1D);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_3D);
        glDisable(GL_TEXTURE_CUBE_MAP);
    }
    glActiveTexture(GL_TEXTURE0);
    if (glUseProgram != nullptr)
        glUseProgram(0);
    // With no pixel buffers bound, the pointers passed to glTexImage2D and glReadPixels address
    // client memory, not buffer offsets.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    ResetPixelStore();
}

// A mipmapped, repeating texture of RGBA bytes; 0 when the upload failed.
GLuint UploadMipmapped(const unsigned char* rgba, int width, int height)
{
    if (rgba == nullptr || width <= 0 || height <= 0)
        return 0;
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // The trilinear minifying filter needs the mipmap levels generated at the end.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Full size, not rounded to powers of two: one texel stays one plan unit.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // A failed glTexImage2D leaves level 0 without the requested width, so the name is deleted and
    // 0 returned instead of an incomplete texture.
    GLint storedWidth = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &storedWidth);
    if (storedWidth != width) {
        glDeleteTextures(1, &id);
        return 0;
    }
    glGenerateMipmap(GL_TEXTURE_2D);
    return id;
}

// No vertical flip here, so the picture's first row lands at v = 0; tile pictures are flipped in
// LoadTileImage instead.
GLuint UploadImage(const QImage& image)
{
    if (image.isNull())
        return 0;
    const QImage rgba = image.format() == QImage::Format_RGBA8888
        ? image
        : image.convertToFormat(QImage::Format_RGBA8888);
    const GLint maxSize = MaxTextureSize();
    // Each side is clamped on its own, ignoring aspect: with a limit of 8192, a 9000 x 3000
    // picture becomes 8192 x 3000.
    if (rgba.width() > maxSize || rgba.height() > maxSize) {
        const QImage fitted = rgba.scaled(std::min(rgba.width(), maxSize),
            std::min(rgba.height(), maxSize), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        return UploadMipmapped(fitted.constBits(), fitted.width(), fitted.height());
    }
    return UploadMipmapped(rgba.constBits(), rgba.width(), rgba.height());
}

// Tile t's picture scaled to the tile's plan size, rows bottom-up as GL expects.
QImage LoadTileImage(const SpliceShape& shape, int t)
{
    const QString name = shape.GetTileName(t);
    QImage loaded(name);
    if (loaded.isNull()) {
        std::fprintf(stderr, "tile pattern: cannot load tile picture \"%s\"\n",
            name.toLocal8Bit().constData());
        return {};
    }
    // Corners 4t and 4t + 2 are opposite corners of tile t; corners (10, 20) and (60, 45) give a
    // 50 x 25 picture.
    const CPlanPoint c0 = shape.GetCorner(4 * t);
    const CPlanPoint c2 = shape.GetCorner(4 * t + 2);
    const int width = std::abs(c2.x - c0.x);
    const int height = std::abs(c2.y - c0.y);
    if (width == 0 || height == 0)
        return {};
    // mirrored() flips vertically, so the picture's bottom row becomes the first row GL uploads.
    return loaded.convertToFormat(QImage::Format_RGBA8888)
        .mirrored()
        .scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// Under Render's projection this quad covers the whole framebuffer.
void DrawQuad(int width, int height)
{
    glBegin(GL_QUADS);
    glVertex2i(0, 0);
    glVertex2i(width, 0);
    glVertex2i(width, height);
    glVertex2i(0, height);
    glEnd();
}

} // namespace

// Every early return leaves the texture id 0; after a failure past the size check the width and
// height stay set.
TextureFBO::TextureFBO(const SpliceShape* shape, const QImage* image)
{
    if (shape == nullptr)
        return;
    m_nWidth = shape->GetPatternWidth();
    m_nHeight = shape->GetPatternHeight();
    if (m_nWidth <= 0 || m_nHeight <= 0) {
        std::fprintf(stderr, "pattern texture: empty pattern (%d x %d)\n", m_nWidth, m_nHeight);
        return;
    }
    if (!HasCurrentGLContext()) {
        std::fprintf(stderr, "pattern texture: no current GL context\n");
        return;
    }
    if (!HasFramebufferFunctions()) {
        std::fprintf(stderr, "pattern texture: framebuffer objects are not available\n");
        return;
    }
    GLint maxRenderbuffer = 0;
    GLint maxViewport[2] = {};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    // The pattern is at once a texture, a renderbuffer and a viewport at one pixel per plan unit,
    // so the smallest of the limits applies.
    const GLint maxSide
        = std::min({ MaxTextureSize(), maxRenderbuffer, maxViewport[0], maxViewport[1] });
    if (m_nWidth > maxSide || m_nHeight > maxSide) {
        std::fprintf(stderr, "pattern texture: %d x %d exceeds the GL limit of %d\n", m_nWidth,
            m_nHeight, maxSide);
        return;
    }

    // The laid-out copies are drawn instead of the shape itself; with an image the single shape is
    // kept unchanged.
    if (image == nullptr)
        m_listShape = layoutPattern(*shape);
    else
        m_listShape.push_back(*shape);
    Render(*shape, image);
}

void TextureFBO::Render(const SpliceShape& shape, const QImage* image)
{
    // Returning here leaves GL untouched and the texture id 0.
    SavedGLState saved;
    if (!saved.Save()) {
        std::fprintf(stderr, "pattern texture: GL attribute stack is full\n");
        return;
    }
    SetPlainDrawingState();

    const int W = m_nWidth;
    const int H = m_nHeight;

    // One texture per tile; a given image is uploaded once and shared by all tiles.
    std::vector<GLuint> tileTextures(static_cast<size_t>(shape.GetTileCount()), 0);
    // The same id fills every slot; the clean-up at the end removes the duplicates before
    // deleting.
    if (image != nullptr) {
        const GLuint shared = UploadImage(*image);
        std::fill(tileTextures.begin(), tileTextures.end(), shared);
    } else {
        // A picture that fails to load yields a null QImage, which UploadImage turns into 0 for
        // that tile.
        for (int t = 0; t < shape.GetTileCount(); ++t)
            tileTextures[static_cast<size_t>(t)] = UploadImage(LoadTileImage(shape, t));
    }

    // Identity texture matrix keeps the tile coordinates exactly as GetTexCoord returns them.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Projection and viewport share the size, so one plan unit is one pixel: with W = 200, x = 200
    // is the right edge.
    gluOrtho2D(0, W, 0, H);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, W, H);

    GLuint framebuffer = 0;
    GLuint colour = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, W, H);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    // An incomplete framebuffer skips drawing, but the state is still restored and the objects
    // deleted below.
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

    if (!complete) {
        std::fprintf(stderr, "pattern texture: %d x %d framebuffer is not complete\n", W, H);
    } else {
        // The read buffer must name the attachment for glReadPixels to read the rendered pattern.
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);

        // Where the copies leave gaps the white ground shows; tiles meet without joints.
        glColor4f(1.f, 1.f, 1.f, 1.f);
        DrawQuad(W, H);

        // Copies from the layout may hold more tiles than the source shape; tiles beyond the
        // uploaded list get texture 0 and stay white.
        for (const SpliceShape& copy : m_listShape) {
            for (int t = 0; t < copy.GetTileCount(); ++t) {
                CPlanPoint p[4];
                for (int k = 0; k < 4; ++k)
                    p[k] = copy.GetCorner(4 * t + k);
                if (p[2].x == p[0].x || p[2].y == p[0].y)
                    continue; // cut away by the layout
                const GLuint texture = t < static_cast<int>(tileTextures.size())
                    ? tileTextures[static_cast<size_t>(t)]
                    : 0;
                // A tile whose picture could not be loaded shows the white drawing colour.
                if (texture != 0) {
                    glEnable(GL_TEXTURE_2D);
                    glBindTexture(GL_TEXTURE_2D, texture);
                } else {
                    glDisable(GL_TEXTURE_2D);
                }
                // The drawing colour is white and the environment is modulate, so a textured tile
                // shows its picture unchanged.
                glBegin(GL_QUADS);
                for (int k = 0; k < 4; ++k) {
                    float u = 0.f;
                    float v = 0.f;
                    copy.GetTexCoord(4 * t + k, u, v);
                    glTexCoord2f(u, v);
                    // Pattern y runs down, GL's up: y = 0 lands on the framebuffer's top row.
                    glVertex3f(float(p[k].x), float(H - p[k].y), 0.f);
                }
                glEnd();
            }
        }
        glDisable(GL_TEXTURE_2D);

        // Allocating W x H x 4 bytes can fail for large patterns; the failure is reported and the
        // texture id stays 0.
        bool haveBuffer = true;
        try {
            m_pixels.assign(static_cast<size_t>(W) * static_cast<size_t>(H) * 4, 0);
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "pattern texture: no memory for %d x %d pixels\n", W, H);
            m_pixels.clear();
            haveBuffer = false;
        }
        if (haveBuffer) {
            // glReadPixels fills bottom row first, which with the y flip puts the pattern's y = H
            // edge at the start of the buffer.
            glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
            // This texture is not deleted here; the id stays readable through GetTextureId.
            m_nTextureId = UploadMipmapped(m_pixels.data(), W, H);
            if (m_nTextureId == 0)
                std::fprintf(stderr, "pattern texture: upload of %d x %d failed\n", W, H);
        }
    }

    // Deleted only once the caller's framebuffers are bound again: deleting a bound one would
    // fall back to framebuffer 0, which is not the view's own inside a GL widget.
    saved.Restore();
    // glDelete* ignores names of 0, so objects whose creation failed cause no error here.
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colour);
    // Sorting then unique leaves a shared image's id once, and 0 from failed uploads is removed:
    // {7, 7, 7} becomes {7}, {0, 5, 6} becomes {5, 6}.
    std::sort(tileTextures.begin(), tileTextures.end());
    tileTextures.erase(std::unique(tileTextures.begin(), tileTextures.end()), tileTextures.end());
    tileTextures.erase(
        std::remove(tileTextures.begin(), tileTextures.end(), 0u), tileTextures.end());
    if (!tileTextures.empty())
        glDeleteTextures(static_cast<GLsizei>(tileTextures.size()), tileTextures.data());
}
