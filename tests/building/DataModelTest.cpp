/*
 * Checks the document model. It covers how two room regions compare and how pattern and wall-paper
 * items are counted and measured. It also covers how walls, rooms, openings, furniture, the scene
 * and the bill lists stay in step through adds, rebuilds, deletes and clears. Document supplies
 * the model with AddSquare and AddWall, and FakeScene records what reaches the scene. After
 * UpdateRooms the tests read which rooms each opening and piece of furniture belongs to, often
 * requiring it to be listed exactly once, so a double entry fails as well as a missing one.
 */
#include "building/DataModel.h"
#include "building/Floor.h"
#include "building/Furniture.h"
#include "building/Room.h"
#include "building/Wall.h"
#include "building/WallDoor.h"
#include "building/support/DocumentFixtures.h"
#include "core/ModelRefCounts.h"
#include "core/Object.h"

#include <QObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <set>
#include <vector>

namespace {

using DocumentFixtures::Document;
using DocumentFixtures::FakeScene;

using DataModelTest = Document;

// A bill item with only a file path and a count.
MaterialInfo Item(const char* path, int count)
{
    MaterialInfo item;
    item.m_filePath = path;
    item.m_count = count;
    return item;
}

// True only when the object appears exactly once, so a duplicate fails just as an absence does.
bool Lists(const std::vector<CHomeObject*>& list, const CHomeObject* object)
{
    return std::count(list.begin(), list.end(), object) == 1;
}

TEST(CompareRoomRegionsTest, RelationsOfTwoRegions)
{
    auto rect = [](int l, int t, int r, int b) {
        CRgn region;
        region.CreateRectRgn(l, t, r, b);
        return region;
    };
    struct Case
    {
        const char* name;
        CRgn first;
        CRgn second;
        int expected;
    };
    // Results are 1 for equal, -1 for apart, 0 for second inside first, -2 for first inside second
    // and -3 for a partial overlap. Rectangles sharing only the edge x = 100 count as apart, and
    // an empty region is apart from anything.
    const Case cases[] = {
        { "equal", rect(0, 0, 100, 100), rect(0, 0, 100, 100), 1 },
        { "apart", rect(0, 0, 100, 100), rect(200, 0, 300, 100), -1 },
        { "touching edges are apart", rect(0, 0, 100, 100), rect(100, 0, 200, 100), -1 },
        { "second inside first", rect(0, 0, 100, 100), rect(10, 10, 50, 50), 0 },
        { "first inside second", rect(10, 10, 50, 50), rect(0, 0, 100, 100), -2 },
        { "overlapping in part", rect(0, 0, 100, 100), rect(50, 50, 150, 150), -3 },
        { "no region", CRgn(), rect(0, 0, 100, 100), -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CDataModel::CompareRoomRegions(c.first, c.second), c.expected);
    }
}

TEST(CompareRoomRegionsTest, RelationsOfSlantedRegions)
{
    auto polygon = [](std::initializer_list<CPlanPoint> points) {
        CRgn region;
        region.CreatePolygonRgn(points.begin(), static_cast<int>(points.size()), ALTERNATE);
        return region;
    };
    const CRgn diamond = polygon({ { 100, 0 }, { 200, 100 }, { 100, 200 }, { 0, 100 } });
    struct Case
    {
        const char* name;
        CRgn first;
        CRgn second;
        int expected;
    };
    // A region cut off along a slanted line, sharing that edge with the diamond from inside, still
    // counts as inside it (0). One touching only from outside counts as apart. In the plus, no
    // corner of either bar lies inside the other, yet they overlap (-3).
    const Case cases[] = {
        { "equal, drawn from another corner", diamond,
            polygon({ { 0, 100 }, { 100, 200 }, { 200, 100 }, { 100, 0 } }), 1 },
        { "second inside first", diamond,
            polygon({ { 100, 50 }, { 150, 100 }, { 100, 150 }, { 50, 100 } }), 0 },
        { "first inside second", polygon({ { 100, 50 }, { 150, 100 }, { 100, 150 } }), diamond,
            -2 },
        { "a half split off along a slanted wall", diamond,
            polygon({ { 100, 0 }, { 200, 100 }, { 100, 200 } }), 0 },
        { "a corner cut off by a slanted wall", diamond,
            polygon({ { 100, 0 }, { 150, 50 }, { 50, 50 } }), 0 },
        { "neighbours along a slanted edge are apart", diamond,
            polygon({ { 100, 0 }, { 200, 0 }, { 200, 100 } }), -1 },
        { "neighbours at a corner are apart", diamond,
            polygon({ { 200, 100 }, { 300, 50 }, { 300, 150 } }), -1 },
        { "apart", diamond, polygon({ { 400, 0 }, { 500, 100 }, { 400, 200 } }), -1 },
        { "overlapping in part", diamond,
            polygon({ { 150, 0 }, { 250, 100 }, { 150, 200 }, { 50, 100 } }), -3 },
        { "crossing like a plus", polygon({ { 90, 0 }, { 110, 0 }, { 111, 200 }, { 91, 200 } }),
            polygon({ { 0, 90 }, { 200, 91 }, { 200, 111 }, { 0, 110 } }), -3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CDataModel::CompareRoomRegions(c.first, c.second), c.expected);
    }
}

// Kind 1 counted 5 then 4 and kind 7 counted 1, so a laid pattern and a reopened one billed
// different quantities.
TEST(PatternItemCountTest, KindsGiveTheirCounts)
{
    struct Case
    {
        int kind;
        int index;
        int current;
        int expected;
    };
    // Kind 0 gives 1 and kind -1 gives 2. Kind 1 gives 5 and kind 7 gives 2, each for indices 0
    // and 1. Kind 2 with index 3 gives 3, and kind 5 keeps the current 9.
    const Case cases[] = {
        { 0, 0, 9, 1 },
        { -1, 0, 9, 2 },
        { 1, 0, 9, 5 },
        { 1, 1, 9, 5 },
        { 2, 3, 9, 3 },
        { 7, 0, 9, 2 },
        { 7, 1, 9, 2 },
        { 5, 0, 9, 9 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(PatternItemCount(c.kind, c.index, c.current), c.expected);
    }
}

TEST(PatternItemCountTest, MeasuringMultipliesByTilesAndGivesTheArea)
{
    MaterialInfo a;
    a.m_nPatternKind = 1;
    a.m_width = 60.0;
    a.m_length = 30.0;
    MaterialInfo b = a;
    QList<MaterialInfo> items { a, b };
    // With 10 tiles, each kind-1 item counts 5 per tile, 50 in all. The amount is 60 × (30 × 50 /
    // 10) / 10 = 60 × 150 / 10 = 900, and the 123456 passed in does not enter it.
    MeasureSurfaceItems(items, 10, 123456.0);
    EXPECT_EQ(items[0].m_count, 50);
    EXPECT_EQ(items[1].m_count, 50);
    EXPECT_DOUBLE_EQ(items[0].m_amount, 60.0 * (30.0 * 50 / 10.0) / 10.0);
}

// Wall paper billed every texture square as a roll's area; it bills the surface it covers.
TEST(PatternItemCountTest, WallPaperBillsTheSurfacesArea)
{
    MaterialInfo paper;
    paper.m_categoryName = QStringLiteral("墙纸/无纺布墙纸");
    paper.m_length = 10050.0;
    paper.m_width = 530.0;
    QList<MaterialInfo> items { paper };
    // 339000 is 1130 × 300, one 11.3 m by 3 m side. The count is the 132 tiles and the amount is
    // the whole surface.
    MeasureSurfaceItems(items, 132, 339000.0);
    EXPECT_EQ(items[0].m_count, 132);
    EXPECT_DOUBLE_EQ(items[0].m_amount, 339000.0);
    MeasureSurfaceItems(items, 0, 339000.0);
    EXPECT_DOUBLE_EQ(items[0].m_amount, 0.0) << "a side without tiles lays no paper";
}

TEST_F(DataModelTest, ClearEmptiesEveryListAndTheScene)
{
    // The document gets walls, a door on a wall in no room, rooms, a model reference, bill items,
    // copied-texture state, a tile designer object and a clear listener, so Clear has every kind
    // of state to undo.
    AddSquare(0, 0, 400);
    CWall* lone = AddWall(1000, 0, 1300, 0);
    ASSERT_NE(lone->CreateDoor(150, 70), nullptr);
    RebuildRooms(model);
    auto* furniture = new CFurniture();
    furniture->SetModelName("sofa.3ds");
    ModelRefCounts::Add("sofa.3ds");
    model.AddFurniture(furniture);
    model.m_materialList.Merge({ Item("a.jpg", 3) });
    model.m_furnitureList.Merge({ Item("sofa.3ds", 1) });
    model.m_nCopiedTexture = 7;
    model.m_dCopiedAngle = 1.5;
    model.m_pTileDesignerObject = std::make_unique<QObject>();
    int told = 0;
    model.AddClearListener([&told] { ++told; });
    ASSERT_FALSE(model.GetOpeningsInNoRoom().empty());

    model.Clear();

    EXPECT_TRUE(model.GetWalls().empty());
    EXPECT_TRUE(model.m_aRoom.empty());
    EXPECT_TRUE(model.GetFurniture().empty());
    EXPECT_TRUE(model.GetFurnitureInNoRoom().empty());
    EXPECT_TRUE(model.GetOpeningsInNoRoom().empty());
    EXPECT_TRUE(model.GetRoomFloors().empty());
    EXPECT_TRUE(model.GetRoomCeilings().empty());
    EXPECT_TRUE(model.GetSceneFloors().empty());
    EXPECT_TRUE(model.GetSceneCeilings().empty());
    EXPECT_TRUE(model.m_materialList.GetItems().isEmpty());
    EXPECT_TRUE(model.m_furnitureList.GetItems().isEmpty());
    EXPECT_TRUE(FakeScene::Objects().empty());
    EXPECT_EQ(model.GetSelectObject(), nullptr);
    EXPECT_EQ(model.GetDefaultTexture(), nullptr);
    EXPECT_EQ(model.m_nCopiedTexture, 0u);
    EXPECT_EQ(model.m_dCopiedAngle, 0.0);
    EXPECT_EQ(model.m_pTileDesignerObject, nullptr);
    // The reference added with ModelRefCounts::Add is dropped by Clear.
    EXPECT_EQ(ModelRefCounts::Count("sofa.3ds"), 0);
    EXPECT_EQ(told, 1);
    // Wall ids start again.
    CWall wall;
    // After Clear, a new wall takes id 1 again.
    EXPECT_EQ(wall.GetWallId(), 1);
}

TEST_F(DataModelTest, OpeningsAreRelatedToTheRoomsOnTheirSides)
{
    AddSquare(0, 0, 400);
    // Two squares side by side share the wall at x = 400.
    AddSquare(400, 0, 400);
    RebuildRooms(model);
    ASSERT_EQ(model.m_aRoom.size(), 2u);

    // The shared wall is the first square's right wall (400,0)-(400,400).
    CWall* shared = model.GetWalls()[1];
    CWallDoor* inner = shared->CreateDoor(200, 70);
    ASSERT_NE(inner, nullptr);
    CWall* outer = model.GetWalls()[0];
    CWallDoor* front = outer->CreateDoor(200, 70);
    ASSERT_NE(front, nullptr);
    model.UpdateRooms();

    // A door in a wall between rooms is related to both, is listed once in each, and is not listed
    // as in no room.
    EXPECT_NE(inner->GetRoom(0), nullptr);
    EXPECT_NE(inner->GetRoom(1), nullptr);
    EXPECT_NE(inner->GetRoom(0), inner->GetRoom(1));
    EXPECT_TRUE(Lists(inner->GetRoom(0)->GetOpenings(), inner));
    EXPECT_TRUE(Lists(inner->GetRoom(1)->GetOpenings(), inner));
    EXPECT_EQ(std::count(model.GetOpeningsInNoRoom().begin(), model.GetOpeningsInNoRoom().end(),
                  static_cast<CHomeObject*>(inner)),
        0);

    // One side faces no room: listed there once.
    EXPECT_EQ((front->GetRoom(0) == nullptr) + (front->GetRoom(1) == nullptr), 1);
    EXPECT_TRUE(Lists(model.GetOpeningsInNoRoom(), front));

    // Taking the front door out of rooms also takes it off the no-room list.
    model.RemoveOpeningFromRooms(front);
    EXPECT_TRUE(model.GetOpeningsInNoRoom().empty());
}

// With enough rooms for the room index, each door still gets exactly the rooms on its sides.
TEST_F(DataModelTest, OpeningsFindTheRoomsOnTheirSidesAmongManyRooms)
{
    constexpr int kRooms = 9;
    for (int i = 0; i < kRooms; ++i)
        AddSquare(400 * i, 0, 400);
    RebuildRooms(model);
    ASSERT_EQ(model.m_aRoom.size(), size_t(kRooms));
    // Gives the first room whose outline holds the point, or nullptr.
    const auto roomAt = [this](int x, int z) -> CRoom* {
        for (CRoom* room : model.m_aRoom) {
            if (room->ContainsPoint(x, z))
                return room;
        }
        return nullptr;
    };

    // A door in each square's right wall: between two rooms, the last one facing outside.
    std::vector<CWallDoor*> doors;
    for (int i = 0; i < kRooms; ++i) {
        // Wall 4i + 1 is square i's right wall, as wall 1 is in the two-square test. Door i
        // therefore lies between squares i and i + 1, and the last door faces outside.
        CWallDoor* door = model.GetWalls()[size_t(4 * i + 1)]->CreateDoor(200, 70);
        ASSERT_NE(door, nullptr);
        doors.push_back(door);
    }
    model.UpdateRooms();

    for (int i = 0; i < kRooms; ++i) {
        SCOPED_TRACE(i);
        const std::set<CRoom*> sides { doors[size_t(i)]->GetRoom(0), doors[size_t(i)]->GetRoom(1) };
        // Rooms are found by the centre of each square, (400i + 200, 200). For the last door the
        // outside side appears in the set as nullptr.
        const std::set<CRoom*> expected { roomAt(400 * i + 200, 200),
            i + 1 < kRooms ? roomAt(400 * (i + 1) + 200, 200) : nullptr };
        EXPECT_EQ(sides, expected);
        for (CRoom* room : sides) {
            if (room) {
                EXPECT_TRUE(Lists(room->GetOpenings(), doors[size_t(i)]));
            }
        }
    }
    // Only the last door has a side in no room.
    ASSERT_EQ(model.GetOpeningsInNoRoom().size(), 1u);
    EXPECT_TRUE(Lists(model.GetOpeningsInNoRoom(), doors.back()));
}

TEST_F(DataModelTest, RemoveWallDeletesEachOpeningOnce)
{
    AddSquare(0, 0, 400);
    RebuildRooms(model);
    CWall* wall = model.GetWalls()[0];
    CWallDoor* door = wall->CreateDoor(200, 70);
    ASSERT_NE(door, nullptr);
    door->GetMaterialInfos().append(Item("door.3ds", 1));
    model.m_furnitureList.Merge(door->GetMaterialInfos());
    model.UpdateRooms();

    // Regression: the openings were deleted here and again by the wall's destructor.
    EXPECT_EQ(model.RemoveWall(wall), 0);
    EXPECT_EQ(model.GetWalls().size(), 3u);
    // The door's bill item goes with the wall, and no room still relates to the wall.
    EXPECT_TRUE(model.m_furnitureList.GetItems().isEmpty());
    EXPECT_FALSE(FakeScene::Holds(wall));
    for (CRoom* room : model.m_aRoom) {
        EXPECT_TRUE(room->GetOpenings().empty());
        EXPECT_EQ(
            std::count(room->GetRelatedWalls().begin(), room->GetRelatedWalls().end(), wall), 0);
    }
    EXPECT_TRUE(model.GetOpeningsInNoRoom().empty());

    CWall stranger;
    // For a wall the document does not hold, RemoveWall returns 3, the number of walls it still
    // holds.
    EXPECT_EQ(model.RemoveWall(&stranger), 3);
}

TEST_F(DataModelTest, DeletingASelectedWallWithADoorLeavesNothingDangling)
{
    const std::vector<CWall*> walls = AddSquare(0, 0, 400);
    RebuildRooms(model);
    CWallDoor* door = walls[0]->CreateDoor(200, 70);
    ASSERT_NE(door, nullptr);
    model.UpdateRooms();
    ASSERT_EQ(model.m_aRoom[0]->GetOpenings().size(), 1u);
    walls[0]->GetSideItems(1).append(Item("paper.jpg", 2));
    model.m_materialList.Merge(walls[0]->GetSideItems(1));

    // Regression: the door stayed in the room's list and the wall leaked.
    model.SelectObject(walls[0]);
    // Deleting the selected wall takes its door out of the room, its side items out of the
    // material list and the wall out of the scene.
    model.DeleteSelectedObject();

    EXPECT_EQ(model.GetSelectObject(), nullptr);
    EXPECT_EQ(model.GetWalls(), (std::vector<CWall*> { walls[1], walls[2], walls[3] }));
    EXPECT_TRUE(model.m_aRoom[0]->GetOpenings().empty());
    EXPECT_TRUE(model.GetOpeningsInNoRoom().empty());
    EXPECT_TRUE(model.m_materialList.GetItems().isEmpty());
    EXPECT_EQ(FakeScene::CountSubType(ObjectType::kWall), 3);
    // The joined ends are square again.
    double joint[2] = { 0.0, 0.0 };
    walls[1]->GetJoint(0, joint);
    double dx = 0.0, dz = 0.0;
    walls[1]->GetDirection(dx, dz);
    // A zero dot product of the joint and the wall's direction means the end is cut at a right
    // angle.
    EXPECT_NEAR(joint[0] * dx + joint[1] * dz, 0.0, 1e-9);
}

TEST_F(DataModelTest, DeletingASelectedDoorTakesItOutOfRoomsAndTheBill)
{
    const std::vector<CWall*> walls = AddSquare(0, 0, 400);
    RebuildRooms(model);
    CWallDoor* door = walls[0]->CreateDoor(200, 70);
    ASSERT_NE(door, nullptr);
    door->GetMaterialInfos().append(Item("door.3ds", 1));
    model.m_furnitureList.Merge(door->GetMaterialInfos());
    model.UpdateRooms();

    model.SelectObject(door);
    // Deleting a selected door takes it off its wall and out of every room list, and takes its
    // item out of the furniture list.
    model.DeleteSelectedObject();

    EXPECT_EQ(walls[0]->GetOpeningCount(), 0);
    EXPECT_TRUE(model.m_aRoom[0]->GetOpenings().empty());
    EXPECT_TRUE(model.GetOpeningsInNoRoom().empty());
    EXPECT_TRUE(model.m_furnitureList.GetItems().isEmpty());
    EXPECT_EQ(model.GetSelectObject(), nullptr);
}

TEST_F(DataModelTest, DeleteSelectedObjectLeavesFurnitureAndClearsAStaleSelection)
{
    auto* furniture = new CFurniture();
    model.AddFurniture(furniture);
    model.SelectObject(furniture);
    // Furniture is not deleted this way: it stays in the document and stays selected.
    model.DeleteSelectedObject();
    EXPECT_EQ(model.GetFurniture().size(), 1u);
    EXPECT_EQ(model.GetSelectObject(), furniture);

    // A wall the document does not hold: the selection is cleared instead of asserting.
    CWall stranger;
    model.SelectObject(&stranger);
    model.DeleteSelectedObject();
    EXPECT_EQ(model.GetSelectObject(), nullptr);
}

TEST_F(DataModelTest, FurnitureEntersTheRoomItStandsInAndLeavesWhenDeleted)
{
    AddSquare(0, 0, 400);
    RebuildRooms(model);
    auto* inside = new CFurniture();
    inside->SetPosition(200.0, 200.0);
    auto* outside = new CFurniture();
    outside->SetPosition(900.0, 900.0);
    outside->GetMaterialInfos().append(Item("chair.3ds", 1));
    model.m_furnitureList.Merge(outside->GetMaterialInfos());
    model.AddFurniture(inside);
    model.AddFurniture(outside);

    // The piece at (200, 200) is related to the square's room on being added, while the one at
    // (900, 900) lies outside and goes to the no-room list.
    EXPECT_EQ(inside->GetRoom(), model.m_aRoom[0]);
    EXPECT_TRUE(Lists(model.m_aRoom[0]->GetFurniture(), inside));
    EXPECT_EQ(model.GetFurnitureInNoRoom(), (std::list<CFurniture*> { outside }));

    // A rebuild that replaces the room enters the furniture into the new one.
    AddWall(200, 0, 200, 400);
    RebuildRooms(model);
    ASSERT_NE(inside->GetRoom(), nullptr);
    EXPECT_NE(std::find(model.m_aRoom.begin(), model.m_aRoom.end(), inside->GetRoom()),
        model.m_aRoom.end());

    // DeleteFurniture takes the piece off the no-room list and its item off the bill, leaving only
    // the inner piece.
    model.DeleteFurniture(outside);
    EXPECT_TRUE(model.GetFurnitureInNoRoom().empty());
    EXPECT_TRUE(model.m_furnitureList.GetItems().isEmpty());
    EXPECT_EQ(model.GetFurniture().size(), 1u);
}

TEST_F(DataModelTest, WallsTakeIdsFromTheNewestDocument)
{
    CWall first;
    CWall second;
    // Each new wall takes the next id, and NextWallId then gives the one after the second wall.
    EXPECT_EQ(second.GetWallId(), first.GetWallId() + 1);
    const int next = model.NextWallId();
    EXPECT_EQ(next, second.GetWallId() + 1);
}

} // namespace

// With many rooms the furniture is entered through a box index: it must still go to the first
// room in list order that holds it, and a room's box holding a point is not enough.
TEST_F(DataModelTest, ManyRoomsStillTakeFurnitureByTheFirstRoomThatHoldsIt)
{
    // Rooms are pushed straight onto m_aRoom, so the list order is the order they are added here.
    const auto addRoom = [this](std::vector<CPlanPoint> outline) {
        auto* room = new CRoom();
        room->SetNodes(static_cast<int>(outline.size()), outline.data());
        model.m_aRoom.push_back(room);
    };
    for (int i = 0; i < 7; ++i) // far away, only to pass the index threshold
        addRoom({ { 5000 + 300 * i, 0 }, { 5200 + 300 * i, 0 }, { 5200 + 300 * i, 200 },
            { 5000 + 300 * i, 200 } });
    addRoom({ { 300, 300 }, { 700, 300 }, { 700, 700 }, { 300, 700 } }); // 7: overlaps the L
    // 8: an L whose box holds the notch at (800, 800).
    addRoom({ { 0, 0 }, { 1000, 0 }, { 1000, 500 }, { 500, 500 }, { 500, 1000 }, { 0, 1000 } });

    struct Case
    {
        const char* name;
        double x, z;
        int room; // index in the list, -1 for none
    };
    // The far rooms span 200 each from x = 5000 + 300i, so (5350, 100) falls in room 1. (600, 600)
    // is in the square and in the L's notch, where x and z are over 500, so only room 7 holds it.
    // (800, 800) is inside the L's box, which spans 0 to 1000, but in the notch.
    const Case cases[] = {
        { "in both: the earlier room", 400.0, 400.0, 7 },
        { "in the L only", 100.0, 100.0, 8 },
        { "in the square only, in the notch", 600.0, 600.0, 7 },
        { "in the L's box, outside the L", 800.0, 800.0, -1 },
        { "outside every box", -50.0, 20.0, -1 },
        { "in a far room", 5350.0, 100.0, 1 },
    };
    std::vector<CFurniture*> pieces;
    for (const Case& c : cases) {
        auto* furniture = new CFurniture();
        furniture->SetPosition(c.x, c.z);
        model.AddFurniture(furniture);
        pieces.push_back(furniture);
    }
    model.UpdateRooms();

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // A room of -1 expects nullptr, and the piece is then looked for on the no-room list
        // instead of a room's list.
        CRoom* expected = c.room < 0 ? nullptr : model.m_aRoom[static_cast<size_t>(c.room)];
        EXPECT_EQ(pieces[i]->GetRoom(), expected);
        if (expected) {
            EXPECT_EQ(std::count(expected->GetFurniture().begin(), expected->GetFurniture().end(),
                          pieces[i]),
                1);
        } else {
            EXPECT_EQ(std::count(model.GetFurnitureInNoRoom().begin(),
                          model.GetFurnitureInNoRoom().end(), pieces[i]),
                1);
        }
    }
    // Each room lists its furniture in the document's order, as a plain scan enters it.
    EXPECT_EQ(
        model.m_aRoom[7]->GetFurniture(), (std::vector<CHomeObject*> { pieces[0], pieces[2] }));
}
