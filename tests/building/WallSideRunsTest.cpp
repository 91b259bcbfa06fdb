/*
 * Tests the helpers that follow a straight run of walls along one face, starting from a room edge
 * or from a wall in the model. It also tests WallsAligned, the check for collinear walls that
 * those runs rely on. The tests build rooms with the document fixture, rebuild them, and compare
 * each collected side against the room's own side flag. That holds even where a wall in the run is
 * drawn in the opposite direction.
 */
#include "building/DataModel.h"
#include "building/Room.h"
#include "building/Wall.h"
#include "building/support/DocumentFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using WallSideRunsTest = DocumentFixtures::Document;

// Returns the wall's index in the room's related walls, or -1 when the wall is not one of them.
int EdgeOf(const CRoom& room, const CWall* wall)
{
    const std::vector<CWall*>& related = room.GetRelatedWalls();
    const auto it = std::find(related.begin(), related.end(), wall);
    return it == related.end() ? -1 : static_cast<int>(it - related.begin());
}

// Reads the room's side flag for the wall, found through the same edge index the room's wall list
// uses.
int SideIn(const CRoom& room, const CWall* wall)
{
    return room.GetSideFlags()[static_cast<size_t>(EdgeOf(room, wall))];
}

TEST(WallsAlignedTest, CollinearAndCornerWalls)
{
    CWall a, b, c, d;
    a.SetEndpoints(CPlanPoint(0, 0), CPlanPoint(200, 0), CWall::kSquareBoth);
    b.SetEndpoints(CPlanPoint(200, 0), CPlanPoint(400, 0), CWall::kSquareBoth);
    c.SetEndpoints(CPlanPoint(200, 0), CPlanPoint(200, 300), CWall::kSquareBoth);
    d.SetEndpoints(CPlanPoint(400, 0), CPlanPoint(200, 0), CWall::kSquareBoth); // opposite way
    // Alignment ignores drawing direction: d runs 400 to 200 and still counts as aligned with a,
    // while the perpendicular c does not.
    EXPECT_TRUE(WallsAligned(&a, &b));
    EXPECT_TRUE(WallsAligned(&a, &d));
    EXPECT_FALSE(WallsAligned(&a, &c));
    EXPECT_FALSE(WallsAligned(&a, nullptr));
}

TEST_F(WallSideRunsTest, TwoCollinearWallsOnOneSideOfARoom)
{
    CWall* left = AddWall(0, 0, 200, 0);
    CWall* right = AddWall(200, 0, 400, 0);
    AddWall(400, 0, 400, 400);
    AddWall(400, 400, 0, 400);
    AddWall(0, 400, 0, 0);
    RebuildRooms(model);
    ASSERT_EQ(model.m_aRoom.size(), 1u);
    const CRoom& room = *model.m_aRoom[0];

    for (CWall* picked : { left, right }) {
        SCOPED_TRACE(picked == left ? "left" : "right");
        std::vector<CWall*> walls;
        std::vector<int> sides;
        // Room 0's edge for the picked wall starts the run. The picked wall comes first, followed
        // by its collinear neighbour on the same side of the room.
        CollectRoomWallSides(model, walls, sides, 0, EdgeOf(room, picked));
        ASSERT_EQ(walls.size(), 2u);
        EXPECT_EQ(walls[0], picked);
        EXPECT_EQ(walls[1], picked == left ? right : left);
        EXPECT_EQ(sides[0], SideIn(room, walls[0]));
        EXPECT_EQ(sides[1], SideIn(room, walls[1]));
    }
}

TEST_F(WallSideRunsTest, ACorridorOuterFaceFollowsWallsThatPointOppositeWays)
{
    // A corridor room with its bottom run made of three collinear walls, the middle one drawn
    // backwards, and nothing below them.
    CWall* a = AddWall(0, 0, 200, 0);
    CWall* b = AddWall(400, 0, 200, 0);
    CWall* c = AddWall(400, 0, 600, 0);
    AddWall(600, 0, 600, 200);
    AddWall(600, 200, 0, 200);
    AddWall(0, 200, 0, 0);
    RebuildRooms(model);
    ASSERT_EQ(model.m_aRoom.size(), 1u);
    const CRoom& room = *model.m_aRoom[0];
    // The flags are 0 or 1, so 1 minus the inner flag gives the face of a that looks away from the
    // room.
    const int outerOfA = 1 - SideIn(room, a);
    ASSERT_FALSE(IsWallSideFacingRoom(model, a, outerOfA));

    std::vector<CWall*> walls;
    std::vector<int> sides;
    const int aIndex = 0;
    // The side argument is 1 for flag 1 and 2 for flag 0. Because b is drawn backwards, the same
    // physical face is flag 1 - outerOfA on b.
    CollectConnectedWallSides(model, walls, sides, aIndex, outerOfA == 1 ? 1 : 2);
    ASSERT_EQ(walls, (std::vector<CWall*> { a, b, c }));
    EXPECT_EQ(sides[0], outerOfA);
    EXPECT_EQ(sides[1], 1 - outerOfA); // b points the other way: the index flips
    EXPECT_EQ(sides[2], outerOfA);
    for (size_t k = 0; k < walls.size(); ++k)
        EXPECT_FALSE(IsWallSideFacingRoom(model, walls[k], sides[k]));

    // The inner face of a continues into the room: the run stops at once.
    CollectConnectedWallSides(model, walls, sides, aIndex, outerOfA == 1 ? 2 : 1);
    EXPECT_EQ(walls, (std::vector<CWall*> { a }));
}

TEST_F(WallSideRunsTest, ACornerEndsTheRunAndBadIndicesChangeNothing)
{
    std::vector<CWall*> square = AddSquare(0, 0, 400);
    RebuildRooms(model);
    // The sentinel contents show that a valid call replaces the outputs, while the out-of-range
    // room, edge and wall indices below leave them exactly as given.
    std::vector<CWall*> walls { nullptr };
    std::vector<int> sides { 42 };
    CollectRoomWallSides(model, walls, sides, 0, EdgeOf(*model.m_aRoom[0], square[0]));
    EXPECT_EQ(walls, (std::vector<CWall*> { square[0] }));

    walls = { nullptr };
    sides = { 42 };
    CollectRoomWallSides(model, walls, sides, 0, 99);
    CollectRoomWallSides(model, walls, sides, 5, 0);
    CollectConnectedWallSides(model, walls, sides, 99, 1);
    EXPECT_EQ(walls, (std::vector<CWall*> { nullptr }));
    EXPECT_EQ(sides, (std::vector<int> { 42 }));
}

} // namespace
