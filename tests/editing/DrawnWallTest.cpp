// Walls added as the drawing tool adds them once its snapping has chosen the two points: joints,
// rooms, and the rooms' floors after a save and an open.

#include "editing/DrawnWall.h"

#include "building/DataModel.h"
#include "building/Room.h"
#include "building/Wall.h"
#include "projectfiles/RoomXMLStrategy.h"
#include "projectfiles/support/XMLRoomFloors.h"

#include <gtest/gtest.h>

#include <set>

using namespace XMLTest;

namespace {

struct Draw
{
    CPlanPoint from;
    CPlanPoint to;
};

// The tool's release: near ends join, then the band goes into the document.
void DrawWalls(CDataModel& model, const std::vector<Draw>& draws)
{
    for (const Draw& draw : draws) {
        CPlanPoint start = draw.from;
        CPlanPoint end = draw.to;
        CWall band;
        DrawnWall::JoinNearWallEnds(model.GetWalls(), start, end, band.GetHalfThickness());
        band.SetEndpoints(start, end, CWall::kSquareBoth);
        DrawnWall::AddDrawnWall(model, band, false);
    }
}

} // namespace

// Regression: a slanted wall crossing the top wall where a partition meets it pulled the
// partition's start 2 off its joint; the room finder then made two near-identical rooms with the
// same walls, and after a save and an open one of them came back without its floor.
TEST(DrawnWallTest, SlantedWallAcrossAJointLeavesTheJointAndEveryFloor)
{
    Workspace space;
    Document source;
    CDataModel& model = source.model();
    DrawWalls(model,
        { { { 235, -187 }, { 1162, -187 } }, { { 1162, -187 }, { 1162, 654 } },
            { { 1162, 654 }, { 235, 654 } }, { { 235, 654 }, { 235, -187 } },
            { { 711, -187 }, { 711, 654 } }, { { 949, -187 }, { 949, 654 } },
            { { 590, 3 }, { 905, -488 } } });

    bool partitionFound = false;
    for (const CWall* wall : model.GetWalls()) {
        if (wall->GetEnd() == CPlanPoint(711, 654) && wall->GetStart().x == 711) {
            partitionFound = true;
            EXPECT_EQ(wall->GetStart(), CPlanPoint(711, -187));
        }
    }
    EXPECT_TRUE(partitionFound);

    // Three rooms, each on walls of its own.
    EXPECT_EQ(model.GetRooms().size(), 3u);
    std::set<QString> texts;
    for (const CRoom* room : model.GetRooms())
        texts.insert(RoomXMLStrategy::wallIdsText(*room, model.GetWalls()));
    EXPECT_EQ(texts.size(), model.GetRooms().size());

    LayFloorOnEveryRoom(model);
    Document reopened;
    ExpectEveryRoomKeepsItsFloor(model, reopened.model(), space);
}
