#include "editing/DrawnWall.h"

#include "building/DataModel.h"
#include "building/Room.h"
#include "building/Wall.h"
#include "building/WallJoining.h"
#include "core/PlanGeometry.h"

#include <memory>

namespace {

// The two arguments BuildMesh does not read.
constexpr double kMeshArg2 = 10000.0;
constexpr double kMeshArg3 = 1000.0;

} // namespace

namespace DrawnWall {

void JoinNearWallEnds(
    const std::vector<CWall*>& walls, CPlanPoint& start, CPlanPoint& end, double merge)
{
    for (CWall* wall : walls) {
        if (!wall)
            continue;
        for (int which = 0; which < 2; ++which) {
            const CPlanPoint e = which == 0 ? wall->GetStart() : wall->GetEnd();
            for (CPlanPoint* p : { &start, &end }) {
                if (*p != e && PointDistance(p->x, p->y, e.x, e.y) < merge)
                    *p = e;
            }
        }
    }
}

CWall* AddDrawnWall(CDataModel& model, CWall& band, bool snap)
{
    std::vector<CWall*>& walls = model.GetWalls();
    const CPlanPoint start = band.GetStart();
    const CPlanPoint end = band.GetEnd();
    // A wall lying inside another one is refused before the trims can move that one's ends.
    for (CWall* wall : walls) {
        if (wall && wall->ContainsPoint(start.x, start.y) && wall->ContainsPoint(end.x, end.y))
            return nullptr;
    }
    TrimWallStartToCrossing(walls, &band);
    TrimWallEndToCrossing(walls, &band);
    // A wall that will be refused leaves its neighbours alone.
    if (!band.IsValid())
        return nullptr;
    SnapNeighbourEndsToWall(walls, &band);
    auto wall = std::make_unique<CWall>(band, 0);
    if (!SplitWallsAtWallEnds(walls, wall.get(), snap, &model) || !wall->IsValid())
        return nullptr;
    CWall* added = wall.release();
    model.AddWall(added);
    added->CreateModelData();
    UpdateWallCorners(walls, added);
    RebuildRooms(model);
    for (CWall* w : walls) {
        if (w)
            w->BuildMesh(0, kMeshArg2, kMeshArg3);
    }
    for (CRoom* room : model.GetRooms()) {
        if (room)
            room->BuildMesh();
    }
    return added;
}

} // namespace DrawnWall
