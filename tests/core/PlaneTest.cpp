/*
 * Exercises CPlane, a plane held as a normal and a distance d, with SignedDistance(p) equal to
 * normal·p + d, so a plane through p has d = -normal·p. The tests cover point classification with
 * its on-plane band, building a plane from three points or moving it through one point,
 * normalization, intersecting three planes, and blending two planes. The expected values are
 * worked by hand: for example, the slanted plane through the three unit axis points has d = -1/√3.
 */
#include "core/Plane.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Compares each component on its own, so a failure names the axis that is off.
void ExpectNear(const CVector3& actual, const CVector3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace

TEST(PlaneTest, ClassifyPointTreatsTheToleranceBoundsAsOnThePlane)
{
    // For the floor z = 0, the band of ±0.01 is inclusive at both ends. std::nextafter gives the
    // first float beyond each bound, and that float already falls off the plane.
    const CPlane floor(CVector3(0.0f, 0.0f, 1.0f), 0.0f);
    struct Case
    {
        const char* name;
        float z;
        int expected;
    };
    const Case cases[] = {
        { "on", 0.0f, CPlane::OnPlane },
        { "exactly +0.01", 0.01f, CPlane::OnPlane },
        { "exactly -0.01", -0.01f, CPlane::OnPlane },
        { "just above +0.01", std::nextafter(0.01f, 1.0f), CPlane::InFront },
        { "just below -0.01", std::nextafter(-0.01f, -1.0f), CPlane::Behind },
        { "far in front", 5.0f, CPlane::InFront },
        { "far behind", -5.0f, CPlane::Behind },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(floor.ClassifyPoint(CVector3(7.0f, -3.0f, c.z)), c.expected);
    }
}

TEST(PlaneTest, SetFromPointsGivesAUnitNormalByTheRightHandRule)
{
    struct Case
    {
        const char* name;
        CVector3 a, b, c;
        CVector3 normal;
        float d;
    };
    // The normal is the unit (b - a) × (c - a). In the clockwise case, (0, 4, 0) × (2, 0, 0) = (0,
    // 0, -8), which gives (0, 0, -1) and d = -(-1·3) = 3. In the wall case, (0, 0, 5) × (0, 9, 0)
    // = (-45, 0, 0), which gives (-1, 0, 0) and d = 2.
    const Case cases[] = {
        { "counter-clockwise in z = 0", { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, 0 },
        { "clockwise in z = 3", { 0, 0, 3 }, { 0, 4, 3 }, { 2, 0, 3 }, { 0, 0, -1 }, 3 },
        { "wall x = 2", { 2, 0, 0 }, { 2, 0, 5 }, { 2, 9, 0 }, { -1, 0, 0 }, 2 },
        { "slanted", { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 },
            { 0.57735027f, 0.57735027f, 0.57735027f }, -0.57735027f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPlane plane;
        plane.SetFromPoints(c.a, c.b, c.c);
        ExpectNear(plane.normal, c.normal, 1e-6f);
        EXPECT_NEAR(plane.d, c.d, 1e-6f);
        // Each input point must lie on the resulting plane within 1e-6.
        for (const CVector3& p : { c.a, c.b, c.c })
            EXPECT_NEAR(plane.SignedDistance(p), 0.0f, 1e-6f);
    }
}

TEST(PlaneTest, SetDistanceFromPointMovesThePlaneThroughThePoint)
{
    CPlane plane(CVector3(0.0f, 1.0f, 0.0f), 0.0f);
    // The normal is kept and d becomes -normal·p. With normal (0, 1, 0), only y = 2.5 matters, so
    // d is -2.5.
    plane.SetDistanceFromPoint(CVector3(4.0f, 2.5f, -1.0f));
    EXPECT_EQ(plane, CPlane(CVector3(0.0f, 1.0f, 0.0f), -2.5f));
}

TEST(PlaneTest, NormalizeScalesNormalAndDistanceTogether)
{
    // |(0, 3, 4)| = 5, so the normal becomes (0, 0.6, 0.8) and d becomes 10 / 5 = 2. Normalize
    // returns the plane itself, which allows chained calls.
    CPlane plane(CVector3(0.0f, 3.0f, 4.0f), 10.0f);
    EXPECT_EQ(&plane.Normalize(), &plane);
    ExpectNear(plane.normal, CVector3(0.0f, 0.6f, 0.8f), 1e-6f);
    EXPECT_NEAR(plane.d, 2.0f, 1e-6f);

    // A zero normal has no length to divide by, so the plane is left exactly as it was.
    CPlane degenerate(CVector3(), 5.0f);
    degenerate.Normalize();
    EXPECT_EQ(degenerate, CPlane(CVector3(), 5.0f));
}

TEST(PlaneTest, IntersectPlanesFindsTheCommonPoint)
{
    const CVector3 target(1.0f, 2.0f, 3.0f);
    struct Case
    {
        const char* name;
        CVector3 n1, n2, n3;
    };
    const Case cases[] = {
        { "axis planes", { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } },
        { "oblique", { 1, 1, 0 }, { 0, 1, -2 }, { 3, 0.5f, 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every plane first passes through the origin. SetDistanceFromPoint then moves all three
        // through target, so target is their only common point. The oblique normals are not unit
        // length.
        CPlane planes[3] = { CPlane(c.n1, 0.0f), CPlane(c.n2, 0.0f), CPlane(c.n3, 0.0f) };
        for (CPlane& plane : planes)
            plane.SetDistanceFromPoint(target);
        CVector3 point;
        ASSERT_TRUE(planes[0].IntersectPlanes(planes[1], planes[2], point));
        ExpectNear(point, target, 1e-5f);
    }
}

TEST(PlaneTest, IntersectPlanesFailsForParallelPlanesAndLeavesThePoint)
{
    const CPlane a(CVector3(0, 1, 0), 0.0f);
    const CPlane b(CVector3(0, 1, 0), -5.0f);
    const CPlane c(CVector3(1, 0, 0), 0.0f);
    CVector3 point(9.0f, 9.0f, 9.0f);
    // a and b share the normal +y, so there is no single common point, and the preset 9s must
    // remain.
    EXPECT_FALSE(a.IntersectPlanes(b, c, point));
    EXPECT_EQ(point, CVector3(9.0f, 9.0f, 9.0f));
}

TEST(PlaneTest, LerpBlendsNormalAndDistance)
{
    const CPlane a(CVector3(1, 0, 0), 2.0f);
    const CPlane b(CVector3(0, 1, 0), 6.0f);
    struct Case
    {
        float t;
        CVector3 normal;
        float d;
    };
    // h = √0.5. At t = 0.5 the raw blend (0.5, 0.5, 0) comes back as the unit (h, h, 0), while d
    // blends linearly from 2 through 4 to 6.
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        { 0.0f, { 1, 0, 0 }, 2.0f },
        { 1.0f, { 0, 1, 0 }, 6.0f },
        { 0.5f, { h, h, 0 }, 4.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t " << c.t);
        const CPlane blended = a.Lerp(b, c.t);
        ExpectNear(blended.normal, c.normal, 1e-6f);
        EXPECT_FLOAT_EQ(blended.d, c.d);
    }
}
