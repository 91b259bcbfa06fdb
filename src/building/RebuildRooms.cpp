#include "building/DataModel.h"

#include "building/Room.h"
#include "building/Wall.h"
#include "building/WallCycles.h"
#include "building/WallGrid.h"
#include "core/GraphCycle.h"
#include "core/Object.h"
#include "core/PlanGeometry.h"
#include "core/PointTests.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

// Rooms are found on a working view of the wall list: loose walls set aside, free ends that run
// past another wall cut back in trimmed copies, every wall cut at the other walls' ends lying on
// it. The user's walls come back unchanged at the end. A spatial index keeps every "other wall"
// question local, so the rebuild grows about linearly with the plan.

namespace {

using WallList = std::vector<CWall*>;

struct SetAsideEntry
{
    CWall* wall;
    int index;
};

std::int64_t SquaredDistance(const CPlanPoint& a, const CPlanPoint& b)
{
    const std::int64_t dx = std::int64_t(a.x) - b.x;
    const std::int64_t dy = std::int64_t(a.y) - b.y;
    return dx * dx + dy * dy;
}

// Corner box of a wall, for index queries.
void WallBox(const CWall& wall, int& minX, int& minY, int& maxX, int& maxY)
{
    const CBoxGrid::Box box = CWallGrid::WallBox(wall);
    minX = box.minX;
    minY = box.minY;
    maxX = box.maxX;
    maxY = box.maxY;
}

// The box of a wall's corners. The footprint test meets no edge for a point above, below or left
// of every corner, so ContainsPoint and HitTest answer false there without being asked.
class CornerBox
{
public:
    explicit CornerBox(const CWall& wall)
    {
        CPlanPoint c[4];
        wall.GetCorners(c);
        m_minX = std::min({ c[0].x, c[1].x, c[2].x, c[3].x });
        m_minY = std::min({ c[0].y, c[1].y, c[2].y, c[3].y });
        m_maxY = std::max({ c[0].y, c[1].y, c[2].y, c[3].y });
    }

    bool MayHold(const CPlanPoint& p) const
    {
        return p.y >= m_minY && p.y <= m_maxY && p.x >= m_minX;
    }

private:
    int m_minX;
    int m_minY;
    int m_maxY;
};

// A point is joined when it is another wall's end point or lies inside another wall.
bool IsJoined(const WallList& walls, const CWallGrid& grid, int self, const CPlanPoint& point,
    std::vector<int>& scratch)
{
    grid.Near(point, scratch);
    for (const int j : scratch) {
        CWall* other = walls[static_cast<size_t>(j)];
        if (j == self || !other)
            continue;
        if (point == other->GetStart() || point == other->GetEnd()
            || other->ContainsPoint(point.x, point.y))
            return true;
    }
    return false;
}

// Whether an end of some wall that shares no end point with this one lies inside it.
bool CarriesAnotherWall(
    const WallList& walls, const CWallGrid& grid, int self, std::vector<int>& scratch)
{
    CWall* wall = walls[static_cast<size_t>(self)];
    int minX, minY, maxX, maxY;
    WallBox(*wall, minX, minY, maxX, maxY);
    grid.Near(minX, minY, maxX, maxY, scratch);
    const CPlanPoint& s = wall->GetStart();
    const CPlanPoint& e = wall->GetEnd();
    const CornerBox box(*wall);
    for (const int j : scratch) {
        CWall* other = walls[static_cast<size_t>(j)];
        if (j == self || !other)
            continue;
        const CPlanPoint& os = other->GetStart();
        const CPlanPoint& oe = other->GetEnd();
        if (s == os || s == oe || e == os || e == oe)
            continue;
        if ((box.MayHold(os) && wall->ContainsPoint(os.x, os.y))
            || (box.MayHold(oe) && wall->ContainsPoint(oe.x, oe.y)))
            return true;
    }
    return false;
}

// What is known of whether each end of each wall is joined: unknown, free or joined.
enum class EndState : signed char { kUnknown = -1, kFree = 0, kJoined = 1 };

struct EndStates
{
    std::vector<EndState> start;
    std::vector<EndState> end;
};

// Takes out, pass after pass, every wall that carries no other wall and has a free end. Each
// entry keeps the index the wall had when it was taken out. The index of the walls is made
// here; it is handed on when no wall was taken out (the list is then unchanged), else dropped.
// ends gets what the last pass learnt of the wall ends; it holds for the list and index handed
// on (the last pass changed nothing).
void SetLooseWallsAside(WallList& walls, std::vector<SetAsideEntry>& setAside,
    std::unique_ptr<CWallGrid>& index, EndStates& ends)
{
    index = std::make_unique<CWallGrid>(walls);
    CWallGrid& grid = *index;
    std::vector<char> alive(walls.size(), 1);
    for (size_t i = 0; i < walls.size(); ++i)
        alive[i] = walls[i] != nullptr;
    std::vector<int> scratch;
    bool changed = true;
    while (changed) {
        changed = false;
        ends.start.assign(walls.size(), EndState::kUnknown);
        ends.end.assign(walls.size(), EndState::kUnknown);
        int position = 0;
        for (int k = 0; k < static_cast<int>(walls.size()); ++k) {
            CWall* wall = walls[static_cast<size_t>(k)];
            if (!alive[static_cast<size_t>(k)]) {
                // Null entries stay in the list where they are.
                if (!wall)
                    ++position;
                continue;
            }
            const auto joined = [&](const CPlanPoint& point, EndState& state) {
                const bool isJoined = IsJoined(walls, grid, k, point, scratch);
                state = isJoined ? EndState::kJoined : EndState::kFree;
                return isJoined;
            };
            const bool loose = !CarriesAnotherWall(walls, grid, k, scratch)
                && (!joined(wall->GetStart(), ends.start[static_cast<size_t>(k)])
                    || !joined(wall->GetEnd(), ends.end[static_cast<size_t>(k)]));
            if (loose) {
                setAside.push_back({ wall, position });
                alive[static_cast<size_t>(k)] = 0;
                grid.Deactivate(k);
                changed = true;
            } else {
                ++position;
            }
        }
    }
    WallList kept;
    kept.reserve(walls.size());
    for (size_t k = 0; k < walls.size(); ++k) {
        if (alive[k] || !walls[k])
            kept.push_back(walls[k]);
    }
    walls.swap(kept);
    if (!setAside.empty())
        index.reset();
}

struct TrimEntry
{
    CWall* replaced;
    int index;
};

// Cuts free ends back to the nearest end of another wall lying inside the wall, in trimmed
// copies that stand in the list for the user's walls until the rebuild ends. known: what is
// already known of the ends of the list and index as given; it holds until the first trim.
void TrimFreeEnds(
    WallList& walls, std::vector<TrimEntry>& trims, CWallGrid& grid, const EndStates& known)
{
    std::vector<int> scratch;
    std::vector<int> near;
    // Every trim shortens a wall, so the passes end; the cap guards against a geometry fault.
    const size_t maxPasses = walls.size() + 2;
    bool changed = true;
    bool untouched = true;
    for (size_t pass = 0; changed && pass < maxPasses; ++pass) {
        changed = false;
        for (int i = 0; i < static_cast<int>(walls.size()); ++i) {
            CWall* wall = walls[static_cast<size_t>(i)];
            if (!wall)
                continue;
            const CPlanPoint s = wall->GetStart();
            const CPlanPoint e = wall->GetEnd();
            const auto joined = [&](const CPlanPoint& point, const std::vector<EndState>& states) {
                const size_t k = static_cast<size_t>(i);
                if (untouched && k < states.size() && states[k] != EndState::kUnknown)
                    return states[k] == EndState::kJoined;
                return IsJoined(walls, grid, i, point, scratch);
            };
            const bool startJoined = joined(s, known.start);
            const bool endJoined = joined(e, known.end);
            if (startJoined && endJoined)
                continue;

            CPlanPoint trimStart = s;
            CPlanPoint trimEnd = e;
            float bestStart = 2147483648.0f;
            float bestEnd = 2147483648.0f;
            int minX, minY, maxX, maxY;
            WallBox(*wall, minX, minY, maxX, maxY);
            grid.Near(minX, minY, maxX, maxY, near);
            const CornerBox box(*wall);
            for (const int j : near) {
                CWall* other = walls[static_cast<size_t>(j)];
                if (j == i || !other)
                    continue;
                for (const CPlanPoint& q : { other->GetStart(), other->GetEnd() }) {
                    if (!box.MayHold(q) || !wall->ContainsPoint(q.x, q.y))
                        continue;
                    const float ds = PointDistance(s.x, s.y, q.x, q.y);
                    if (ds < bestStart) {
                        bestStart = ds;
                        trimStart = q;
                    }
                    const float de = PointDistance(e.x, e.y, q.x, q.y);
                    if (de < bestEnd) {
                        bestEnd = de;
                        trimEnd = q;
                    }
                }
            }
            const bool moveStart = !startJoined && trimStart != s;
            const bool moveEnd = !endJoined && trimEnd != e;
            if (!moveStart && !moveEnd)
                continue;
            if (moveStart && moveEnd && trimStart == trimEnd)
                continue; // both ends onto one point would leave no wall
            auto copy = std::make_unique<CWall>(*wall, 0);
            const int mode = moveStart && moveEnd ? CWall::kSquareBoth
                : moveStart                       ? CWall::kSquareStart
                                                  : CWall::kSquareEnd;
            copy->SetEndpoints(moveStart ? trimStart : s, moveEnd ? trimEnd : e, mode);
            walls[static_cast<size_t>(i)] = copy.release();
            trims.push_back({ wall, i });
            grid.Add(i, walls[static_cast<size_t>(i)]);
            changed = true;
            untouched = false;
        }
    }
}

struct SplitPoint
{
    CPlanPoint point;
    std::int64_t key;
};

// Keeps the list ordered by key; a point with the key of an earlier one stays behind it.
void InsertSplitPoint(std::vector<SplitPoint>& list, const CPlanPoint& point, std::int64_t key)
{
    list.push_back({ point, key });
    for (size_t k = list.size() - 1; k > 0 && list[k - 1].key > key; --k)
        std::swap(list[k - 1], list[k]);
}

// Every wall cut at the other walls' ends that lie on it; the pieces are the graph's edges.
void BuildWallGraph(const WallList& walls, const CWallGrid& grid)
{
    GraphReset();
    std::vector<int> near;
    std::vector<SplitPoint> list;
    for (int i = 0; i < static_cast<int>(walls.size()); ++i) {
        CWall* wall = walls[static_cast<size_t>(i)];
        if (!wall)
            continue;
        const CPlanPoint s = wall->GetStart();
        const CPlanPoint e = wall->GetEnd();
        list.clear();
        list.push_back({ s, 0 });
        list.push_back({ e, SquaredDistance(s, e) });
        int minX, minY, maxX, maxY;
        WallBox(*wall, minX, minY, maxX, maxY);
        grid.Near(minX, minY, maxX, maxY, near);
        const CornerBox box(*wall);
        for (const int j : near) {
            const CWall* other = walls[static_cast<size_t>(j)];
            if (j == i || !other)
                continue;
            // A start on a door of this wall does not cut it; an end does.
            const CPlanPoint& os = other->GetStart();
            if (box.MayHold(os) && wall->HitTest(os.x, os.y) && os != s && os != e)
                InsertSplitPoint(list, os, SquaredDistance(s, os));
            const CPlanPoint& oe = other->GetEnd();
            if (box.MayHold(oe) && wall->ContainsPoint(oe.x, oe.y) && oe != s && oe != e)
                InsertSplitPoint(list, oe, SquaredDistance(s, oe));
        }
        int previous = -1;
        for (const SplitPoint& p : list) {
            const int node = GraphAddNode(p.point.x, p.point.y);
            if (previous >= 0)
                GraphAddEdge(previous, node);
            previous = node;
        }
    }
}

// The walls whose index boxes meet the room's outline box, in list order: every wall that can
// lie under one of the room's edges.
void WallsNearRoom(const CRoom& room, const WallList& walls, const CWallGrid& grid,
    std::vector<int>& scratch, WallList& result)
{
    result.clear();
    const std::vector<CPlanPoint>& nodes = room.GetNodeArray();
    if (nodes.empty())
        return;
    int minX = nodes[0].x, maxX = nodes[0].x, minY = nodes[0].y, maxY = nodes[0].y;
    for (const CPlanPoint& p : nodes) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    grid.Near(minX, minY, maxX, maxY, scratch);
    for (const int j : scratch)
        result.push_back(walls[static_cast<size_t>(j)]);
}

// Walls for the room's edges that no wall covers (possible where the outline was simplified).
void CoverRoomEdges(const CRoom& room, WallList& walls, CWallGrid& grid, std::vector<int>& scratch)
{
    const std::vector<CPlanPoint> nodes = room.GetNodeArray();
    const int count = room.GetNodeCount();
    for (int j = 0; j < count; ++j) {
        const CPlanPoint& a = nodes[static_cast<size_t>(j)];
        const CPlanPoint& b = nodes[static_cast<size_t>(j + 1)];
        const CPlanPoint mid((a.x + b.x) / 2, (a.y + b.y) / 2);
        grid.Near(mid, scratch);
        bool covered = false;
        for (const int k : scratch) {
            CPlanPoint c[4];
            walls[static_cast<size_t>(k)]->GetCorners(c);
            if (PtInPolygon(mid.x, mid.y, c, 4) == 1) {
                covered = true;
                break;
            }
        }
        if (covered || a == b)
            continue;
        auto wall = std::make_unique<CWall>();
        wall->SetEndpoints(a, b, CWall::kSquareBoth);
        walls.push_back(wall.release());
        CWall* added = walls.back();
        UpdateWallCorners(walls, added);
        // The wall list only: such a wall is neither meshed nor put in the scene, so it does not
        // show.
        grid.Add(static_cast<int>(walls.size()) - 1, added);
    }
}

using RegionKey = std::tuple<int, int, int, int>;

RegionKey KeyOf(CRoom& room)
{
    RegionBox box {};
    if (room.GetRegion().GetRgnBox(&box) == ERROR)
        return RegionKey(0, 0, -1, -1);
    return RegionKey(box.left, box.top, box.right, box.bottom);
}

// The working view of the wall list that rooms are found on.
struct WorkingWalls
{
    std::vector<SetAsideEntry> setAside;
    std::vector<TrimEntry> trims;
    // One index of the walls serves every step; it follows the trims and the walls added for
    // uncovered edges.
    std::unique_ptr<CWallGrid> index;
};

void OpenWorkingWalls(WallList& walls, WorkingWalls& work)
{
    EndStates ends;
    SetLooseWallsAside(walls, work.setAside, work.index, ends);
    if (!work.index) {
        // The list changed: nothing learnt of its ends holds for the new one.
        work.index = std::make_unique<CWallGrid>(walls);
        ends = EndStates();
    }
    TrimFreeEnds(walls, work.trims, *work.index, ends);
}

// The user's walls come back in place of the trimmed copies, in the rooms too, and the walls set
// aside where they were.
void CloseWorkingWalls(WallList& walls, WorkingWalls& work, const std::vector<CRoom*>& rooms)
{
    for (auto it = work.trims.rbegin(); it != work.trims.rend(); ++it) {
        CWall* copy = walls[static_cast<size_t>(it->index)];
        for (CRoom* room : rooms)
            room->ReplaceRelatedWall(copy, it->replaced);
        walls[static_cast<size_t>(it->index)] = it->replaced;
        delete copy;
    }
    for (auto it = work.setAside.rbegin(); it != work.setAside.rend(); ++it)
        walls.insert(walls.begin() + std::min<size_t>(static_cast<size_t>(it->index), walls.size()),
            it->wall);
    work = WorkingWalls();
}

} // namespace

int FindWallCycles(const std::vector<CWall*>& walls, const CWallGrid& grid)
{
    BuildWallGraph(walls, grid);
    GraphFindCycles();
    return GraphCycleCount();
}

int FindRoomCycles(std::vector<CWall*>& walls)
{
    WorkingWalls work;
    OpenWorkingWalls(walls, work);
    const int count = FindWallCycles(walls, *work.index);
    CloseWorkingWalls(walls, work, {});
    return count;
}

void RebuildRooms(CDataModel& model)
{
    WallList& walls = model.GetWalls();
    std::vector<CRoom*>& rooms = model.m_aRoom;

    // A selected room is about to be replaced or refreshed: let it go.
    if (CHomeObject* selected = model.m_pSelectObject) {
        if (selected->GetType() == ObjectType::kBuilding
            && selected->GetSubType() == ObjectType::kRoom)
            model.m_pSelectObject = nullptr;
    }

    WorkingWalls work;
    OpenWorkingWalls(walls, work);
    CWallGrid& grid = *work.index;
    FindWallCycles(walls, grid);

    // Rooms from the cycles. A cycle whose region an existing room has hands that room its walls
    // and is dropped; the rooms are matched by region (equal regions have equal bounding boxes),
    // the document's rooms first, in list order, then the new ones in the order they were made.
    struct Known
    {
        CRoom* room;
        int oldIndex; // in the document's list; -1 for a room made by this rebuild
    };
    std::map<RegionKey, std::vector<Known>> byKey;
    for (size_t i = 0; i < rooms.size(); ++i)
        byKey[KeyOf(*rooms[i])].push_back({ rooms[i], static_cast<int>(i) });
    // The document's rooms that some cycle has: the others vanished.
    std::vector<char> found(rooms.size(), 0);
    std::vector<int> scratch;
    WallList nearWalls;
    std::vector<CRoom*> newRooms;
    // The wall count each new room was related at: walls are only appended (for uncovered
    // edges) until every room is made, so a room related at the final count is up to date.
    std::vector<size_t> relatedAtCount;
    // Cycles with the region of a room made earlier in this rebuild: that room takes their walls
    // once it is related to the final wall list.
    std::vector<std::pair<CRoom*, std::unique_ptr<CRoom>>> takenByNew;
    std::vector<CPlanPoint> cycle;
    // A cycle that matches a room leaves its candidate free for the next one: most cycles of a
    // rebuild match, and a room is large to make and free.
    std::unique_ptr<CRoom> candidate;
    const int cycleCount = GraphCycleCount();
    for (int k = 0; k < cycleCount; ++k) {
        GraphGetCycle(k, cycle);
        if (candidate)
            candidate->GetRegion().CreateRectRgn(0, 0, 0, 0); // as a new room's
        else
            candidate = std::make_unique<CRoom>();
        CRoom& room = *candidate;
        room.SetNodes(static_cast<int>(cycle.size()), cycle.data());
        if (room.GetNodeCount() == 0)
            continue;
        CoverRoomEdges(room, walls, grid, scratch);
        WallsNearRoom(room, walls, grid, scratch, nearWalls);
        room.RelateWalls(nearWalls);

        std::vector<Known>& sameBox = byKey[KeyOf(room)];
        const auto match = std::find_if(sameBox.begin(), sameBox.end(),
            [&room](const Known& other) { return room.HasSameRegion(*other.room); });
        if (match == sameBox.end()) {
            sameBox.push_back({ candidate.get(), -1 });
            newRooms.push_back(candidate.release());
            relatedAtCount.push_back(walls.size());
        } else if (match->oldIndex < 0) {
            takenByNew.emplace_back(match->room, std::move(candidate));
        } else {
            match->room->TakeWallsFrom(room);
            // Every room of that region stays, not only the one that took the walls.
            for (auto it = match; it != sameBox.end(); ++it) {
                if (it->oldIndex >= 0 && room.HasSameRegion(*it->room))
                    found[static_cast<size_t>(it->oldIndex)] = 1;
            }
        }
    }
    candidate.reset();

    std::vector<CRoom*> kept;
    kept.reserve(rooms.size() + newRooms.size());
    for (size_t i = 0; i < rooms.size(); ++i) {
        CRoom* room = rooms[i];
        if (found[i]) {
            kept.push_back(room);
        } else {
            if (model.m_pSelectObject == room)
                model.m_pSelectObject = nullptr;
            delete room;
        }
    }
    for (size_t n = 0; n < newRooms.size(); ++n) {
        CRoom* room = newRooms[n];
        if (relatedAtCount[n] != walls.size()) {
            WallsNearRoom(*room, walls, grid, scratch, nearWalls);
            room->RelateWalls(nearWalls);
        }
        kept.push_back(room);
    }
    for (const auto& [room, cycleRoom] : takenByNew)
        room->TakeWallsFrom(*cycleRoom);
    takenByNew.clear();
    rooms.swap(kept);

    CloseWorkingWalls(walls, work, rooms);
    model.UpdateRooms();
}

std::vector<int> FreshRoomOrder(CDataModel& model)
{
    const std::vector<CRoom*>& rooms = model.GetRooms();
    std::vector<int> order(rooms.size(), -1);
    // The document's rooms not placed yet, by the box of their region.
    std::map<RegionKey, std::vector<size_t>> byKey;
    for (size_t i = 0; i < rooms.size(); ++i) {
        if (rooms[i])
            byKey[KeyOf(*rooms[i])].push_back(i);
    }
    const int cycleCount = FindRoomCycles(model.GetWalls());
    // As RebuildRooms makes them on an empty list: a cycle whose region came before adds none.
    std::map<RegionKey, std::vector<std::unique_ptr<CRoom>>> found;
    int placed = 0;
    std::vector<CPlanPoint> cycle;
    for (int k = 0; k < cycleCount; ++k) {
        GraphGetCycle(k, cycle);
        auto room = std::make_unique<CRoom>();
        room->SetNodes(static_cast<int>(cycle.size()), cycle.data());
        if (room->GetNodeCount() == 0)
            continue;
        const RegionKey key = KeyOf(*room);
        std::vector<std::unique_ptr<CRoom>>& sameBox = found[key];
        if (std::any_of(sameBox.begin(), sameBox.end(),
                [&room](const std::unique_ptr<CRoom>& other) { return room->HasSameRegion(*other); }))
            continue;
        std::vector<size_t>& candidates = byKey[key];
        const auto match = std::find_if(candidates.begin(), candidates.end(),
            [&rooms, &room](size_t i) { return rooms[i]->HasSameRegion(*room); });
        if (match != candidates.end()) {
            order[*match] = placed;
            candidates.erase(match);
        }
        ++placed;
        sameBox.push_back(std::move(room));
    }
    return order;
}

void RebuildRooms()
{
    assert(g_pDataModel != nullptr && "g_pDataModel != NULL");
    if (!g_pDataModel)
        return;
    RebuildRooms(*g_pDataModel);
}
