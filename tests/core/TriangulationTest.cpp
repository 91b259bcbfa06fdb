/*
 * Checks the plan triangulation routines: polygon orientation, ear clipping into clockwise
 * triangles, ear detection, the 2D cross product, and the room triangulator's ears-then-fan
 * output. Each outline is tested in both orientations and, for the L shape, from every starting
 * vertex, using the copy-and-transform helpers below. ExpectClockwiseCover and
 * ExpectRoomPiecesCover do the checking. Every triangle's centroid must fall inside the outline,
 * and the triangles' absolute areas must add up to the outline's, computed in 64 bits by
 * OutlineArea.
 */
#include "core/Triangulation.h"

#include "core/PointTests.h"
#include "support/OutlineArea.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using OutlineArea::Outline;
using OutlineArea::TwiceArea;

namespace {

// Takes the outline by value and returns the copy in the opposite order, which flips its
// orientation; for example, the counter-clockwise kSquare becomes clockwise.
Outline Reversed(Outline outline)
{
    std::reverse(outline.begin(), outline.end());
    return outline;
}

// Makes vertex `by` the first one while keeping the cyclic order, so `by` must not exceed the
// size. For example, Rotated(kL, 3) starts at the concave corner (100, 100).
Outline Rotated(Outline outline, size_t by)
{
    std::rotate(outline.begin(), outline.begin() + static_cast<std::ptrdiff_t>(by), outline.end());
    return outline;
}

// Builds the identity index list 0..n-1 that TriangulateByEars, IsEarVertex and FindEar take as
// the polygon's vertex order.
std::vector<int> AllIndices(const Outline& outline)
{
    std::vector<int> list(outline.size());
    for (size_t i = 0; i < list.size(); ++i)
        list[i] = static_cast<int>(i);
    return list;
}

// A triangle lies inside the outline when its centroid does (scaled by 3 to stay integral, the
// outline scaled alike). The room triangulator may cut a straight vertex as a flat triangle.
void ExpectInside(const Outline& outline, const CPlanPoint& a, const CPlanPoint& b,
    const CPlanPoint& c, bool flatAllowed = false)
{
    // Tripling the outline lets the centroid be tested as the plain sum of the corners. For
    // example, the triangle (0,0), (100,0), (100,100) gives (200, 100), which lies inside the
    // square scaled to 0..300.
    Outline scaled;
    for (const CPlanPoint& p : outline)
        scaled.emplace_back(3 * p.x, 3 * p.y);
    const int cx = a.x + b.x + c.x;
    const int cy = a.y + b.y + c.y;
    // The test requires PtInPolygon to return exactly 1; any other value counts as outside.
    EXPECT_EQ(PtInPolygon(cx, cy, scaled.data(), static_cast<int>(scaled.size())), 1)
        << "triangle centroid (" << cx / 3.0 << ", " << cy / 3.0 << ") lies outside";
    if (!flatAllowed) {
        EXPECT_NE(TwiceArea(a, b, c), 0) << "degenerate triangle";
    }
}

// Triangles covering the outline exactly: each inside, clockwise, and their areas summing to the
// outline's.
void ExpectClockwiseCover(const Outline& outline, const std::vector<int>& triangles)
{
    // An n-gon must give n-2 triangles of three indices each, so the square needs 6 indices. The
    // ASSERT stops the test before the loop could read past the list.
    ASSERT_EQ(triangles.size(), 3 * (outline.size() - 2));
    std::int64_t covered = 0;
    for (size_t t = 0; t < triangles.size(); t += 3) {
        const CPlanPoint& a = outline[static_cast<size_t>(triangles[t])];
        const CPlanPoint& b = outline[static_cast<size_t>(triangles[t + 1])];
        const CPlanPoint& c = outline[static_cast<size_t>(triangles[t + 2])];
        // A negative doubled area means clockwise under OutlineArea's convention, whatever the
        // input's orientation.
        EXPECT_LT(TwiceArea(a, b, c), 0) << "triangle " << t / 3 << " is not clockwise";
        ExpectInside(outline, a, b, c);
        // Absolute values let the total be compared with the outline's area in either orientation.
        covered += std::llabs(TwiceArea(a, b, c));
    }
    EXPECT_EQ(covered, std::llabs(TwiceArea(outline)));
}

// Counter-clockwise with y up, since its doubled area is +20000.
const Outline kSquare = { { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } };
// Counter-clockwise; the concave corner is (100, 100), index 3.
const Outline kL = { { 0, 0 }, { 200, 0 }, { 200, 100 }, { 100, 100 }, { 100, 200 }, { 0, 200 } };

TEST(PolygonIsCounterClockwiseTest, OrientationOfOutlines)
{
    // The first top vertex lies inside the straight top edge.
    const Outline kStraightTop = { { 50, 100 }, { 0, 100 }, { 0, 0 }, { 100, 0 }, { 100, 100 } };
    struct Case
    {
        const char* name;
        Outline outline;
        bool counterClockwise;
    };
    // Each outline appears as given and reversed, so both answers are checked for the same shape.
    const Case cases[] = {
        { "square ccw", kSquare, true },
        { "square cw", Reversed(kSquare), false },
        { "L ccw", kL, true },
        { "L cw", Reversed(kL), false },
        // The top vertex lies on a straight edge: the point below it decides.
        { "straight top ccw", kStraightTop, true },
        { "straight top cw", Reversed(kStraightTop), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PolygonIsCounterClockwise(c.outline.data(), static_cast<int>(c.outline.size())),
            c.counterClockwise);
    }
    // A null point array and an outline of fewer than three points both report false rather than
    // an orientation.
    EXPECT_FALSE(PolygonIsCounterClockwise(nullptr, 4));
    EXPECT_FALSE(PolygonIsCounterClockwise(kSquare.data(), 2));
}

TEST(TriangulateByEarsTest, CounterClockwiseSquareGivesExactTriangles)
{
    std::vector<int> list = AllIndices(kSquare);
    std::vector<int> triangles;
    ASSERT_TRUE(TriangulateByEars(kSquare.data(), 4, list, triangles));
    // Both triangles are clockwise. For (0,100), (100,0), (0,0), the doubled area is 100*(0-100) -
    // (0-100)*0 = -10000.
    EXPECT_EQ(triangles, (std::vector<int> { 3, 1, 0, 1, 3, 2 }));
}

TEST(TriangulateByEarsTest, OutlinesOfEitherOrientationAreCoveredClockwise)
{
    struct Case
    {
        std::string name;
        Outline outline;
    };
    // A vector, because the L cases are added in a loop; the squares come first.
    std::vector<Case> cases = { { "square ccw", kSquare }, { "square cw", Reversed(kSquare) } };
    // Every starting vertex, so the concave corner is met at every position of the list.
    for (size_t start = 0; start < kL.size(); ++start) {
        cases.push_back({ "L ccw from " + std::to_string(start), Rotated(kL, start) });
        cases.push_back({ "L cw from " + std::to_string(start), Rotated(Reversed(kL), start) });
    }
    // A clockwise outline right after a counter-clockwise one: the orientation is each polygon's.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> list = AllIndices(c.outline);
        std::vector<int> triangles;
        ASSERT_TRUE(TriangulateByEars(
            c.outline.data(), static_cast<int>(c.outline.size()), list, triangles));
        ExpectClockwiseCover(c.outline, triangles);
    }
}

TEST(TriangulateByEarsTest, StraightVertexIsNeverCut)
{
    // (50, 0) lies midway on the bottom edge. ExpectClockwiseCover forbids zero-area triangles, so
    // cutting that vertex alone would fail the test.
    const Outline outline = { { 0, 0 }, { 50, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } };
    for (const Outline& o : { outline, Reversed(outline) }) {
        std::vector<int> list = AllIndices(o);
        std::vector<int> triangles;
        ASSERT_TRUE(TriangulateByEars(o.data(), 5, list, triangles));
        ExpectClockwiseCover(o, triangles);
    }
}

// Regression: the orientation was computed (and asserted on) before the point count was checked.
TEST(TriangulateByEarsTest, FewerThanThreePointsAreRefused)
{
    std::vector<int> list = { 0, 1 };
    std::vector<int> triangles;
    // A count below three is refused even when the list has entries, and a null array with count 0
    // is refused as well.
    EXPECT_FALSE(TriangulateByEars(kSquare.data(), 2, list, triangles));
    EXPECT_FALSE(TriangulateByEars(nullptr, 0, list, triangles));
    std::vector<int> empty;
    EXPECT_FALSE(TriangulateByEars(kSquare.data(), 0, empty, triangles));
    // None of the three refusals wrote any triangles.
    EXPECT_TRUE(triangles.empty());
}

TEST(TriangulateByEarsTest, ListEntriesOutsideThePointsAreRefused)
{
    // Index 7 is beyond the four points, so the call must fail before any output is written.
    std::vector<int> list = { 0, 1, 2, 7 };
    std::vector<int> triangles;
    EXPECT_FALSE(TriangulateByEars(kSquare.data(), 4, list, triangles));
    EXPECT_TRUE(triangles.empty());
}

TEST(IsEarVertexTest, ConcaveAndStraightVerticesAreNoEars)
{
    const std::vector<int> list = AllIndices(kL);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // In kL only position 3, the concave corner (100, 100), is not an ear. The last argument
        // is true in every call in this file.
        EXPECT_EQ(IsEarVertex(kL.data(), 6, list, i, true), i != 3);
    }
    const Outline straight = { { 0, 0 }, { 50, 0 }, { 100, 0 }, { 50, 80 } };
    // Position 1, at (50, 0), is collinear with its neighbours (0, 0) and (100, 0).
    EXPECT_FALSE(IsEarVertex(straight.data(), 4, AllIndices(straight), 1, true));
    // Positions outside 0..5 of the list give false rather than reading out of range.
    EXPECT_FALSE(IsEarVertex(kL.data(), 6, list, 6, true));
    EXPECT_FALSE(IsEarVertex(kL.data(), 6, list, -1, true));
}

TEST(Cross2DTest, TurnSignAndWideProducts)
{
    // The sign tells the turn: (0,0)->(100,0)->(100,100) turns left, giving 100*100 = 10000 > 0.
    EXPECT_GT(Cross2D(0, 0, 100, 0, 100, 100), 0);
    EXPECT_LT(Cross2D(0, 0, 100, 0, 100, -100), 0);
    EXPECT_EQ(Cross2D(0, 0, 50, 0, 100, 0), 0);
    // Products of plan-wide coordinates exceed 32 bits.
    EXPECT_EQ(Cross2D(0, 0, 100000, 0, 100000, 100000), std::int64_t(10000000000));
}

// The pieces of TriangulateRoomPolygon cover the outline: the ears, then the last piece as a fan.
void ExpectRoomPiecesCover(const Outline& outline)
{
    std::vector<int> indices;
    int pieces = 0;
    TriangulateRoomPolygon(outline.data(), static_cast<int>(outline.size()), indices, pieces);
    ASSERT_GE(pieces, 1);
    // Every piece before the last is a three-index ear; the last piece is a fan over the remaining
    // indices.
    const size_t ears = static_cast<size_t>(pieces - 1);
    ASSERT_GE(indices.size(), 3 * ears + 3);
    std::int64_t covered = 0;
    for (size_t t = 0; t < ears; ++t) {
        const CPlanPoint& a = outline[static_cast<size_t>(indices[3 * t])];
        const CPlanPoint& b = outline[static_cast<size_t>(indices[3 * t + 1])];
        const CPlanPoint& c = outline[static_cast<size_t>(indices[3 * t + 2])];
        // Flat triangles are tolerated here, because the room triangulator may cut a straight
        // vertex.
        ExpectInside(outline, a, b, c, true);
        covered += std::llabs(TwiceArea(a, b, c));
    }
    const size_t fan = 3 * ears;
    // Fan triangles are (base, k, k+1). For the square with pieces = 2, the ear uses indices 0..2,
    // the base is index 3, and the only k is 4, giving the triangle (3, 4, 5).
    for (size_t k = fan + 1; k + 1 < indices.size(); ++k) {
        const CPlanPoint& a = outline[static_cast<size_t>(indices[fan])];
        const CPlanPoint& b = outline[static_cast<size_t>(indices[k])];
        const CPlanPoint& c = outline[static_cast<size_t>(indices[k + 1])];
        ExpectInside(outline, a, b, c, true);
        covered += std::llabs(TwiceArea(a, b, c));
    }
    EXPECT_EQ(covered, std::llabs(TwiceArea(outline)));
}

TEST(TriangulateRoomPolygonTest, QuadrilateralGivesTwoPiecesOfSixIndices)
{
    std::vector<int> indices;
    int pieces = 0;
    TriangulateRoomPolygon(kSquare.data(), 4, indices, pieces);
    // The square gives one ear plus a three-index fan, so 2 pieces and 6 indices.
    EXPECT_EQ(pieces, 2);
    EXPECT_EQ(indices.size(), 6u);
    ExpectRoomPiecesCover(kSquare);
}

TEST(TriangulateRoomPolygonTest, LShapeIsNeverCutAcrossItsInnerCorner)
{
    // Every rotation in both orientations, so the inner corner appears at every position.
    for (size_t start = 0; start < kL.size(); ++start) {
        SCOPED_TRACE(start);
        ExpectRoomPiecesCover(Rotated(kL, start));
        ExpectRoomPiecesCover(Rotated(Reversed(kL), start));
    }
}

TEST(TriangulateRoomPolygonTest, ThreeOrFewerPointsWriteNothing)
{
    // The stale values show that the call clears indices and zeroes pieces instead of leaving them
    // untouched.
    std::vector<int> indices = { 9, 9 };
    int pieces = 5;
    TriangulateRoomPolygon(kSquare.data(), 3, indices, pieces);
    EXPECT_TRUE(indices.empty());
    EXPECT_EQ(pieces, 0);
    // Only indices is rechecked for the null pointer; pieces is not checked.
    TriangulateRoomPolygon(nullptr, 4, indices, pieces);
    EXPECT_TRUE(indices.empty());
}

TEST(FindEarTest, FirstConvexVertexWithAnEmptyTriangle)
{
    // Counter-clockwise L starting at the concave corner: position 0 is no ear, position 1 is.
    const Outline outline = Rotated(kL, 3);
    const std::vector<int> list = AllIndices(outline);
    int previous = -1;
    int ear = -1;
    int next = -1;
    // A return of 0 means an ear was found, reported as positions in the list. previous and next
    // wrap around the six entries, so ear 0 would pair with previous 5.
    ASSERT_EQ(FindEar(outline.data(), 6, list, previous, ear, next, true), 0);
    EXPECT_NE(ear, 0);
    EXPECT_EQ(previous, (ear + 5) % 6);
    EXPECT_EQ(next, (ear + 1) % 6);
    // A three-entry list gives the return value 1 instead of 0.
    EXPECT_EQ(FindEar(outline.data(), 3, { 0, 1, 2 }, previous, ear, next, true), 1);
}

} // namespace
