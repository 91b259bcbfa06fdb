#include "core/GraphCycle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// The turn angles are compared between edges, so they keep this exact arithmetic: a change of the
// constant or of the formula could change which of two nearly equal turns wins.
constexpr double kPi = 3.1415926536;
constexpr double kTwoPi = 6.2831853072;
constexpr double kNoTurnYet = 100000.0;
constexpr int kUnknownDart = -2;

std::uint64_t NodeKey(int x, int y)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32)
        | static_cast<std::uint32_t>(y);
}

// Direction of (dx, dy) in [0, 2pi); NaN for the zero vector, so that a turn into or out of a
// point never wins.
double DirectionAngle(std::int64_t dx, std::int64_t dy)
{
    const double x = static_cast<double>(dx);
    const double y = static_cast<double>(dy);
    double sine = y / std::sqrt(x * x + y * y);
    // Rounding of huge coordinates could push the quotient just past 1.
    if (sine > 1.0)
        sine = 1.0;
    else if (sine < -1.0)
        sine = -1.0;
    double a = std::asin(sine);
    if (dx < 0)
        a = kPi - a;
    if (a < 0)
        a += kTwoPi;
    return a;
}

double DirectionAngle(const CPlanPoint& from, const CPlanPoint& to)
{
    return DirectionAngle(
        static_cast<std::int64_t>(to.x) - from.x, static_cast<std::int64_t>(to.y) - from.y);
}

double TurnFromAngles(double incoming, double outgoing)
{
    double t = kPi - (outgoing - incoming);
    if (t > kTwoPi)
        t -= kTwoPi;
    if (t < 0)
        t += kTwoPi;
    return t;
}

std::uint64_t HashNodes(const std::vector<int>& nodes)
{
    std::uint64_t h = 1469598103934665603ull;
    for (int n : nodes) {
        h ^= static_cast<std::uint32_t>(n);
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace

void GraphCycle::Reset()
{
    m_nodes.clear();
    m_nodeIndex.clear();
    m_edges.clear();
    m_prepared = false;
    m_cycleNodes.clear();
    m_cycleStart.assign(1, 0);
    m_cycleSets.clear();
    m_cycleSetStart.assign(1, 0);
    m_simpleCycles.clear();
    m_abandonedLoops = 0;
}

int GraphCycle::AddNode(int x, int y)
{
    // try_emplace makes no map entry for a node that is there already (most are: walls meet).
    const auto found = m_nodeIndex.try_emplace(NodeKey(x, y), NodeCount());
    if (found.second) {
        m_nodes.emplace_back(x, y);
        m_prepared = false;
    }
    return found.first->second;
}

int GraphCycle::AddEdge(int a, int b)
{
    if (a < 0 || a >= NodeCount() || b < 0 || b >= NodeCount()) {
        std::fprintf(
            stderr, "room finder: edge %d-%d refused, there are %d nodes\n", a, b, NodeCount());
        return -1;
    }
    m_edges.push_back({ a, b });
    m_prepared = false;
    return EdgeCount();
}

void GraphCycle::Prepare()
{
    if (m_prepared)
        return;
    const int nodeCount = NodeCount();
    m_endCount.assign(nodeCount, 0);
    for (const Edge& e : m_edges) {
        ++m_endCount[e.a];
        ++m_endCount[e.b];
    }

    // Darts grouped by their first node, in edge order (a counting sort keeps that order).
    m_dartStart.assign(nodeCount + 1, 0);
    for (const Edge& e : m_edges) {
        if (e.a == e.b)
            continue; // a loop has no direction: it can never be the sharpest turn
        ++m_dartStart[e.a + 1];
        ++m_dartStart[e.b + 1];
    }
    for (int n = 0; n < nodeCount; ++n)
        m_dartStart[n + 1] += m_dartStart[n];
    m_darts.resize(m_dartStart[nodeCount]);
    std::vector<int> fill(m_dartStart.begin(), m_dartStart.end() - 1);
    for (const Edge& e : m_edges) {
        if (e.a == e.b)
            continue;
        m_darts[fill[e.a]++] = { e.a, e.b, 0.0 };
        m_darts[fill[e.b]++] = { e.b, e.a, 0.0 };
    }

    // Edges doubling an earlier one between the same nodes lead to the same node by the same
    // turn, so only the first of them can win; drop the others.
    std::vector<int> seenAt(nodeCount, -1);
    int kept = 0;
    int groupStart = 0;
    for (int n = 0; n < nodeCount; ++n) {
        const int end = m_dartStart[n + 1];
        for (int d = groupStart; d < end; ++d) {
            Dart dart = m_darts[d];
            if (seenAt[dart.to] == n)
                continue;
            seenAt[dart.to] = n;
            dart.angle = DirectionAngle(m_nodes[dart.from], m_nodes[dart.to]);
            m_darts[kept++] = dart;
        }
        groupStart = end;
        m_dartStart[n + 1] = kept;
    }
    m_darts.resize(kept);
    m_nextDart.assign(kept, kUnknownDart);
    m_dartSettled.assign(kept, 0);
    m_prepared = true;
}

double GraphCycle::TurnAngle(const CPlanPoint& p, const CPlanPoint& c, const CPlanPoint& n)
{
    return TurnFromAngles(DirectionAngle(p, c), DirectionAngle(c, n));
}

double GraphCycle::TurnAngle(int p, int c, int n) const
{
    const int count = NodeCount();
    if (p < 0 || p >= count || c < 0 || c >= count || n < 0 || n >= count)
        return std::numeric_limits<double>::quiet_NaN();
    return TurnAngle(m_nodes[p], m_nodes[c], m_nodes[n]);
}

int GraphCycle::BestDart(int c, double incomingAngle, int p) const
{
    double best = kNoTurnYet;
    int bestDart = -1;
    for (int d = m_dartStart[c]; d < m_dartStart[c + 1]; ++d) {
        if (m_darts[d].to == p)
            continue;
        const double t = TurnFromAngles(incomingAngle, m_darts[d].angle);
        if (t < best) {
            best = t;
            bestDart = d;
        }
    }
    return bestDart;
}

int GraphCycle::NextDart(int dart)
{
    int& next = m_nextDart[dart];
    if (next == kUnknownDart)
        next = BestDart(m_darts[dart].to, m_darts[dart].angle, m_darts[dart].from);
    return next;
}

int GraphCycle::NextNode(int p, int c)
{
    if (p < 0 || p >= NodeCount() || c < 0 || c >= NodeCount())
        return -1;
    Prepare();
    const int dart = BestDart(c, DirectionAngle(m_nodes[p], m_nodes[c]), p);
    return dart < 0 ? -1 : m_darts[dart].to;
}

int GraphCycle::FindDart(int from, int to) const
{
    for (int d = m_dartStart[from]; d < m_dartStart[from + 1]; ++d) {
        if (m_darts[d].to == to)
            return d;
    }
    return -1;
}

int GraphCycle::TraceCycle(int a, int b)
{
    if (a < 0 || a >= NodeCount() || b < 0 || b >= NodeCount())
        return -1;
    Prepare();
    const int start = FindDart(a, b);
    if (start >= 0 && m_dartSettled[start])
        return -1;

    // Overlapping edges can make two ways lead into the same edge, and a walk then circles for
    // ever without reaching a again; a walk that closes needs at most one step per edge direction.
    const long long stepLimit = 2LL * EdgeCount() + 1;
    m_walk.assign({ a, b });
    m_walkDarts.clear();
    int dart
        = start >= 0 ? NextDart(start) : BestDart(b, DirectionAngle(m_nodes[a], m_nodes[b]), a);
    for (long long steps = 1;; ++steps) {
        if (dart < 0)
            return -1;
        m_walkDarts.push_back(dart);
        const int next = m_darts[dart].to;
        m_walk.push_back(next);
        if (next == a)
            break;
        if (steps >= stepLimit) {
            ++m_abandonedLoops;
            return -1;
        }
        dart = NextDart(dart);
    }
    const int walkLength = static_cast<int>(m_walk.size()) - 1;
    const bool simple = SortWalkNodes(walkLength);

    // A walk without repeated nodes that would go on with its first edge is a whole face: a walk
    // from any other of its edges runs the same nodes rotated, with the same area and node set,
    // so it is settled now (stored once below, or refused like this one).
    if (simple && start >= 0 && NextDart(dart) == start) {
        m_dartSettled[start] = 1;
        for (int d : m_walkDarts)
            m_dartSettled[d] = 1;
    }

    // Twice the enclosed area, exact: 64-bit factors, 128-bit products and sum.
    __int128 area = 0;
    for (std::size_t i = 0; i + 1 < m_walk.size(); ++i) {
        const CPlanPoint& pi = m_nodes[m_walk[i]];
        const CPlanPoint& pj = m_nodes[m_walk[i + 1]];
        area += static_cast<__int128>(static_cast<std::int64_t>(pi.y) + pj.y)
            * (static_cast<std::int64_t>(pi.x) - pj.x);
    }
    if (area < 0)
        return -1;
    if (IsDuplicate(walkLength, simple))
        return -1;
    StoreWalk(walkLength);
    return 1;
}

// Fills m_walkSet; true when no node of the walk repeats.
bool GraphCycle::SortWalkNodes(int walkLength)
{
    m_walkSet.assign(m_walk.begin(), m_walk.begin() + walkLength);
    std::sort(m_walkSet.begin(), m_walkSet.end());
    m_walkSet.erase(std::unique(m_walkSet.begin(), m_walkSet.end()), m_walkSet.end());
    return static_cast<int>(m_walkSet.size()) == walkLength;
}

// A walk repeats a stored cycle of its length when each of its nodes is one of the cycle's nodes
// (order and repeats not compared). A walk without repeated nodes can only match such a cycle with
// the same node set, found by hash; a walk with repeats is compared with every cycle of its length.
bool GraphCycle::IsDuplicate(int walkLength, bool simple) const
{
    if (simple) {
        const auto range = m_simpleCycles.equal_range(HashNodes(m_walkSet));
        for (auto it = range.first; it != range.second; ++it) {
            const int cycle = it->second;
            if (std::equal(m_cycleSets.begin() + m_cycleSetStart[cycle],
                    m_cycleSets.begin() + m_cycleSetStart[cycle + 1], m_walkSet.begin(),
                    m_walkSet.end()))
                return true;
        }
        return false;
    }
    for (int cycle = 0; cycle < CycleCount(); ++cycle) {
        if (CycleLength(cycle) != walkLength)
            continue;
        if (std::includes(m_cycleSets.begin() + m_cycleSetStart[cycle],
                m_cycleSets.begin() + m_cycleSetStart[cycle + 1], m_walkSet.begin(),
                m_walkSet.end()))
            return true;
    }
    return false;
}

// Stores the walk without its closing node; m_walkSet holds its sorted nodes (SortWalkNodes).
void GraphCycle::StoreWalk(int walkLength)
{
    const int cycle = CycleCount();
    m_cycleNodes.insert(m_cycleNodes.end(), m_walk.begin(), m_walk.begin() + walkLength);
    m_cycleStart.push_back(static_cast<int>(m_cycleNodes.size()));
    m_cycleSets.insert(m_cycleSets.end(), m_walkSet.begin(), m_walkSet.end());
    m_cycleSetStart.push_back(static_cast<int>(m_cycleSets.size()));
    if (static_cast<int>(m_walkSet.size()) == walkLength)
        m_simpleCycles.emplace(HashNodes(m_walkSet), cycle);
}

void GraphCycle::TraceEdge(int edge)
{
    if (edge < 0 || edge >= EdgeCount())
        return;
    Prepare();
    const Edge e = m_edges[edge];
    if (m_endCount[e.a] < 2 || m_endCount[e.b] < 2)
        return;
    TraceCycle(e.a, e.b);
    TraceCycle(e.b, e.a);
}

void GraphCycle::WalkEdges()
{
    for (int i = 0; i < EdgeCount(); ++i)
        TraceEdge(i);
}

void GraphCycle::FindCycles()
{
    m_cycleNodes.clear();
    m_cycleStart.assign(1, 0);
    m_cycleSets.clear();
    m_cycleSetStart.assign(1, 0);
    m_simpleCycles.clear();
    m_abandonedLoops = 0;
    m_prepared = false; // each search starts from the edges, with no turn remembered
    WalkEdges();
    if (m_abandonedLoops > 0)
        std::fprintf(stderr,
            "room finder: %d walk(s) did not close within %lld steps (overlapping edges?)\n",
            m_abandonedLoops, 2LL * EdgeCount() + 1);
}

int GraphCycle::CycleLength(int index) const
{
    if (index < 0 || index >= CycleCount())
        return 0;
    return m_cycleStart[index + 1] - m_cycleStart[index];
}

int GraphCycle::GetCycle(int index, std::vector<CPlanPoint>& points) const
{
    points.clear();
    const int length = CycleLength(index);
    points.reserve(length);
    for (int i = 0; i < length; ++i)
        points.push_back(m_nodes[m_cycleNodes[m_cycleStart[index] + i]]);
    return length;
}

int GraphCycle::GetCycle(int index, CPlanPoint* points, int capacity) const
{
    const int length = CycleLength(index);
    if (length == 0 || points == nullptr || length > capacity)
        return 0;
    for (int i = 0; i < length; ++i)
        points[i] = m_nodes[m_cycleNodes[m_cycleStart[index] + i]];
    return length;
}

GraphCycle& GraphThreadTables()
{
    thread_local GraphCycle graph;
    return graph;
}

void GraphReset()
{
    GraphThreadTables().Reset();
}

int GraphAddNode(int x, int y)
{
    return GraphThreadTables().AddNode(x, y);
}

int GraphAddEdge(int a, int b)
{
    return GraphThreadTables().AddEdge(a, b);
}

void GraphFindCycles()
{
    GraphThreadTables().FindCycles();
}

int GraphCycleCount()
{
    return GraphThreadTables().CycleCount();
}

int GraphGetCycleLength(int index)
{
    return GraphThreadTables().CycleLength(index);
}

int GraphGetCycle(int index, std::vector<CPlanPoint>& points)
{
    return GraphThreadTables().GetCycle(index, points);
}

int GraphGetCycle(int index, CPlanPoint* points, int capacity)
{
    return GraphThreadTables().GetCycle(index, points, capacity);
}

double GraphTurnAngle(int p, int c, int n)
{
    return GraphThreadTables().TurnAngle(p, c, n);
}

int GraphNextNode(int p, int c)
{
    return GraphThreadTables().NextNode(p, c);
}

int GraphTraceCycle(int a, int b)
{
    return GraphThreadTables().TraceCycle(a, b);
}

void GraphTraceEdge(int edge)
{
    GraphThreadTables().TraceEdge(edge);
}

void GraphWalkEdges()
{
    GraphThreadTables().WalkEdges();
}
