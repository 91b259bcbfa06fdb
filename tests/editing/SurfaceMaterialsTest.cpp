/*
 * Exercises the surface material functions against a CDataModel installed as g_pDataModel:
 * papering a run of walls, laying floors, and turning, deleting and copying a surface's material,
 * plus the floating texture bar. The fixture adds walls, joins their corners, builds their meshes
 * and finds rooms. Helpers make 600 by 300 records, square-tiled textures and wall-side or floor
 * targets. Results are read from the surfaces and from the model's material bill, whose line for a
 * file path BillCount returns. The functions put the records they take off into a replaced list,
 * which the caller then subtracts from the bill.
 */
#include "editing/SurfaceMaterials.h"

#include "building/DataModel.h"
#include "building/Floor.h"
#include "building/Room.h"
#include "building/Wall.h"
#include "building/WallJoining.h"
#include "editing/TextureFloatUI.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// This is the angle one TurnSurfaceMaterial adds, and eight of them must bring a texture back to
// its starting angle.
constexpr double kQuarterTurn = 0.7853981852531433;

// For these sizes, the bill amounts expected below come to count × 60 × 30, so 20 records give
// 36000.
MaterialInfo Item(const QString& path, int count, int kind = 0)
{
    MaterialInfo item;
    item.m_filePath = path;
    item.m_count = count;
    item.m_nPatternKind = kind;
    item.m_length = 600.0;
    item.m_width = 300.0;
    return item;
}

// The name is the texture id that is later read back through GetTextureName.
SurfaceTexture Texture(unsigned int name, double tile)
{
    SurfaceTexture texture;
    texture.name = name;
    texture.tileWidth = tile;
    texture.tileHeight = tile;
    return texture;
}

SurfaceTarget WallSide(int wall, int side)
{
    SurfaceTarget target;
    target.kind = SurfaceTarget::kWallSide;
    target.index = wall;
    target.side = side;
    return target;
}

SurfaceTarget Floor(int index)
{
    SurfaceTarget target;
    target.kind = SurfaceTarget::kFloor;
    target.index = index;
    return target;
}

// Returns 0 when the bill has no line for the path, so a line that was taken off reads as a count
// of zero.
int BillCount(const CDataModel& model, const QString& path)
{
    for (const MaterialInfo& item : model.m_materialList.GetItems()) {
        if (item.m_filePath == path)
            return item.m_count;
    }
    return 0;
}

class SurfaceMaterialsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SetUp makes this fixture's model the global and the source of wall ids. TearDown clears
        // the model and then undoes both, so no later test is left pointing at a destroyed model.
        g_pDataModel = &m_model;
        SetWallIdSource([] { return g_pDataModel->NextWallId(); });
    }
    void TearDown() override
    {
        m_model.Clear();
        SetWallIdSource(nullptr);
        g_pDataModel = nullptr;
    }

    CWall* AddWall(int x1, int z1, int x2, int z2)
    {
        auto* wall = new CWall();
        wall->SetEndpoints(CPlanPoint(x1, z1), CPlanPoint(x2, z2), CWall::kSquareBoth);
        m_model.AddWall(wall);
        return wall;
    }
    // All walls have their corners joined in a first pass before any mesh is built in the second.
    void Finish()
    {
        for (CWall* wall : m_model.GetWalls())
            UpdateWallCorners(m_model.GetWalls(), wall);
        for (CWall* wall : m_model.GetWalls())
            wall->BuildMesh(0, 0.0, 0.0);
    }
    // A closed room of four walls with its floor.
    CRoom* Room()
    {
        // Four walls are chained end to end into a closed 400 by 300 rectangle.
        AddWall(0, 0, 400, 0);
        AddWall(400, 0, 400, 300);
        AddWall(400, 300, 0, 300);
        AddWall(0, 300, 0, 0);
        Finish();
        RebuildRooms(m_model);
        EXPECT_EQ(m_model.GetRooms().size(), 1u);
        // Returns null when no room was found, so callers assert before use.
        return m_model.GetRooms().empty() ? nullptr : m_model.GetRooms().front();
    }

    CDataModel m_model;
};

} // namespace

TEST_F(SurfaceMaterialsTest, ARunOfThreeWallsIsPaperedAlongThePlanWithCountsFromTheirTiles)
{
    // Listed out of plan order; the run is ordered by the walls' midpoints.
    CWall* third = AddWall(300, 0, 450, 0);
    CWall* first = AddWall(0, 0, 100, 0);
    CWall* second = AddWall(100, 0, 300, 0);
    Finish();
    std::vector<QList<MaterialInfo>> replaced;
    // Index 2 is the middle wall (100 to 300), added last, and from it the run reaches both
    // neighbours on the same line.
    ASSERT_TRUE(PaperWallRun(
        m_model, WallSide(2, 1), { Item("paper.jpg", 1) }, Texture(7, 50.0), 0.0, replaced));

    struct Case
    {
        const char* name;
        CWall* wall;
        double offset;
    };
    // Each offset is the run's length before that wall: 0 for the first wall, 100 after the first,
    // and 300 after the first two.
    const Case cases[]
        = { { "first", first, 0.0 }, { "second", second, 100.0 }, { "third", third, 300.0 } };
    int total = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double u = -1.0;
        double v = -1.0;
        c.wall->GetTextureOffset(1, u, v);
        EXPECT_DOUBLE_EQ(u, c.offset);
        EXPECT_EQ(c.wall->GetTextureName(0), 7u);
        EXPECT_TRUE(IsWallSideTextured(*c.wall, 1));
        ASSERT_EQ(c.wall->GetSideItems(1).size(), 1);
        EXPECT_GT(c.wall->GetTileCount1(), 0);
        // The side's single record, given with count 1, is counted by that wall's own tiles.
        EXPECT_EQ(c.wall->GetSideItems(1).first().m_count, c.wall->GetTileCount1());
        total += c.wall->GetTileCount1();
    }
    ASSERT_EQ(m_model.m_materialList.GetItems().size(), 1);
    const MaterialInfo& line = m_model.m_materialList.GetItems().first();
    // The bill keeps one line for the paper, which sums the tiles of all three walls.
    EXPECT_EQ(line.m_count, total);
    EXPECT_DOUBLE_EQ(line.m_amount, total * 60.0 * 30.0);

    // Papering the run again takes the old records off once.
    ASSERT_TRUE(PaperWallRun(
        m_model, WallSide(1, 1), { Item("other.jpg", 2) }, Texture(8, 50.0), 0.0, replaced));
    // PaperWallRun leaves the old paper on the bill, and only the caller's subtraction of replaced
    // takes it off.
    EXPECT_EQ(BillCount(m_model, "paper.jpg"), total);
    for (const QList<MaterialInfo>& old : replaced)
        m_model.m_materialList.Subtract(old);
    EXPECT_EQ(BillCount(m_model, "paper.jpg"), 0);
    // Two per tile on the same tiles give twice the total.
    EXPECT_EQ(BillCount(m_model, "other.jpg"), 2 * total);
}

TEST_F(SurfaceMaterialsTest, AFloorBoardOnAFloorOfTenTilesCountsTwenty)
{
    CRoom* room = Room();
    ASSERT_NE(room, nullptr);
    const double area = room->GetFloor()->GetArea();
    std::vector<QList<MaterialInfo>> replaced;
    SurfaceTexture texture = Texture(3, 100.0);
    // With a tile height of 100, a width of area/1000 makes each tile a tenth of the floor, so the
    // floor takes 10 tiles; the record's 2 per tile then gives 20 on the bill.
    texture.tileWidth = area / 1000.0;
    ASSERT_TRUE(
        ApplyFloorMaterial(m_model, *room, { Item("board.jpg", 2, -1) }, texture, 0.0, replaced));
    ASSERT_EQ(room->GetFloor()->GetTileCount(), 10);
    ASSERT_EQ(m_model.m_materialList.GetItems().size(), 1);
    const MaterialInfo& line = m_model.m_materialList.GetItems().first();
    EXPECT_EQ(line.m_count, 20);
    EXPECT_DOUBLE_EQ(line.m_amount, 20 * 60.0 * 30.0);
    EXPECT_EQ(room->GetFloor()->GetTextureName(0), 3u);
}

TEST_F(SurfaceMaterialsTest, EightTurnsBringTheTextureBack)
{
    CRoom* room = Room();
    ASSERT_NE(room, nullptr);
    std::vector<QList<MaterialInfo>> replaced;
    // Side 2 of wall 0 and the floor both start at angle 0.3, so a full circle of turns must
    // return to 0.3 rather than 0.
    ApplyWallSideMaterial(m_model, *m_model.GetWalls()[0], 2, { Item("p.jpg", 1) },
        Texture(4, 50.0), 0.0, 0.3, replaced);
    ASSERT_TRUE(
        ApplyFloorMaterial(m_model, *room, { Item("t.jpg", 1) }, Texture(5, 60.0), 0.3, replaced));
    CWall& wall = *m_model.GetWalls()[0];
    const std::vector<float> wallCoords = wall.GetTexCoords();
    for (int turn = 1; turn <= 8; ++turn) {
        ASSERT_TRUE(TurnSurfaceMaterial(m_model, WallSide(0, 2)));
        ASSERT_TRUE(TurnSurfaceMaterial(m_model, Floor(0)));
        if (turn == 1) {
            // Only the first turn is checked exactly, and it must add one kQuarterTurn.
            EXPECT_NEAR(wall.GetTextureAngle2(), 0.3 + kQuarterTurn, 1e-9);
        }
    }
    EXPECT_NEAR(wall.GetTextureAngle2(), 0.3, 1e-6);
    EXPECT_NEAR(room->GetFloor()->GetTextureAngle(), 0.3, 1e-6);
    ASSERT_EQ(wall.GetTexCoords().size(), wallCoords.size());
    for (size_t i = 0; i < wallCoords.size(); ++i)
        EXPECT_NEAR(wall.GetTexCoords()[i], wallCoords[i], 1e-4);
}

TEST_F(SurfaceMaterialsTest, DeletingTwiceTakesTheRecordsOffOnce)
{
    CRoom* room = Room();
    ASSERT_NE(room, nullptr);
    std::vector<QList<MaterialInfo>> replaced;
    // The same paper on two sides, so the bill keeps a line after one delete.
    ApplyWallSideMaterial(m_model, *m_model.GetWalls()[0], 1, { Item("p.jpg", 1) },
        Texture(4, 50.0), 0.0, 0.0, replaced);
    ApplyWallSideMaterial(m_model, *m_model.GetWalls()[1], 1, { Item("p.jpg", 1) },
        Texture(4, 50.0), 0.0, 0.0, replaced);
    ASSERT_TRUE(
        ApplyFloorMaterial(m_model, *room, { Item("t.jpg", 1) }, Texture(5, 60.0), 0.0, replaced));
    // This is wall 1's tile count, the part of p.jpg that must stay on the bill after wall 0's
    // side is deleted.
    const int second = m_model.GetWalls()[1]->GetTileCount1();
    ASSERT_GT(second, 0);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The second round deletes from surfaces that are already bare: it still returns true and
        // leaves the bill as the first round did.
        EXPECT_TRUE(DeleteSurfaceMaterial(m_model, WallSide(0, 1)));
        EXPECT_TRUE(DeleteSurfaceMaterial(m_model, Floor(0)));
        EXPECT_EQ(BillCount(m_model, "p.jpg"), second);
        EXPECT_EQ(BillCount(m_model, "t.jpg"), 0);
        EXPECT_FALSE(IsWallSideTextured(*m_model.GetWalls()[0], 1));
        EXPECT_TRUE(m_model.GetWalls()[0]->GetSideItems(1).isEmpty());
        // A bare wall reads texture name 0, and a bare floor reads an empty name.
        EXPECT_EQ(m_model.GetWalls()[0]->GetTextureName(0), 0u);
        EXPECT_TRUE(room->GetFloor()->GetTextureName().isEmpty());
    }
}

TEST_F(SurfaceMaterialsTest, CopyTakesTheSidesOwnTextureTileSizeRecordsAndAngle)
{
    CRoom* room = Room();
    ASSERT_NE(room, nullptr);
    std::vector<QList<MaterialInfo>> replaced;
    CWall& wall = *m_model.GetWalls()[0];
    // Each side of the one wall gets a different texture, tile, record and angle, so a copy taken
    // from the wrong side would show.
    ApplyWallSideMaterial(
        m_model, wall, 1, { Item("one.jpg", 1) }, Texture(11, 40.0), 0.0, 0.0, replaced);
    ApplyWallSideMaterial(
        m_model, wall, 2, { Item("two.jpg", 1) }, Texture(12, 70.0), 0.0, 0.5, replaced);
    ASSERT_TRUE(ApplyFloorMaterial(
        m_model, *room, { Item("floor.jpg", 2, -1) }, Texture(13, 90.0), 0.25, replaced));

    struct Case
    {
        const char* name;
        SurfaceTarget target;
        unsigned int texture;
        double tile;
        QString path;
        double angle;
    };
    const Case cases[] = {
        { "side 1", WallSide(0, 1), 11u, 40.0, "one.jpg", 0.0 },
        { "side 2", WallSide(0, 2), 12u, 70.0, "two.jpg", 0.5 },
        { "floor", Floor(0), 13u, 90.0, "floor.jpg", 0.25 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each copy overwrites the model's copied fields, so every case reads only its own
        // surface's values.
        ASSERT_TRUE(CopySurfaceMaterial(m_model, c.target));
        EXPECT_EQ(m_model.m_nCopiedTexture, c.texture);
        EXPECT_DOUBLE_EQ(m_model.m_dCopiedTileWidth, c.tile);
        ASSERT_EQ(m_model.m_copiedItems.size(), 1);
        EXPECT_EQ(m_model.m_copiedItems.first().m_filePath, c.path);
        EXPECT_DOUBLE_EQ(m_model.m_dCopiedAngle, c.angle);
    }
    // Wall index 9 and floor index 3 lie past the four walls and one room, so nothing is copied.
    EXPECT_FALSE(CopySurfaceMaterial(m_model, WallSide(9, 1)));
    EXPECT_FALSE(CopySurfaceMaterial(m_model, Floor(3)));

    // A pasted list is counted afresh from the pattern codes.
    QList<MaterialInfo> pasted { Item("a", 40, 1), Item("b", 40, 1), Item("c", 40, 7),
        Item("d", 9, 5) };
    // The given count of 40 is not kept for kinds 1 and 7, which become 5 and 2, while kind 5
    // keeps its 9.
    CountRecordsByPattern(pasted);
    EXPECT_EQ(pasted[0].m_count, 5);
    EXPECT_EQ(pasted[1].m_count, 5);
    EXPECT_EQ(pasted[2].m_count, 2);
    EXPECT_EQ(pasted[3].m_count, 9);
}

// The bar keeps its surface by index; once the wall list changed under it, it must not act on
// whatever wall now has that index.
TEST_F(SurfaceMaterialsTest, TheTextureBarForgetsASurfaceTheDocumentNoLongerHasAtItsIndex)
{
    CRoom* room = Room();
    ASSERT_NE(room, nullptr);
    std::vector<QList<MaterialInfo>> replaced;
    for (int i = 0; i < 2; ++i)
        ApplyWallSideMaterial(m_model, *m_model.GetWalls()[size_t(i)], 1, { Item("p.jpg", 1) },
            Texture(4, 50.0), 0.0, 0.0, replaced);
    QWidget parent;
    TextureFloatUI bar(&parent);
    // The bar targets wall 0, side 1, by index, and removing wall 0 then puts the other papered
    // wall at index 0.
    bar.SetTarget(TextureFloatUI::kWallSide, 0, 1);
    bar.show();
    m_model.RemoveWall(m_model.GetWalls()[0]);
    const int before = BillCount(m_model, "p.jpg");
    // A delete on the stale target changes neither the bill nor the wall that is now at index 0.
    bar.deleteButton()->click();
    EXPECT_FALSE(bar.isVisible());
    EXPECT_EQ(BillCount(m_model, "p.jpg"), before);
    EXPECT_TRUE(IsWallSideTextured(*m_model.GetWalls()[0], 1));

    // A fresh target on the same index acts.
    bar.SetTarget(TextureFloatUI::kWallSide, 0, 1);
    // The turn adds one kQuarterTurn to side 1's angle, which was applied at 0.
    bar.turnButton()->click();
    EXPECT_NEAR(m_model.GetWalls()[0]->GetTextureAngle1(), kQuarterTurn, 1e-9);
    bar.deleteButton()->click();
    EXPECT_FALSE(IsWallSideTextured(*m_model.GetWalls()[0], 1));
}
