#include "editing/WallEdits.h"

#include "building/DataModel.h"
#include "building/Room.h"
#include "building/Wall.h"
#include "building/WallJoining.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr double kMeshArg2 = CWall::kNoTiles;
constexpr double kMeshArg3 = 1000.0;

bool IsDocumentWall(const CDataModel& model, const CWall* wall)
{
    const std::vector<CWall*>& walls = model.GetWalls();
    return wall && std::find(walls.begin(), walls.end(), wall) != walls.end();
}

// The openings the wall drops when its length becomes newLength (the rule CWall::SetEndpoints
// follows).
std::vector<CHomeObject*> OpeningsLostBy(const CWall& wall, double newLength, bool startMoves)
{
    std::vector<CHomeObject*> lost;
    for (int i = 0; i < wall.GetOpeningCount(); ++i) {
        double from = wall.GetBoundary(2 * i + 1);
        double to = wall.GetBoundary(2 * i + 2);
        if (!CWall::FollowLengthChange(from, to, wall.GetLength(), newLength, startMoves))
            lost.push_back(wall.GetOpening(i));
    }
    return lost;
}

void SquareEnds(CWall& wall)
{
    double dx = 0.0;
    double dz = 0.0;
    wall.GetDirection(dx, dz);
    const double normal[2] = { dz, -dx };
    wall.SetEndDirection(normal, 0);
    wall.SetEndDirection(normal, 1);
}

} // namespace

namespace WallEdits {

void RebuildMeshes(CDataModel& model)
{
    for (CWall* w : model.GetWalls()) {
        if (w)
            w->BuildMesh(0, kMeshArg2, kMeshArg3);
    }
    for (CRoom* room : model.GetRooms()) {
        if (room)
            room->BuildMesh();
    }
}

bool IsJoinedToOtherWall(const CDataModel& model, const CWall* wall, int x, int z)
{
    const CPlanPoint p(x, z);
    for (CWall* other : model.GetWalls()) {
        if (!other || other == wall)
            continue;
        if (other->ContainsPoint(x, z) || other->GetStart() == p || other->GetEnd() == p)
            return true;
    }
    return false;
}

bool ChangeLength(CDataModel& model, CWall* wall, int length)
{
    if (!IsDocumentWall(model, wall) || length < kMinLength)
        return false;
    // Compared as a real number: a slanted wall of 395.6 given 395 does change.
    if (double(length) == wall->GetLength())
        return false;
    const CPlanPoint start = wall->GetStart();
    const CPlanPoint end = wall->GetEnd();
    const bool startJoined = IsJoinedToOtherWall(model, wall, start.x, start.y);
    const bool endJoined = IsJoinedToOtherWall(model, wall, end.x, end.y);
    if (startJoined && endJoined)
        return false;
    double dx = 0.0;
    double dz = 0.0;
    wall->GetDirection(dx, dz);
    const bool startMoves = endJoined;

    const CPlanPoint moved = startMoves
        ? CPlanPoint(int(end.x - length * dx), int(end.y - length * dz))
        : CPlanPoint(int(start.x + length * dx), int(start.y + length * dz));
    // The length the wall gets, its moved end cut to whole units (as CWall::SetEndpoints has it).
    const CPlanPoint& fixed = startMoves ? end : start;
    const double alongX = double(std::int64_t(moved.x) - fixed.x);
    const double alongZ = double(std::int64_t(moved.y) - fixed.y);
    const double newLength = std::sqrt(alongX * alongX + alongZ * alongZ);

    // Openings that no longer fit leave everything that counts them before the wall drops them.
    for (CHomeObject* opening : OpeningsLostBy(*wall, newLength, startMoves)) {
        model.OnOpeningDiscarded(*opening);
        wall->RemoveOpening(opening, true);
    }

    if (startMoves)
        wall->SetEndpoints(moved, end, CWall::kSquareStart);
    else
        wall->SetEndpoints(start, moved, CWall::kSquareEnd);
    std::vector<CWall*>& walls = model.GetWalls();
    // The moved end goes on to a wall it stops just short of, so the two meet.
    if (startMoves)
        ExtendWallStartToNeighbour(walls, wall);
    else
        ExtendWallEndToNeighbour(walls, wall);
    UpdateWallCorners(walls, wall);
    SnapNeighbourEndsToWall(walls, wall);
    SplitWallsAtWallEnds(walls, wall, false, &model);
    RebuildRooms(model);
    RebuildMeshes(model);
    return true;
}

bool ChangeWidth(CDataModel& model, CWall* wall, int width, bool allWalls)
{
    if (width < kMinWidth)
        return false;
    if (!allWalls) {
        if (!IsDocumentWall(model, wall) || width == 2 * wall->GetHalfThickness())
            return false;
    }
    std::vector<CWall*>& walls = model.GetWalls();
    std::vector<CWall*> targets;
    if (allWalls)
        targets = walls;
    else
        targets.push_back(wall);
    // Every wall is squared first, so no joint is mitred against an old thickness.
    for (CWall* w : targets) {
        if (!w)
            continue;
        SquareEnds(*w);
        w->SetHalfThickness(width / 2);
    }
    for (CWall* w : targets) {
        if (w)
            UpdateWallCorners(walls, w);
    }
    // A footprint decides whether a wall end touching it is joined: a thicker wall can close a
    // room and a thinner one open it, so the rooms are found again.
    RebuildRooms(model);
    RebuildMeshes(model);
    return true;
}

bool ChangeHeight(CDataModel& model, CWall* wall, int height, bool allWalls)
{
    if (height < kMinHeight)
        return false;
    if (!allWalls) {
        if (!IsDocumentWall(model, wall) || height == wall->GetHeight())
            return false;
    }
    std::vector<CWall*> targets;
    if (allWalls)
        targets = model.GetWalls();
    else
        targets.push_back(wall);
    for (CWall* w : targets) {
        if (!w)
            continue;
        w->SetHeight(height);
        w->BuildMesh(0, kMeshArg2, kMeshArg3);
    }
    RebuildRooms(model);
    return true;
}

} // namespace WallEdits
