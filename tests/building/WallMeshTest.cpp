#include "building/Wall.h"

#include "building/WallDoor.h"
#include "building/WallWindow.h"
#include "support/WallFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using WallFixtures::MakeWall;

namespace {

// The wall's mesh always has these five quads first: both end faces, then (without openings) the
// top, side 1 and side 2.
constexpr int kSide1First = 12;
constexpr int kSide2First = 16;

int VertexCount(const CWall& wall)
{
    return static_cast<int>(wall.GetVertices().size() / 3);
}

size_t IndexCount(const CWall& wall)
{
    size_t count = 0;
    for (const auto& entry : wall.GetIndexLists())
        count += entry.second.size();
    return count;
}

const t3DObject& ShadowObject(const CWall& wall)
{
    return wall.GetModelData()->objects.at(0);
}

void ExpectTexCoord(const CWall& wall, int vertex, float s, float t)
{
    SCOPED_TRACE(vertex);
    EXPECT_NEAR(wall.GetTexCoords()[2 * vertex], s, 1e-5f);
    EXPECT_NEAR(wall.GetTexCoords()[2 * vertex + 1], t, 1e-5f);
}

CVector3 Vertex(const t3DObject& object, int index)
{
    return object.vertices.at(static_cast<size_t>(index));
}

} // namespace

TEST(WallMeshTest, QuadAndShadowCounts)
{
    struct Case
    {
        const char* name;
        bool door;
        bool window;
        int wallHeightAfter; // 0 keeps 300
        int vertices;
        int shadowVertices;
        int shadowFaces;
    };
    const Case cases[] = {
        { "no openings", false, false, 0, 20, 24, 12 },
        { "a door", true, false, 0, 56, 64, 32 },
        { "a window", false, true, 0, 68, 76, 38 },
        { "a door up to the wall top", true, false, 210, 44, 52, 26 },
        { "a window reaching above the wall", false, true, 200, 56, 64, 32 },
        { "a door and a window", true, true, 0, 104, 116, 58 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto wall = MakeWall(0, 0, 400, 0);
        if (c.door) {
            ASSERT_NE(wall->CreateDoor(150, 70), nullptr);
        }
        if (c.window) {
            ASSERT_NE(wall->CreateWindow(330, 60), nullptr);
        }
        if (c.wallHeightAfter)
            wall->SetHeight(c.wallHeightAfter);
        wall->BuildMesh(0, 10000, 1000);

        EXPECT_EQ(VertexCount(*wall), c.vertices);
        EXPECT_EQ(wall->GetNormals().size(), wall->GetVertices().size());
        EXPECT_EQ(wall->GetTexCoords().size(), 2u * c.vertices);
        EXPECT_EQ(IndexCount(*wall), static_cast<size_t>(c.vertices));
        ASSERT_EQ(wall->GetModelData()->objectCount, 1);
        ASSERT_EQ(wall->GetModelData()->objects.size(), 1u);
        const t3DObject& shadow = ShadowObject(*wall);
        EXPECT_EQ(shadow.vertexCount, c.shadowVertices);
        EXPECT_EQ(static_cast<int>(shadow.vertices.size()), c.shadowVertices);
        EXPECT_EQ(shadow.faceCount, c.shadowFaces);
        EXPECT_EQ(static_cast<int>(shadow.faces.size()), c.shadowFaces);
        for (const tTriangleFace& face : shadow.faces) {
            for (int corner : face.vertIndex) {
                EXPECT_GE(corner, 0);
                EXPECT_LT(corner, c.shadowVertices);
            }
        }
    }
}

TEST(WallMeshTest, PlainWallGeometry)
{
    auto wall = MakeWall(0, 0, 400, 0);
    wall->BuildMesh(0, 10000, 1000);
    const std::vector<float>& v = wall->GetVertices();
    const std::vector<float>& n = wall->GetNormals();
    // Start face: c0, c1 at the floor, facing back along the wall.
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[2], -15.0f);
    EXPECT_EQ(n[0], -1.0f);
    EXPECT_EQ(n[2], 0.0f);
    // Side 1 faces +n = (0, 0, -1) and runs c0, c0 high, c3 high, c3.
    const int s1 = 3 * kSide1First;
    EXPECT_EQ(n[s1 + 2], -1.0f);
    EXPECT_EQ(v[s1 + 4], 300.0f);
    EXPECT_EQ(v[s1 + 6], 400.0f);
    EXPECT_EQ(v[s1 + 8], -15.0f);
    EXPECT_EQ(n[3 * kSide2First + 2], 1.0f);
    EXPECT_DOUBLE_EQ(wall->GetArea(), 120000.0);
    ASSERT_EQ(wall->GetIndexLists().size(), 2u);

    MATERIAL3D paper;
    paper.SetName("paper");
    wall->SetSideMaterial(1, paper);
    wall->BuildMesh(0, 10000, 1000);
    EXPECT_EQ(wall->GetIndexLists().size(), 3u);
    EXPECT_EQ(wall->GetIndexLists().at(paper).size(), 4u);
}

TEST(WallMeshTest, ShadowObjectOfAPlainWall)
{
    auto wall = MakeWall(0, 0, 400, 0);
    wall->BuildMesh(0, 10000, 1000);
    const t3DObject& shadow = ShadowObject(*wall);
    // The floor points, once each, ordered by z then x, fill the tail.
    EXPECT_EQ(Vertex(shadow, 20), CVector3(0, 0, -15));
    EXPECT_EQ(Vertex(shadow, 21), CVector3(400, 0, -15));
    EXPECT_EQ(Vertex(shadow, 22), CVector3(0, 0, 15));
    EXPECT_EQ(Vertex(shadow, 23), CVector3(400, 0, 15));
    const tTriangleFace& bottom = shadow.faces.at(10);
    EXPECT_EQ(bottom.vertIndex[0], 20);
    EXPECT_EQ(bottom.vertIndex[1], 21);
    EXPECT_EQ(bottom.vertIndex[2], 23);
    EXPECT_EQ(std::string(shadow.name), std::string(254, 'p'));
}

TEST(WallMeshTest, CastShadowComputesPlanesAndNeighbours)
{
    auto wall = MakeWall(0, 0, 400, 0);
    wall->BuildMesh(0, 10000, 1000);
    EXPECT_EQ(ShadowObject(*wall).faces.at(0).neighbour[2], 0); // shadows off by default

    wall->SetCastShadow(true);
    EXPECT_EQ(wall->GetCastShadow(), 1);
    const t3DObject& shadow = ShadowObject(*wall);
    // The two triangles of one quad share its diagonal.
    EXPECT_EQ(shadow.faces.at(0).neighbour[2], 2);
    EXPECT_EQ(shadow.faces.at(1).neighbour[0], 1);
    // The first bottom triangle lies in the floor and faces down.
    const tTriangleFace& bottom = shadow.faces.at(10);
    EXPECT_EQ(bottom.plane[0], 0.0f);
    EXPECT_LT(bottom.plane[1], 0.0f);
    EXPECT_EQ(bottom.plane[2], 0.0f);
    EXPECT_EQ(bottom.plane[3], 0.0f);
    for (const tTriangleFace& face : shadow.faces) {
        const float length = std::sqrt(face.plane[0] * face.plane[0] + face.plane[1] * face.plane[1]
            + face.plane[2] * face.plane[2]);
        EXPECT_GT(length, 0.0f);
    }

    wall->ShadowPosition() = CVector3(1, 2, 3);
    wall->SetCastShadow(false);
    EXPECT_EQ(wall->GetCastShadow(), 0);
    EXPECT_EQ(wall->ShadowPosition(), CVector3(-1.1f, -1.1f, -1.1f));
    EXPECT_EQ(wall->ShadowRotation(), CVector3(-1.1f, -1.1f, -1.1f));
    EXPECT_EQ(ShadowObject(*wall).faces.at(0).neighbour[2], 2); // faces left as they were

    // A rebuild keeps the switch and replaces the object rather than adding one.
    wall->SetCastShadow(true);
    wall->BuildMesh(0, 10000, 1000);
    EXPECT_EQ(wall->GetModelData()->objects.size(), 1u);
    EXPECT_EQ(ShadowObject(*wall).faces.at(0).neighbour[2], 2);
}

// Fault: faces were linked by vertex number, but every quad of the mesh has corners of its own,
// so the edges between the sides, the top and the ends stayed open and each made a silhouette
// edge inside a lit surface (streaks and wedges in the shadows).
TEST(WallMeshTest, ShadowFacesMeetAcrossTheEdgesOfTheirQuads)
{
    auto wall = MakeWall(0, 0, 400, 0);
    wall->BuildMesh(0, 10000, 1000);
    wall->SetCastShadow(true);
    const t3DObject& shadow = ShadowObject(*wall);
    int linked = 0;
    for (size_t i = 0; i < shadow.faces.size(); ++i) {
        const tTriangleFace& face = shadow.faces[i];
        bool inFloor = true;
        for (const int corner : face.vertIndex)
            inFloor = inFloor && Vertex(shadow, corner).y == 0.0f;
        if (inFloor)
            continue;
        for (int e = 0; e < 3; ++e) {
            SCOPED_TRACE(testing::Message() << "face " << i << " edge " << e);
            const CVector3 a = Vertex(shadow, face.vertIndex[e]);
            const CVector3 b = Vertex(shadow, face.vertIndex[(e + 1) % 3]);
            // The bottom faces follow the order of the floor points, not the wall's outline.
            if (a.y == 0.0f && b.y == 0.0f)
                continue;
            const int n = face.neighbour[e];
            ASSERT_GT(n, 0);
            const tTriangleFace& other = shadow.faces.at(size_t(n - 1));
            bool mutual = false;
            for (int l = 0; l < 3; ++l) {
                mutual = mutual
                    || (other.neighbour[l] == int(i) + 1 && Vertex(shadow, other.vertIndex[l]) == b
                        && Vertex(shadow, other.vertIndex[(l + 1) % 3]) == a);
            }
            EXPECT_TRUE(mutual);
            ++linked;
        }
    }
    // Five quads (the ends, the top and both sides) of two triangles, less the four bottom edges.
    EXPECT_EQ(linked, 5 * 2 * 3 - 4);
}

TEST(WallMeshTest, TouchingOpeningsLeaveUnfilledTailEntriesAtZero)
{
    auto wall = MakeWall(0, 0, 400, 0);
    ASSERT_NE(wall->CreateDoor(150, 70), nullptr); // 80 .. 220
    ASSERT_NE(wall->CreateWindow(280, 60), nullptr); // 220 .. 340
    wall->BuildMesh(0, 10000, 1000);
    const t3DObject& shadow = ShadowObject(*wall);
    const int V = shadow.vertexCount;
    ASSERT_EQ(V, 104 + 12);
    // The door's end corners are the window's begin corners: 10 distinct floor points for 12.
    EXPECT_EQ(Vertex(shadow, V - 12), CVector3());
    EXPECT_EQ(Vertex(shadow, V - 11), CVector3());
    EXPECT_EQ(Vertex(shadow, V - 10), CVector3(0, 0, -15));
    EXPECT_EQ(Vertex(shadow, V - 1), CVector3(400, 0, 15));
}

TEST(WallMeshTest, TileCounts)
{
    struct Case
    {
        const char* name;
        double width, height;
        int count;
    };
    const Case cases[] = {
        { "60 x 60", 60, 60, 35 },
        { "80 x 50", 80, 50, 30 },
        { "no tiles", CWall::kNoTiles, CWall::kNoTiles, 0 },
        { "no-tiles width", CWall::kNoTiles, 50, 0 },
        // Fault pinned: a zero or negative tile size divided by zero into undefined int counts.
        { "zero size", 0, 0, 0 },
        { "zero height", 60, 0, 0 },
        { "negative width", -60, 60, 0 },
        { "tiny tiles saturate", 1e-300, 1e-300, 2147483647 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto wall = MakeWall(0, 0, 400, 0);
        wall->SetTileSize(1, c.width, c.height);
        wall->SetTileSize(0, 60, 60);
        wall->BuildMesh(0, 10000, 1000);
        EXPECT_EQ(wall->GetTileCount1(), c.count);
        EXPECT_EQ(wall->GetTileCount2(), 35);
    }
}

TEST(WallMeshTest, SideTextureCoordinates)
{
    auto wall = MakeWall(0, 0, 400, 0);
    wall->SetTileSize(1, 100, 100);
    wall->TurnTextureSide1();
    wall->TurnTextureSide1(); // a quarter turn
    wall->SetTileSize(0, 100, 50);
    wall->SetTextureOffset(0, 50, 999);
    wall->BuildMesh(0, 10000, 1000);

    // Side 1 turned by pi/2: (u, v) maps to (-v / w, u / h).
    ExpectTexCoord(*wall, kSide1First + 0, 0, 0);
    ExpectTexCoord(*wall, kSide1First + 1, -3, 0);
    ExpectTexCoord(*wall, kSide1First + 2, -3, 4);
    ExpectTexCoord(*wall, kSide1First + 3, 0, 4);
    // Side 2 shifted by its u offset only.
    ExpectTexCoord(*wall, kSide2First + 0, 0.5f, 0);
    ExpectTexCoord(*wall, kSide2First + 1, 4.5f, 0);
    ExpectTexCoord(*wall, kSide2First + 2, 4.5f, 6);
    // The other faces carry (0, 0).
    ExpectTexCoord(*wall, 9, 0, 0);
}

TEST(WallMeshTest, ZeroTileSizeGivesFiniteTextureCoordinates)
{
    // Fault pinned: a mesh built before any material divided by a zero tile size (NaN).
    auto wall = MakeWall(0, 0, 400, 0);
    ASSERT_NE(wall->CreateWindow(200, 60), nullptr);
    wall->SetTileSize(1, 0, 0);
    wall->SetTileSize(0, -5, 0);
    wall->BuildMesh(0, 10000, 1000);
    ASSERT_FALSE(wall->GetTexCoords().empty());
    for (float value : wall->GetTexCoords())
        ASSERT_TRUE(std::isfinite(value));
    EXPECT_EQ(wall->GetTileCount1(), 0);
    EXPECT_EQ(wall->GetTileCount2(), 0);
}

TEST(WallMeshTest, ModelDataIsMadeWhenMissing)
{
    // Fault pinned: a wall without model data was built into a null record.
    auto wall = MakeWall(0, 0, 400, 0);
    ASSERT_EQ(wall->GetModelData(), nullptr);
    wall->BuildMesh(0, 10000, 1000);
    ASSERT_NE(wall->GetModelData(), nullptr);
    EXPECT_EQ(wall->GetModelData()->objectCount, 1);
}

TEST(WallMeshTest, AWallWithoutLengthHasNoMesh)
{
    CWall wall;
    wall.BuildMesh(0, 10000, 1000);
    EXPECT_TRUE(wall.GetVertices().empty());
    ASSERT_NE(wall.GetModelData(), nullptr);
    EXPECT_EQ(wall.GetModelData()->objectCount, 0);
    EXPECT_TRUE(wall.GetModelData()->objects.empty());
}
