/*
 * Checks the plan's base panel: its corners, the grey of its grid lines, how an underlay file is
 * classed by its suffix and how large a picture underlay lies. On a GL test context it then checks
 * the underlay texture, the pick quad, and that drawing leaves the enable state as it found it.
 * The pure helpers are tested by tables, while the GL cases read their results back from GL
 * itself.
 */
#include "building/BasePanel.h"

#include "core/GLQt.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <vector>

TEST(BasePanelTest, CornersFollowTheSize)
{
    struct Case
    {
        const char* name;
        int size;
        int half;
    };
    // The half size is the integer half, so 101 gives 50. Corners run (-h, -h), (-h, h), (h, h),
    // (h, -h).
    const Case cases[] = {
        { "edit panel", 100000, 50000 },
        { "odd size", 101, 50 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBasePanel panel(c.size, c.size);
        EXPECT_EQ(panel.GetCorner(0), CPlanPoint(-c.half, -c.half));
        EXPECT_EQ(panel.GetCorner(1), CPlanPoint(-c.half, c.half));
        EXPECT_EQ(panel.GetCorner(2), CPlanPoint(c.half, c.half));
        EXPECT_EQ(panel.GetCorner(3), CPlanPoint(c.half, -c.half));
    }
}

TEST(BasePanelTest, GridLinesAreStrongerOnWholeMetres)
{
    struct Case
    {
        const char* name;
        int coordinate;
        bool constantX;
        float grey;
    };
    // Only these values are pinned: a constant-x line at -100 is 0.58, one at -120 is 0.7, the z =
    // 0 line is 0.4 and z = 40 is 0.7.
    const Case cases[] = {
        { "x = -100", -100, true, 0.58f },
        { "x = -120", -120, true, 0.7f },
        { "z = 0", 0, false, 0.4f },
        { "z = 40", 40, false, 0.7f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(GridLineGrey(c.coordinate, c.constantX), c.grey);
    }
}

TEST(BasePanelTest, UnderlayKindComesFromTheSuffixAsWritten)
{
    struct Case
    {
        const char* path;
        UnderlayKind kind;
    };
    // The suffix is compared as written, so upper-case PNG and DXF are not recognised, gif is no
    // underlay kind, and an empty path is None.
    const Case cases[] = {
        { "/tmp/plan.png", UnderlayKind::Picture },
        { "/tmp/plan.jpg", UnderlayKind::Picture },
        { "/tmp/plan.bmp", UnderlayKind::Picture },
        { "/tmp/plan.dxf", UnderlayKind::Drawing },
        { "/tmp/plan.PNG", UnderlayKind::None },
        { "/tmp/plan.DXF", UnderlayKind::None },
        { "/tmp/plan.gif", UnderlayKind::None },
        { "", UnderlayKind::None },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ClassifyUnderlay(QString::fromLatin1(c.path)), c.kind);
    }
}

TEST(BasePanelTest, PictureCoversThreeCentimetresPerScaledPixel)
{
    struct Case
    {
        const char* name;
        QSize pixels;
        double scale;
        QSizeF extent;
    };
    // Each pixel covers three units times the scale, so 200 x 100 gives 600 x 300 at scale 1 and
    // 1200 x 600 at scale 2. The 800 x 1200 picture is first halved to 400 x 600, giving 1200 x
    // 1800.
    const Case cases[] = {
        { "tall picture brought to 600", QSize(800, 1200), 1.0, QSizeF(1200, 1800) },
        { "small picture kept", QSize(200, 100), 1.0, QSizeF(600, 300) },
        { "scaled", QSize(200, 100), 2.0, QSizeF(1200, 600) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QSizeF extent = UnderlayPictureExtent(c.pixels, c.scale);
        EXPECT_DOUBLE_EQ(extent.width(), c.extent.width());
        EXPECT_DOUBLE_EQ(extent.height(), c.extent.height());
    }
}

class BasePanelGLTest : public GLTest
{
};

TEST_F(BasePanelGLTest, MissingPictureGivesASingleColourTexture)
{
    CBasePanel panel(1000, 1000);
    // A picture that cannot be read still yields a texture of 128 x 128, while an empty path
    // yields no texture (0).
    const GLuint texture = panel.LoadUnderlayTexture(QStringLiteral("/nonexistent/plan.png"));
    ASSERT_NE(texture, 0u);
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint width = 0;
    GLint height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(width, 128);
    EXPECT_EQ(height, 128);
    EXPECT_EQ(panel.LoadUnderlayTexture(QString()), 0u);
}

TEST_F(BasePanelGLTest, PickQuadCarriesTheGroundNames)
{
    CBasePanel panel(1000, 1000);
    std::vector<GLuint> buffer(64, 0);
    glSelectBuffer(GLsizei(buffer.size()), buffer.data());
    glRenderMode(GL_SELECT);
    glInitNames();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-600, 600, -600, 600, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f); // look down onto the plan
    panel.DrawPickQuad();
    // Leaving GL_SELECT returns the number of hit records written to the buffer.
    const int hits = glRenderMode(GL_RENDER);
    ASSERT_EQ(hits, 1);
    // A select-buffer hit record holds the number of names, then the depth range in two words,
    // then the names. So buffer[3] and buffer[4] are the two names on the stack when the quad was
    // drawn.
    ASSERT_EQ(buffer[0], 2u);
    EXPECT_EQ(buffer[3], 11115u);
    EXPECT_EQ(buffer[4], 120u);
}

TEST_F(BasePanelGLTest, DrawLeavesTheGLStateAsItFoundIt)
{
    CBasePanel panel(2000, 2000);
    // The context is shared with the tests after this one: its state is put back at the end.
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1200, 1200, -1200, 1200, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Draw gets a null first argument and an empty UnderlayState. The checks after it see whether
    // culling and depth testing were left as set here, and whether no GL error was raised.
    panel.Draw(nullptr, UnderlayState());
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glPopAttrib();
}
