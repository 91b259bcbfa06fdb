/*
 * Tests SpliceShape, which lays one or two texture tiles out as a repeating motif.
 * SetTwoTilePattern and SetHalfBrickPattern fill in the tile names, four corners per tile, an
 * outline, one texture coordinate per corner, the motif and pattern sizes and a centre, and the
 * getters read them back. Each setter rebuilds the whole record, resetting the offset and the old
 * outline, and a rejected size leaves the record empty. Index-taking accessors must ignore indices
 * that are out of range, and copies must stay independent of their source.
 */
#include "core/SpliceShape.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// These overloads let gtest print QString and CPlanPoint values as readable text in failure
// messages.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

static void PrintTo(const CPlanPoint& p, std::ostream* os)
{
    *os << '(' << p.x << ", " << p.y << ')';
}

namespace {

struct UV
{
    float u;
    float v;
};

// Texture coordinates of a tile that shows its whole image, in corner order: top-left,
// bottom-left, bottom-right, top-right. u follows x and v follows y.
const std::vector<UV> kFullTile = { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } };

void expectCorners(const SpliceShape& shape, const std::vector<CPlanPoint>& corners)
{
    // Asserting the count first stops the helper before it indexes past the shape's corners.
    ASSERT_EQ(shape.GetCornerCount(), static_cast<int>(corners.size()));
    for (size_t i = 0; i < corners.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "corner " << i);
        EXPECT_EQ(shape.GetCorner(static_cast<int>(i)), corners[i]);
    }
}

void expectOutline(const SpliceShape& shape, const std::vector<CPlanPoint>& outline)
{
    ASSERT_EQ(shape.GetOutlineCount(), static_cast<int>(outline.size()));
    for (size_t i = 0; i < outline.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "outline point " << i);
        EXPECT_EQ(shape.GetOutlinePoint(static_cast<int>(i)), outline[i]);
    }
}

void expectTexCoords(const SpliceShape& shape, const std::vector<UV>& coords)
{
    // There is one texture coordinate per corner, so the count is compared against the corner
    // count.
    ASSERT_EQ(shape.GetCornerCount(), static_cast<int>(coords.size()));
    for (size_t i = 0; i < coords.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "texture coordinate " << i);
        float u = -1;
        float v = -1;
        ASSERT_TRUE(shape.GetTexCoord(static_cast<int>(i), u, v));
        EXPECT_FLOAT_EQ(u, coords[i].u);
        EXPECT_FLOAT_EQ(v, coords[i].v);
    }
}

// Joins times copies of tile, for patterns in which every tile shows its full image.
std::vector<UV> repeated(const std::vector<UV>& tile, int times)
{
    std::vector<UV> all;
    for (int i = 0; i < times; ++i)
        all.insert(all.end(), tile.begin(), tile.end());
    return all;
}

// The state of a new record, which a rejected setter must also leave behind.
void expectEmpty(const SpliceShape& shape)
{
    EXPECT_EQ(shape.GetKind(), 0);
    EXPECT_EQ(shape.GetTileCount(), 0);
    EXPECT_EQ(shape.GetCornerCount(), 0);
    EXPECT_EQ(shape.GetOutlineCount(), 0);
    EXPECT_EQ(shape.GetPatternWidth(), 0);
    EXPECT_EQ(shape.GetPatternHeight(), 0);
    EXPECT_EQ(shape.GetMotifWidth(), 0);
    EXPECT_EQ(shape.GetMotifHeight(), 0);
}

} // namespace

TEST(SpliceShapeTest, NewRecordIsEmpty)
{
    const SpliceShape shape;
    expectEmpty(shape);
    EXPECT_EQ(shape.GetRotation(), 0);
    EXPECT_EQ(shape.GetCenter(), CPlanPoint());
    EXPECT_EQ(shape.GetOffset(), CPlanPoint());
}

// The corners are four per tile, A's first. In the first row, A (600 × 600) sits below B (300 ×
// 300), flush with A's right edge. The motif is therefore 600 wide and 600 + 300 = 900 high, the
// centre is half of it at (300, 450), and the outline traces the L in six points. Kind 2 sets B
// beside A, so the width is 600 + 300 = 900 and the height is the larger tile height. Kind 7
// shifts A right by a quarter of B's width: 600 / 4 = 150, and 302 / 4 truncates to 75, so the
// centre x 675 / 2 truncates to 337.
TEST(SpliceShapeTest, TwoTilePatternTables)
{
    struct Case
    {
        const char* name;
        int kind;
        TileInfo a;
        TileInfo b;
        std::vector<CPlanPoint> corners;
        std::vector<CPlanPoint> outline;
        int motifWidth, motifHeight;
        CPlanPoint centre;
        int patternWidth, patternHeight;
    };
    // clang-format off
    const Case cases[] = {
        { "kind 1, B above A, flush right",
          1,
          { "a.jpg", 600, 600 },
          { "b.jpg", 300, 300 },
          { { 0, 300 }, { 0, 900 }, { 600, 900 }, { 600, 300 },
            { 300, 0 }, { 300, 300 }, { 600, 300 }, { 600, 0 } },
          { { 0, 300 }, { 0, 900 }, { 600, 900 }, { 600, 0 }, { 300, 0 }, { 300, 300 } },
          600, 900, { 300, 450 }, 1500, 1500 },
        { "kind 1, B wider than A",
          1,
          { "a.jpg", 300, 300 },
          { "b.jpg", 600, 600 },
          { { 300, 600 }, { 300, 900 }, { 600, 900 }, { 600, 600 },
            { 0, 0 }, { 0, 600 }, { 600, 600 }, { 600, 0 } },
          { { 300, 600 }, { 300, 900 }, { 600, 900 }, { 600, 0 }, { 0, 0 }, { 0, 600 } },
          600, 900, { 300, 450 }, 1200, 1200 },
        { "kind 2, side by side",
          2,
          { "a.jpg", 600, 300 },
          { "b.jpg", 300, 300 },
          { { 0, 0 }, { 0, 300 }, { 600, 300 }, { 600, 0 },
            { 600, 0 }, { 600, 300 }, { 900, 300 }, { 900, 0 } },
          { { 0, 0 }, { 0, 300 }, { 600, 300 }, { 600, 300 }, { 900, 300 }, { 900, 0 } },
          900, 300, { 450, 150 }, 1500, 600 },
        { "kind 2, B taller: motif takes the larger height",
          2,
          { "a.jpg", 600, 300 },
          { "b.jpg", 300, 450 },
          { { 0, 0 }, { 0, 300 }, { 600, 300 }, { 600, 0 },
            { 600, 0 }, { 600, 450 }, { 900, 450 }, { 900, 0 } },
          { { 0, 0 }, { 0, 300 }, { 600, 300 }, { 600, 450 }, { 900, 450 }, { 900, 0 } },
          900, 450, { 450, 225 }, 1500, 750 },
        { "kind 7, A shifted by a quarter of B",
          7,
          { "a.jpg", 600, 300 },
          { "b.jpg", 600, 300 },
          { { 150, 0 }, { 150, 300 }, { 750, 300 }, { 750, 0 },
            { 0, 300 }, { 0, 600 }, { 600, 600 }, { 600, 300 } },
          { { 150, 0 }, { 0, 600 }, { 600, 600 }, { 750, 0 } },
          750, 600, { 375, 300 }, 600, 1200 },
        { "kind 7, quarter of 302 truncated to 75",
          7,
          { "a.jpg", 600, 300 },
          { "b.jpg", 302, 300 },
          { { 75, 0 }, { 75, 300 }, { 675, 300 }, { 675, 0 },
            { 0, 300 }, { 0, 600 }, { 600, 600 }, { 600, 300 } },
          { { 75, 0 }, { 0, 600 }, { 600, 600 }, { 675, 0 } },
          675, 600, { 337, 300 }, 600, 1200 },
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpliceShape shape;
        // Positive sizes within range are accepted.
        ASSERT_TRUE(shape.SetTwoTilePattern(c.kind, c.a, c.b));
        EXPECT_EQ(shape.GetKind(), c.kind);
        ASSERT_EQ(shape.GetTileCount(), 2);
        EXPECT_EQ(shape.GetTileName(0), c.a.name);
        EXPECT_EQ(shape.GetTileName(1), c.b.name);
        expectCorners(shape, c.corners);
        expectOutline(shape, c.outline);
        // Both tiles show their full image, so the coordinates are kFullTile twice.
        expectTexCoords(shape, repeated(kFullTile, 2));
        EXPECT_EQ(shape.GetMotifWidth(), c.motifWidth);
        EXPECT_EQ(shape.GetMotifHeight(), c.motifHeight);
        EXPECT_EQ(shape.GetCenter(), c.centre);
        // A fresh pattern has no offset and no rotation.
        EXPECT_EQ(shape.GetOffset(), CPlanPoint());
        EXPECT_EQ(shape.GetPatternWidth(), c.patternWidth);
        EXPECT_EQ(shape.GetPatternHeight(), c.patternHeight);
        EXPECT_EQ(shape.GetRotation(), 0);
    }
}

TEST(SpliceShapeTest, TileRectSpansCornersZeroAndTwo)
{
    SpliceShape shape;
    ASSERT_TRUE(shape.SetTwoTilePattern(1, { "a", 600, 600 }, { "b", 300, 300 }));
    // The rect runs from corner 0 to corner 2 of the tile. Its right() and bottom() equal the far
    // corner's coordinates, (600, 900) for tile 0.
    const QRect tile0 = shape.GetTileRect(0);
    EXPECT_EQ(tile0.left(), 0);
    EXPECT_EQ(tile0.top(), 300);
    EXPECT_EQ(tile0.right(), 600);
    EXPECT_EQ(tile0.bottom(), 900);
    const QRect tile1 = shape.GetTileRect(1);
    EXPECT_EQ(tile1.left(), 300);
    EXPECT_EQ(tile1.top(), 0);
    EXPECT_EQ(tile1.right(), 600);
    EXPECT_EQ(tile1.bottom(), 300);
    // Indices outside the two tiles give a null rect.
    EXPECT_TRUE(shape.GetTileRect(2).isNull());
    EXPECT_TRUE(shape.GetTileRect(-1).isNull());
}

TEST(SpliceShapeTest, HalfBrickOfOddWidth)
{
    SpliceShape shape;
    // Three tiles of the same image: a full board in the first row, then two halves in the second.
    ASSERT_TRUE(shape.SetHalfBrickPattern("board.jpg", 301, 200));
    EXPECT_EQ(shape.GetKind(), 0);
    ASSERT_EQ(shape.GetTileCount(), 3);
    // Half-brick patterns report kind 0 and repeat one name for all three tiles.
    for (int t = 0; t < 3; ++t)
        EXPECT_EQ(shape.GetTileName(t), QString("board.jpg"));
    // The halves meet at 301 / 2 = 150.
    // clang-format off
    expectCorners(shape,
                  { { 0, 0 }, { 0, 200 }, { 301, 200 }, { 301, 0 },
                    { 0, 200 }, { 0, 400 }, { 150, 400 }, { 150, 200 },
                    { 150, 200 }, { 150, 400 }, { 301, 400 }, { 301, 200 } });
    // Left half shows the image's right half, right half its left half.
    expectTexCoords(shape,
                    { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 },
                      { 0.5f, 0 }, { 0.5f, 1 }, { 1, 1 }, { 1, 0 },
                      { 0, 0 }, { 0, 1 }, { 0.5f, 1 }, { 0.5f, 0 } });
    // clang-format on
    EXPECT_EQ(shape.GetMotifWidth(), 301);
    // The motif is one board, and the pattern is two rows of it: 200 + 200 = 400 high.
    EXPECT_EQ(shape.GetMotifHeight(), 200);
    EXPECT_EQ(shape.GetPatternWidth(), 301);
    EXPECT_EQ(shape.GetPatternHeight(), 400);
}

TEST(SpliceShapeTest, HalfBrickReplacesATwoTilePattern)
{
    SpliceShape shape;
    ASSERT_TRUE(shape.SetTwoTilePattern(1, { "a", 600, 600 }, { "b", 300, 300 }));
    // The offset set here must not survive the next setter.
    shape.SetOffset({ 40, 50 });
    ASSERT_TRUE(shape.SetHalfBrickPattern("board.jpg", 200, 100));
    // Nothing of the old motif may be laid out with the new corners.
    EXPECT_EQ(shape.GetKind(), 0);
    EXPECT_EQ(shape.GetOutlineCount(), 0);
    EXPECT_EQ(shape.GetTileCount(), 3);
    EXPECT_EQ(shape.GetCornerCount(), 12);
    EXPECT_EQ(shape.GetOffset(), CPlanPoint());
    // Two rows of 100 give a pattern height of 200.
    EXPECT_EQ(shape.GetPatternWidth(), 200);
    EXPECT_EQ(shape.GetPatternHeight(), 200);
}

// Zero or negative tile sizes used to pass through and make the layout loop for ever.
TEST(SpliceShapeTest, DegenerateTileSizesAreRejected)
{
    struct Case
    {
        const char* name;
        int kind;
        TileInfo a;
        TileInfo b;
    };
    // A zero or negative size in either tile is refused, and so is a size beyond kMaxTileSize. In
    // the last case the kind is unknown, so only A is laid, but A's size is still checked.
    const Case cases[] = {
        { "A width 0", 1, { "a", 0, 300 }, { "b", 300, 300 } },
        { "A height negative", 2, { "a", 600, -300 }, { "b", 300, 300 } },
        { "B width 0", 7, { "a", 600, 300 }, { "b", 0, 300 } },
        { "B height negative", 1, { "a", 600, 600 }, { "b", 300, -1 } },
        { "both 0", 2, { "a", 0, 0 }, { "b", 0, 0 } },
        { "A too large to size the repeat", 1, { "a", SpliceShape::kMaxTileSize + 1, 300 },
            { "b", 300, 300 } },
        { "unknown kind with A width 0", 5, { "a", 0, 300 }, { "b", 300, 300 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpliceShape fresh;
        EXPECT_FALSE(fresh.SetTwoTilePattern(c.kind, c.a, c.b));
        expectEmpty(fresh);

        // A record that already holds a valid pattern is emptied by the rejected call, not left
        // with the old layout.
        SpliceShape used;
        ASSERT_TRUE(used.SetTwoTilePattern(1, { "x", 600, 600 }, { "y", 300, 300 }));
        EXPECT_FALSE(used.SetTwoTilePattern(c.kind, c.a, c.b));
        expectEmpty(used);
    }

    struct HalfBrickCase
    {
        const char* name;
        int width, height;
    };
    const HalfBrickCase halfBricks[] = {
        { "width 0", 0, 200 },
        { "height 0", 300, 0 },
        { "negative", -300, -200 },
        { "too high", 300, SpliceShape::kMaxTileSize + 1 },
    };
    for (const auto& c : halfBricks) {
        SCOPED_TRACE(c.name);
        SpliceShape shape;
        // The half-brick setter behaves the same way: the earlier valid board is cleared when a
        // bad size is refused.
        ASSERT_TRUE(shape.SetHalfBrickPattern("board.jpg", 300, 200));
        EXPECT_FALSE(shape.SetHalfBrickPattern("board.jpg", c.width, c.height));
        expectEmpty(shape);
    }
}

// An unknown kind used to leave an empty pattern, so the surface got no texture at all.
TEST(SpliceShapeTest, UnknownKindLaysTileAAlone)
{
    // Each kind in this list stores kind 0 and lays A as a single tile with full texture
    // coordinates. B's zero size is not checked, because B is not used.
    for (int kind : { 0, 3, -1, 8 }) {
        SCOPED_TRACE(::testing::Message() << "kind " << kind);
        SpliceShape shape;
        // B is not used, so its size does not matter.
        ASSERT_TRUE(shape.SetTwoTilePattern(kind, { "a.jpg", 600, 300 }, { "b.jpg", 0, 0 }));
        EXPECT_EQ(shape.GetKind(), 0);
        ASSERT_EQ(shape.GetTileCount(), 1);
        EXPECT_EQ(shape.GetTileName(0), QString("a.jpg"));
        expectCorners(shape, { { 0, 0 }, { 0, 300 }, { 600, 300 }, { 600, 0 } });
        expectOutline(shape, { { 0, 0 }, { 0, 300 }, { 600, 300 }, { 600, 0 } });
        expectTexCoords(shape, kFullTile);
        EXPECT_EQ(shape.GetPatternWidth(), 600);
        EXPECT_EQ(shape.GetPatternHeight(), 300);
        // The centre is half of A: (300, 150).
        EXPECT_EQ(shape.GetCenter(), CPlanPoint(300, 150));
    }
}

TEST(SpliceShapeTest, OutOfRangeIndicesChangeAndReadNothing)
{
    SpliceShape shape;
    ASSERT_TRUE(shape.SetTwoTilePattern(2, { "a", 600, 300 }, { "b", 300, 300 }));
    // A copy is kept so the corners can be compared after the out-of-range writes.
    const SpliceShape before = shape;

    // 8 is one past the last of the eight corners. Setters must ignore these indices. GetTexCoord
    // must return false and leave u and v alone. The other getters return a zero point and an
    // empty name.
    for (int i : { -1, 8, 100 }) {
        SCOPED_TRACE(::testing::Message() << "index " << i);
        shape.SetTexU(i, 0.25f);
        shape.SetTexV(i, 0.75f);
        shape.SetCorner(i, 7, 7);
        float u = 42.f;
        float v = 43.f;
        EXPECT_FALSE(shape.GetTexCoord(i, u, v));
        EXPECT_EQ(u, 42.f);
        EXPECT_EQ(v, 43.f);
        EXPECT_EQ(shape.GetCorner(i), CPlanPoint());
        EXPECT_EQ(shape.GetOutlinePoint(i), CPlanPoint());
        EXPECT_TRUE(shape.GetTileName(i).isEmpty());
    }
    expectCorners(shape,
        { before.GetCorner(0), before.GetCorner(1), before.GetCorner(2), before.GetCorner(3),
            before.GetCorner(4), before.GetCorner(5), before.GetCorner(6), before.GetCorner(7) });
    expectTexCoords(shape, repeated(kFullTile, 2));

    // Index 7, the last corner, is in range, so these writes take effect.
    shape.SetTexU(7, 0.25f);
    shape.SetTexV(7, 0.75f);
    float u = 0;
    float v = 0;
    ASSERT_TRUE(shape.GetTexCoord(7, u, v));
    EXPECT_FLOAT_EQ(u, 0.25f);
    EXPECT_FLOAT_EQ(v, 0.75f);
}

TEST(SpliceShapeTest, CopiesAreIndependent)
{
    SpliceShape original;
    // With kind 7 and two 600 × 300 tiles, corner 0 is at (150, 0) and the pattern is 1200 high,
    // as in the table.
    ASSERT_TRUE(original.SetTwoTilePattern(7, { "a.jpg", 600, 300 }, { "b.jpg", 600, 300 }));

    SpliceShape assigned;
    // assigned first holds a different half-brick pattern, so the assignment must replace its
    // state entirely.
    assigned.SetHalfBrickPattern("other.jpg", 10, 10);
    assigned = original;
    SpliceShape constructed(original);
    // Writing the offset, a corner and a texture coordinate through each copy must leave the
    // original's offset at zero, its corner 0 at (150, 0) and its u at 0.
    for (SpliceShape* copy : { &assigned, &constructed }) {
        EXPECT_EQ(copy->GetKind(), 7);
        EXPECT_EQ(copy->GetTileCount(), 2);
        EXPECT_EQ(copy->GetTileName(1), QString("b.jpg"));
        EXPECT_EQ(copy->GetOutlineCount(), 4);
        EXPECT_EQ(copy->GetCorner(0), CPlanPoint(150, 0));
        EXPECT_EQ(copy->GetPatternHeight(), 1200);

        copy->SetOffset({ 10, 20 });
        copy->SetCorner(0, 1, 2);
        copy->SetTexU(0, 0.5f);
    }
    EXPECT_EQ(original.GetOffset(), CPlanPoint());
    EXPECT_EQ(original.GetCorner(0), CPlanPoint(150, 0));
    float u = -1;
    float v = -1;
    original.GetTexCoord(0, u, v);
    EXPECT_FLOAT_EQ(u, 0.f);
}
