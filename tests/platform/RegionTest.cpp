/*
 * Exercises CRgn regions built from rectangles or polygons by querying points, combining,
 * comparing and deleting them. Regions are made through Rect and Polygon, which record a failed
 * creation as a non-fatal failure and return the region anyway, so each case still runs. Cells are
 * half-open, so a point on a right or bottom boundary lies outside, and a point on a slanted edge
 * goes to the side on its right. Copies of a CRgn hold one shared handle, so several tests check
 * what DeleteObject and re-creation through one holder leave to the others.
 */
#include "platform/Region.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <memory>

namespace {

// Vertex type handed to CreatePolygonRgn as a pointer plus count.
struct Point
{
    int x;
    int y;
};

// Records a creation failure without aborting, so callers always get a CRgn back and the test
// continues to its own checks.
CRgn Rect(int left, int top, int right, int bottom)
{
    CRgn rgn;
    EXPECT_TRUE(rgn.CreateRectRgn(left, top, right, bottom));
    return rgn;
}

TEST(RegionTest, RectangleExcludesRightAndBottomEdge)
{
    struct Case
    {
        const char* name;
        int x, y;
        bool inside;
    };
    // The rectangle (10, 20)-(30, 40) covers x 10 to 29 and y 20 to 39, so (29, 39) is its last
    // cell and (30, 30) and (20, 40) fall just outside.
    const Case cases[] = {
        { "top left corner", 10, 20, true },
        { "last column and row", 29, 39, true },
        { "right edge", 30, 30, false },
        { "bottom edge", 20, 40, false },
        { "left of left edge", 9, 30, false },
        { "above top edge", 20, 19, false },
    };
    const CRgn rgn = Rect(10, 20, 30, 40);
    // Corners given in the opposite order must give the same cells, so both regions share one case
    // table and compare equal below.
    const CRgn swapped = Rect(30, 40, 10, 20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rgn.PtInRegion(c.x, c.y), c.inside);
        EXPECT_EQ(swapped.PtInRegion(c.x, c.y), c.inside);
    }
    // operator== takes a pointer to the other region rather than a reference.
    EXPECT_TRUE(rgn == &swapped);
}

TEST(RegionTest, PolygonCoversTheSameCellsAsTheRectangle)
{
    const Point square[] = { { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } };
    CRgn polygon;
    // A polygon through (100, 0) and (100, 100) stops before column 100, just as Rect does, so the
    // two compare equal and (100, 50) is outside.
    ASSERT_TRUE(polygon.CreatePolygonRgn(square, 4, ALTERNATE));
    const CRgn rect = Rect(0, 0, 100, 100);
    EXPECT_TRUE(polygon == &rect);
    EXPECT_TRUE(polygon.PtInRegion(0, 0));
    EXPECT_FALSE(polygon.PtInRegion(100, 50));
}

TEST(RegionTest, PolygonRejectsBadInput)
{
    const Point square[] = { { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } };
    CRgn rgn;
    // The fill modes 0 and 3, a zero point count and a null point array are all refused.
    EXPECT_FALSE(rgn.CreatePolygonRgn(square, 4, 0));
    EXPECT_FALSE(rgn.CreatePolygonRgn(square, 4, 3));
    EXPECT_FALSE(rgn.CreatePolygonRgn(square, 0, ALTERNATE));
    EXPECT_FALSE(rgn.CreatePolygonRgn(static_cast<const Point*>(nullptr), 4, ALTERNATE));
    // Failed creations leave no handle behind.
    EXPECT_EQ(rgn.GetSafeHandle(), nullptr);
}

TEST(RegionTest, StarCentreFilledOnlyWithWinding)
{
    // A pentagram: its centre is wound round twice.
    const Point star[] = { { 200, 100 }, { 259, 281 }, { 105, 169 }, { 295, 169 }, { 141, 281 } };
    CRgn alternate;
    CRgn winding;
    ASSERT_TRUE(alternate.CreatePolygonRgn(star, 5, ALTERNATE));
    ASSERT_TRUE(winding.CreatePolygonRgn(star, 5, WINDING));

    // ALTERNATE leaves the twice-wound centre empty, while WINDING fills any point wound round at
    // least once.
    EXPECT_FALSE(alternate.PtInRegion(200, 200));
    EXPECT_TRUE(winding.PtInRegion(200, 200));
    EXPECT_TRUE(alternate.PtInRegion(200, 130)); // in the top tip
    EXPECT_TRUE(winding.PtInRegion(200, 130));
    EXPECT_FALSE(alternate.PtInRegion(20, 20));
    EXPECT_FALSE(winding.PtInRegion(20, 20));
    EXPECT_FALSE(alternate == &winding);
}

// left covers x 0 to 99 and right x 50 to 149, so OR gives the single rectangle 0 to 149
// (SIMPLEREGION), while XOR leaves 0 to 49 and 100 to 149, two pieces, hence COMPLEXREGION.
TEST(RegionTest, CombineGivesRegionAndKind)
{
    const CRgn left = Rect(0, 0, 100, 100);
    const CRgn right = Rect(50, 0, 150, 100);
    const CRgn apart = Rect(300, 0, 400, 100);
    const CRgn lower = Rect(0, 100, 50, 200);
    struct Case
    {
        const char* name;
        const CRgn* first;
        const CRgn* second;
        int mode;
        int kind;
        bool in[4]; // at x = 25, 75, 125 on y = 50, and (25, 150)
    };
    const Case cases[] = {
        { "and", &left, &right, RGN_AND, SIMPLEREGION, { false, true, false, false } },
        { "or joins into one rectangle", &left, &right, RGN_OR, SIMPLEREGION,
            { true, true, true, false } },
        { "xor", &left, &right, RGN_XOR, COMPLEXREGION, { true, false, true, false } },
        { "diff", &left, &right, RGN_DIFF, SIMPLEREGION, { true, false, false, false } },
        { "copy", &left, nullptr, RGN_COPY, SIMPLEREGION, { true, true, false, false } },
        { "and of disjoint", &left, &apart, RGN_AND, NULLREGION, { false, false, false, false } },
        { "diff of itself", &left, &left, RGN_DIFF, NULLREGION, { false, false, false, false } },
        { "or of disjoint", &left, &apart, RGN_OR, COMPLEXREGION, { true, true, false, false } },
        { "or into an L", &left, &lower, RGN_OR, COMPLEXREGION, { true, true, false, true } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The target is given an empty region first, because CombineRgn needs a handle on its
        // target.
        CRgn result = Rect(0, 0, 0, 0);
        EXPECT_EQ(result.CombineRgn(c.first, c.second, c.mode), c.kind);
        EXPECT_EQ(result.PtInRegion(25, 50), c.in[0]);
        EXPECT_EQ(result.PtInRegion(75, 50), c.in[1]);
        EXPECT_EQ(result.PtInRegion(125, 50), c.in[2]);
        EXPECT_EQ(result.PtInRegion(25, 150), c.in[3]);
    }
    // The sources are left alone.
    EXPECT_TRUE(left.PtInRegion(25, 50));
    EXPECT_FALSE(left.PtInRegion(125, 50));
}

TEST(RegionTest, CombineIntoOneOfItsSources)
{
    CRgn rgn = Rect(0, 0, 100, 100);
    const CRgn other = Rect(100, 0, 200, 100);
    // The result may be one of its own sources; (0, 0)-(100, 100) and (100, 0)-(200, 100) meet at
    // x = 100 without overlap and join into one rectangle.
    EXPECT_EQ(rgn.CombineRgn(&rgn, &other, RGN_OR), SIMPLEREGION);
    const CRgn expected = Rect(0, 0, 200, 100);
    EXPECT_TRUE(rgn == &expected);
}

// Each failing case returns ERROR and must leave the target's earlier region in place.
TEST(RegionTest, CombineFailsWithoutChangingTheRegion)
{
    const CRgn source = Rect(0, 0, 10, 10);
    const CRgn empty;
    struct Case
    {
        const char* name;
        const CRgn* first;
        const CRgn* second;
        int mode;
    };
    const Case cases[] = {
        { "unknown mode 0", &source, &source, 0 },
        { "unknown mode 6", &source, &source, 6 },
        { "null first", nullptr, &source, RGN_OR },
        { "null second", &source, nullptr, RGN_AND },
        { "first without handle", &empty, &source, RGN_OR },
        { "copy without handle", &empty, nullptr, RGN_COPY },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRgn rgn = Rect(50, 50, 60, 60);
        EXPECT_EQ(rgn.CombineRgn(c.first, c.second, c.mode), ERROR);
        // (55, 55) was in the target before the call, so it must still be there after a failure.
        EXPECT_TRUE(rgn.PtInRegion(55, 55));
    }
    CRgn rgn = Rect(50, 50, 60, 60);
    // Copying from a region without a handle fails, while copying from a live one returns the kind
    // of the copied region.
    EXPECT_EQ(rgn.CopyRgn(&empty), ERROR);
    EXPECT_EQ(rgn.CopyRgn(&source), SIMPLEREGION);
    EXPECT_TRUE(rgn == &source);
}

TEST(RegionTest, Equality)
{
    const CRgn a = Rect(0, 0, 10, 10);
    const CRgn same = Rect(0, 0, 10, 10);
    const CRgn other = Rect(0, 0, 10, 11);
    // A zero-width rectangle is empty, and all empty regions compare equal whatever coordinates
    // built them.
    const CRgn emptyA = Rect(5, 5, 5, 9);
    const CRgn emptyB = Rect(0, 0, 0, 0);
    const CRgn noHandle;
    EXPECT_TRUE(a == &same);
    EXPECT_FALSE(a == &other);
    EXPECT_TRUE(emptyA == &emptyB);
    // A region without a handle, or a null pointer, never equals a live region.
    EXPECT_FALSE(a == &noHandle);
    EXPECT_FALSE(a == nullptr);
}

TEST(RegionTest, CopiesShareOneRegion)
{
    CRgn original = Rect(0, 0, 10, 10);
    CRgn copy(original);
    CRgn assigned;
    assigned = original;
    // Copy construction and assignment share the handle instead of building a second region.
    EXPECT_EQ(copy.GetSafeHandle(), original.GetSafeHandle());
    EXPECT_EQ(assigned.GetSafeHandle(), original.GetSafeHandle());

    // A change through one copy is seen through the others.
    const CRgn wider = Rect(0, 0, 20, 10);
    // CopyRgn writes into the shared region, so the original now reaches x = 15.
    EXPECT_EQ(copy.CopyRgn(&wider), SIMPLEREGION);
    EXPECT_TRUE(original.PtInRegion(15, 5));
}

TEST(RegionTest, DestroyingACopyDeletesNothing)
{
    CRgn original = Rect(0, 0, 10, 10);
    {
        CRgn copy(original);
        CRgn assigned;
        assigned = copy;
    }
    // Destroying copies frees nothing; the region lives on until DeleteObject, which succeeds
    // here.
    EXPECT_TRUE(original.PtInRegion(5, 5));
    EXPECT_TRUE(original.DeleteObject());
}

TEST(RegionTest, DeleteThroughOneCopyLeavesTheOtherWithADeadHandle)
{
    CRgn original = Rect(0, 0, 10, 10);
    CRgn copy(original);
    const CRgn live = Rect(0, 0, 10, 10);

    // DeleteObject clears only the handle of the CRgn it was called on; the copy keeps a non-null
    // handle to the deleted region.
    EXPECT_TRUE(original.DeleteObject());
    EXPECT_EQ(original.GetSafeHandle(), nullptr);
    ASSERT_NE(copy.GetSafeHandle(), nullptr);

    // Every operation on the dead handle fails instead of touching freed data.
    EXPECT_FALSE(copy.PtInRegion(5, 5));
    EXPECT_EQ(copy.CombineRgn(&live, &live, RGN_OR), ERROR);
    EXPECT_EQ(copy.CopyRgn(&live), ERROR);
    EXPECT_FALSE(copy == &live);
    EXPECT_FALSE(live == &copy);
    CRgn target = Rect(0, 0, 1, 1);
    // A dead handle fails as a source just as it does as a target.
    EXPECT_EQ(target.CombineRgn(&copy, nullptr, RGN_COPY), ERROR);
    EXPECT_EQ(target.CombineRgn(&live, &copy, RGN_AND), ERROR);
    // DeleteObject through the dead handle reports false and leaves that handle as it was.
    EXPECT_FALSE(copy.DeleteObject());
    EXPECT_NE(copy.GetSafeHandle(), nullptr);

    // Creating anew gives the copy a live region of its own again.
    EXPECT_TRUE(copy.CreateRectRgn(0, 0, 10, 10));
    EXPECT_TRUE(copy.PtInRegion(5, 5));
}

TEST(RegionTest, CreatingIntoACopyLeavesTheOthersTheOldRegion)
{
    CRgn original = Rect(0, 0, 10, 10);
    CRgn copy(original);
    // Creating through one copy rebinds only that copy; the original keeps the old region.
    ASSERT_TRUE(copy.CreateRectRgn(100, 100, 110, 110));
    EXPECT_NE(copy.GetSafeHandle(), original.GetSafeHandle());
    EXPECT_TRUE(original.PtInRegion(5, 5));
    EXPECT_FALSE(original.PtInRegion(105, 105));
    EXPECT_TRUE(copy.PtInRegion(105, 105));
}

TEST(RegionTest, RegionMemoryGoesWithTheLastHolder)
{
    // GetSafeHandle converts to a weak_ptr, so the handle is shared-owned and the weak_ptr shows
    // when the last holder lets go.
    std::weak_ptr<RegionRecord> watched;
    {
        CRgn original = Rect(0, 0, 10, 10);
        watched = original.GetSafeHandle();
        CRgn copy(original);
        // original moves to a new region, yet copy still holds the old one, so it is not freed.
        ASSERT_TRUE(original.CreateRectRgn(0, 0, 5, 5));
        EXPECT_FALSE(watched.expired());
    }
    // Leaving the scope destroys both holders, and only then is the old region freed.
    EXPECT_TRUE(watched.expired());
}

TEST(RegionTest, DeleteObjectWithoutRegionReturnsFalse)
{
    CRgn rgn;
    EXPECT_FALSE(rgn.DeleteObject());
    // Even an empty region is a live handle that deletes exactly once.
    ASSERT_TRUE(rgn.CreateRectRgn(0, 0, 0, 0));
    EXPECT_TRUE(rgn.DeleteObject());
    EXPECT_FALSE(rgn.DeleteObject());
}

// initializer_list stores its points contiguously, so begin() serves as the point array.
CRgn Polygon(std::initializer_list<Point> points, int fillMode = ALTERNATE)
{
    CRgn rgn;
    EXPECT_TRUE(rgn.CreatePolygonRgn(points.begin(), static_cast<int>(points.size()), fillMode));
    return rgn;
}

int Kind(const CRgn& rgn)
{
    // Passing no box is accepted and returns only the region's kind.
    return rgn.GetRgnBox(nullptr);
}

// Both triangles share the diagonal x + y = 100 and split the square between them. A point on it,
// such as (50, 50), goes to lowerRight, the side on its right, while (49, 50) goes to upperLeft.
// Their outer right and bottom edges belong to neither, and the corners (100, 0) and (0, 100)
// where the diagonal ends fall outside both.
TEST(RegionTest, BoundaryPointsBelongToTheSideOnTheirRight)
{
    // The square (0, 0)-(100, 100) cut along its diagonal from (100, 0) to (0, 100).
    const CRgn upperLeft = Polygon({ { 0, 0 }, { 100, 0 }, { 0, 100 } });
    const CRgn lowerRight = Polygon({ { 100, 0 }, { 100, 100 }, { 0, 100 } });
    struct Case
    {
        const char* name;
        int x, y;
        bool inUpperLeft;
        bool inLowerRight;
    };
    const Case cases[] = {
        { "inside the first", 10, 10, true, false },
        { "inside the second", 90, 90, false, true },
        { "on the diagonal", 50, 50, false, true },
        { "just left of the diagonal", 49, 50, true, false },
        { "on the left edge", 0, 50, true, false },
        { "on the top edge", 50, 0, true, false },
        { "on the right edge", 100, 50, false, false },
        { "on the bottom edge", 50, 100, false, false },
        { "corner (0, 0)", 0, 0, true, false },
        { "corner (100, 0), where the diagonal starts", 100, 0, false, false },
        { "corner (0, 100), where the diagonal ends", 0, 100, false, false },
        { "corner (100, 100)", 100, 100, false, false },
        { "last point of the top edge", 99, 0, true, false },
        { "left of everything", -1, 50, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(upperLeft.PtInRegion(c.x, c.y), c.inUpperLeft);
        EXPECT_EQ(lowerRight.PtInRegion(c.x, c.y), c.inLowerRight);
    }
}

// The quadrilaterals meet along slanted edges, and every lattice point near them must belong to at
// most one of them, with the union holding exactly the points that one of them holds.
TEST(RegionTest, NeighboursSharingSlantedEdgesShareOutEveryPointOnce)
{
    // Three quadrilaterals round the corner (0, 0), meeting along slanted edges that pass
    // through many plan points: (0, 0)-(60, 90), (0, 0)-(80, -10) and (0, 0)-(-50, 10).
    const CRgn a = Polygon({ { 0, 0 }, { 60, 90 }, { -40, 100 }, { -50, 10 } });
    const CRgn b = Polygon({ { 0, 0 }, { 80, -10 }, { 120, 70 }, { 60, 90 } });
    const CRgn c = Polygon({ { 0, 0 }, { -50, 10 }, { -30, -80 }, { 80, -10 } });
    CRgn all = Rect(0, 0, 0, 0);
    ASSERT_NE(all.CombineRgn(&a, &b, RGN_OR), ERROR);
    ASSERT_NE(all.CombineRgn(&all, &c, RGN_OR), ERROR);

    RegionBox box {};
    ASSERT_EQ(all.GetRgnBox(&box), COMPLEXREGION);
    int held = 0;
    // The scan starts one row and column before the box and runs to its bottom and right
    // inclusive, so each scanned line includes a point outside the region on both sides.
    for (int y = box.top - 1; y <= box.bottom; ++y) {
        for (int x = box.left - 1; x <= box.right; ++x) {
            const int count
                = int(a.PtInRegion(x, y)) + int(b.PtInRegion(x, y)) + int(c.PtInRegion(x, y));
            ASSERT_LE(count, 1) << x << ", " << y;
            ASSERT_EQ(count == 1, all.PtInRegion(x, y)) << x << ", " << y;
            held += count;
        }
    }
    // More than 10000 held points shows the three regions are not empty and that the scan did real
    // work.
    EXPECT_GT(held, 10000);
    // Along each shared edge, its ends aside, both sides are covered: every point of it belongs
    // to exactly one of the three.
    struct Edge
    {
        int dx, dy, steps;
    };
    // Each step (dx, dy) walks the interior lattice points of one shared edge, with k from 1 to
    // steps - 1: for example (2, 3) over 30 steps visits (2, 3) up to (58, 87) on the edge (0,
    // 0)-(60, 90).
    for (const Edge& e : { Edge { 2, 3, 30 }, Edge { 8, -1, 10 }, Edge { -5, 1, 10 } }) {
        for (int k = 1; k < e.steps; ++k) {
            const int x = k * e.dx;
            const int y = k * e.dy;
            EXPECT_EQ(
                int(a.PtInRegion(x, y)) + int(b.PtInRegion(x, y)) + int(c.PtInRegion(x, y)), 1)
                << x << ", " << y;
        }
    }
    // The corner shared by all three still lies in their union.
    EXPECT_TRUE(all.PtInRegion(0, 0));
}

TEST(RegionTest, OneRegionHowEverItsPolygonIsDrawn)
{
    const CRgn square = Rect(0, 0, 100, 100);
    struct Case
    {
        const char* name;
        CRgn region;
        bool equal;
        int kind;
    };
    // The square must come out the same whatever its start corner, direction, extra collinear or
    // repeated vertices, or an extra self-crossing loop filled under WINDING. A slanted outline is
    // reported as COMPLEXREGION, since its cells form no single rectangle.
    const Case cases[] = {
        { "another start corner", Polygon({ { 100, 100 }, { 0, 100 }, { 0, 0 }, { 100, 0 } }), true,
            SIMPLEREGION },
        { "the other way round", Polygon({ { 0, 0 }, { 0, 100 }, { 100, 100 }, { 100, 0 } }), true,
            SIMPLEREGION },
        { "corners on the edges and repeated",
            Polygon({ { 0, 0 }, { 50, 0 }, { 100, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 },
                { 0, 40 }, { 0, 0 } }),
            true, SIMPLEREGION },
        { "edges crossing themselves",
            Polygon({ { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 }, { 0, 50 }, { 100, 50 },
                        { 100, 60 }, { 0, 60 } },
                WINDING),
            true, SIMPLEREGION },
        { "one unit short", Rect(0, 0, 100, 99), false, SIMPLEREGION },
        { "a triangle", Polygon({ { 0, 0 }, { 100, 0 }, { 0, 100 } }), false, COMPLEXREGION },
        { "a square turned", Polygon({ { 50, 0 }, { 100, 50 }, { 50, 100 }, { 0, 50 } }), false,
            COMPLEXREGION },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.region == &square, c.equal);
        EXPECT_EQ(square == &c.region, c.equal);
        EXPECT_EQ(Kind(c.region), c.kind);
    }

    // Two triangles make the square, and two squares touching at a corner are one region
    // whether they are drawn as one polygon or joined.
    CRgn joined = Rect(0, 0, 0, 0);
    const CRgn upperLeft = Polygon({ { 0, 0 }, { 100, 0 }, { 0, 100 } });
    const CRgn lowerRight = Polygon({ { 100, 0 }, { 100, 100 }, { 0, 100 } });
    // Since diagonal points go to exactly one triangle, the two triangles leave no gap and their
    // union is the square, a SIMPLEREGION.
    EXPECT_EQ(joined.CombineRgn(&upperLeft, &lowerRight, RGN_OR), SIMPLEREGION);
    EXPECT_TRUE(joined == &square);
    // The outline passes (10, 10) twice, giving two squares that meet only at that corner, equal
    // to the union of the two rectangles, which is COMPLEXREGION.
    const CRgn bowTie = Polygon({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 20, 10 }, { 20, 20 },
        { 10, 20 }, { 10, 10 }, { 0, 10 } });
    const CRgn first = Rect(0, 0, 10, 10);
    const CRgn second = Rect(10, 10, 20, 20);
    ASSERT_EQ(joined.CombineRgn(&first, &second, RGN_OR), COMPLEXREGION);
    EXPECT_TRUE(bowTie == &joined);
    EXPECT_TRUE(joined == &bowTie);
}

TEST(RegionTest, PolygonsEnclosingNothingAreEmpty)
{
    const CRgn empty = Rect(0, 0, 0, 0);
    struct Case
    {
        const char* name;
        CRgn region;
    };
    // Polygons with fewer than three points, or whose points all lie on one line, or that retrace
    // their own path enclose no cells.
    const Case cases[] = {
        { "one point", Polygon({ { 5, 5 } }) },
        { "two points", Polygon({ { 5, 5 }, { 50, 20 } }) },
        { "points in a line", Polygon({ { 0, 0 }, { 10, 10 }, { 30, 30 }, { 20, 20 } }) },
        { "there and back", Polygon({ { 0, 0 }, { 100, 0 }, { 100, 100 }, { 100, 0 } }) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Kind(c.region), NULLREGION);
        EXPECT_TRUE(c.region == &empty);
        EXPECT_FALSE(c.region.PtInRegion(5, 5));
        // The box starts non-zero so the checks show that GetRgnBox writes zeros for an empty
        // region.
        RegionBox box { 1, 2, 3, 4 };
        c.region.GetRgnBox(&box);
        EXPECT_EQ(box.left, 0);
        EXPECT_EQ(box.right, 0);
    }
}

// half and wedge overlap around (120, 100); every result here is slanted, so each one is
// COMPLEXREGION.
TEST(RegionTest, CombineSlantedRegions)
{
    // Two triangles crossing: the diamond's right half and a triangle over its middle.
    const CRgn half = Polygon({ { 100, 0 }, { 200, 100 }, { 100, 200 } });
    const CRgn wedge = Polygon({ { 0, 100 }, { 150, 20 }, { 150, 180 } });
    struct Case
    {
        const char* name;
        int mode;
        int kind;
        bool in[4]; // at (120, 100) in both, (180, 100) in half only, (50, 100) in wedge only,
                    // (105, 10) in half only, near its top
    };
    const Case cases[] = {
        { "and", RGN_AND, COMPLEXREGION, { true, false, false, false } },
        { "or", RGN_OR, COMPLEXREGION, { true, true, true, true } },
        { "xor", RGN_XOR, COMPLEXREGION, { false, true, true, true } },
        { "diff", RGN_DIFF, COMPLEXREGION, { false, true, false, true } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRgn result = Rect(0, 0, 0, 0);
        EXPECT_EQ(result.CombineRgn(&half, &wedge, c.mode), c.kind);
        EXPECT_EQ(result.PtInRegion(120, 100), c.in[0]);
        EXPECT_EQ(result.PtInRegion(180, 100), c.in[1]);
        EXPECT_EQ(result.PtInRegion(50, 100), c.in[2]);
        EXPECT_EQ(result.PtInRegion(105, 10), c.in[3]);
    }
    // Slanted regions that only share an edge or a corner do not meet.
    const CRgn alongEdge = Polygon({ { 100, 0 }, { 200, 0 }, { 200, 100 } });
    const CRgn atCorner = Polygon({ { 200, 100 }, { 300, 50 }, { 300, 150 } });
    CRgn result = Rect(0, 0, 0, 0);
    EXPECT_EQ(result.CombineRgn(&half, &alongEdge, RGN_AND), NULLREGION);
    EXPECT_EQ(result.CombineRgn(&half, &atCorner, RGN_AND), NULLREGION);
    // Subtracting a region that only shares an edge removes nothing, so the result equals half.
    EXPECT_EQ(result.CombineRgn(&half, &alongEdge, RGN_DIFF), COMPLEXREGION);
    EXPECT_TRUE(result == &half);
}

TEST(RegionTest, CoordinatesAtTheEndsOfTheIntRangeStayExact)
{
    constexpr int lo = std::numeric_limits<int>::min();
    constexpr int hi = std::numeric_limits<int>::max();
    // The long edge runs along x + y = -1.
    const CRgn huge = Polygon({ { lo, lo }, { hi, lo }, { lo, hi } });
    struct Case
    {
        const char* name;
        int x, y;
        bool inside;
    };
    // A point is inside when x + y is less than -1: (-1, -1) gives -2 and is inside, (0, -1) gives
    // -1 and lies on the edge, and (hi - 1, lo) gives -2 and is inside.
    const Case cases[] = {
        { "far corner", lo, lo, true },
        { "on the long edge", 0, -1, false },
        { "beside the long edge", -1, -1, true },
        { "past the long edge", 0, 0, false },
        { "on the long edge far out", hi, lo, false },
        { "beside it far out", hi - 1, lo, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(huge.PtInRegion(c.x, c.y), c.inside);
    }
    const CRgn small = Rect(-10, -10, 10, 10);
    CRgn both = Rect(0, 0, 0, 0);
    // Within the small square, y = -10 holds x up to 8 since 8 - 10 = -2, while (9, -10) lies on
    // the edge; so the last held column and row are 8, and the box's exclusive right and bottom
    // are 9.
    ASSERT_EQ(both.CombineRgn(&huge, &small, RGN_AND), COMPLEXREGION);
    EXPECT_TRUE(both.PtInRegion(-1, -1));
    EXPECT_TRUE(both.PtInRegion(8, -10));
    EXPECT_FALSE(both.PtInRegion(9, -10));
    EXPECT_FALSE(both.PtInRegion(0, -1));
    RegionBox box {};
    both.GetRgnBox(&box);
    EXPECT_EQ(box.left, -10);
    EXPECT_EQ(box.top, -10);
    EXPECT_EQ(box.right, 9);
    EXPECT_EQ(box.bottom, 9);
    EXPECT_FALSE(huge == &both);
}

TEST(RegionTest, BoxAndKind)
{
    RegionBox box {};
    // The box of a rectangle given with swapped corners is normalised, with left and top as the
    // smaller coordinates.
    EXPECT_EQ(Rect(30, 40, 10, 20).GetRgnBox(&box), SIMPLEREGION);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 20);
    EXPECT_EQ(box.right, 30);
    EXPECT_EQ(box.bottom, 40);
    // A triangle's box spans its vertices: x -3 to 9 and y 0 to 7.
    EXPECT_EQ(Polygon({ { 5, 0 }, { 9, 7 }, { -3, 4 } }).GetRgnBox(&box), COMPLEXREGION);
    EXPECT_EQ(box.left, -3);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 9);
    EXPECT_EQ(box.bottom, 7);
    CRgn dead = Rect(0, 0, 10, 10);
    const CRgn copy(dead);
    dead.DeleteObject();
    // Both a dead handle and no handle give ERROR.
    EXPECT_EQ(copy.GetRgnBox(&box), ERROR);
    EXPECT_EQ(CRgn().GetRgnBox(&box), ERROR);
}

// The corner count is what region work costs: it follows the outline, not the plan size.
TEST(RegionTest, CornerCountFollowsTheOutlineNotItsSize)
{
    // A rectangle has 4 corners whatever its size, a triangle 3, two separate rectangles 8, and no
    // region or a dead one 0.
    EXPECT_EQ(Rect(0, 0, 10, 10).GetCornerCount(), 4);
    EXPECT_EQ(Rect(-50000, -50000, 50000, 50000).GetCornerCount(), 4);
    EXPECT_EQ(
        Polygon({ { -50000, -50000 }, { 50000, -50000 }, { -50000, 50000 } }).GetCornerCount(), 3);
    CRgn two = Rect(0, 0, 10, 10);
    const CRgn far = Rect(100, 0, 110, 10);
    // The kind returned by CombineRgn is not needed here; only the corner count of the result is
    // checked.
    two.CombineRgn(&two, &far, RGN_OR);
    EXPECT_EQ(two.GetCornerCount(), 8);
    EXPECT_EQ(CRgn().GetCornerCount(), 0);
    CRgn dead = Rect(0, 0, 10, 10);
    dead.DeleteObject();
    EXPECT_EQ(dead.GetCornerCount(), 0);
}

// RegionHandle gives null for a null pointer or a region without a handle, and otherwise that
// region's own handle.
TEST(RegionTest, RegionHandleOfAbsentRegion)
{
    EXPECT_EQ(RegionHandle(nullptr), nullptr);
    const CRgn empty;
    EXPECT_EQ(RegionHandle(&empty), nullptr);
    const CRgn rgn = Rect(0, 0, 1, 1);
    EXPECT_EQ(RegionHandle(&rgn), rgn.GetSafeHandle());
}

#ifndef NDEBUG
TEST(RegionDeathTest, OperationsWithoutHandleStopAtTheAssertion)
{
    // The threadsafe style re-runs the test binary for the dying child instead of forking the
    // current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const CRgn source = Rect(0, 0, 1, 1);
    // In debug builds, operating on a CRgn without a handle stops at an assertion whose text
    // contains m_hObject != 0.
    EXPECT_DEATH(CRgn().CombineRgn(&source, &source, RGN_OR), "m_hObject != 0");
    EXPECT_DEATH(CRgn().CopyRgn(&source), "m_hObject != 0");
    EXPECT_DEATH((void)(CRgn() == &source), "m_hObject != 0");
    EXPECT_DEATH((void)CRgn().PtInRegion(0, 0), "m_hObject != 0");
}
#endif

} // namespace
