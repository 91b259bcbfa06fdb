/*
 * Tests that TextureFBO renders a SpliceShape pattern into an offscreen texture, reads its pixels
 * back and hands the texture to the caller. The pattern is either a half brick cut from a QImage
 * or a laid two-tile pattern whose tile pictures are loaded from files. Helpers build the source
 * images, compare colours within a tolerance and map pattern points to rows of the read-back
 * buffer. GLStateSnapshot is taken before and after each construction so the tests can check that
 * none of the caller's GL state leaks. The fixture passes each result to Own, and TearDown deletes
 * the recorded textures.
 */
#include "support/GLTestContext.h"

#include "render/TextureFBO.h"

#include "core/SpliceShape.h"
#include "platform/GLContext.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Channels are held as int, not unsigned char, so differences can go negative under std::abs in
// sameColour.
struct Rgba
{
    int r, g, b, a;
};

const Rgba kRed { 255, 0, 0, 255 };
const Rgba kBlue { 0, 0, 255, 255 };
const Rgba kWhite { 255, 255, 255, 255 };

bool sameColour(const Rgba& a, const Rgba& b)
{
    // Each channel, alpha included, may differ by at most 2: 253 matches 255, but 252 does not.
    return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2
        && std::abs(a.a - b.a) <= 2;
}

// The read-back pixel at pattern point (x, y); y runs down from the pattern's top edge.
Rgba patternPixel(const TextureFBO& fbo, int x, int y)
{
    const int row = fbo.GetHeight() - 1 - y; // rows are read back bottom-up
    // The index is computed in size_t, 4 bytes per RGBA pixel. For example, width 300, height
    // 1200, point (2, 0) gives row 1199 and i = (1199 * 300 + 2) * 4 = 1438808.
    const size_t i = (static_cast<size_t>(row) * fbo.GetWidth() + x) * 4;
    const std::vector<unsigned char>& p = fbo.GetPixels();
    // The unsigned char bytes widen to int in the Rgba.
    return { p[i], p[i + 1], p[i + 2], p[i + 3] };
}

// Columns below width / 2 take the left colour. For width 300 that is columns 0..149; for an odd
// width of 5 it is only columns 0 and 1.
QImage twoColourImage(int width, int height, const QColor& left, const QColor& right)
{
    QImage image(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, x < width / 2 ? left : right);
    }
    return image;
}

// Uses EXPECT_TRUE rather than ASSERT_TRUE because gtest's ASSERT macros only work in functions
// returning void. QImage::save picks the file format from the name's suffix.
QString writeSolidImage(const QTemporaryDir& dir, const char* name, const QColor& colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(QString::fromUtf8(name));
    EXPECT_TRUE(image.save(path));
    return path;
}

// The GL state a pattern rendering could disturb in the caller's context.
struct GLStateSnapshot
{
    // Each field is filled by Take from one glGet or glIsEnabled query and compared exactly by
    // expectSameState.
    GLint drawFramebuffer, readFramebuffer, renderbuffer, program, activeTexture, matrixMode;
    GLint viewport[4];
    GLint texture2DUnit0, texture2DUnit1, envModeUnit0, unpackAlignment, packAlignment;
    GLboolean lighting, depthTest, blend, texture2DEnabledUnit0;
    GLfloat projection[16], modelView[16], textureMatrixUnit0[16];
    GLfloat colour[4], clearColour[4];

    static GLStateSnapshot Take()
    {
        // Value-initialised, so every field starts at zero before its query fills it.
        GLStateSnapshot s {};
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.drawFramebuffer);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &s.readFramebuffer);
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &s.renderbuffer);
        glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeTexture);
        glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
        glGetIntegerv(GL_VIEWPORT, s.viewport);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &s.unpackAlignment);
        glGetIntegerv(GL_PACK_ALIGNMENT, &s.packAlignment);
        s.lighting = glIsEnabled(GL_LIGHTING);
        s.depthTest = glIsEnabled(GL_DEPTH_TEST);
        s.blend = glIsEnabled(GL_BLEND);
        glGetFloatv(GL_CURRENT_COLOR, s.colour);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clearColour);
        glGetFloatv(GL_PROJECTION_MATRIX, s.projection);
        glGetFloatv(GL_MODELVIEW_MATRIX, s.modelView);

        // Texture bindings, the env mode, GL_TEXTURE_2D enable and the texture matrix belong to
        // the active unit. The unit is therefore switched to read them: unit 1 first, then unit 0,
        // where the remaining per-unit values are read.
        glActiveTexture(GL_TEXTURE1);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture2DUnit1);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture2DUnit0);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.envModeUnit0);
        s.texture2DEnabledUnit0 = glIsEnabled(GL_TEXTURE_2D);
        glGetFloatv(GL_TEXTURE_MATRIX, s.textureMatrixUnit0);
        // Puts back the active unit saved above, so taking a snapshot does not change the state it
        // records.
        glActiveTexture(static_cast<GLenum>(s.activeTexture));
        return s;
    }
};

// Uses EXPECT rather than ASSERT so that every differing field is reported in one run. Matrices
// and colours are compared for exact equality.
void expectSameState(const GLStateSnapshot& before, const GLStateSnapshot& after)
{
    EXPECT_EQ(after.drawFramebuffer, before.drawFramebuffer);
    EXPECT_EQ(after.readFramebuffer, before.readFramebuffer);
    EXPECT_EQ(after.renderbuffer, before.renderbuffer);
    EXPECT_EQ(after.program, before.program);
    EXPECT_EQ(after.activeTexture, before.activeTexture);
    EXPECT_EQ(after.matrixMode, before.matrixMode);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(after.viewport[i], before.viewport[i]) << "viewport " << i;
    EXPECT_EQ(after.texture2DUnit0, before.texture2DUnit0);
    EXPECT_EQ(after.texture2DUnit1, before.texture2DUnit1);
    EXPECT_EQ(after.envModeUnit0, before.envModeUnit0);
    EXPECT_EQ(after.unpackAlignment, before.unpackAlignment);
    EXPECT_EQ(after.packAlignment, before.packAlignment);
    EXPECT_EQ(after.lighting, before.lighting);
    EXPECT_EQ(after.depthTest, before.depthTest);
    EXPECT_EQ(after.blend, before.blend);
    EXPECT_EQ(after.texture2DEnabledUnit0, before.texture2DEnabledUnit0);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(after.projection[i], before.projection[i]) << "projection " << i;
        EXPECT_EQ(after.modelView[i], before.modelView[i]) << "model-view " << i;
        EXPECT_EQ(after.textureMatrixUnit0[i], before.textureMatrixUnit0[i]) << "texture " << i;
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(after.colour[i], before.colour[i]) << "colour " << i;
        EXPECT_EQ(after.clearColour[i], before.clearColour[i]) << "clear colour " << i;
    }
}

class TextureFBOTest : public GLTest
{
protected:
    void TearDown() override
    {
        // Deletes every texture recorded by Own before the base fixture's teardown runs.
        for (GLuint id : m_textures)
            glDeleteTextures(1, &id);
        GLTest::TearDown();
    }

    // The result texture belongs to the caller; the test frees it.
    void Own(const TextureFBO& fbo)
    {
        // An id of 0 means construction produced no texture, so there is nothing to free.
        if (fbo.GetTextureId() != 0)
            m_textures.push_back(fbo.GetTextureId());
    }

    std::vector<GLuint> m_textures;
};

} // namespace

TEST_F(TextureFBOTest, HalfBrickOfATwoColourImage)
{
    // The tile image: left half red, right half blue.
    const QImage image = twoColourImage(300, 600, Qt::red, Qt::blue);
    SpliceShape shape;
    ASSERT_TRUE(shape.SetHalfBrickPattern("board.jpg", 300, 600));

    const TextureFBO fbo(&shape, &image);
    Own(fbo);
    ASSERT_NE(fbo.GetTextureId(), 0u);
    ASSERT_EQ(fbo.GetWidth(), 300);
    // The half brick doubles the height: two 600-pixel rows of a 300-wide tile give 1200.
    ASSERT_EQ(fbo.GetHeight(), 1200);
    ASSERT_EQ(fbo.GetPixels().size(), 300u * 1200u * 4u);

    // Upper row: the whole image. Lower row: left half shows the image's right half (blue),
    // right half its left half (red). Columns and rows next to colour edges are skipped.
    int checked = 0;
    // Rows step by 7 and columns by 3. Skipping points within 1 of the edges at y 600 and x 150
    // leaves 172 rows times 98 columns, 16856 checks, which satisfies the EXPECT_GT below.
    for (int y = 0; y < 1200; y += 7) {
        if (std::abs(y - 600) <= 1)
            continue;
        for (int x = 2; x < 298; x += 3) {
            if (std::abs(x - 150) <= 1)
                continue;
            const bool upper = y < 600;
            const bool left = x < 150;
            // Upper-left and lower-right are red; upper-right and lower-left are blue.
            const Rgba expected = (upper == left) ? kRed : kBlue;
            const Rgba actual = patternPixel(fbo, x, y);
            ASSERT_TRUE(sameColour(actual, expected))
                << "at (" << x << ", " << y << "): " << actual.r << " " << actual.g << " "
                << actual.b << " " << actual.a;
            ++checked;
        }
    }
    EXPECT_GT(checked, 10000);

    // The texture holds the same pixels, repeats and has its mipmaps.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, fbo.GetTextureId());
    // Texture level 0 is read into a buffer of the same size as GetPixels and must match it byte
    // for byte.
    std::vector<unsigned char> level0(fbo.GetPixels().size());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, level0.data());
    EXPECT_TRUE(level0 == fbo.GetPixels());
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR_MIPMAP_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(value, GL_REPEAT);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
    EXPECT_EQ(value, GL_REPEAT);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &value);
    // A level 1 of width 150, half of 300, shows that mipmaps were generated.
    EXPECT_EQ(value, 150);
    // Rebinds the texture that was bound before, since the context is shared with later tests.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureFBOTest, GapsBetweenLaidTilesStayWhite)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString red = writeSolidImage(dir, "red.png", Qt::red);
    const QString blue = writeSolidImage(dir, "blue.png", Qt::blue);

    // Kind 2: A 40 x 20 beside B 20 x 20; B's tile is cut to half height, so every copy leaves
    // a 20 x 10 gap under it.
    SpliceShape shape;
    ASSERT_TRUE(shape.SetTwoTilePattern(2, { red, 40, 20 }, { blue, 20, 20 }));
    // Tile t's corners are 4t..4t+3, and the check below reads corner 4t as the minimum and 4t+2
    // as the maximum. Moving B's corners 5 and 6 to y = 10 leaves B covering x 40..60 and y 0..10.
    shape.SetCorner(5, 40, 10);
    shape.SetCorner(6, 60, 10);

    const TextureFBO fbo(&shape, nullptr);
    Own(fbo);
    ASSERT_NE(fbo.GetTextureId(), 0u);
    ASSERT_EQ(fbo.GetWidth(), 100);
    ASSERT_EQ(fbo.GetHeight(), 40);

    // Expected colours from the laid copies: the tile covering a pixel's centre, else white.
    const std::vector<SpliceShape>& laid = fbo.GetLaidShapes();
    ASSERT_GT(laid.size(), 1u);
    // Index 0 counts red pixels, 1 blue pixels and 2 white pixels.
    int counts[3] = {};
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 100; ++x) {
            Rgba expected = kWhite;
            int which = 2;
            // Tile bounds are half-open. If several laid copies cover a pixel, the last one in the
            // list sets the expected colour.
            for (const SpliceShape& copy : laid) {
                for (int t = 0; t < copy.GetTileCount(); ++t) {
                    const CPlanPoint p0 = copy.GetCorner(4 * t);
                    const CPlanPoint p2 = copy.GetCorner(4 * t + 2);
                    if (x >= p0.x && x < p2.x && y >= p0.y && y < p2.y) {
                        expected = t == 0 ? kRed : kBlue;
                        which = t;
                    }
                }
            }
            const Rgba actual = patternPixel(fbo, x, y);
            ASSERT_TRUE(sameColour(actual, expected))
                << "at (" << x << ", " << y << "): " << actual.r << " " << actual.g << " "
                << actual.b;
            ++counts[which];
        }
    }
    // Each of the three colours must appear at least once, so the test cannot pass on a single
    // colour.
    EXPECT_GT(counts[2], 0);
    EXPECT_GT(counts[0], 0);
    EXPECT_GT(counts[1], 0);
}

TEST_F(TextureFBOTest, TileWhosePictureIsMissingIsWhite)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString blue = writeSolidImage(dir, "blue.png", Qt::blue);
    SpliceShape shape;
    // SetTwoTilePattern accepts a path to a file that does not exist. The failure only shows up
    // when the picture is loaded for rendering.
    ASSERT_TRUE(
        shape.SetTwoTilePattern(2, { dir.filePath("missing.png"), 40, 20 }, { blue, 20, 20 }));

    const TextureFBO fbo(&shape, nullptr);
    Own(fbo);
    ASSERT_NE(fbo.GetTextureId(), 0u);
    // Motif as built: A at x 0..40, B at 40..60, both in rows 0..20.
    EXPECT_TRUE(sameColour(patternPixel(fbo, 20, 10), kWhite));
    EXPECT_TRUE(sameColour(patternPixel(fbo, 50, 10), kBlue));
}

TEST_F(TextureFBOTest, NothingToRenderGivesTextureZero)
{
    GLint maxSize = 0;
    // Used to build a pattern one pixel wider than any texture the context allows.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    SpliceShape empty;
    SpliceShape rejected;
    // Width 0. The test then uses whatever shape SetHalfBrickPattern leaves behind.
    rejected.SetHalfBrickPattern("board.jpg", 0, 100);
    SpliceShape tooWide;
    // The shape itself accepts this width, so the refusal must come from TextureFBO.
    ASSERT_TRUE(tooWide.SetHalfBrickPattern("board.jpg", maxSize + 1, 2));
    const QImage image = twoColourImage(4, 4, Qt::red, Qt::blue);

    struct Case
    {
        const char* name;
        const SpliceShape* shape;
        const QImage* image;
    };
    const Case cases[] = {
        { "no shape", nullptr, &image },
        { "empty pattern", &empty, nullptr },
        { "rejected half brick", &rejected, &image },
        { "wider than any texture", &tooWide, &image },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken per case, so every failure path is checked for leftover GL state.
        const GLStateSnapshot before = GLStateSnapshot::Take();
        const TextureFBO fbo(c.shape, c.image);
        Own(fbo);
        EXPECT_EQ(fbo.GetTextureId(), 0u);
        EXPECT_TRUE(fbo.GetPixels().empty());
        expectSameState(before, GLStateSnapshot::Take());
    }
}

TEST(TextureFBOWithoutContextTest, GivesTextureZero)
{
    // Releases the shared test context, so TextureFBO is constructed with no current context at
    // all.
    GLTestContext::Instance().DoneCurrent();
    ASSERT_FALSE(HasCurrentGLContext());
    SpliceShape shape;
    ASSERT_TRUE(shape.SetHalfBrickPattern("board.jpg", 30, 60));
    const QImage image = twoColourImage(30, 60, Qt::red, Qt::blue);
    const TextureFBO fbo(&shape, &image);
    EXPECT_EQ(fbo.GetTextureId(), 0u);
    EXPECT_TRUE(fbo.GetPixels().empty());
}

TEST_F(TextureFBOTest, LeavesTheCallersGLStateAsItWas)
{
    // The caller's frame: cleared green, drawn with lighting, blending and its own matrices.
    glClearColor(0.f, 1.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
    // Viewport, matrices, enables, current colour and pixel-store alignments are all set to
    // non-default values, so a restore to defaults would be detected.
    glViewport(3, 5, 101, 77);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-5, 7, -3, 9, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1.f, 2.f, -3.f);
    glRotatef(30.f, 0.f, 0.f, 1.f);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glColor4f(0.2f, 0.4f, 0.6f, 0.8f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 2);

    GLuint callerTextures[2] = {};
    glGenTextures(2, callerTextures);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, callerTextures[1]);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, callerTextures[0]);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glScalef(2.f, 3.f, 1.f);
    // Leaves unit 1 active and the model-view matrix mode current. The restored active unit and
    // matrix mode are therefore checked against values other than the ones set last for unit 0.
    glActiveTexture(GL_TEXTURE1);
    glMatrixMode(GL_MODELVIEW);

    // A separate read framebuffer must come back as well.
    GLuint readFramebuffer = 0;
    glGenFramebuffers(1, &readFramebuffer);
    // The read binding now differs from the draw binding, so each must be restored on its own.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString red = writeSolidImage(dir, "red.png", Qt::red);
    SpliceShape laidOut;
    // Both tiles are red, so (5, 5) and (5, 65) are expected red whichever tile covers them.
    ASSERT_TRUE(laidOut.SetTwoTilePattern(1, { red, 60, 60 }, { red, 30, 30 }));
    SpliceShape brick;
    ASSERT_TRUE(brick.SetHalfBrickPattern("board.jpg", 30, 60));
    const QImage image = twoColourImage(30, 60, Qt::red, Qt::blue);

    struct Case
    {
        const char* name;
        const SpliceShape* shape;
        const QImage* image;
        Rgba topLeft, bottomLeft; // at (5, 5) and (5, 65)
    };
    const Case cases[] = {
        { "laid two-tile pattern", &laidOut, nullptr, kRed, kRed },
        { "half brick with an image", &brick, &image, kRed, kBlue },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GLStateSnapshot before = GLStateSnapshot::Take();
        const TextureFBO fbo(c.shape, c.image);
        Own(fbo);
        ASSERT_NE(fbo.GetTextureId(), 0u);
        // The caller's lighting, blending and texture matrix must not reach the pattern.
        EXPECT_TRUE(sameColour(patternPixel(fbo, 5, 5), c.topLeft));
        EXPECT_TRUE(sameColour(patternPixel(fbo, 5, 65), c.bottomLeft));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        expectSameState(before, GLStateSnapshot::Take());
        // The draw binding recorded in the snapshot is the test context's own framebuffer, which
        // TextureFBO must rebind afterwards.
        EXPECT_EQ(
            before.drawFramebuffer, static_cast<GLint>(GLTestContext::Instance().Framebuffer()));
    }

    // Nothing was drawn into the caller's framebuffer.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLTestContext::Instance().Framebuffer());
    unsigned char pixel[4] = {};
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[2], 0);

    // The context is shared by every test of the process: back to GL's defaults.
    glDeleteFramebuffers(1, &readFramebuffer);
    glDeleteTextures(2, callerTextures);
    // Unit 0 is made active first, because the env mode and the texture matrix reset below apply
    // to the active unit.
    glActiveTexture(GL_TEXTURE0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // The loop ends on GL_MODELVIEW, which leaves GL's default matrix mode current.
    for (GLenum mode : { GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW }) {
        glMatrixMode(mode);
        glLoadIdentity();
    }
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glColor4f(1.f, 1.f, 1.f, 1.f);
    glClearColor(0.f, 0.f, 0.f, 0.f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
}
