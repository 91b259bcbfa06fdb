/*
 * Tests tile-pattern layout. A SpliceShape holds a motif of tiles with corners, texture
 * coordinates, an outline and an offset, and free functions place copies of it. neighbourVector
 * gives the shift for each neighbour proposal of a pattern kind. addNeighbours tries those shifts
 * against an occupied QRegion and grows the region with each accepted copy. layoutPattern starts
 * from the motif at offset zero, and clipToPattern cuts a copy to the repeat rectangle and scales
 * its texture coordinates to match. The helpers turn laid copies into Qt regions and rectangles,
 * so coverage and overlap can be measured by area.
 */
#include "core/PatternLayout.h"

#include <QPolygon>
#include <QRect>
#include <QRegion>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// gtest finds this PrintTo, so a failed comparison prints a CPlanPoint as (x, y) rather than raw
// bytes.
static void PrintTo(const CPlanPoint& p, std::ostream* os)
{
    *os << '(' << p.x << ", " << p.y << ')';
}

namespace {

SpliceShape twoTiles(int kind, int aw, int ah, int bw, int bh)
{
    SpliceShape shape;
    // EXPECT_TRUE is used because ASSERT macros can only be used in functions that return void.
    EXPECT_TRUE(shape.SetTwoTilePattern(kind, { "a", aw, ah }, { "b", bw, bh }));
    return shape;
}

QRegion outlineRegion(const SpliceShape& shape)
{
    QPolygon polygon;
    for (int i = 0; i < shape.GetOutlineCount(); ++i) {
        // Outline points are in motif coordinates, so the offset is added to put the polygon where
        // the copy lies.
        const CPlanPoint p = shape.GetOutlinePoint(i) + shape.GetOffset();
        polygon << QPoint(p.x, p.y);
    }
    const QRegion region(polygon, Qt::WindingFill);
    // An empty region would let every overlap check pass trivially.
    EXPECT_FALSE(region.isEmpty());
    return region;
}

QRegion rect(int left, int top, int right, int bottom)
{
    // Takes edges and converts them to a size, so right and bottom are exclusive. For example,
    // rect(-700, 600, -600, 1200) stops just short of x -600.
    return QRegion(left, top, right - left, bottom - top);
}

bool containsOffset(const std::vector<SpliceShape>& laid, CPlanPoint offset)
{
    for (const SpliceShape& copy : laid) {
        if (copy.GetOffset() == offset)
            return true;
    }
    return false;
}

// The drawn (non-empty) tiles of laid copies, in pattern coordinates.
std::vector<QRect> drawnTiles(const std::vector<SpliceShape>& laid)
{
    std::vector<QRect> tiles;
    for (const SpliceShape& copy : laid) {
        for (int t = 0; t < copy.GetTileCount(); ++t) {
            // Corners 4t and 4t+2 are opposite corners of tile t, so together they span the tile's
            // rectangle.
            const CPlanPoint p0 = copy.GetCorner(4 * t);
            const CPlanPoint p2 = copy.GetCorner(4 * t + 2);
            const QRect tile(p0.x, p0.y, p2.x - p0.x, p2.y - p0.y);
            // Tiles clipped away entirely have zero size and are skipped.
            if (!tile.isEmpty())
                tiles.push_back(tile);
        }
    }
    return tiles;
}

long long area(const QRegion& region)
{
    long long total = 0;
    // A QRegion's rectangles do not overlap, so their summed areas give the region's area. long
    // long keeps products of large sides from overflowing.
    for (const QRect& r : region)
        total += static_cast<long long>(r.width()) * r.height();
    return total;
}

} // namespace

TEST(PatternLayoutTest, NeighbourVectors)
{
    struct Case
    {
        const char* name;
        SpliceShape shape;
        std::vector<CPlanPoint> expected;
    };
    // Kind 1 has six proposals, the last three being the negatives of the first three; kind 7 has
    // four.
    const Case cases[] = {
        { "kind 1: three vectors and their negatives", twoTiles(1, 600, 600, 300, 300),
            { { -600, 300 }, { -300, 900 }, { 300, 600 }, { 600, -300 }, { 300, -900 },
                { -300, -600 } } },
        { "kind 7: rows shifted by a quarter of A", twoTiles(7, 600, 300, 600, 300),
            { { -600, 0 }, { 0, 600 }, { 600, 0 }, { 300, -600 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << "proposal " << i);
            CPlanPoint shift;
            ASSERT_TRUE(neighbourVector(c.shape, c.shape.GetKind(), static_cast<int>(i), shift));
            EXPECT_EQ(shift, c.expected[i]);
        }
        CPlanPoint shift;
        // An index equal to the proposal count is out of range and returns false.
        EXPECT_FALSE(neighbourVector(
            c.shape, c.shape.GetKind(), static_cast<int>(c.expected.size()), shift));
    }

    SpliceShape single;
    ASSERT_TRUE(single.SetTwoTilePattern(0, { "a", 600, 300 }, { "b", 600, 300 }));
    CPlanPoint shift;
    // Kind 0 has no neighbours at all, so proposal 0 already fails.
    EXPECT_FALSE(neighbourVector(single, single.GetKind(), 0, shift));
}

TEST(PatternLayoutTest, AllSixNeighboursOfAKindOneMotifAreAccepted)
{
    const SpliceShape motif = twoTiles(1, 600, 600, 300, 300);
    QRegion occupied = outlineRegion(motif);
    std::vector<SpliceShape> laid;
    // With only the motif occupied, none of the six shifted copies overlaps it or an earlier copy,
    // so each one is laid in proposal order.
    addNeighbours(laid, motif, 1, 6, occupied, 1500, 1500);
    ASSERT_EQ(laid.size(), 6u);
    // The motif sits at offset zero, so each laid offset equals its neighbour vector.
    const CPlanPoint offsets[] = { { -600, 300 }, { -300, 900 }, { 300, 600 }, { 600, -300 },
        { 300, -900 }, { -300, -600 } };
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(laid[i].GetOffset(), offsets[i]);
}

TEST(PatternLayoutTest, TouchingIsAcceptedOverlapIsRefused)
{
    // Proposal 0 of the kind-1 motif is shifted by (-600, 300): its tile A covers
    // x -600..0, y 600..1200 and its tile B x -300..0, y 300..600.
    struct Case
    {
        const char* name;
        int left, top, right, bottom; // of a rectangle added to the occupied area
        bool accepted;
    };
    const Case cases[] = {
        { "blocker sharing the left edge", -700, 600, -600, 1200, true },
        { "blocker sharing only a corner", -700, 1200, -600, 1300, true },
        { "blocker sharing the bottom edge", -600, 1200, 0, 1300, true },
        { "blocker one unit into the left edge", -700, 600, -599, 1200, false },
        { "blocker one unit into the bottom edge", -600, 1199, 0, 1300, false },
        { "one unit square inside", -10, 1000, -9, 1001, false },
    };
    const SpliceShape motif = twoTiles(1, 600, 600, 300, 300);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Occupied is rebuilt for each case, so earlier blockers do not carry over.
        QRegion occupied = outlineRegion(motif);
        occupied += rect(c.left, c.top, c.right, c.bottom);
        std::vector<SpliceShape> laid;
        addNeighbours(laid, motif, 1, 6, occupied, 1500, 1500);
        // Sharing an edge or a corner still accepts proposal 0, but any one-unit overlap refuses
        // it.
        EXPECT_EQ(containsOffset(laid, { -600, 300 }), c.accepted);
        // Proposal 2, at offset (300, 600), lies clear of every blocker.
        EXPECT_TRUE(containsOffset(laid, { 300, 600 })); // others are unaffected
    }
}

TEST(PatternLayoutTest, AcceptedCopyFarOutsideOccupiesButIsNotDrawn)
{
    SpliceShape motif = twoTiles(1, 600, 600, 300, 300);
    // The far offset puts the motif and all its neighbours outside the 1500 by 1500 area passed
    // below.
    motif.SetOffset({ 10000, 10000 });
    QRegion occupied = outlineRegion(motif);
    std::vector<SpliceShape> laid;
    addNeighbours(laid, motif, 1, 6, occupied, 1500, 1500);
    EXPECT_TRUE(laid.empty());
    // The neighbour at offset (10300, 10600) has its tile A at x 10300..10900, y 10900..11500.
    EXPECT_TRUE(occupied.contains(QPoint(10500, 11200)));
}

TEST(PatternLayoutTest, LaidCopiesCoverTheRepeatExactly)
{
    struct Case
    {
        const char* name;
        SpliceShape shape;
    };
    const Case cases[] = {
        { "kind 1, 600 and 300 squares", twoTiles(1, 600, 600, 300, 300) },
        { "kind 1, 300 and 600 squares", twoTiles(1, 300, 300, 600, 600) },
        { "kind 2, equal heights", twoTiles(2, 600, 300, 300, 300) },
        { "kind 2, B half as high", twoTiles(2, 600, 300, 300, 150) },
        { "kind 7, equal tiles", twoTiles(7, 600, 300, 600, 300) },
        { "kind 7, B narrower", twoTiles(7, 600, 300, 450, 300) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<SpliceShape> laid = layoutPattern(c.shape);
        ASSERT_FALSE(laid.empty());
        // The first laid copy is the motif itself, unshifted.
        EXPECT_EQ(laid[0].GetOffset(), CPlanPoint());

        const int W = c.shape.GetPatternWidth();
        const int H = c.shape.GetPatternHeight();
        // The repeat is the pattern's own width and height, starting at the origin.
        const QRect repeat(0, 0, W, H);
        QRegion covered;
        long long tileArea = 0;
        for (const QRect& tile : drawnTiles(laid)) {
            // After clipping, every drawn tile must lie inside the repeat.
            EXPECT_TRUE(repeat.contains(tile)) << tile.x() << "," << tile.y();
            tileArea += static_cast<long long>(tile.width()) * tile.height();
            covered += tile;
        }
        // Equal sums mean no two drawn tiles overlap; the full area means no gaps.
        EXPECT_EQ(area(covered), tileArea);
        EXPECT_EQ(tileArea, static_cast<long long>(W) * H);
    }
}

TEST(PatternLayoutTest, ClipFractions)
{
    // A single 300 x 300 tile at (0, 0) moved by the offset into a 1000 x 1000 repeat.
    struct Case
    {
        const char* name;
        CPlanPoint offset;
        std::vector<CPlanPoint> corners;
        std::vector<std::pair<float, float>> uv;
    };
    // One third is 100 of the tile's 300 units. Straddling the right edge by 200, the tile spans
    // 900..1200 and keeps 900..1000, so u runs from 0 to 1/3. Straddling the top by 60 cuts 60 of
    // 300, so v starts at 0.2.
    const float third = 1.f / 3;
    const Case cases[] = {
        { "inside: corners take the offset", { 100, 200 },
            { { 100, 200 }, { 100, 500 }, { 400, 500 }, { 400, 200 } },
            { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } } },
        { "straddling the right edge by 200", { 900, 0 },
            { { 900, 0 }, { 900, 300 }, { 1000, 300 }, { 1000, 0 } },
            { { 0, 0 }, { 0, 1 }, { third, 1 }, { third, 0 } } },
        { "straddling the left edge by 100", { -100, 0 },
            { { 0, 0 }, { 0, 300 }, { 200, 300 }, { 200, 0 } },
            { { third, 0 }, { third, 1 }, { 1, 1 }, { 1, 0 } } },
        { "straddling the top edge by 60", { 0, -60 },
            { { 0, 0 }, { 0, 240 }, { 300, 240 }, { 300, 0 } },
            { { 0, 0.2f }, { 0, 1 }, { 1, 1 }, { 1, 0.2f } } },
        { "straddling the bottom edge by 100", { 0, 800 },
            { { 0, 800 }, { 0, 1000 }, { 300, 1000 }, { 300, 800 } },
            { { 0, 0 }, { 0, 2 * third }, { 1, 2 * third }, { 1, 0 } } },
        { "over the top left corner", { -150, -75 },
            { { 0, 0 }, { 0, 225 }, { 150, 225 }, { 150, 0 } },
            { { 0.5f, 0.25f }, { 0.5f, 1 }, { 1, 1 }, { 1, 0.25f } } },
        { "wholly left", { -400, 0 }, { { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 } },
            { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } } },
        { "wholly below", { 0, 1001 }, { { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 } },
            { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpliceShape tile;
        // Kind 0 with an empty second tile gives a single tile with corners 0 to 3.
        ASSERT_TRUE(tile.SetTwoTilePattern(0, { "t", 300, 300 }, { "", 0, 0 }));
        tile.SetOffset(c.offset);
        clipToPattern(tile, 1000, 1000);
        // Clipping changes the corners and texture coordinates but leaves the offset as set.
        EXPECT_EQ(tile.GetOffset(), c.offset);
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(::testing::Message() << "corner " << k);
            // Corners are in pattern coordinates, offset included, in the order (x0, y0), (x0,
            // y1), (x1, y1), (x1, y0). A tile wholly outside collapses to (0, 0) and keeps its
            // full texture range.
            EXPECT_EQ(tile.GetCorner(k), c.corners[static_cast<size_t>(k)]);
            float u = -1;
            float v = -1;
            ASSERT_TRUE(tile.GetTexCoord(k, u, v));
            EXPECT_NEAR(u, c.uv[static_cast<size_t>(k)].first, 1e-6);
            EXPECT_NEAR(v, c.uv[static_cast<size_t>(k)].second, 1e-6);
        }
    }
}

TEST(PatternLayoutTest, ClipKeepsAPartialImageRangeInPlace)
{
    // Tile 1 of a half brick shows u 0.5 to 1; cutting its left quarter leaves u 0.625 to 1.
    SpliceShape brick;
    ASSERT_TRUE(brick.SetHalfBrickPattern("b", 400, 100));
    brick.SetOffset({ -50, 0 });
    clipToPattern(brick, 400, 200);
    float u = -1;
    float v = -1;
    // Corner 4 is tile 1's left edge and corner 7 its right, so they hold the start and end of its
    // u range after the cut.
    ASSERT_TRUE(brick.GetTexCoord(4, u, v));
    EXPECT_FLOAT_EQ(u, 0.625f);
    ASSERT_TRUE(brick.GetTexCoord(7, u, v));
    EXPECT_FLOAT_EQ(u, 1.f);
}

// Zero or negative sizes used to give copies that never overlap, so the walk never ended.
TEST(PatternLayoutTest, DegenerateSizesTerminate)
{
    struct Case
    {
        const char* name;
        int kind;
        TileInfo a;
        TileInfo b;
    };
    // Each rejected case has a zero or negative size.
    const Case rejected[] = {
        { "zero sizes", 1, { "a", 0, 0 }, { "b", 0, 0 } },
        { "negative A", 2, { "a", -600, 300 }, { "b", 300, 300 } },
        { "zero B height", 7, { "a", 600, 300 }, { "b", 600, 0 } },
    };
    for (const auto& c : rejected) {
        SCOPED_TRACE(c.name);
        SpliceShape shape;
        EXPECT_FALSE(shape.SetTwoTilePattern(c.kind, c.a, c.b));
        // Even when the shape is refused, layoutPattern returns one copy, and that copy has no
        // tile of non-zero size.
        const std::vector<SpliceShape> laid = layoutPattern(shape);
        EXPECT_EQ(laid.size(), 1u);
        EXPECT_TRUE(drawnTiles(laid).empty());
    }

    // Extreme but valid sizes end at the copy limit at the latest, still without overlaps.
    const Case extreme[] = {
        { "kind 1, needle and plank", 1, { "a", 1, 1000 }, { "b", 1000, 1 } },
        { "kind 2, needle and plank", 2, { "a", 1, 1000 }, { "b", 1000, 1 } },
        { "kind 7, needle and plank", 7, { "a", 1, 1000 }, { "b", 1000, 1 } },
        { "kind 1, unit tiles", 1, { "a", 1, 1 }, { "b", 1, 1 } },
    };
    for (const auto& c : extreme) {
        SCOPED_TRACE(c.name);
        SpliceShape shape;
        ASSERT_TRUE(shape.SetTwoTilePattern(c.kind, c.a, c.b));
        const std::vector<SpliceShape> laid = layoutPattern(shape);
        // The bound leaves room for six copies past kMaxLaidCopies, matching the six proposals of
        // kind 1.
        EXPECT_LE(laid.size(), static_cast<size_t>(kMaxLaidCopies + 6));
        QRegion covered;
        long long tileArea = 0;
        for (const QRect& tile : drawnTiles(laid)) {
            tileArea += static_cast<long long>(tile.width()) * tile.height();
            covered += tile;
        }
        // Only overlap is checked here, without requiring the full repeat area, since the walk may
        // stop at the copy limit.
        EXPECT_EQ(area(covered), tileArea);
    }
}

TEST(PatternLayoutTest, ShapeWithoutOutlineIsLaidOnce)
{
    SpliceShape brick;
    ASSERT_TRUE(brick.SetHalfBrickPattern("b", 300, 600));
    // With no outline to test neighbours against, layoutPattern returns the half brick alone, and
    // it draws three tiles of non-zero size.
    const std::vector<SpliceShape> laid = layoutPattern(brick);
    ASSERT_EQ(laid.size(), 1u);
    EXPECT_EQ(drawnTiles(laid).size(), 3u);
}
