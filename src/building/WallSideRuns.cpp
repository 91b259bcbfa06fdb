/*
 * Gathers the straight run of wall sides that one papered side extends to, either inside a room or
 * as a free side. Both collectors first pick candidate walls aligned with the picked wall. They
 * then seed a Run with the picked wall and its side, and chain outward from each end of the picked
 * wall through candidates that share an end point. Each taken candidate is removed, so no wall
 * joins a run twice. Room runs take each wall's side from the room's side flags. Free runs work
 * out each next side from how the walls meet, and pass over sides facing a room. The caller's
 * walls and sides are replaced only when the indices name a valid room edge or wall.
 */
#include "building/DataModel.h"

#include "building/Room.h"
#include "building/Wall.h"
#include "core/PlanGeometry.h"

#include <cmath>

// Wall paper laid on one wall side runs along the whole straight run of sides that continues
// it: the room's walls for a side inside a room, the connected free sides otherwise.

namespace {

// Parallel vectors, always grown and shrunk together, so index k of each names one wall side.
struct Run
{
    std::vector<CWall*> walls;
    std::vector<int> sides;

    void Append(CWall* wall, int side)
    {
        walls.push_back(wall);
        sides.push_back(side);
    }
    void Erase(size_t k)
    {
        walls.erase(walls.begin() + static_cast<std::ptrdiff_t>(k));
        sides.erase(sides.begin() + static_cast<std::ptrdiff_t>(k));
    }
};

const CPlanPoint& EndPoint(const CWall* wall, int end)
{
    return end == 0 ? wall->GetStart() : wall->GetEnd();
}

// Takes each candidate with an end at the given end of wall, then recurses from that candidate's
// far end; a room candidate keeps the side its flag gave it.
void ChainRoomWallsAtEnd(CWall* wall, int end, Run& run, Run& candidates)
{
    const CPlanPoint r = EndPoint(wall, end);
    size_t k = 0;
    while (k < candidates.walls.size()) {
        CWall* candidate = candidates.walls[k];
        const int side = candidates.sides[k];
        int continueFrom = -1;
        // continueFrom is the candidate's opposite end: meeting at its start goes on from its end
        // (1).
        if (candidate->GetStart() == r)
            continueFrom = 1;
        else if (candidate->GetEnd() == r)
            continueFrom = 0;
        if (continueFrom < 0) {
            ++k;
            continue;
        }
        candidates.Erase(k);
        run.Append(candidate, side);
        ChainRoomWallsAtEnd(candidate, continueFrom, run, candidates);
        // Recursion may have taken candidates before k; the scan goes on at the same position.
        if (k > candidates.walls.size())
            k = candidates.walls.size();
    }
}

void ChainFreeWallSidesAtEnd(
    const CDataModel& model, CWall* wall, int side, int end, Run& run, Run& candidates)
{
    const CPlanPoint r = EndPoint(wall, end);
    size_t k = 0;
    while (k < candidates.walls.size()) {
        CWall* candidate = candidates.walls[k];
        int candidateSide = 0;
        int continueFrom = -1;
        if (candidate->GetStart() == r) {
            // Walls meeting end to start keep the side, while walls meeting start to start or end
            // to end point opposite ways and flip it. For example, side 0 at the picked start (end
            // 0) meeting a candidate's start gives the candidate side 1.
            candidateSide = end == 0 ? 1 - side : side;
            continueFrom = 1;
        } else if (candidate->GetEnd() == r) {
            candidateSide = end == 0 ? side : 1 - side;
            continueFrom = 0;
        }
        // A candidate whose side faces a room stays a candidate but ends the chain there.
        if (continueFrom < 0 || IsWallSideFacingRoom(model, candidate, candidateSide)) {
            ++k;
            continue;
        }
        candidates.Erase(k);
        run.Append(candidate, candidateSide);
        ChainFreeWallSidesAtEnd(model, candidate, candidateSide, continueFrom, run, candidates);
        if (k > candidates.walls.size())
            k = candidates.walls.size();
    }
}

} // namespace

// Both walls must lie within about 18 degrees (|cosine| > 0.95) of the line from a's start to
// whichever end of b differs from it, in either sense. Parallel walls offset sideways fail unless
// the offset is small against their distance apart.
bool WallsAligned(const CWall* a, const CWall* b)
{
    if (!a || !b)
        return false;
    const CPlanPoint& p = a->GetStart();
    const CPlanPoint& q = b->GetStart() == p ? b->GetEnd() : b->GetStart();
    const double distance = PointDistance(p.x, p.y, q.x, q.y);
    if (!(distance > 0.0))
        return false; // both walls start and end at one point: no line to compare with
    const double ux = (double(q.x) - p.x) / distance;
    const double uz = (double(q.y) - p.y) / distance;
    double ax = 0.0, az = 0.0, bx = 0.0, bz = 0.0;
    a->GetDirection(ax, az);
    b->GetDirection(bx, bz);
    return std::fabs(ax * ux + az * uz) > 0.95 && std::fabs(bx * ux + bz * uz) > 0.95;
}

// True when any room lists the wall with that side flag; entries beyond the shorter of the two
// lists are ignored.
bool IsWallSideFacingRoom(const CDataModel& model, const CWall* wall, int side)
{
    for (const CRoom* room : model.GetRooms()) {
        const std::vector<CWall*>& related = room->GetRelatedWalls();
        const std::vector<int>& flags = room->GetSideFlags();
        for (size_t e = 0; e < related.size() && e < flags.size(); ++e) {
            if (related[e] == wall && flags[e] == side)
                return true;
        }
    }
    return false;
}

// Leaves walls and sides untouched for an out-of-range room or edge, or an edge with no wall.
void CollectRoomWallSides(const CDataModel& model, std::vector<CWall*>& walls,
    std::vector<int>& sides, int roomIndex, int edgeIndex)
{
    const std::vector<CRoom*>& rooms = model.GetRooms();
    if (roomIndex < 0 || roomIndex >= static_cast<int>(rooms.size()))
        return;
    const CRoom* room = rooms[static_cast<size_t>(roomIndex)];
    const std::vector<CWall*>& related = room->GetRelatedWalls();
    const std::vector<int>& flags = room->GetSideFlags();
    const int edgeCount = static_cast<int>(std::min(related.size(), flags.size()));
    if (edgeIndex < 0 || edgeIndex >= edgeCount)
        return;
    CWall* picked = related[static_cast<size_t>(edgeIndex)];
    if (!picked)
        return; // an edge no wall lies under has no side to paper

    int pickedSide = flags[static_cast<size_t>(edgeIndex)];
    Run candidates;
    for (int e = 0; e < edgeCount; ++e) {
        CWall* wall = related[static_cast<size_t>(e)];
        if (!wall)
            continue;
        // If the picked wall is listed on several edges, the flag of the last of them wins.
        if (wall == picked)
            pickedSide = flags[static_cast<size_t>(e)];
        else if (WallsAligned(wall, picked))
            candidates.Append(wall, flags[static_cast<size_t>(e)]);
    }
    Run run;
    run.Append(picked, pickedSide);
    // Candidates taken while chaining from the start are gone before the end is chained.
    ChainRoomWallsAtEnd(picked, 0, run, candidates);
    ChainRoomWallsAtEnd(picked, 1, run, candidates);
    walls = std::move(run.walls);
    sides = std::move(run.sides);
}

void CollectConnectedWallSides(const CDataModel& model, std::vector<CWall*>& walls,
    std::vector<int>& sides, int wallIndex, int sideKind)
{
    const std::vector<CWall*>& all = model.GetWalls();
    if (wallIndex < 0 || wallIndex >= static_cast<int>(all.size()))
        return;
    CWall* picked = all[static_cast<size_t>(wallIndex)];
    if (!picked)
        return;
    // Any sideKind but 1 means side 0.
    const int side = sideKind == 1 ? 1 : 0;
    Run candidates;
    for (CWall* wall : all) {
        if (wall && wall != picked && WallsAligned(picked, wall))
            candidates.Append(wall, 0);
    }
    Run run;
    run.Append(picked, side);
    ChainFreeWallSidesAtEnd(model, picked, side, 0, run, candidates);
    ChainFreeWallSidesAtEnd(model, picked, side, 1, run, candidates);
    walls = std::move(run.walls);
    sides = std::move(run.sides);
}
