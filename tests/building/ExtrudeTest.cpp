/*
 * Checks CExtrude from both sides: how profiles and paths are collected (equal profiles dropped,
 * touching paths merged), how PreparePaths chamfers corners, and what Draw sends to OpenGL, read
 * back through GL feedback. The drawing tests share a fixture that switches lighting off for the
 * length of each test. Profiles and paths are added before Draw, and a named shape makes Draw emit
 * nothing.
 */
#include "building/Extrude.h"

#include "support/GLFeedback.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A 20 x 10 rectangle in tenths (2 x 1 across the path) around its reference point (10, 5).
const std::vector<CPlanPoint> kProfile = { { 0, 0 }, { 20, 0 }, { 20, 10 }, { 0, 10 }, { 0, 0 } };

// Adds kProfile with reference point (10, 5), its centre, so a sweep is centred on its path;
// calling it twice gives two equal profiles.
void AddProfile(CExtrude& extrude)
{
    extrude.AddProfile(kProfile.data(), int(kProfile.size()), 10, 5, 0.0, 0.0);
}

// Lighting off, so the feedback carries the colour as given.
class ExtrudeTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // Saving the enable bits first lets TearDown's glPopAttrib put lighting back before the
        // base class tears the context down.
        glPushAttrib(GL_ENABLE_BIT);
        glDisable(GL_LIGHTING);
    }
    void TearDown() override
    {
        glPopAttrib();
        GLTest::TearDown();
    }
};

} // namespace

TEST(Extrude, EqualProfilesAreKeptOnceAndContinuingPathsJoin)
{
    CExtrude extrude;
    // The second equal profile is dropped and the three-point one is kept, so two profiles remain;
    // the largest, 5, matches kProfile's five points rather than the other's three.
    AddProfile(extrude);
    AddProfile(extrude);
    const CPlanPoint other[] = { { 0, 0 }, { 5, 5 }, { 9, 0 } };
    extrude.AddProfile(other, 3, 0, 0, 0.0, 0.0);
    ASSERT_EQ(extrude.GetProfiles().size(), 2u);
    EXPECT_EQ(extrude.GetLargestProfile(), 5);

    const CVector3 first[] = { { 0, 0, 0 }, { 100, 0, 0 } };
    const CVector3 after[] = { { 100, 0, 0 }, { 100, 0, 100 } };
    const CVector3 before[] = { { -50, 0, 0 }, { 0, 0, 0 } };
    const CVector3 apart[] = { { 500, 0, 0 }, { 600, 0, 0 } };
    // "after" starts where "first" ends and is appended; "before" ends where the merged path
    // starts and is put in front; "apart" touches nothing and starts a second path; the zero-point
    // call adds nothing.
    extrude.AddPath(first, 2);
    extrude.AddPath(after, 2);
    extrude.AddPath(before, 2);
    extrude.AddPath(apart, 2);
    extrude.AddPath(apart, 0);
    ASSERT_EQ(extrude.GetPaths().size(), 2u);
    EXPECT_EQ(extrude.GetPaths()[0],
        (CExtrude::Path { { -50, 0, 0 }, { 0, 0, 0 }, { 100, 0, 0 }, { 100, 0, 100 } }));

    extrude.SetNamedShape(QStringLiteral("cornice"));
    EXPECT_TRUE(extrude.IsNamedShape());
    // An equal profile is rejected before it can change the named-shape state.
    AddProfile(extrude);
    EXPECT_TRUE(extrude.IsNamedShape()) << "an equal profile is not added again";
    // Clear also drops the paths and the name, as the next checks show.
    EXPECT_EQ(extrude.Clear(), 1);
    EXPECT_TRUE(extrude.GetPaths().empty());
    EXPECT_TRUE(extrude.GetName().isEmpty());
}

TEST(Extrude, CornersAreChamferedFourUnitsEitherSide)
{
    const std::vector<CExtrude::Path> paths = {
        { { 0, 0, 0 }, { 100, 0, 0 } },
        { { 100, 0, 0 }, { 100, 0, 50 } },
        { { 0, 0, 9 }, { 0, 0, 10 } },
    };
    // The corner at (100, 0, 0) between a +x leg and a +z leg gets a point 4 back along each leg,
    // (96, 0, 0) and (100, 0, 4). The one-unit path meets neither other path and has no corner, so
    // it comes back unchanged.
    const std::vector<CExtrude::Path> prepared = CExtrude::PreparePaths(paths);
    ASSERT_EQ(prepared.size(), 2u);
    EXPECT_EQ(prepared[0],
        (CExtrude::Path {
            { 0, 0, 0 }, { 96, 0, 0 }, { 100, 0, 0 }, { 100, 0, 4 }, { 100, 0, 50 } }));
    EXPECT_EQ(prepared[1], paths[2]);
}

TEST_F(ExtrudeTest, AStraightPathSweepsTheProfileAcrossIt)
{
    struct Case
    {
        const char* name;
        CVector3 to;
        // Extent of the swept surface on x, y, z.
        double extent[3];
    };
    const Case cases[] = {
        // Along +x the profile's width runs across z, its height up y.
        { "horizontal", { 100, 0, 0 }, { 100, 1, 2 } },
        // Straight up the side direction is x, the profile's height runs along z.
        { "vertical", { 0, 100, 0 }, { 2, 100, 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CExtrude extrude;
        AddProfile(extrude);
        const CVector3 path[] = { { 0, 0, 0 }, c.to };
        extrude.AddPath(path, 2);
        const FeedbackCapture capture = CaptureFeedback([&] { extrude.Draw(); }, 200.0);
        ASSERT_FALSE(capture.polygons.empty());
        // The one colour of every sweep.
        for (const FeedbackPolygon& polygon : capture.polygons)
            for (const FeedbackVertex& v : polygon)
                EXPECT_NEAR(v.colour[0], 211.0f / 255.0f, 0.01f);
        const FeedbackBox box = FeedbackBounds(capture);
        // Because the profile is centred on its reference point, the swept box is centred on the
        // path's midpoint, (50, 0, 0) for the horizontal case.
        const double middle[3] = { c.to.x / 2.0, c.to.y / 2.0, c.to.z / 2.0 };
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(box.Extent(k), c.extent[k], 0.01) << "axis " << k;
            EXPECT_NEAR(box.Centre(k), middle[k], 0.01) << "axis " << k;
        }
    }
}

TEST_F(ExtrudeTest, DrawingAgainDrawsTheSameAndNamedShapesDrawNothing)
{
    CExtrude extrude;
    AddProfile(extrude);
    const CVector3 corner[] = { { 0, 0, 0 }, { 100, 0, 0 }, { 100, 0, 100 } };
    extrude.AddPath(corner, 3);
    // The corner path gains two chamfer points, 5 points and 4 segments, and the closed 5-point
    // profile has 4 edges: 4 x 4 x 2 = 32 triangles.
    const size_t first = CaptureFeedback([&] { extrude.Draw(); }, 200.0).polygons.size();
    // Four segments after chamfering, each a strip of two triangles per profile edge.
    EXPECT_EQ(first, 4u * 2u * 4u);
    EXPECT_EQ(CaptureFeedback([&] { extrude.Draw(); }, 200.0).polygons.size(), first);
    // Chamfering happens only for drawing, so the stored path keeps its 3 points.
    EXPECT_EQ(extrude.GetPaths()[0].size(), 3u);

    extrude.SetNamedShape(QStringLiteral("cornice"));
    EXPECT_TRUE(CaptureFeedback([&] { extrude.Draw(); }, 200.0).polygons.empty());
}
