/*
 * Tests CBoundingBox1: its starting type codes and corners, how elevation and height place its
 * centre, and that widths of zero or less are ignored. Under a GL test context it also checks the
 * names it pushes when drawn in selection mode.
 */
#include "core/BoundingBox1.h"

#include "support/GLTestContext.h"

#include <gtest/gtest.h>

TEST(BoundingBox1, StartsAsAUnitCubeBox)
{
    CBoundingBox1 box;
    EXPECT_EQ(box.GetType(), ObjectType::kBuilding);
    EXPECT_EQ(box.GetSubType(), ObjectType::kBox);
    EXPECT_EQ(box.GetHeight(), 0.0);
    const CVertex3& c0 = box.GetCorner(0);
    // Corners 0 and 6 are opposite ones, (-1,-1,1) and (1,1,-1), of a box two units wide.
    const CVertex3& c6 = box.GetCorner(6);
    EXPECT_EQ(c0.x, -1.0);
    EXPECT_EQ(c0.y, -1.0);
    EXPECT_EQ(c0.z, 1.0);
    EXPECT_EQ(c6.x, 1.0);
    EXPECT_EQ(c6.y, 1.0);
    EXPECT_EQ(c6.z, -1.0);
}

TEST(BoundingBox1, CentreFollowsElevationAndHeightInEitherOrder)
{
    CBoundingBox1 a, b;
    a.SetElevation(40);
    a.SetHeight(100);
    b.SetHeight(100);
    b.SetElevation(40);
    // The centre is elevation plus half the height: 40 + 100/2 = 90, and after SetHeight(10) it is
    // 40 + 5 = 45.
    EXPECT_DOUBLE_EQ(a.GetCenterY(), 90.0);
    EXPECT_DOUBLE_EQ(b.GetCenterY(), 90.0);
    EXPECT_DOUBLE_EQ(a.SetHeight(10), 100.0); // returns the old height
    EXPECT_DOUBLE_EQ(a.GetCenterY(), 45.0);
}

// A width of 0 or less aborted the program; it is now ignored.
TEST(BoundingBox1, NonPositiveWidthIsIgnored)
{
    CBoundingBox1 box;
    EXPECT_DOUBLE_EQ(box.SetWidth(80), 0.0);
    EXPECT_DOUBLE_EQ(box.SetWidth(0), 80.0);
    EXPECT_DOUBLE_EQ(box.SetWidth(-5), 80.0);
    EXPECT_DOUBLE_EQ(box.GetWidth(), 80.0);
    // Length 0 is accepted: SetLength returns the old length, 0, and the length stays 0.
    EXPECT_DOUBLE_EQ(box.SetLength(0), 0.0);
    EXPECT_DOUBLE_EQ(box.GetLength(), 0.0);
}

class BoundingBox1GL : public GLTest
{
protected:
    // Picks the whole view and returns the hit records' name stacks.
    std::vector<std::vector<GLuint>> Pick(CBoundingBox1& box)
    {
        GLuint buffer[256] = {};
        glSelectBuffer(256, buffer);
        // In GL_SELECT mode nothing is rasterised; each primitive inside the view volume adds a
        // hit record, and glRenderMode(GL_RENDER) returns how many.
        glRenderMode(GL_SELECT);
        glInitNames();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-500, 500, -500, 500, -1000, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        box.Draw();
        const GLint hits = glRenderMode(GL_RENDER);
        std::vector<std::vector<GLuint>> result;
        // Each hit record holds the name count, the minimum and maximum depth, then the names, so
        // the names start three words in.
        GLuint* p = buffer;
        for (GLint i = 0; i < hits; ++i) {
            const GLuint count = p[0];
            result.emplace_back(p + 3, p + 3 + count);
            p += 3 + count;
        }
        return result;
    }
};

TEST_F(BoundingBox1GL, PickDrawNamesEveryFaceUnderTheTypeCodes)
{
    CBoundingBox1 box;
    box.SetWidth(100);
    box.SetLength(200);
    box.SetHeight(50);
    box.SetAngle(30);
    const auto hits = Pick(box);
    ASSERT_FALSE(hits.empty());
    for (const auto& names : hits) {
        // Every hit carries three names: the type code, the subtype code and a face index from 0
        // to 5.
        ASSERT_EQ(names.size(), 3u);
        EXPECT_EQ(names[0], GLuint(ObjectType::kBuilding));
        EXPECT_EQ(names[1], GLuint(ObjectType::kBox));
        EXPECT_LT(names[2], 6u);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(BoundingBox1GL, FlatBoxDrawsNothing)
{
    CBoundingBox1 box;
    box.SetWidth(100);
    box.SetLength(200);
    // With the height left at 0, no face produces a hit.
    EXPECT_TRUE(Pick(box).empty());
}
