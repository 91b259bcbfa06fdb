#include "core/PointTests.h"

#include "platform/Region.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

struct Case
{
    const char* name;
    int x, y;
    int expected;
};

void ExpectPolygon(const CPlanPoint* polygon, int count, const Case* cases, int caseCount)
{
    for (int i = 0; i < caseCount; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PtInPolygon(c.x, c.y, polygon, count), c.expected);
    }
}

TEST(PointTestsTest, PtInPolygonOnSquare)
{
    const CPlanPoint square[] = { { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } };
    const Case cases[] = {
        { "inside", 50, 50, 1 },
        { "outside right", 150, 50, 0 },
        { "outside left", -50, 50, 0 },
        { "outside above", 50, -1, 0 },
        { "on right edge", 100, 50, 1 },
        { "on left edge", 0, 50, 1 },
        { "vertex", 0, 0, 1 },
        { "far vertex", 100, 100, 1 },
        { "on bottom horizontal edge", 50, 100, 1 },
        { "on top horizontal edge", 50, 0, 1 },
        { "ray along the top edge", 150, 0, 0 },
        { "ray along the bottom edge", 150, 100, 0 },
        { "left of the square on its top line", -10, 0, 0 },
    };
    ExpectPolygon(square, 4, cases, int(std::size(cases)));
}

TEST(PointTestsTest, PtInPolygonRayThroughVertices)
{
    // The ray from (80, 100) runs through the apex, where the boundary turns back.
    const CPlanPoint triangle[] = { { 0, 0 }, { 100, 0 }, { 50, 100 } };
    const Case turning[] = {
        { "right of the apex", 80, 100, 0 },
        { "just right of the apex", 51, 100, 0 },
        { "apex", 50, 100, 1 },
        { "below the apex", 50, 99, 1 },
    };
    ExpectPolygon(triangle, 3, turning, int(std::size(turning)));

    // The ray from the centre runs through the left corner, where the boundary passes on.
    const CPlanPoint diamond[] = { { 50, 0 }, { 100, 50 }, { 50, 100 }, { 0, 50 } };
    const Case passing[] = {
        { "centre", 50, 50, 1 },
        { "right of the diamond", 150, 50, 0 },
    };
    ExpectPolygon(diamond, 4, passing, int(std::size(passing)));

    // Horizontal runs at the ray's height: one where the boundary passes on, one where it
    // turns back (the notch's floor), seen from the right of the shape.
    const CPlanPoint notched[] = { { 0, 0 }, { 40, 0 }, { 40, 50 }, { 60, 50 }, { 60, 0 },
        { 100, 0 }, { 100, 100 }, { 0, 100 } };
    const Case runs[] = {
        { "right of the notch floor", 80, 50, 1 },
        { "in the notch", 50, 20, 0 },
        { "below the notch floor", 50, 70, 1 },
        { "outside on the notch floor's line", 150, 50, 0 },
    };
    ExpectPolygon(notched, 8, runs, int(std::size(runs)));

    const CPlanPoint step[]
        = { { 0, 0 }, { 50, 0 }, { 50, 50 }, { 100, 50 }, { 100, 100 }, { 0, 100 } };
    const Case stepRuns[] = {
        { "beside the step's run", 150, 50, 0 },
        { "inside below the step", 75, 75, 1 },
        { "left of the run, inside", 25, 50, 1 },
        { "in the cut-away corner", 75, 25, 0 },
    };
    ExpectPolygon(step, 6, stepRuns, int(std::size(stepRuns)));
}

TEST(PointTestsTest, PtInPolygonHalfUnitBand)
{
    // Steep edge x = y / 2 (|k| < 1): the band is half a unit across.
    const CPlanPoint steep[] = { { 0, 0 }, { 50, 100 }, { 0, 100 } };
    const Case steepCases[] = {
        { "half a unit outside", 26, 51, 1 },
        { "one and a half outside", 27, 51, 0 },
        { "one and a half inside", 24, 51, 1 },
    };
    ExpectPolygon(steep, 3, steepCases, int(std::size(steepCases)));

    // Shallow edge y = x / 2 (|k| > 1): the band is half a unit high.
    const CPlanPoint shallow[] = { { 0, 0 }, { 100, 0 }, { 100, 50 } };
    const Case shallowCases[] = {
        { "half a unit outside", 51, 26, 1 },
        { "one unit outside", 50, 26, 0 },
        { "one unit inside", 50, 24, 1 },
    };
    ExpectPolygon(shallow, 3, shallowCases, int(std::size(shallowCases)));
}

TEST(PointTestsTest, PtInPolygonWithoutPoints)
{
    const CPlanPoint one[] = { { 5, 5 } };
    EXPECT_EQ(PtInPolygon(5, 5, one, 0), 0);
    EXPECT_EQ(PtInPolygon(5, 5, nullptr, 3), 0);
    EXPECT_EQ(PtInPolygon(5, 5, one, 1), 1);
    EXPECT_EQ(PtInPolygon(6, 5, one, 1), 0);
}

// On the lattices below every corner is a multiple of 10 and every point asked a multiple of 5,
// so a point off an edge is more than half a unit from it: the answer is exact. A point on the
// boundary is inside; any other is inside when a ray from it crosses the boundary an odd number
// of times (half-open rows, so a ray through a corner counts the edges above it only).
int OnBoundaryOrEvenOdd(int x, int y, const std::vector<CPlanPoint>& points)
{
    const size_t count = points.size();
    for (size_t i = 0; i < count; ++i) {
        const CPlanPoint& a = points[i];
        const CPlanPoint& b = points[(i + 1) % count];
        const std::int64_t cross
            = (std::int64_t(b.x) - a.x) * (y - a.y) - (std::int64_t(b.y) - a.y) * (x - a.x);
        if (cross == 0 && std::min(a.x, b.x) <= x && x <= std::max(a.x, b.x)
            && std::min(a.y, b.y) <= y && y <= std::max(a.y, b.y))
            return 1;
    }
    bool inside = false;
    for (size_t i = 0; i < count; ++i) {
        const CPlanPoint& a = points[i];
        const CPlanPoint& b = points[(i + 1) % count];
        if ((a.y > y) == (b.y > y))
            continue;
        const double crossingX = a.x + double(y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (x < crossingX)
            inside = !inside;
    }
    return inside ? 1 : 0;
}

// Small random polygons on a coarse lattice, so that points on corner rows, on edges, at corners
// and on self-crossings are common; every lattice point around each polygon is asked.
TEST(PointTestsTest, PtInPolygonAnswersAsTheBoundaryAndEvenOddRule)
{
    struct Case
    {
        const char* name;
        int maxCorners;
        int spread;
    };
    const Case cases[] = {
        { "quadrilaterals like wall footprints", 4, 8 },
        { "many corners on few rows", 12, 6 },
        { "more corners than the flags kept on the stack", 80, 10 },
    };
    std::mt19937 random(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int polygon = 0; polygon < 150; ++polygon) {
            const int count = 3 + int(random() % unsigned(c.maxCorners - 2));
            std::vector<CPlanPoint> points;
            for (int i = 0; i < count; ++i)
                points.emplace_back(int(random() % unsigned(c.spread)) * 10,
                    int(random() % unsigned(c.spread)) * 10);
            for (int x = -10; x <= c.spread * 10; x += 5) {
                for (int y = -10; y <= c.spread * 10; y += 5) {
                    ASSERT_EQ(
                        PtInPolygon(x, y, points.data(), count), OnBoundaryOrEvenOdd(x, y, points))
                        << "polygon " << polygon << " at " << x << ", " << y;
                }
            }
        }
    }
}

// The quadrilateral test looks at the corners' box first; it must answer as its two triangles.
TEST(PointTestsTest, PtInQuadAnswersAsItsTwoTriangles)
{
    std::mt19937 random(9);
    for (int quad = 0; quad < 300; ++quad) {
        CPlanPoint c[4];
        for (CPlanPoint& corner : c)
            corner = CPlanPoint(int(random() % 9) * 10 - 40, int(random() % 9) * 10 - 40);
        for (int x = -50; x <= 50; x += 5) {
            for (int y = -50; y <= 50; y += 5) {
                const CPlanPoint p(x, y);
                ASSERT_EQ(PtInQuad(x, y, c[0], c[1], c[2], c[3]),
                    PtInTriangle(p, c[0], c[1], c[2]) || PtInTriangle(p, c[0], c[2], c[3]))
                    << "quad " << quad << " at " << x << ", " << y;
            }
        }
    }
}

TEST(PointTestsTest, PtInTriangleAndQuad)
{
    const CPlanPoint a(0, 0), b(100, 0), c(0, 100);
    const CPlanPoint d(100, 100);
    struct TriangleCase
    {
        const char* name;
        int x, y;
        bool triangle;
        bool quad; // the square a b d c
    };
    const TriangleCase cases[] = {
        { "inside", 10, 10, true, true },
        { "corner a", 0, 0, true, true },
        { "corner b", 100, 0, true, true },
        { "on edge ab", 50, 0, true, true },
        { "on the hypotenuse", 50, 50, true, true },
        { "beyond the hypotenuse", 60, 60, false, true },
        { "corner d", 100, 100, false, true },
        { "on edge bd", 100, 50, false, true },
        { "outside", 101, 50, false, false },
        { "below", 50, -1, false, false },
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        const CPlanPoint p(t.x, t.y);
        EXPECT_EQ(PtInTriangle(p, a, b, c), t.triangle);
        EXPECT_EQ(PtInTriangle(p, c, b, a), t.triangle); // either turning direction
        EXPECT_EQ(PtInQuad(t.x, t.y, a, b, d, c), t.quad);
        EXPECT_EQ(PtInQuadByArea(t.x, t.y, a, b, d, c), t.quad);
        const CPlanPoint square[] = { a, b, d, c };
        EXPECT_EQ(PtInConvexPolygon(t.x, t.y, square, 4), t.quad);
    }
}

// Regression: a flattened shape made every point of its line "inside", far beyond its ends.
TEST(PointTestsTest, FlatShapesContainOnlyTheirOwnSegment)
{
    const CPlanPoint a(0, 0), b(50, 0), c(100, 0);
    const CPlanPoint flat[] = { a, b, c, a };
    struct FlatCase
    {
        const char* name;
        int x, y;
        bool inside;
    };
    const FlatCase cases[] = {
        { "on the segment", 70, 0, true },
        { "beyond the end on its line", 300, 0, false },
        { "before the start on its line", -1, 0, false },
        { "beside it", 50, 1, false },
    };
    for (const auto& f : cases) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(PtInTriangle(CPlanPoint(f.x, f.y), a, b, c), f.inside);
        EXPECT_EQ(PtInQuad(f.x, f.y, a, b, c, a), f.inside);
        EXPECT_EQ(PtInQuadByArea(f.x, f.y, a, b, c, a), f.inside);
        EXPECT_EQ(PtInConvexPolygon(f.x, f.y, flat, 4), f.inside);
    }
    EXPECT_TRUE(
        PtInTriangle(CPlanPoint(7, 7), CPlanPoint(7, 7), CPlanPoint(7, 7), CPlanPoint(7, 7)));
    EXPECT_FALSE(
        PtInTriangle(CPlanPoint(8, 7), CPlanPoint(7, 7), CPlanPoint(7, 7), CPlanPoint(7, 7)));
}

TEST(PointTestsTest, QuadSplitAlongDiagonalCoversConcaveCorner)
{
    // A dart: c2 pokes in; the split along c0 c2 still covers both halves.
    const CPlanPoint c0(0, 0), c1(100, 0), c2(30, 30), c3(0, 100);
    EXPECT_TRUE(PtInQuad(60, 10, c0, c1, c2, c3));
    EXPECT_TRUE(PtInQuad(10, 60, c0, c1, c2, c3));
    EXPECT_FALSE(PtInQuad(60, 60, c0, c1, c2, c3));
}

TEST(PointTestsTest, ConversionsToQt)
{
    const CPlanPoint points[] = { { 1, 2 }, { -3, 4 } };
    EXPECT_EQ(ToQPoint(points[1]), QPoint(-3, 4));
    const QPolygon polygon = ToQPolygon(points, 2);
    ASSERT_EQ(polygon.size(), 2);
    EXPECT_EQ(polygon[0], QPoint(1, 2));
    EXPECT_TRUE(ToQPolygon(points, 0).isEmpty());
}

TEST(PointTestsTest, RotatedRectangleRegion)
{
    CRgn flat;
    ASSERT_TRUE(CreateRotatedRectRgn(flat, 50, 50, 40, 20, 0));
    CRgn expected;
    ASSERT_TRUE(expected.CreateRectRgn(30, 40, 70, 60));
    EXPECT_TRUE(flat == &expected);

    CRgn upright;
    ASSERT_TRUE(CreateRotatedRectRgn(upright, 50, 50, 40, 20, 90));
    EXPECT_TRUE(upright.PtInRegion(50, 65));
    EXPECT_FALSE(upright.PtInRegion(65, 50));
    EXPECT_TRUE(flat.PtInRegion(65, 50));
    EXPECT_FALSE(flat.PtInRegion(50, 65));

    CRgn diagonal;
    ASSERT_TRUE(CreateRotatedRectRgn(diagonal, 0, 0, 100, 10, 45));
    EXPECT_TRUE(diagonal.PtInRegion(30, 30));
    EXPECT_FALSE(diagonal.PtInRegion(30, -30));
}

// The number of plan points the region holds: its area, give or take its boundary.
int Area(const CRgn& rgn)
{
    RegionBox box {};
    rgn.GetRgnBox(&box);
    int area = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x)
            area += rgn.PtInRegion(x, y) ? 1 : 0;
    }
    return area;
}

// Regression: the corners were turned by (cos u - sin v, -sin u + cos v), which is no rotation:
// it sheared the rectangle and flattened it to nothing at 45 degrees.
TEST(PointTestsTest, RotatedRectangleKeepsItsArea)
{
    for (const double angle : { 0.0, 30.0, 45.0, 60.0, 135.0 }) {
        SCOPED_TRACE(angle);
        CRgn rgn;
        ASSERT_TRUE(CreateRotatedRectRgn(rgn, 500, 500, 200, 100, angle));
        EXPECT_NEAR(Area(rgn), 20000, 1000);
    }
}

TEST(PointTestsTest, TrimString)
{
    struct TrimCase
    {
        const char* name;
        const char* text;
        const char* trimmed;
    };
    const TrimCase cases[] = {
        { "blanks round an inner blank", "  a b  ", "a b" },
        { "leading tab stays", "\t a ", "\t a" },
        { "line end stays", " a \n", "a \n" },
        { "only blanks", "   ", "" },
        { "empty", "", "" },
        { "nothing to trim", "abc", "abc" },
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        std::string text = t.text;
        TrimString(text);
        EXPECT_EQ(text, t.trimmed);
        QByteArray bytes(t.text);
        TrimString(bytes);
        EXPECT_EQ(bytes, QByteArray(t.trimmed));
    }
}

} // namespace
