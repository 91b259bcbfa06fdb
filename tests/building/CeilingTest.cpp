/*
 * Checks ceilings: the defaults of a new one and the mesh built from a room's outline at its
 * height. It also checks tile counting, texture coordinates that repeat per tile, the copy a
 * ceiling keeps of an inner region, and its hold on a texture. RoomCeiling builds a ceiling from a
 * room, and TexCoordAt reads the texture coordinate the mesh gives a plan point.
 */
#include "building/Ceiling.h"

#include "building/Room.h"
#include "support/CountingTextures.h"
#include "support/SurfaceFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using SurfaceFixtures::kRectangle;
using SurfaceFixtures::TexCoordAt;

namespace {

// A room's ceiling made the way the document makes it: outline record, height, area.
struct RoomCeiling
{
    CRoom room;
    CCeiling ceiling;

    // The nodes are set first because the outline and area are read from the room.
    RoomCeiling(const std::vector<CPlanPoint>& points, int height)
    {
        room.SetNodes(static_cast<int>(points.size()), points.data());
        ceiling.SetOutline(room.GetOutline(), height);
        ceiling.SetArea(room.GetArea());
    }
};

} // namespace

TEST(CeilingTest, NewCeilingHasDefaults)
{
    CCeiling ceiling;
    EXPECT_TRUE(ceiling.IsType(ObjectType::kBuilding, ObjectType::kCeiling));
    EXPECT_FLOAT_EQ(ceiling.GetOutlineMaterial().GetDiffuse()[0], 0.6f);
    EXPECT_FLOAT_EQ(ceiling.GetOutlineMaterial().GetAmbient()[0], 0.7f);
    double w = -1.0, l = -1.0;
    ceiling.GetTileSize(w, l);
    EXPECT_EQ(w, 0.0);
    EXPECT_EQ(l, 0.0);
    EXPECT_TRUE(ceiling.IsCurrent());
    EXPECT_EQ(ceiling.GetArea(), 0.0);
    EXPECT_EQ(ceiling.GetTileCount(), 0);
    EXPECT_EQ(ceiling.GetTextureCount(), 0);
}

TEST(CeilingTest, MeshFacesDownAtTheCeilingHeight)
{
    // Walls 300 high give the room's ceiling height 299.
    RoomCeiling c(kRectangle, 299);
    c.ceiling.GetMaterial().SetDiffuse(0.5f, 0.5f, 0.5f);
    c.ceiling.BuildMesh();
    EXPECT_EQ(c.ceiling.GetHeight(), 299.0);
    const std::vector<float>& v = c.ceiling.GetVertices();
    // 18 floats are six vertices of three coordinates each: two triangles for the rectangle.
    ASSERT_EQ(v.size(), 18u);
    std::vector<CPlanPoint> corners;
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(v[3 * i + 1], 299.0f);
        EXPECT_EQ(c.ceiling.GetNormals()[3 * i], 0.0f);
        // Each normal is (0, -1, …), so the faces look down into the room.
        EXPECT_EQ(c.ceiling.GetNormals()[3 * i + 1], -1.0f);
        corners.emplace_back(int(v[3 * i]), int(v[3 * i + 2]));
    }
    for (const CPlanPoint& p : kRectangle)
        EXPECT_NE(std::find(corners.begin(), corners.end(), p), corners.end());
    ASSERT_EQ(c.ceiling.GetIndexLists().size(), 1u);
    // There is one index list, keyed by a material whose diffuse is the 0.5 set above.
    EXPECT_FLOAT_EQ(c.ceiling.GetIndexLists().begin()->first.GetDiffuse()[0], 0.5f);
}

TEST(CeilingTest, TileCountAddsOneToTheWholeTiles)
{
    struct Case
    {
        const char* name;
        double width;
        double length;
        int count;
    };
    // kRectangle is 300 x 400. 60 x 50 tiles fit 40 whole times, plus one gives 41, and 100 x 100
    // tiles fit 12 times, plus one gives 13. A zero or negative side gives 0.
    const Case cases[] = {
        { "60 x 50 tiles", 60.0, 50.0, 41 },
        { "100 x 100 tiles", 100.0, 100.0, 13 },
        { "no tile size yet", 0.0, 0.0, 0 },
        { "negative tile length", 60.0, -50.0, 0 },
    };
    RoomCeiling c(kRectangle, 299);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c.ceiling.SetTileSize(k.width, k.length);
        c.ceiling.BuildMesh();
        EXPECT_EQ(c.ceiling.GetTileCount(), k.count);
    }
}

TEST(CeilingTest, TextureRepeatsOncePerTileFromTheSmallestCorner)
{
    // (220, 150) lies 120 in x and 100 in z from the smallest corner (100, 50).
    RoomCeiling c({ { 100, 50 }, { 400, 50 }, { 220, 150 }, { 100, 350 } }, 280);
    c.ceiling.SetTileSize(60.0, 50.0);
    c.ceiling.BuildMesh();
    float s = 0.0f, t = 0.0f;
    ASSERT_TRUE(TexCoordAt(c.ceiling, 220, 150, s, t));
    // s is 120 / 60 and t is 100 / 50, so the texture repeats once per tile from the smallest
    // corner.
    EXPECT_FLOAT_EQ(s, 2.0f);
    EXPECT_FLOAT_EQ(t, 2.0f);
    ASSERT_TRUE(TexCoordAt(c.ceiling, 100, 50, s, t));
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(t, 0.0f);
}

// Fault: the first mesh of a ceiling, built before any tile size, divided by zero.
TEST(CeilingTest, ZeroTileSizeGivesFiniteCoordinatesAndNoTiles)
{
    RoomCeiling c(kRectangle, 299);
    c.ceiling.BuildMesh();
    EXPECT_EQ(c.ceiling.GetTileCount(), 0);
    // 12 values are six vertices of two coordinates each, and they stay finite even with no tile
    // size.
    ASSERT_EQ(c.ceiling.GetTexCoords().size(), 12u);
    for (const float value : c.ceiling.GetTexCoords())
        EXPECT_TRUE(std::isfinite(value));
}

TEST(CeilingTest, FootprintIsACopyOfTheInnerRegion)
{
    std::vector<CPlanPoint> points = kRectangle;
    CRgn inner;
    inner.CreateRectRgn(16, 16, 284, 384);
    CCeiling ceiling;
    ceiling.SetOutline(points.data(), nullptr, 0, 0, 4, &inner, 250);
    // The region and the points are changed after SetOutline, so the checks below show the ceiling
    // kept its own copies.
    inner.DeleteObject();
    points[0] = CPlanPoint(-7, -7);
    EXPECT_TRUE(ceiling.ContainsPoint(20, 20));
    // (10, 10) lies in the rectangle but outside the inner region, which starts at 16, so
    // ContainsPoint goes by the inner region.
    EXPECT_FALSE(ceiling.ContainsPoint(10, 10));
    EXPECT_EQ(ceiling.GetOutlinePoints()[0], CPlanPoint(0, 0));
    int x = 1, z = 1;
    ASSERT_TRUE(ceiling.GetMinCorner(x, z));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(z, 0);
    EXPECT_EQ(ceiling.GetTriangleIndices().size(), 6u);
    EXPECT_EQ(ceiling.GetHeight(), 250.0);
}

TEST(CeilingTest, CornersAndTextureReferences)
{
    CountingTextures textures;
    {
        CCeiling ceiling;
        ceiling.SetCorners(kRectangle.data(), 4);
        CPlanPoint corners[4];
        ceiling.GetCorners(corners);
        EXPECT_EQ(corners[2], CPlanPoint(300, 400));
        ceiling.SetTextureName(QStringLiteral("/c.jpg"));
        ceiling.SetTextureName(QStringLiteral("/c.jpg"));
        EXPECT_NE(ceiling.GetTexture(), nullptr);
    }
    // The same name set twice takes the texture once, and the destructor releases it once.
    EXPECT_EQ(textures.taken.size(), 1u);
    EXPECT_EQ(textures.released, 1);
}
