/*
 * Tests RebuildRooms, which finds closed rooms among a document's walls and gives each a floor and
 * a ceiling in the scene. Each test adds walls through the Document fixture, runs RebuildRooms on
 * model, and inspects model.m_aRoom, the wall list, the material bill and FakeScene. The tests pin
 * what a rebuild must keep: rooms found again with their names, the user's walls in order,
 * surfaces whose region did not change, and a bill counting each current floor once. They also
 * cover walls that close no room, T junctions, overshoots and a slanted shared wall.
 */
#include "building/Ceiling.h"
#include "building/DataModel.h"
#include "building/Floor.h"
#include "building/Furniture.h"
#include "building/Room.h"
#include "building/Wall.h"
#include "building/WallJoining.h"
#include "building/support/DocumentFixtures.h"
#include "core/Object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using DocumentFixtures::Document;
using DocumentFixtures::FakeScene;

using RebuildRoomsTest = Document;

// True when wall is among the walls the room records as its own.
bool RelatesTo(const CRoom& room, const CWall* wall)
{
    const std::vector<CWall*>& related = room.GetRelatedWalls();
    return std::find(related.begin(), related.end(), wall) != related.end();
}

// A tiled 60 × 60 catalogue item of pattern kind 0, used to give floors something to carry into
// the bill.
MaterialInfo FloorItem()
{
    MaterialInfo item;
    item.m_filePath = "model/77/oak.jpg";
    item.m_width = 60.0;
    item.m_length = 60.0;
    item.m_nPatternKind = 0;
    return item;
}

TEST_F(RebuildRoomsTest, AClosedSquareGivesOneRoomWithFloorAndCeiling)
{
    const std::vector<CWall*> walls = AddSquare(0, 0, 400);
    RebuildRooms(model);

    ASSERT_EQ(model.m_aRoom.size(), 1u);
    CRoom* room = model.m_aRoom[0];
    ASSERT_NE(room->GetFloor(), nullptr);
    ASSERT_NE(room->GetCeiling(), nullptr);
    EXPECT_TRUE(FakeScene::Holds(room->GetFloor()));
    EXPECT_TRUE(FakeScene::Holds(room->GetCeiling()));
    // The ceiling sits one below the default wall height.
    EXPECT_EQ(room->GetCeilingHeight(), CWall::kDefaultHeight - 1);
    EXPECT_EQ(room->GetFloor()->GetSubType(), ObjectType::kRoomFloor);
    EXPECT_EQ(room->GetCeiling()->GetSubType(), ObjectType::kRoomCeiling);
    for (CWall* wall : walls)
        EXPECT_TRUE(RelatesTo(*room, wall));
    // Finding rooms leaves the user's wall list as it was, in the same order.
    EXPECT_EQ(model.GetWalls(), walls);
}

TEST_F(RebuildRoomsTest, RunningAgainKeepsTheRoomItsSurfacesAndTheWallList)
{
    const std::vector<CWall*> walls = AddSquare(0, 0, 400);
    RebuildRooms(model);
    ASSERT_EQ(model.m_aRoom.size(), 1u);
    CRoom* room = model.m_aRoom[0];
    room->SetName("客厅");
    CFloor* floor = room->GetFloor();
    CCeiling* ceiling = room->GetCeiling();

    // The second run finds the same cycle and must reuse the room object, its name and its
    // surfaces, adding no second floor or ceiling to the scene.
    RebuildRooms(model);

    ASSERT_EQ(model.m_aRoom.size(), 1u);
    EXPECT_EQ(model.m_aRoom[0], room);
    EXPECT_EQ(room->GetName(), "客厅");
    EXPECT_EQ(room->GetFloor(), floor);
    EXPECT_EQ(room->GetCeiling(), ceiling);
    EXPECT_EQ(model.GetWalls(), walls);
    EXPECT_EQ(FakeScene::CountSubType(ObjectType::kRoomFloor), 1);
    EXPECT_EQ(FakeScene::CountSubType(ObjectType::kRoomCeiling), 1);
}

TEST_F(RebuildRoomsTest, ADividingWallGivesTwoRoomsThatInheritTheFloorMaterial)
{
    AddSquare(0, 0, 400);
    RebuildRooms(model);
    ASSERT_EQ(model.m_aRoom.size(), 1u);
    CFloor* oldFloor = model.m_aRoom[0]->GetFloor();
    oldFloor->SetTileSize(60.0, 60.0);
    oldFloor->GetCatalogueItems() = { FloorItem() };
    oldFloor->BuildTexturedMesh();
    // Tiled, meshed and measured, the old floor's item enters the bill and gives oldCount to
    // compare with.
    MeasureSurfaceItems(
        oldFloor->GetCatalogueItems(), oldFloor->GetTileCount(), oldFloor->GetArea());
    model.m_materialList.Merge(oldFloor->GetCatalogueItems());
    const int oldCount = model.m_materialList.GetItems().at(0).m_count;

    // A wall at x = 200 splits the square into two 200 × 400 rooms whose regions differ from the
    // old one.
    AddWall(200, 0, 200, 400);
    RebuildRooms(model);

    ASSERT_EQ(model.m_aRoom.size(), 2u);
    // Each half must get a new floor carrying the 60 × 60 tile size and its own copy of the
    // catalogue item, two items in all.
    int inherited = 0;
    for (CRoom* room : model.m_aRoom) {
        ASSERT_NE(room->GetFloor(), nullptr);
        EXPECT_NE(room->GetFloor(), oldFloor);
        double width = 0.0, length = 0.0;
        room->GetFloor()->GetTileSize(width, length);
        EXPECT_EQ(width, 60.0);
        inherited += room->GetFloor()->GetCatalogueItems().size();
    }
    EXPECT_EQ(inherited, 2);
    // The old floor left the scene and the bill once; the halves' items were merged.
    EXPECT_FALSE(FakeScene::Holds(oldFloor));
    EXPECT_EQ(FakeScene::CountSubType(ObjectType::kRoomFloor), 2);
    ASSERT_EQ(model.m_materialList.GetItems().size(), 1);
    const int halves = model.m_aRoom[0]->GetFloor()->GetTileCount()
        + model.m_aRoom[1]->GetFloor()->GetTileCount();
    // The bill keeps a single merged item whose count is the sum of the halves' tiles, with the
    // old floor's count gone.
    EXPECT_EQ(model.m_materialList.GetItems().at(0).m_count, halves);
    EXPECT_GT(oldCount, 0);
}

TEST_F(RebuildRoomsTest, ALooseWallIsSetAsideAndComesBackAtItsIndex)
{
    CWall* a = AddWall(0, 0, 400, 0);
    CWall* b = AddWall(400, 0, 400, 400);
    // The loose wall sits at index 2, between the square's walls, and must be there again after
    // the rebuild.
    CWall* loose = AddWall(1000, 1000, 1300, 1000);
    CWall* c = AddWall(400, 400, 0, 400);
    CWall* d = AddWall(0, 400, 0, 0);
    const std::vector<CWall*> before { a, b, loose, c, d };

    RebuildRooms(model);

    EXPECT_EQ(model.GetWalls(), before);
    ASSERT_EQ(model.m_aRoom.size(), 1u);
    EXPECT_FALSE(RelatesTo(*model.m_aRoom[0], loose));
}

TEST_F(RebuildRoomsTest, AChainWithAFreeEndIsSetAsideWallByWall)
{
    const std::vector<CWall*> square = AddSquare(0, 0, 400);
    // The spur leaves the square's side at (400, 200) and ends free at (700, 500), so neither of
    // its walls bounds a room.
    CWall* spur1 = AddWall(400, 200, 700, 200);
    CWall* spur2 = AddWall(700, 200, 700, 500);
    std::vector<CWall*> before = square;
    before.push_back(spur1);
    before.push_back(spur2);

    RebuildRooms(model);

    EXPECT_EQ(model.GetWalls(), before);
    ASSERT_EQ(model.m_aRoom.size(), 1u);
    EXPECT_FALSE(RelatesTo(*model.m_aRoom[0], spur1));
}

TEST_F(RebuildRoomsTest, AnOvershootingWallIsTrimmedForTheFindingOnly)
{
    CWall* a = AddWall(0, 0, 400, 0);
    CWall* b = AddWall(400, 0, 400, 400);
    CWall* c = AddWall(400, 400, 0, 400);
    // Runs 40 past the corner where c ends on it.
    CWall* d = AddWall(0, 440, 0, 0);
    // Its length and start are recorded to show that the trim is never written back to the wall.
    const double lengthBefore = d->GetLength();

    RebuildRooms(model);

    ASSERT_EQ(model.m_aRoom.size(), 1u);
    const CRoom& room = *model.m_aRoom[0];
    EXPECT_TRUE(RelatesTo(room, d));
    // The room's outline stops at the corner (0, 400), not at the overshoot's end at 440.
    for (const CPlanPoint& p : room.GetNodeArray())
        EXPECT_LE(p.y, 400);
    EXPECT_EQ(model.GetWalls(), (std::vector<CWall*> { a, b, c, d }));
    EXPECT_EQ(d->GetLength(), lengthBefore);
    EXPECT_EQ(d->GetStart(), CPlanPoint(0, 440));
    // Every related wall is one of the user's walls, never a trimmed copy.
    for (CWall* wall : room.GetRelatedWalls())
        EXPECT_NE(std::find(model.GetWalls().begin(), model.GetWalls().end(), wall),
            model.GetWalls().end());
}

TEST_F(RebuildRoomsTest, ATJunctionSplitsTheCarryingWallIntoTwoEdges)
{
    AddSquare(0, 0, 400);
    // Both rooms must count the divider as their wall, and each must measure 200 × 400 = 80000
    // within 1.
    CWall* divider = AddWall(200, 0, 200, 400);
    RebuildRooms(model);
    ASSERT_EQ(model.m_aRoom.size(), 2u);
    for (CRoom* room : model.m_aRoom) {
        EXPECT_TRUE(RelatesTo(*room, divider));
        EXPECT_NEAR(room->GetArea(), 200.0 * 400.0, 1.0);
    }
}

// Regression: a wall added for an edge no wall covers was put in the scene, so it showed on
// screen; it belongs to the wall list only.
TEST_F(RebuildRoomsTest, AWallForAnUncoveredEdgeJoinsTheListButNotTheScene)
{
    // Thin walls with a 4 cm jog at (400, 200): the room's outline drops the jog's short edge,
    // and the edge that replaces it runs beside both thin walls.
    const std::vector<CWall*> user { AddWall(0, 0, 400, 0), AddWall(400, 0, 400, 200),
        AddWall(400, 200, 404, 200), AddWall(404, 200, 404, 400), AddWall(404, 400, 0, 400),
        AddWall(0, 400, 0, 0) };
    // These walls are put in the scene by hand, so Holds can show below that they stay there while
    // the added wall never enters.
    for (CWall* wall : user) {
        wall->SetHalfThickness(1);
        FakeScene::Objects().push_back(wall);
    }
    // UpdateWallCorners joins each wall with the others so their corners meet before rooms are
    // found.
    for (CWall* wall : user)
        UpdateWallCorners(model.GetWalls(), wall);

    RebuildRooms(model);

    ASSERT_EQ(model.m_aRoom.size(), 1u);
    const std::vector<CWall*>& walls = model.GetWalls();
    // One wall is appended after the user's six, which keep their order at the front.
    ASSERT_EQ(walls.size(), user.size() + 1);
    EXPECT_TRUE(std::equal(user.begin(), user.end(), walls.begin()));
    CWall* added = walls.back();
    EXPECT_FALSE(FakeScene::Holds(added));
    // It takes the default half thickness, not the thin walls' 1.
    EXPECT_EQ(added->GetHalfThickness(), CWall::kDefaultHalfThickness);
    for (CWall* wall : user)
        EXPECT_TRUE(FakeScene::Holds(wall));
}

TEST_F(RebuildRoomsTest, RemovingTheWallThatClosesARoomDropsItsSurfaces)
{
    const std::vector<CWall*> walls = AddSquare(0, 0, 400);
    RebuildRooms(model);
    ASSERT_EQ(model.m_aRoom.size(), 1u);
    CFloor* floor = model.m_aRoom[0]->GetFloor();
    floor->GetCatalogueItems() = { FloorItem() };
    MeasureSurfaceItems(floor->GetCatalogueItems(), 10, floor->GetArea());
    model.m_materialList.Merge(floor->GetCatalogueItems());

    // Regression: the vanished room's floor and ceiling stayed listed, pointing at freed data,
    // and their items stayed in the bill.
    model.SelectObject(walls[3]);
    // Deleting one wall opens the square, so no room remains and three walls are left.
    model.DeleteSelectedObject();
    RebuildRooms(model);

    EXPECT_TRUE(model.m_aRoom.empty());
    EXPECT_TRUE(model.GetRoomFloors().empty());
    EXPECT_TRUE(model.GetRoomCeilings().empty());
    EXPECT_TRUE(model.GetSceneFloors().empty());
    EXPECT_TRUE(model.GetSceneCeilings().empty());
    EXPECT_EQ(FakeScene::CountSubType(ObjectType::kRoomFloor), 0);
    EXPECT_EQ(FakeScene::CountSubType(ObjectType::kRoomCeiling), 0);
    EXPECT_TRUE(model.m_materialList.GetItems().isEmpty());
    EXPECT_EQ(model.GetWalls().size(), 3u);
}

TEST_F(RebuildRoomsTest, TheSelectedRoomIsLetGoButNotFurnitureOrWalls)
{
    const std::vector<CWall*> walls = AddSquare(0, 0, 400);
    RebuildRooms(model);
    ASSERT_EQ(model.m_aRoom.size(), 1u);

    // A selected room is let go by the rebuild, even though the same cycle is found again; a
    // selected wall stays selected.
    model.SelectObject(model.m_aRoom[0]);
    RebuildRooms(model);
    EXPECT_EQ(model.GetSelectObject(), nullptr);

    model.SelectObject(walls[1]);
    RebuildRooms(model);
    EXPECT_EQ(model.GetSelectObject(), walls[1]);

    // Regression: recognised by subtype alone, a furniture of subtype 20 was let go too.
    CFurniture furniture;
    // A furniture given the room's subtype must be told apart by its kind, not its subtype.
    furniture.SetSubType(ObjectType::kRoom);
    model.SelectObject(&furniture);
    RebuildRooms(model);
    EXPECT_EQ(model.GetSelectObject(), &furniture);
    // The furniture is a local, so the selection is cleared before it goes out of scope.
    model.SelectObject(nullptr);
}

TEST_F(RebuildRoomsTest, ACeilingWhoseHeightChangedIsReplacedAndInheritsItsMaterial)
{
    const std::vector<CWall*> walls = AddSquare(0, 0, 400);
    RebuildRooms(model);
    CCeiling* old = model.m_aRoom[0]->GetCeiling();
    old->SetTileSize(30.0, 30.0);

    // Raising the walls to 280 moves the ceiling height to 279, one below them. This calls for a
    // new ceiling that keeps the 30 × 30 tiles.
    for (CWall* wall : walls)
        wall->SetHeight(280);
    RebuildRooms(model);

    CCeiling* now = model.m_aRoom[0]->GetCeiling();
    EXPECT_NE(now, old);
    EXPECT_EQ(now->GetHeight(), 279.0);
    double width = 0.0, length = 0.0;
    now->GetTileSize(width, length);
    EXPECT_EQ(width, 30.0);
    EXPECT_FALSE(FakeScene::Holds(old));
    EXPECT_EQ(FakeScene::CountSubType(ObjectType::kRoomCeiling), 1);
}

TEST_F(RebuildRoomsTest, AGridOfRoomsIsFoundAndKeptOnASecondRun)
{
    // Three by three rooms of 400, walls one per grid edge.
    constexpr int k = 3;
    // For r from 0 to 3 and c from 0 to 2, one horizontal wall is added at z = r × 400 and one
    // vertical wall at x = r × 400, 24 walls in all.
    for (int r = 0; r <= k; ++r) {
        for (int c = 0; c < k; ++c) {
            AddWall(c * 400, r * 400, (c + 1) * 400, r * 400);
            AddWall(r * 400, c * 400, r * 400, (c + 1) * 400);
        }
    }
    RebuildRooms(model);
    ASSERT_EQ(model.m_aRoom.size(), 9u);
    const std::vector<CRoom*> first = model.m_aRoom;
    RebuildRooms(model);
    // The second run must return the same nine room objects in the same order.
    EXPECT_EQ(model.m_aRoom, first);
    EXPECT_EQ(FakeScene::CountSubType(ObjectType::kRoomFloor), 9);
}

TEST_F(RebuildRoomsTest, PointsOnAWallBetweenSlantedRoomsBelongToOneRoom)
{
    // A slanted quadrilateral split by the wall (0, 0)-(1200, 600), whose centre line passes
    // through the plan points (2k, k).
    AddWall(0, 0, 1000, -200);
    AddWall(1000, -200, 1200, 600);
    AddWall(1200, 600, 100, 700);
    AddWall(100, 700, 0, 0);
    AddWall(0, 0, 1200, 600);
    RebuildRooms(model);
    ASSERT_EQ(model.m_aRoom.size(), 2u);
    CRoom* first = model.m_aRoom[0];
    CRoom* second = model.m_aRoom[1];
    // Counts how many of the two rooms claim a plan point.
    auto holders = [&](int x, int z) {
        return int(first->ContainsPoint(x, z)) + int(second->ContainsPoint(x, z));
    };
    // Points (2k, k) for k from 1 to 599 lie on the shared wall's centre line, and each must
    // belong to exactly one room, neither both nor none.
    for (int k = 1; k < 600; ++k)
        ASSERT_EQ(holders(2 * k, k), 1) << "at " << 2 * k << ", " << k;
    // Where the shared wall ends, at most one room holds the corner.
    EXPECT_LE(holders(0, 0), 1);
    EXPECT_LE(holders(1200, 600), 1);
    // A sweep in steps of 3 in x and 7 in z over the whole quadrilateral's bounds must find no
    // point held by both rooms.
    for (int z = -200; z <= 700; z += 7) {
        for (int x = 0; x <= 1200; x += 3)
            ASSERT_LE(holders(x, z), 1) << "at " << x << ", " << z;
    }
}

} // namespace

// A tiled room's floor and ceiling after each kind of edit: kept as they are where the room's
// region did not change, made anew (taking the tiles when the new region lies inside the old)
// where it did; the bill counts each current floor's tiles once.
TEST_F(RebuildRoomsTest, SurfacesAreKeptWhereTheRegionDidNotChangeAndMadeAnewWhereItDid)
{
    // Each case starts from a fresh tiled 400 × 400 room, applies one edit, rebuilds, and checks
    // which floor the room holding (150, 200) has.
    enum class Edit { kNone, kRoomElsewhere, kRoomsDropped, kWallMovedIn, kWallMovedOut };
    enum class Floor { kSame, kNewWithTiles, kNewPlain };
    struct Case
    {
        const char* name;
        Edit edit;
        bool sameRoom;
        Floor floor;
    };
    const Case cases[] = {
        { "nothing changed", Edit::kNone, true, Floor::kSame },
        { "a room added elsewhere", Edit::kRoomElsewhere, true, Floor::kSame },
        // As when every room of the document is found anew: the old surfaces still serve.
        { "the rooms dropped and found again", Edit::kRoomsDropped, false, Floor::kSame },
        { "a wall moved inwards", Edit::kWallMovedIn, false, Floor::kNewWithTiles },
        { "a wall moved outwards", Edit::kWallMovedOut, false, Floor::kNewPlain },
    };
    // Recomputes every wall's corners after endpoints have moved.
    const auto joinAll = [this] {
        for (CWall* wall : model.GetWalls())
            UpdateWallCorners(model.GetWalls(), wall);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clear empties the document so every case starts from the same single room.
        model.Clear();
        const std::vector<CWall*> square = AddSquare(0, 0, 400);
        RebuildRooms(model);
        ASSERT_EQ(model.m_aRoom.size(), 1u);
        CRoom* room = model.m_aRoom[0];
        room->SetName("客厅");
        CFloor* floor = room->GetFloor();
        CCeiling* ceiling = room->GetCeiling();
        floor->SetTileSize(60.0, 60.0);
        floor->GetCatalogueItems() = { FloorItem() };
        floor->BuildTexturedMesh();
        MeasureSurfaceItems(floor->GetCatalogueItems(), floor->GetTileCount(), floor->GetArea());
        model.m_materialList.Merge(floor->GetCatalogueItems());
        // oldTiles and oldVertices show whether a kept floor was left unrebuilt and uncounted
        // again.
        const int oldTiles = floor->GetCatalogueItems().at(0).m_count;
        const size_t oldVertices = floor->GetVertices().size();

        switch (c.edit) {
        case Edit::kNone:
            break;
        case Edit::kRoomElsewhere:
            AddSquare(1000, 0, 400);
            break;
        case Edit::kRoomsDropped:
            // Deleting the rooms leaves their floor and ceiling behind; the rebuild's new room
            // must take them over unchanged.
            for (CRoom* r : model.m_aRoom)
                delete r;
            model.m_aRoom.clear();
            break;
        case Edit::kWallMovedIn:
        case Edit::kWallMovedOut: {
            // Moving the right side to x = 300 leaves the new region inside the old, so the tiles
            // carry over. At x = 500 the region reaches outside the old one, so the new floor
            // starts with no tile size or items.
            const int x = c.edit == Edit::kWallMovedIn ? 300 : 500;
            square[0]->SetEndpoints({ 0, 0 }, { x, 0 }, CWall::kSquareBoth);
            square[1]->SetEndpoints({ x, 0 }, { x, 400 }, CWall::kSquareBoth);
            square[2]->SetEndpoints({ x, 400 }, { 0, 400 }, CWall::kSquareBoth);
            joinAll();
            break;
        }
        }
        RebuildRooms(model);

        // (150, 200) lies inside the room after every edit, the moved-in one included, so it picks
        // out the room to check.
        const auto holds = [](CRoom* r) { return r->ContainsPoint(150, 200); };
        const auto at = std::find_if(model.m_aRoom.begin(), model.m_aRoom.end(), holds);
        ASSERT_NE(at, model.m_aRoom.end());
        CRoom* now = *at;
        if (c.sameRoom) {
            EXPECT_EQ(now, room);
            EXPECT_EQ(now->GetName(), "客厅");
        }
        double width = 0.0, length = 0.0;
        now->GetFloor()->GetTileSize(width, length);
        switch (c.floor) {
        case Floor::kSame:
            EXPECT_EQ(now->GetFloor(), floor);
            EXPECT_EQ(now->GetCeiling(), ceiling);
            EXPECT_EQ(now->GetFloor()->GetCatalogueItems().at(0).m_count, oldTiles);
            EXPECT_EQ(now->GetFloor()->GetVertices().size(), oldVertices);
            break;
        case Floor::kNewWithTiles:
            EXPECT_NE(now->GetFloor(), floor);
            EXPECT_EQ(width, 60.0);
            EXPECT_EQ(now->GetFloor()->GetCatalogueItems().size(), 1);
            break;
        case Floor::kNewPlain:
            EXPECT_NE(now->GetFloor(), floor);
            EXPECT_EQ(width, 0.0);
            EXPECT_TRUE(now->GetFloor()->GetCatalogueItems().isEmpty());
            break;
        }
        // Every room stands on a floor and under a ceiling of its own region and height, drawn.
        int billed = 0;
        for (CRoom* r : model.m_aRoom) {
            ASSERT_NE(r->GetFloor(), nullptr);
            ASSERT_NE(r->GetCeiling(), nullptr);
            // Each surface's region must compare as 1 against the room's inner outline region, as
            // for a surface made for that region.
            EXPECT_EQ(CDataModel::CompareRoomRegions(
                          r->GetFloor()->GetRoomRegion(), r->GetOutline()->innerRegion),
                1);
            EXPECT_EQ(CDataModel::CompareRoomRegions(
                          r->GetCeiling()->GetRegion(), r->GetOutline()->innerRegion),
                1);
            EXPECT_EQ(r->GetCeiling()->GetHeight(), double(r->GetCeilingHeight()));
            EXPECT_FALSE(r->GetFloor()->GetVertices().empty());
            EXPECT_FALSE(r->GetCeiling()->GetVertices().empty());
            EXPECT_TRUE(FakeScene::Holds(r->GetFloor()));
            EXPECT_TRUE(FakeScene::Holds(r->GetCeiling()));
            for (const MaterialInfo& item : r->GetFloor()->GetCatalogueItems())
                billed += item.m_count;
        }
        int inBill = 0;
        for (const MaterialInfo& item : model.m_materialList.GetItems())
            inBill += item.m_count;
        // The bill's total must equal the items counted over the current floors, so no dropped
        // floor is still billed.
        EXPECT_EQ(inBill, billed);
        EXPECT_EQ(FakeScene::CountSubType(ObjectType::kRoomFloor), int(model.m_aRoom.size()));
        EXPECT_EQ(FakeScene::CountSubType(ObjectType::kRoomCeiling), int(model.m_aRoom.size()));
    }
}

// Rooms found again stay the document's objects with their names; a room that is new beside
// them is made from its own cycle alone: nothing of the rooms matched before it carries over.
TEST_F(RebuildRoomsTest, ANewRoomBesideKeptRoomsIsMadeFromItsOwnCycle)
{
    // A row of rooms 400 wide, walls one per edge; the third room is added later.
    const auto addRow = [this](int from, int to) {
        for (int c = from; c < to; ++c) {
            AddWall(c * 400, 0, (c + 1) * 400, 0);
            AddWall(c * 400, 400, (c + 1) * 400, 400);
            AddWall((c + 1) * 400, 0, (c + 1) * 400, 400);
        }
    };
    // The row's left wall is added once; addRow then adds the top, bottom and right walls of each
    // column.
    AddWall(0, 0, 0, 400);
    addRow(0, 2);
    RebuildRooms(model);
    ASSERT_EQ(model.m_aRoom.size(), 2u);
    const std::vector<CRoom*> before = model.m_aRoom;
    before[0]->SetName("厨房");
    before[1]->SetName("客厅");
    const double area = before[0]->GetArea();

    // Walls of the third column start at this index.
    const size_t firstNewWall = model.GetWalls().size();
    addRow(2, 3);
    RebuildRooms(model);

    ASSERT_EQ(model.m_aRoom.size(), 3u);
    EXPECT_EQ(model.m_aRoom[0], before[0]);
    EXPECT_EQ(model.m_aRoom[1], before[1]);
    EXPECT_EQ(model.m_aRoom[0]->GetName(), "厨房");
    EXPECT_EQ(model.m_aRoom[1]->GetName(), "客厅");
    CRoom* added = model.m_aRoom[2];
    // The new room takes the default name rather than a kept room's, and its area is its own 400 ×
    // 400, equal to the first room's.
    EXPECT_EQ(added->GetName(), "未命名房间");
    EXPECT_EQ(added->GetArea(), area);
    EXPECT_TRUE(added->ContainsPoint(1000, 200));
    EXPECT_FALSE(added->ContainsPoint(200, 200));
    EXPECT_FALSE(added->ContainsPoint(600, 200));
    // Its walls: the three new ones and the one it shares with the room beside it.
    ASSERT_EQ(added->GetRelatedWalls().size(), 4u);
    const std::vector<CWall*>& walls = model.GetWalls();
    for (size_t i = firstNewWall; i < walls.size(); ++i)
        EXPECT_TRUE(RelatesTo(*added, walls[i])) << "wall " << i;
    // walls[firstNewWall - 1] is the right wall of column 1, at x = 800, shared by the second room
    // and the new one.
    EXPECT_TRUE(RelatesTo(*added, walls[firstNewWall - 1]));
    for (CRoom* room : model.m_aRoom)
        EXPECT_EQ(CDataModel::CompareRoomRegions(
                      room->GetFloor()->GetRoomRegion(), room->GetOutline()->innerRegion),
            1);
    EXPECT_EQ(FakeScene::CountSubType(ObjectType::kRoomFloor), 3);
}
