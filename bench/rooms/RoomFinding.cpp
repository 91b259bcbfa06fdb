/*
 * Turns wall segments into a graph for a cycle finder: each wall is cut at the other walls' ends
 * that lie on it, and the pieces become edges. BuildWallGraph either compares every wall with
 * every other, or uses EndBuckets, a grid over the plan that limits each wall to the ends near its
 * bounding box. FindRooms then runs the search and copies every cycle out.
 */
#include "RoomFinding.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

std::int64_t SquaredDistance(int ax, int ay, int bx, int by)
{
    const std::int64_t dx = std::int64_t(bx) - ax;
    const std::int64_t dy = std::int64_t(by) - ay;
    return dx * dx + dy * dy;
}

// The point is on the line when the cross product of the wall and point offsets is zero, and
// within the segment when the dot product lies between 0 and the squared length. For wall
// (0,0)-(400,0) and point (500,0), the cross product is 0 but the dot product is 200000, above
// 160000, so the result is false. 64-bit products keep large coordinates from overflowing.
bool OnCentreLine(const PlanWall& w, int x, int y)
{
    const std::int64_t dx = std::int64_t(w.x2) - w.x1;
    const std::int64_t dy = std::int64_t(w.y2) - w.y1;
    const std::int64_t px = std::int64_t(x) - w.x1;
    const std::int64_t py = std::int64_t(y) - w.y1;
    if (dx * py - dy * px != 0)
        return false;
    const std::int64_t along = dx * px + dy * py;
    return along >= 0 && along <= dx * dx + dy * dy;
}

struct SplitPoint
{
    int x, y;
    // Squared distance from the wall's start grows along the wall, so it orders points without a
    // square root.
    std::int64_t key;
};

// Collects the other walls' ends lying on the wall, its own ends aside.
void TryEnd(const PlanWall& w, int x, int y, std::vector<SplitPoint>& list)
{
    if ((x == w.x1 && y == w.y1) || (x == w.x2 && y == w.y2) || !OnCentreLine(w, x, y))
        return;
    list.push_back({ x, y, SquaredDistance(w.x1, w.y1, x, y) });
}

// Orders the points along the wall (equal keys are equal points, so their order does not matter)
// and joins each consecutive pair by an edge.
void AddSplitList(std::vector<SplitPoint>& list, GraphCycle& graph)
{
    std::stable_sort(list.begin(), list.end(),
        [](const SplitPoint& a, const SplitPoint& b) { return a.key < b.key; });
    int previous = -1;
    for (const SplitPoint& p : list) {
        const int node = graph.AddNode(p.x, p.y);
        if (previous >= 0)
            graph.AddEdge(previous, node);
        previous = node;
    }
}

void StartSplitList(const PlanWall& w, std::vector<SplitPoint>& list)
{
    // Resets the list to the wall's own two ends with keys 0 and the squared length, so they sort
    // to the front and back; TryEnd never adds them again.
    list.assign({ { w.x1, w.y1, 0 }, { w.x2, w.y2, SquaredDistance(w.x1, w.y1, w.x2, w.y2) } });
}

// Wall ends sorted into square buckets, so that a wall meets only the ends near it. Each end is in
// one bucket, so a wall meets each end at most once.
class EndBuckets
{
public:
    explicit EndBuckets(const std::vector<PlanWall>& walls)
    {
        if (walls.empty())
            return;
        std::int64_t total = 0;
        m_minX = m_maxX = walls[0].x1;
        m_minY = m_maxY = walls[0].y1;
        for (const PlanWall& w : walls) {
            total += std::max(
                std::abs(std::int64_t(w.x2) - w.x1), std::abs(std::int64_t(w.y2) - w.y1));
            m_minX = std::min({ m_minX, w.x1, w.x2 });
            m_maxX = std::max({ m_maxX, w.x1, w.x2 });
            m_minY = std::min({ m_minY, w.y1, w.y2 });
            m_maxY = std::max({ m_maxY, w.y1, w.y2 });
        }
        // About a typical wall's length, but never more buckets than a few per end.
        m_size = std::max<std::int64_t>(1, total / std::int64_t(walls.size()));
        const std::int64_t limit = 4 * std::int64_t(walls.size()) + 16;
        // Doubling the size roughly halves the columns and rows until the grid fits the limit. For
        // GridPlan(10), 11 walls of 4000 and 110 of 400 give 88000 / 121 = 727, so 6 x 6 = 36
        // buckets, under 4 * 121 + 16 = 500, and no doubling happens.
        while (Columns() > limit || Rows() > limit || Columns() * Rows() > limit)
            m_size *= 2;

        // This is a counting sort: each bucket's count goes one slot to the right, and the prefix
        // sums turn the counts into each bucket's first index in m_ends, with the total in the
        // last entry.
        m_start.assign(Columns() * Rows() + 1, 0);
        for (const PlanWall& w : walls) {
            ++m_start[Bucket(w.x1, w.y1) + 1];
            ++m_start[Bucket(w.x2, w.y2) + 1];
        }
        for (std::size_t b = 1; b < m_start.size(); ++b)
            m_start[b] += m_start[b - 1];
        m_ends.resize(m_start.back());
        // Each bucket gets one write cursor, starting at its first index.
        std::vector<int> fill(m_start.begin(), m_start.end() - 1);
        for (int i = 0; i < static_cast<int>(walls.size()); ++i) {
            m_ends[fill[Bucket(walls[i].x1, walls[i].y1)]++] = { walls[i].x1, walls[i].y1, i };
            m_ends[fill[Bucket(walls[i].x2, walls[i].y2)]++] = { walls[i].x2, walls[i].y2, i };
        }
    }

    // TryEnd for every end of another wall in a bucket that the wall's bounding box touches.
    void CollectEnds(const PlanWall& w, int wallIndex, std::vector<SplitPoint>& list) const
    {
        if (m_start.empty())
            return;
        // Every point on the wall lies inside its bounding box, so the buckets from the box's
        // lowest to highest column and row hold every end that can be on it.
        const std::int64_t c1 = Column(std::min(w.x1, w.x2)), c2 = Column(std::max(w.x1, w.x2));
        const std::int64_t r1 = Row(std::min(w.y1, w.y2)), r2 = Row(std::max(w.y1, w.y2));
        for (std::int64_t r = r1; r <= r2; ++r) {
            for (std::int64_t c = c1; c <= c2; ++c) {
                const std::int64_t b = r * Columns() + c;
                for (int e = m_start[b]; e < m_start[b + 1]; ++e) {
                    // The wall's own ends are skipped here; TryEnd also drops other walls' ends
                    // that coincide with this wall's ends.
                    if (m_ends[e].wall != wallIndex)
                        TryEnd(w, m_ends[e].x, m_ends[e].y, list);
                }
            }
        }
    }

private:
    struct End
    {
        int x, y, wall;
    };

    // Coordinates are never below the minimum, so the division floors and indices start at 0.
    std::int64_t Column(int x) const { return (std::int64_t(x) - m_minX) / m_size; }
    std::int64_t Row(int y) const { return (std::int64_t(y) - m_minY) / m_size; }
    std::int64_t Columns() const { return Column(m_maxX) + 1; }
    std::int64_t Rows() const { return Row(m_maxY) + 1; }
    std::int64_t Bucket(int x, int y) const { return Row(y) * Columns() + Column(x); }

    int m_minX = 0, m_maxX = 0, m_minY = 0, m_maxY = 0;
    std::int64_t m_size = 1;
    std::vector<int> m_start;
    std::vector<End> m_ends;
};

} // namespace

void BuildWallGraph(const std::vector<PlanWall>& walls, GraphCycle& graph, bool bucketed)
{
    // Reset runs first so the graph holds only this plan's walls.
    graph.Reset();
    std::vector<SplitPoint> list;
    if (!bucketed) {
        for (std::size_t i = 0; i < walls.size(); ++i) {
            StartSplitList(walls[i], list);
            for (std::size_t j = 0; j < walls.size(); ++j) {
                if (j == i)
                    continue;
                TryEnd(walls[i], walls[j].x1, walls[j].y1, list);
                TryEnd(walls[i], walls[j].x2, walls[j].y2, list);
            }
            AddSplitList(list, graph);
        }
        return;
    }
    const EndBuckets buckets(walls);
    for (std::size_t i = 0; i < walls.size(); ++i) {
        StartSplitList(walls[i], list);
        buckets.CollectEnds(walls[i], static_cast<int>(i), list);
        AddSplitList(list, graph);
    }
}

int FindRooms(const std::vector<PlanWall>& walls, GraphCycle& graph, bool bucketed,
    std::vector<std::vector<CPlanPoint>>& rooms)
{
    BuildWallGraph(walls, graph, bucketed);
    graph.FindCycles();
    // The list is sized first so GetCycle can fill each entry in place.
    rooms.resize(graph.CycleCount());
    for (int i = 0; i < graph.CycleCount(); ++i)
        graph.GetCycle(i, rooms[i]);
    return graph.CycleCount();
}
