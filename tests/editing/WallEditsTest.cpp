// Wall length, thickness and height changes of the wall dialog, on the document.

#include "EditorFixture.h"

#include "building/WallDoor.h"
#include "building/WallWindow.h"
#include "editing/WallEdits.h"

#include <cmath>

class WallEditsTest : public EditorFixture
{
};

TEST_F(WallEditsTest, LengthMovesTheFreeEnd)
{
    struct Case {
        const char* name;
        bool joinStart;
        bool joinEnd;
        int length;
        CPlanPoint start;
        CPlanPoint end;
    };
    const Case cases[] = {
        { "free wall grows at its end", false, false, 500, { 0, 0 }, { 500, 0 } },
        { "free wall shrinks at its end", false, false, 300, { 0, 0 }, { 300, 0 } },
        { "joined at its end changes at its start", false, true, 300, { 100, 0 }, { 400, 0 } },
        { "joined at its start changes at its end", true, false, 300, { 0, 0 }, { 300, 0 } },
        { "joined at both ends keeps its length", true, true, 300, { 0, 0 }, { 400, 0 } },
        { "below 20 is ignored", false, false, 19, { 0, 0 }, { 400, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model().Clear();
        CWall* wall = AddWall(0, 0, 400, 0);
        if (c.joinStart)
            AddWall(0, 0, 0, 300);
        if (c.joinEnd)
            AddWall(400, 0, 400, 300);
        WallEdits::ChangeLength(Model(), wall, c.length);
        EXPECT_EQ(wall->GetStart(), c.start);
        EXPECT_EQ(wall->GetEnd(), c.end);
    }
}

// Fault: a length change left the moved end where the number put it, short of the wall it was
// meant to meet, so the walls did not join and no room closed.
TEST_F(WallEditsTest, AMovedEndGoesOnToAWallItStopsShortOf)
{
    struct Wall { int x1, z1, x2, z2; };
    struct Case {
        const char* name;
        std::vector<Wall> walls; // the first is changed
        int length;
        CPlanPoint start;
        CPlanPoint end;
        size_t rooms;
    };
    // Three sides of a room and a fourth joined at its start only (the corner at (0, 400)).
    const std::vector<Wall> open { { 0, 400, 0, 100 }, { 0, 0, 400, 0 }, { 400, 0, 400, 400 },
        { 400, 400, 0, 400 } };
    const Case cases[] = {
        { "end 50 short of a wall reaches it", open, 350, { 0, 400 }, { 0, 0 }, 1 },
        { "a wall 150 ahead is out of reach", open, 250, { 0, 400 }, { 0, 150 }, 0 },
        { "start 50 short of a wall reaches it",
            { { 0, 0, 300, 0 }, { 300, -200, 300, 200 }, { -100, -200, -100, 200 } }, 350,
            { -100, 0 }, { 300, 0 }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model().Clear();
        std::vector<CWall*> added;
        for (const Wall& w : c.walls)
            added.push_back(AddWall(w.x1, w.z1, w.x2, w.z2));
        RebuildRooms(Model());
        ASSERT_TRUE(Model().GetRooms().empty());
        EXPECT_TRUE(WallEdits::ChangeLength(Model(), added[0], c.length));
        EXPECT_EQ(added[0]->GetStart(), c.start);
        EXPECT_EQ(added[0]->GetEnd(), c.end);
        EXPECT_EQ(Model().GetRooms().size(), c.rooms);
        Frame();
    }
}

TEST_F(WallEditsTest, SlantedWallTakesTheWholeNumberGiven)
{
    CWall* wall = AddWall(0, 0, 300, 258);
    ASSERT_GT(wall->GetLength(), 395.5);
    ASSERT_LT(wall->GetLength(), 396.0);
    EXPECT_TRUE(WallEdits::ChangeLength(Model(), wall, 395));
    EXPECT_LT(wall->GetLength(), 395.5);
    EXPECT_NEAR(wall->GetLength(), 395.0, 1.5);
}

// Fault: openings a shortened wall dropped stayed counted in the bill and listed in their rooms.
// Regression: on a slanted wall the length with its end cut to whole units is shorter than the
// number given; a door the wall then dropped for the margin stayed in the bill and selected.
TEST_F(WallEditsTest, ShorteningOverAnOpeningDropsItFromTheBill)
{
    struct Case
    {
        const char* name;
        CPlanPoint end;
        double position; // of a door 70 on either side
        int length;
    };
    const Case cases[] = {
        { "straight wall", { 400, 0 }, 300.0, 250 },
        // 300 long becomes 299.26 at (227, 195): the door ending at 289.9 lies within the margin.
        { "slanted wall", { 300, 258 }, 219.9, 300 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model().Clear();
        Model().m_furnitureList.Clear();
        CWall* wall = AddWall(0, 0, c.end.x, c.end.y);
        CWallDoor* door = wall->CreateDoor(c.position, 70.0);
        ASSERT_NE(door, nullptr);
        MaterialInfo item;
        item.m_filePath = QStringLiteral("door.3ds");
        item.m_count = 1;
        door->GetMaterialInfos().append(item);
        Model().m_furnitureList.Merge(door->GetMaterialInfos());
        Model().SelectObject(door);
        ASSERT_EQ(Model().m_furnitureList.GetItems().size(), 1);

        EXPECT_TRUE(WallEdits::ChangeLength(Model(), wall, c.length));
        EXPECT_EQ(wall->GetOpeningCount(), 0);
        EXPECT_TRUE(Model().m_furnitureList.GetItems().isEmpty());
        EXPECT_EQ(Model().GetSelectObject(), nullptr);
        Frame();
    }
}

// Regression: a length change at the joined end moved the start and the placed window with it,
// but a window kept without its model stayed where it was, 200 off, and was saved there.
TEST_F(WallEditsTest, AKeptWindowFollowsALengthChangeAsAPlacedOneDoes)
{
    struct Case
    {
        const char* name;
        int length;
        double placedAt; // < 0: dropped
        double keptAt; // < 0: lost
    };
    // A placed window at 100 and a kept one at 300, each 30 on either side, on a wall from
    // (0, 0) to (400, 0) joined at its end: its start moves.
    const Case cases[] = {
        { "lengthened by 200", 600, 300, 500 },
        { "shortened by 250", 150, -1, 50 },
        { "shortened by 300", 100, -1, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model().Clear();
        CWall* wall = AddWall(0, 0, 400, 0);
        AddWall(400, 0, 400, 300);
        CWallWindow* window = wall->CreateWindow(100.0, 30.0);
        ASSERT_NE(window, nullptr);
        wall->KeptOpenings().push_back({ "<WallWindow/>", 300.0, 30.0 });

        ASSERT_TRUE(WallEdits::ChangeLength(Model(), wall, c.length));
        ASSERT_EQ(wall->GetEnd(), CPlanPoint(400, 0));
        ASSERT_EQ(wall->GetOpeningCount(), c.placedAt < 0 ? 0 : 1);
        if (c.placedAt >= 0) {
            EXPECT_DOUBLE_EQ(window->GetPosition(), c.placedAt);
        }
        ASSERT_EQ(wall->KeptOpenings().size(), 1u);
        EXPECT_EQ(wall->KeptOpenings()[0].lost, c.keptAt < 0);
        if (c.keptAt >= 0) {
            EXPECT_DOUBLE_EQ(wall->KeptOpenings()[0].position, c.keptAt);
        }
    }
}

TEST_F(WallEditsTest, WidthIsHalvedAndSquaresTheEnds)
{
    CWall* wall = AddWall(0, 0, 400, 0);
    AddWall(400, 0, 400, 300);
    EXPECT_TRUE(WallEdits::ChangeWidth(Model(), wall, 31, false));
    EXPECT_EQ(wall->GetHalfThickness(), 15);
    EXPECT_FALSE(WallEdits::ChangeWidth(Model(), wall, 30, false)); // already 30 thick
    EXPECT_FALSE(WallEdits::ChangeWidth(Model(), wall, 4, false));
    EXPECT_TRUE(WallEdits::ChangeWidth(Model(), wall, 20, false));
    EXPECT_EQ(wall->GetHalfThickness(), 10);
}

// A thickness change finds the rooms again (where rooms were left as they were, they disagreed
// with the walls until the next edit): a footprint decides whether a wall end touching it is
// joined, so a thicker wall can close a room and a thinner one open it.
TEST_F(WallEditsTest, AThicknessChangeFindsTheRoomsAgain)
{
    CWall* carrier = AddWall(0, 0, 400, 0);
    AddWall(400, 0, 400, 400);
    AddWall(400, 400, 10, 400);
    AddWall(10, 400, 10, 20); // ends 20 from the carrier's centre line
    RebuildRooms(Model());
    ASSERT_TRUE(Model().GetRooms().empty());
    struct Case { const char* name; int width; size_t rooms; };
    const Case cases[] = {
        { "50 thick: the end lies inside it", 50, 1 },
        { "30 thick again: the end stands free", 30, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(WallEdits::ChangeWidth(Model(), carrier, c.width, false));
        EXPECT_EQ(Model().GetRooms().size(), c.rooms);
        Frame();
    }
}

TEST_F(WallEditsTest, AllWallsOptionReachesEveryWall)
{
    CWall* first = AddWall(-200, -200, 200, -200);
    CWall* second = AddWall(200, -200, 200, 200);
    CWall* third = AddWall(200, 200, -200, 200);
    CWall* fourth = AddWall(-200, 200, -200, -200);
    RebuildRooms(Model());
    ASSERT_EQ(Model().GetRooms().size(), 1u);
    EXPECT_TRUE(WallEdits::ChangeWidth(Model(), first, 24, true));
    EXPECT_TRUE(WallEdits::ChangeHeight(Model(), first, 280, true));
    for (CWall* wall : { first, second, third, fourth }) {
        EXPECT_EQ(wall->GetHalfThickness(), 12);
        EXPECT_EQ(wall->GetHeight(), 280);
    }
    EXPECT_EQ(Model().GetRooms().size(), 1u);
    Frame();
}

TEST_F(WallEditsTest, HeightBelowTenIsIgnored)
{
    CWall* wall = AddWall(0, 0, 400, 0);
    EXPECT_FALSE(WallEdits::ChangeHeight(Model(), wall, 9, false));
    EXPECT_EQ(wall->GetHeight(), CWall::kDefaultHeight);
    EXPECT_TRUE(WallEdits::ChangeHeight(Model(), wall, 10, false));
    EXPECT_EQ(wall->GetHeight(), 10);
}
