/*
 * Checks the plan-geometry helpers against hand-worked values: float-to-int truncation and
 * rounding onto plan points, integer point distance, segment building, and line and segment
 * intersection with the parameters they report. Table-driven tests run each case under
 * SCOPED_TRACE, so a failure names its case. The intersection tests first fill the outputs with
 * marker values, so they can show that a failed search leaves them untouched. The segment table
 * also fixes how far apart parallel segments may lie and still count as meeting.
 */
#include "core/PlanGeometry.h"

#include "core/Vector.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

// Fractions are dropped toward zero, so 2.9 gives 2 and -2.9 gives -2. Values beyond int's range
// are clamped to its ends, and NaN gives 0.
TEST(TruncateToPlanTest, TowardZeroAndClamped)
{
    EXPECT_EQ(TruncateToPlan(2.9), 2);
    EXPECT_EQ(TruncateToPlan(-2.9), -2);
    EXPECT_EQ(TruncateToPlan(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(TruncateToPlan(-1e300), std::numeric_limits<int>::min());
    EXPECT_EQ(TruncateToPlan(std::nan("")), 0);
}

TEST(PlanGeometryTest, RoundToPlanPointRoundsHalfAwayFromZeroAndIgnoresY)
{
    struct Case
    {
        const char* name;
        CVector3 point;
        CPlanPoint expected;
    };
    // Only x and z reach the plan point, so y is dropped, as the -100 in "below half" shows.
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3, while -0.4 gives 0 and -0.6
    // gives -1.
    const Case cases[] = {
        { "small negative and half", { -0.4f, 7.0f, 0.5f }, { 0, 1 } },
        { "negative above half", { -0.6f, 0.0f, -1.5f }, { -1, -2 } },
        { "positive half", { 2.5f, 0.0f, 0.0f }, { 3, 0 } },
        { "negative half", { -2.5f, 0.0f, 0.0f }, { -3, 0 } },
        { "below half", { 2.4f, -100.0f, -2.4f }, { 2, -2 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RoundToPlanPoint(c.point), c.expected);
        // The vector overload and the three-float overload must agree on every case.
        EXPECT_EQ(RoundToPlanPoint(c.point.x, c.point.y, c.point.z), c.expected);
    }
}

TEST(PlanGeometryTest, PlanPointEqualityComparesBothCoordinates)
{
    EXPECT_TRUE(CPlanPoint(3, 4) == CPlanPoint(3, 4));
    // Swapped coordinates must not compare equal, so the order of x and y matters.
    EXPECT_TRUE(CPlanPoint(3, 4) != CPlanPoint(4, 3));
    EXPECT_TRUE(CPlanPoint(3, 4) != CPlanPoint(3, 5));
}

TEST(PlanGeometryTest, PointDistance)
{
    // The 3-4-5 right triangle gives an exact 5.
    EXPECT_FLOAT_EQ(PointDistance(0, 0, 3, 4), 5.0f);
    EXPECT_FLOAT_EQ(PointDistance(10, -10, 10, -10), 0.0f);
    // Fault pinned: squares of differences over 46341 overflowed 32-bit int products.
    EXPECT_NEAR(PointDistance(-50000, -50000, 50000, 50000), 141421.36f, 0.1f);
    // INT_MIN to INT_MAX spans 2^32 - 1 along x, which is far outside int. The tolerance of 1000
    // allows for float's 24-bit mantissa at that size.
    EXPECT_NEAR(PointDistance(INT_MIN, 0, INT_MAX, 0), 4294967295.0f, 1000.0f);
}

TEST(PlanGeometryTest, SegmentFromPointsKeepsOrder)
{
    PlanSegment s;
    SegmentFromPoints(1, 2, -3, 4, s);
    EXPECT_EQ(s.x1, 1.0);
    EXPECT_EQ(s.y1, 2.0);
    EXPECT_EQ(s.x2, -3.0);
    EXPECT_EQ(s.y2, 4.0);
}

TEST(PlanGeometryTest, IntersectLinesCrossesAndMeasuresAlongFirstLine)
{
    PlanVector crossing;
    double t = 0.0;
    // The first line starts at (0, 0) and runs along (2, 0). The second starts at (10, -5) and
    // runs along (0, 1). They meet at (10, 0), which is 5 steps of d along the first line, so t
    // counts multiples of the direction vector rather than length.
    ASSERT_TRUE(IntersectLines({ 0, 0 }, { 2, 0 }, { 10, -5 }, { 0, 1 }, crossing, t));
    EXPECT_DOUBLE_EQ(crossing.x, 10.0);
    EXPECT_DOUBLE_EQ(crossing.y, 0.0);
    EXPECT_DOUBLE_EQ(t, 5.0); // in units of |d| = 2

    PlanVector only;
    // The lines y = x and y = 10 - x meet at (5, 5); this overload reports only the point.
    ASSERT_TRUE(IntersectLinesPoint({ 0, 0 }, { 1, 1 }, { 0, 10 }, { 1, -1 }, only));
    EXPECT_DOUBLE_EQ(only.x, 5.0);
    EXPECT_DOUBLE_EQ(only.y, 5.0);
}

TEST(PlanGeometryTest, IntersectLinesParallelLeavesOutputs)
{
    PlanVector crossing { 7.0, 8.0 };
    double t = 9.0;
    // (-2, -4) is (1, 2) reversed and doubled, so opposite directions also count as parallel. The
    // preset 7, 8 and 9 must survive the call.
    EXPECT_FALSE(IntersectLines({ 0, 0 }, { 1, 2 }, { 5, 0 }, { -2, -4 }, crossing, t));
    EXPECT_EQ(crossing.x, 7.0);
    EXPECT_EQ(crossing.y, 8.0);
    EXPECT_EQ(t, 9.0);
}

TEST(PlanGeometryTest, IntersectSegmentsCases)
{
    struct Case
    {
        const char* name;
        PlanSegment s1;
        PlanSegment s2;
        bool found;
        double x, y, t1, t2;
    };
    // t1 and t2 are fractions of each segment measured from its first point. "beyond the ends"
    // shows that crossings of the extended lines are reported too: (0, 0)-(10, 10) reaches (50,
    // 50) at t1 = 5.0. Parallel segments one unit apart still meet at a point on s1, but two units
    // apart they do not. In the overlap cases t2 is 0.0 or 1.0 for the end of s2 that is reported;
    // for example, (20, 0) is s2's second end, at 0.2 along s1. A zero-length segment never meets
    // anything, even when it lies on the other segment.
    const Case cases[] = {
        { "crossing", { 0, 0, 100, 0 }, { 50, -50, 50, 50 }, true, 50, 0, 0.5, 0.5 },
        { "slanted over vertical", { 0, 0, 100, 100 }, { 50, 0, 50, 100 }, true, 50, 50, 0.5, 0.5 },
        { "slanted over horizontal", { 0, 0, 100, 100 }, { 0, 50, 100, 50 }, true, 50, 50, 0.5,
            0.5 },
        { "general", { 0, 0, 100, 100 }, { 0, 100, 100, 0 }, true, 50, 50, 0.5, 0.5 },
        { "beyond the ends", { 0, 0, 10, 10 }, { 0, 100, 100, 0 }, true, 50, 50, 5.0, 0.5 },
        { "collinear horizontal overlap", { 0, 0, 100, 0 }, { 50, 0, 150, 0 }, true, 50, 0, 0.5,
            0.0 },
        { "horizontal one unit higher", { 0, 0, 100, 0 }, { 50, 1, 150, 1 }, true, 50, 0, 0.5,
            0.0 },
        { "horizontal two units higher", { 0, 0, 100, 0 }, { 50, 2, 150, 2 }, false, 0, 0, 0, 0 },
        { "collinear horizontal apart", { 0, 0, 100, 0 }, { 150, 0, 250, 0 }, false, 0, 0, 0, 0 },
        { "second inside first", { 0, 0, 100, 0 }, { 80, 0, 20, 0 }, true, 20, 0, 0.2, 1.0 },
        { "collinear vertical overlap", { 0, 0, 0, 100 }, { 1, 50, 1, 150 }, true, 0, 50, 0.5,
            0.0 },
        { "vertical apart", { 0, 0, 0, 100 }, { 2, 50, 2, 150 }, false, 0, 0, 0, 0 },
        { "nearly parallel on one line", { 0, 0, 100, 50 }, { 50, 25, 150, 76 }, true, 50, 25, 0.5,
            0.0 },
        { "nearly parallel apart", { 0, 0, 100, 50 }, { 0, 10, 100, 61 }, false, 0, 0, 0, 0 },
        { "vertical and nearly vertical", { 0, 0, 0, 100 }, { 0, 0, 1, 100 }, false, 0, 0, 0, 0 },
        { "first is a point", { 5, 5, 5, 5 }, { 0, 0, 10, 10 }, false, 0, 0, 0, 0 },
        { "second is a point", { 0, 0, 10, 10 }, { 5, 5, 5, 5 }, false, 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The marker -7 shows that a miss writes no point; t1 and t2 must both become kNoCrossing.
        PlanVector point { -7.0, -7.0 };
        double t1 = 0.0;
        double t2 = 0.0;
        IntersectSegments(c.s1, c.s2, point, t1, t2);
        if (!c.found) {
            EXPECT_EQ(t1, kNoCrossing);
            EXPECT_EQ(t2, kNoCrossing);
            EXPECT_EQ(point.x, -7.0);
            EXPECT_EQ(point.y, -7.0);
            continue;
        }
        // The 1e-9 tolerance allows for rounding in the divisions that produce the parameters.
        EXPECT_NEAR(point.x, c.x, 1e-9);
        EXPECT_NEAR(point.y, c.y, 1e-9);
        EXPECT_NEAR(t1, c.t1, 1e-9);
        EXPECT_NEAR(t2, c.t2, 1e-9);
    }
}

TEST(PlanGeometryTest, OnBothSegmentsNeedsBothParametersInRange)
{
    // The ends 0 and 1 count as on the segment, but 5.0 does not. kNoCrossing fails the range
    // check for both parameters.
    EXPECT_TRUE(IsOnBothSegments(0.0, 1.0));
    EXPECT_FALSE(IsOnBothSegments(5.0, 0.5));
    EXPECT_FALSE(IsOnBothSegments(kNoCrossing, kNoCrossing));
}
