#include "editing/DrawnWall.h"

#include "building/DataModel.h"
#include "building/Wall.h"
#include "building/WallJoining.h"
#include "core/PlanGeometry.h"
#include "editing/WallEdits.h"

#include <memory>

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
    // A wall that will be refused leaves its neighbours alone: the end trim also moves the ends of
    // walls it stops on, so it is tried on copies first.
    {
        std::vector<std::unique_ptr<CWall>> copies;
        std::vector<CWall*> trial;
        for (CWall* w : walls) {
            if (!w)
                continue;
            copies.push_back(std::make_unique<CWall>(*w, 1));
            trial.push_back(copies.back().get());
        }
        CWall trialBand(band, 1);
        TrimWallStartToCrossing(trial, &trialBand);
        TrimWallEndToCrossing(trial, &trialBand);
        if (!trialBand.IsValid())
            return nullptr;
    }
    TrimWallStartToCrossing(walls, &band);
    TrimWallEndToCrossing(walls, &band);
    if (!band.IsValid())
        return nullptr;
    SnapNeighbourEndsToWall(walls, &band);
    auto wall = std::make_unique<CWall>(band, 0);
    if (!SplitWallsAtWallEnds(walls, wall.get(), snap, &model) || !wall->IsValid()) {
        // The trims and snaps may have moved walls' ends: their rooms and meshes follow.
        RebuildRooms(model);
        WallEdits::RebuildMeshes(model);
        return nullptr;
    }
    CWall* added = wall.release();
    model.AddWall(added);
    added->CreateModelData();
    UpdateWallCorners(walls, added);
    RebuildRooms(model);
    WallEdits::RebuildMeshes(model);
    return added;
}

} // namespace DrawnWall
