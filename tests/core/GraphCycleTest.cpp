/*
 * Tests GraphCycle, which finds rooms in a plan graph: nodes are points matched by exact
 * coordinates and edges join node indices. Each walk keeps taking the smallest clockwise turn
 * until it returns to its start. Walks of negative area are dropped and a room reached again is
 * stored only once. ReferenceFinder redoes the plain search so the class's cycles can be compared
 * node for node and in order on random and grid-shaped graphs, including malformed ones. Other
 * tests cover tables larger than the old fixed sizes, huge coordinates, and the free Graph
 * functions run from two threads and in rebuild order.
 */
#include "core/GraphCycle.h"

#include "support/OutlineArea.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <random>
#include <thread>
#include <utility>
#include <vector>

using OutlineArea::Outline;
using OutlineArea::TwiceArea;

namespace {

// Copies every stored cycle out through GetCycle, in cycle order.
std::vector<Outline> Cycles(const GraphCycle& graph)
{
    std::vector<Outline> cycles(graph.CycleCount());
    for (int i = 0; i < graph.CycleCount(); ++i)
        graph.GetCycle(i, cycles[i]);
    return cycles;
}

// Adds the points as nodes and joins them round as a closed outline.
void AddLoop(GraphCycle& graph, const Outline& points)
{
    // AddNode returns the existing index for coordinates already present, so adding the same loop
    // twice reuses its nodes and only doubles its edges.
    std::vector<int> nodes;
    for (const CPlanPoint& p : points)
        nodes.push_back(graph.AddNode(p.x, p.y));
    for (size_t i = 0; i < nodes.size(); ++i)
        graph.AddEdge(nodes[i], nodes[(i + 1) % nodes.size()]);
}

// k x k rooms of cell x cell, one edge per room side.
void AddGrid(GraphCycle& graph, int k, int cell)
{
    // Nodes go in row by row, so the left and lower neighbours already exist and AddNode returns
    // their indices; a k grid gets (k+1)^2 nodes and 2k(k+1) edges.
    for (int j = 0; j <= k; ++j) {
        for (int i = 0; i <= k; ++i) {
            const int n = graph.AddNode(i * cell, j * cell);
            if (i > 0)
                graph.AddEdge(graph.AddNode((i - 1) * cell, j * cell), n);
            if (j > 0)
                graph.AddEdge(graph.AddNode(i * cell, (j - 1) * cell), n);
        }
    }
}

// The search exactly as first written: every step scans every edge, the duplicate test compares
// with every stored cycle. Only the step limit is added, so that looping graphs can be compared.
struct ReferenceFinder
{
    std::vector<CPlanPoint> nodes;
    std::vector<std::pair<int, int>> edges;
    std::vector<std::vector<int>> cycles;

    // Of the edges at c that do not lead straight back to p, takes the one with the smallest
    // TurnAngle. The strict < keeps the earliest edge on ties, and a NaN angle never wins, so an
    // edge from c to itself is passed over. It returns -1 when only the way back is left, and the
    // start value lies above every angle up to 2 pi.
    int Next(int p, int c) const
    {
        double best = 100000.0;
        int result = -1;
        for (const auto& e : edges) {
            int n;
            if (e.first == c && e.second != p)
                n = e.second;
            else if (e.second == c && e.first != p)
                n = e.first;
            else
                continue;
            const double t = GraphCycle::TurnAngle(nodes[p], nodes[c], nodes[n]);
            if (t < best) {
                best = t;
                result = n;
            }
        }
        return result;
    }

    // Walks on from edge a-b until it comes back to a, giving up at a dead end or after 2 * edges
    // + 1 steps. The sum of (u.y + v.y)(u.x - v.x) over the closed walk is twice its signed area,
    // positive counter-clockwise. Only a negative area is dropped, so straight-line walks are
    // kept. A walk counts as a duplicate when a stored cycle has the same length and holds every
    // one of its nodes, in any order or starting point.
    void Trace(int a, int b)
    {
        std::vector<int> walk { a, b };
        const size_t limit = 2 * edges.size() + 1;
        for (size_t steps = 1;; ++steps) {
            const int next = Next(walk[walk.size() - 2], walk.back());
            if (next < 0)
                return;
            walk.push_back(next);
            if (next == a)
                break;
            if (steps >= limit)
                return;
        }
        long double area = 0;
        for (size_t i = 0; i + 1 < walk.size(); ++i) {
            const CPlanPoint& u = nodes[walk[i]];
            const CPlanPoint& v = nodes[walk[i + 1]];
            // With coordinates near 2e9 the factors reach 4e9 and the products about 1.6e19,
            // beyond both int and int64, hence the long double.
            area += static_cast<long double>(std::int64_t(u.y) + v.y) * (std::int64_t(u.x) - v.x);
        }
        if (area < 0)
            return;
        walk.pop_back();
        for (const std::vector<int>& cycle : cycles) {
            if (cycle.size() != walk.size())
                continue;
            bool all = true;
            for (int n : walk)
                all = all && std::find(cycle.begin(), cycle.end(), n) != cycle.end();
            if (all)
                return;
        }
        cycles.push_back(walk);
    }

    // Counts edge ends per node, a self-loop adding two to its one node. Each edge whose two ends
    // both carry at least two ends is traced both ways in edge order, so the order of edges
    // decides the order of cycles.
    void FindCycles()
    {
        std::vector<int> ends(nodes.size(), 0);
        for (const auto& e : edges) {
            ++ends[e.first];
            ++ends[e.second];
        }
        for (const auto& e : edges) {
            if (ends[e.first] >= 2 && ends[e.second] >= 2) {
                Trace(e.first, e.second);
                Trace(e.second, e.first);
            }
        }
    }
};

// Adds the reference's nodes in its own order, so indices agree as long as its coordinates are
// distinct.
void Load(const ReferenceFinder& plan, GraphCycle& graph)
{
    for (const CPlanPoint& p : plan.nodes)
        graph.AddNode(p.x, p.y);
    for (const auto& e : plan.edges)
        graph.AddEdge(e.first, e.second);
}

// The found cycles as node indices.
std::vector<std::vector<int>> CycleNodes(GraphCycle& graph)
{
    // Maps each cycle point back to its index; AddNode finds the existing node and adds none.
    std::vector<std::vector<int>> found;
    for (const Outline& cycle : Cycles(graph)) {
        std::vector<int> nodes;
        for (const CPlanPoint& p : cycle)
            nodes.push_back(graph.AddNode(p.x, p.y)); // every point is a node already
        found.push_back(nodes);
    }
    return found;
}

} // namespace

TEST(GraphCycleTest, EmptyGraphHasNoCycles)
{
    GraphCycle graph;
    graph.FindCycles();
    EXPECT_EQ(graph.CycleCount(), 0);
    Outline points { { 1, 2 } };
    // An index past the end gives 0 and empties the output, which started with one point.
    EXPECT_EQ(graph.GetCycle(0, points), 0);
    EXPECT_TRUE(points.empty());
    EXPECT_EQ(graph.CycleLength(-1), 0);
}

TEST(GraphCycleTest, NodesAreFoundByExactCoordinates)
{
    GraphCycle graph;
    // The third call finds (10, 20) again and returns 0; (10, 21) differs by one and is new.
    EXPECT_EQ(graph.AddNode(10, 20), 0);
    EXPECT_EQ(graph.AddNode(20, 10), 1);
    EXPECT_EQ(graph.AddNode(10, 20), 0);
    EXPECT_EQ(graph.AddNode(10, 21), 2);
    EXPECT_EQ(graph.NodeCount(), 3);

    // Edge numbers start at 1, and an edge naming a missing or negative node is refused with -1
    // and not counted.
    EXPECT_EQ(graph.AddEdge(0, 1), 1);
    EXPECT_EQ(graph.AddEdge(1, 0), 2); // duplicates are kept
    EXPECT_EQ(graph.AddEdge(0, 3), -1);
    EXPECT_EQ(graph.AddEdge(-1, 0), -1);
    EXPECT_EQ(graph.EdgeCount(), 2);

    graph.Reset();
    EXPECT_EQ(graph.NodeCount(), 0);
    EXPECT_EQ(graph.EdgeCount(), 0);
    EXPECT_EQ(graph.AddNode(20, 10), 0);
}

// The angle is measured clockwise from the direction back to p round to the direction towards n,
// in 0 to 2 pi. Coming east into (10, 0), back points west; turning clockwise to north-west,
// towards (0, 10), is pi / 4. North is pi / 2, south 3 pi / 2. A segment of zero length gives NaN.
TEST(GraphCycleTest, TurnAngleIsClockwiseFromTheWayBack)
{
    struct Case
    {
        const char* name;
        CPlanPoint p, c, n;
        double expected;
    };
    const double pi = 3.1415926536;
    const Case cases[] = {
        { "straight on", { 0, 0 }, { 10, 0 }, { 30, 0 }, pi },
        { "left", { 0, 0 }, { 10, 0 }, { 10, 5 }, pi / 2 },
        { "right", { 0, 0 }, { 10, 0 }, { 10, -5 }, 3 * pi / 2 },
        { "sharp left", { 0, 0 }, { 10, 0 }, { 0, 10 }, pi / 4 },
        { "left going west", { 10, 0 }, { 0, 0 }, { 0, -7 }, pi / 2 },
        { "left going south", { 0, 10 }, { 0, 0 }, { 3, 0 }, pi / 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(GraphCycle::TurnAngle(c.p, c.c, c.n), c.expected, 1e-9);
    }
    EXPECT_TRUE(std::isnan(GraphCycle::TurnAngle({ 0, 0 }, { 0, 0 }, { 1, 0 })));
    EXPECT_TRUE(std::isnan(GraphCycle::TurnAngle({ 0, 0 }, { 1, 0 }, { 1, 0 })));
}

// Whichever way the corners were drawn and whatever their sign, the one room comes out
// counter-clockwise with all four corners.
TEST(GraphCycleTest, RectangleGivesOneCounterClockwiseCycle)
{
    struct Case
    {
        const char* name;
        Outline corners;
    };
    const Case cases[] = {
        { "drawn counter-clockwise", { { 0, 0 }, { 400, 0 }, { 400, 300 }, { 0, 300 } } },
        { "drawn clockwise", { { 0, 0 }, { 0, 300 }, { 400, 300 }, { 400, 0 } } },
        { "negative coordinates",
            { { -500, -200 }, { -500, 100 }, { -100, 100 }, { -100, -200 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphCycle graph;
        AddLoop(graph, c.corners);
        graph.FindCycles();
        ASSERT_EQ(graph.CycleCount(), 1);
        const Outline cycle = Cycles(graph)[0];
        ASSERT_EQ(cycle.size(), 4u);
        EXPECT_GT(TwiceArea(cycle), 0);
        for (const CPlanPoint& corner : c.corners)
            EXPECT_NE(std::find(cycle.begin(), cycle.end(), corner), cycle.end());
    }
}

// The shared edge from node 1 to node 4 splits the plan; the walk round the whole outline runs
// clockwise, so it is dropped and only the two rooms remain, left room first.
TEST(GraphCycleTest, TwoRectanglesSharingAnEdgeGiveTwoRoomsNotTheirOutline)
{
    GraphCycle graph;
    const Outline points { { 0, 0 }, { 400, 0 }, { 800, 0 }, { 800, 300 }, { 400, 300 },
        { 0, 300 } };
    for (const CPlanPoint& p : points)
        graph.AddNode(p.x, p.y);
    for (const auto& e : std::vector<std::pair<int, int>> {
             { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 4 }, { 4, 5 }, { 5, 0 }, { 1, 4 } })
        graph.AddEdge(e.first, e.second);
    graph.FindCycles();

    const std::vector<Outline> expected {
        { { 0, 0 }, { 400, 0 }, { 400, 300 }, { 0, 300 } },
        { { 400, 0 }, { 800, 0 }, { 800, 300 }, { 400, 300 } },
    };
    EXPECT_EQ(Cycles(graph), expected);
}

TEST(GraphCycleTest, FaceReachedFromEveryEdgeIsStoredOnce)
{
    GraphCycle graph;
    AddLoop(graph, { { 0, 0 }, { 300, 0 }, { 300, 300 }, { 0, 300 } });
    // TraceCycle returns the new cycle's number, starting at 1, and -1 for a clockwise walk or a
    // room already stored.
    EXPECT_EQ(graph.TraceCycle(0, 1), 1);
    EXPECT_EQ(graph.TraceCycle(1, 0), -1); // clockwise: the outside
    EXPECT_EQ(graph.TraceCycle(1, 2), -1); // the same room again
    EXPECT_EQ(graph.TraceCycle(2, 3), -1);
    EXPECT_EQ(graph.TraceCycle(3, 0), -1);
    EXPECT_EQ(graph.CycleCount(), 1);
}

TEST(GraphCycleTest, DuplicateEdgesAndLoopEdgesChangeNothing)
{
    // A point listed twice along a wall gives an edge from a node to itself.
    GraphCycle graph;
    // The second loop reuses all four nodes, so every side now has two edges, plus a third 0-1
    // edge and a loop at node 1.
    AddLoop(graph, { { 0, 0 }, { 400, 0 }, { 400, 300 }, { 0, 300 } });
    AddLoop(graph, { { 0, 0 }, { 400, 0 }, { 400, 300 }, { 0, 300 } });
    graph.AddEdge(1, 1);
    graph.AddEdge(0, 1);
    graph.FindCycles();
    ASSERT_EQ(graph.CycleCount(), 1);
    EXPECT_EQ(graph.CycleLength(0), 4);
    // From 0 through 1 the walk still goes on to 2; the doubled edges back to 0 and the loop at 1
    // are not chosen.
    EXPECT_EQ(graph.NextNode(0, 1), 2);
}

TEST(GraphCycleTest, SpurIsNeverTracedFromAndEndsAWalk)
{
    GraphCycle graph;
    AddLoop(graph, { { 0, 0 }, { 400, 0 }, { 400, 300 }, { 0, 300 } });
    // The tip has a single edge, so no edge ending there is traced.
    const int tip = graph.AddNode(700, 0);
    graph.AddEdge(1, tip);
    graph.FindCycles();
    ASSERT_EQ(graph.CycleCount(), 1);
    EXPECT_EQ(graph.CycleLength(0), 4);

    EXPECT_EQ(graph.NextNode(1, tip), -1); // the only edge leads back
    EXPECT_EQ(graph.TraceCycle(0, 1), -1); // now a duplicate
    // Coming down into (400, 0), east towards the tip is a clockwise turn of pi / 2 and west of 3
    // pi / 2, so the walk enters the spur and ends there.
    EXPECT_EQ(graph.TraceCycle(2, 1), -1); // turns into the spur
    // Edge 4 runs from node 3 back to node 0, since edges are numbered from 1; its room is already
    // stored.
    graph.TraceEdge(4);
    EXPECT_EQ(graph.CycleCount(), 1);
}

TEST(GraphCycleTest, EqualTurnsTakeTheLowerEdgeIndex)
{
    for (const bool farFirst : { true, false }) {
        SCOPED_TRACE(farFirst ? "far edge first" : "near edge first");
        GraphCycle graph;
        const int p = graph.AddNode(-100, 0);
        const int c = graph.AddNode(0, 0);
        const int nearNode = graph.AddNode(100, 0);
        const int farNode = graph.AddNode(200, 0);
        graph.AddEdge(p, c);
        graph.AddEdge(c, farFirst ? farNode : nearNode);
        graph.AddEdge(c, farFirst ? nearNode : farNode);
        // Both edges run straight on with a turn of pi, so the one added first is expected.
        EXPECT_EQ(graph.NextNode(p, c), farFirst ? farNode : nearNode);
    }
}

TEST(GraphCycleTest, ZeroAreaWalkIsStored)
{
    // Three points on a line joined as a triangle.
    GraphCycle graph;
    // Collinear points make a walk of zero area, which is kept; the count is only bounded since
    // both directions have area zero.
    AddLoop(graph, { { 0, 0 }, { 100, 0 }, { 200, 0 } });
    graph.FindCycles();
    ASSERT_GE(graph.CycleCount(), 1);
    for (const Outline& cycle : Cycles(graph))
        EXPECT_EQ(TwiceArea(cycle), 0);
}

// Fault pinned: fixed tables of 1000 nodes and edges and of 100 cycles overflowed.
TEST(GraphCycleTest, GridBeyondTheOldTableSizes)
{
    GraphCycle graph;
    AddGrid(graph, 40, 400);
    // A 40 grid has 41 x 41 nodes and 2 x 40 x 41 = 3280 edges, and must give 1600 rooms of
    // twice-area 2 x 400 x 400.
    EXPECT_EQ(graph.NodeCount(), 41 * 41);
    EXPECT_EQ(graph.EdgeCount(), 2 * 40 * 41);
    graph.FindCycles();
    ASSERT_EQ(graph.CycleCount(), 40 * 40);
    std::vector<bool> seen(40 * 40, false);
    for (const Outline& cycle : Cycles(graph)) {
        ASSERT_EQ(cycle.size(), 4u);
        EXPECT_EQ(TwiceArea(cycle), 2 * 400 * 400);
        int minX = cycle[0].x, minY = cycle[0].y;
        for (const CPlanPoint& p : cycle) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
        }
        // Each room is named by its lowest corner, and seen makes sure no room comes out twice.
        const int room = minY / 400 * 40 + minX / 400;
        EXPECT_FALSE(seen[room]);
        seen[room] = true;
    }
}

// Fault pinned: a cycle of more than 100 nodes overflowed the cycle table and the caller's array.
TEST(GraphCycleTest, CycleOfManyNodes)
{
    Outline outline;
    // The four runs give 150 + 50 + 150 + 50 = 400 points, drawn counter-clockwise from (0, 0),
    // and the cycle must come back in that same order.
    for (int x = 0; x < 3000; x += 20)
        outline.push_back({ x, 0 });
    for (int y = 0; y < 1000; y += 20)
        outline.push_back({ 3000, y });
    for (int x = 3000; x > 0; x -= 20)
        outline.push_back({ x, 1000 });
    for (int y = 1000; y > 0; y -= 20)
        outline.push_back({ 0, y });
    GraphCycle graph;
    AddLoop(graph, outline);
    graph.FindCycles();
    ASSERT_EQ(graph.CycleCount(), 1);
    Outline cycle;
    EXPECT_EQ(graph.GetCycle(0, cycle), static_cast<int>(outline.size()));
    EXPECT_EQ(cycle, outline);

    std::vector<CPlanPoint> small(100, CPlanPoint(-1, -1));
    // A buffer of 100 is too small for 400 points: the call returns 0 and its last slot stays as
    // filled.
    EXPECT_EQ(graph.GetCycle(0, small.data(), 100), 0);
    EXPECT_EQ(small[99], CPlanPoint(-1, -1));
    std::vector<CPlanPoint> large(outline.size());
    EXPECT_EQ(graph.GetCycle(0, large.data(), static_cast<int>(large.size())),
        static_cast<int>(outline.size()));
    EXPECT_EQ(large, outline);
}

// Fault pinned: a walk that never came back to its start node ran for ever. Here one edge runs
// over a node without being cut there.
TEST(GraphCycleTest, WalkThatNeverClosesIsAbandoned)
{
    GraphCycle graph;
    const int a = graph.AddNode(10, 20);
    const int b = graph.AddNode(20, 20);
    const int c = graph.AddNode(0, 20);
    const int d = graph.AddNode(20, 0);
    // Node a at (10, 20) lies midway on the c-b edge, so edges overlap along the line and some
    // walk never reaches its start again.
    graph.AddEdge(c, b); // runs over a
    graph.AddEdge(c, a);
    graph.AddEdge(d, c);
    graph.AddEdge(d, a);
    graph.AddEdge(b, a);
    graph.FindCycles();
    EXPECT_GT(graph.AbandonedLoopCount(), 0);

    ReferenceFinder reference { { { 10, 20 }, { 20, 20 }, { 0, 20 }, { 20, 0 } },
        { { c, b }, { c, a }, { d, c }, { d, a }, { b, a } }, {} };
    reference.FindCycles();
    EXPECT_EQ(CycleNodes(graph), reference.cycles);
}

// Fault pinned: the area products were formed in int and overflowed for far-apart points.
TEST(GraphCycleTest, AreaOfHugeRoomKeepsItsSign)
{
    GraphCycle graph;
    // A square of side 4e9; the expected outline is the drawn one, counter-clockwise from the
    // lowest corner.
    AddLoop(graph,
        { { -2000000000, -2000000000 }, { 2000000000, -2000000000 }, { 2000000000, 2000000000 },
            { -2000000000, 2000000000 } });
    graph.FindCycles();
    ASSERT_EQ(graph.CycleCount(), 1);
    const Outline expected { { -2000000000, -2000000000 }, { 2000000000, -2000000000 },
        { 2000000000, 2000000000 }, { -2000000000, 2000000000 } };
    EXPECT_EQ(Cycles(graph)[0], expected);
}

TEST(GraphCycleTest, RoomTouchingAnotherAtOneCorner)
{
    // A square room with a smaller room inside touching its corner: the walk round the space
    // between them passes the shared corner twice.
    ReferenceFinder reference;
    // Nodes 0 to 3 form the outer room; 4, 5 and 6 with corner 0 form the inner one, so node 0 has
    // four edges.
    reference.nodes = { { 0, 0 }, { 600, 0 }, { 600, 600 }, { 0, 600 }, { 200, 100 }, { 300, 300 },
        { 100, 200 } };
    reference.edges
        = { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 0 }, { 0, 4 }, { 4, 5 }, { 5, 6 }, { 6, 0 } };
    GraphCycle graph;
    Load(reference, graph);
    graph.FindCycles();
    reference.FindCycles();
    EXPECT_EQ(CycleNodes(graph), reference.cycles);
    const Outline inner { { 0, 0 }, { 200, 100 }, { 300, 300 }, { 100, 200 } };
    const std::vector<Outline> cycles = Cycles(graph);
    EXPECT_NE(std::find(cycles.begin(), cycles.end(), inner), cycles.end());
}

// The faster search gives exactly the cycles, in the same order, as the plain one, also on
// malformed graphs (overlapping, doubled and looping edges, spurs, crossings without a node).
TEST(GraphCycleTest, SameCyclesAsThePlainSearch)
{
    // A fixed seed makes the rounds repeatable. Points on a coarse grid of 2 to 5 positions a side
    // often coincide, and random edges bring self-loops, doubles, overlaps and crossings without a
    // node.
    std::mt19937 random(20240611);
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE(round);
        GraphCycle graph;
        ReferenceFinder reference;
        const int span = 2 + static_cast<int>(random() % 4);
        const int nodeCount = 3 + static_cast<int>(random() % 9);
        for (int i = 0; i < nodeCount; ++i) {
            const int x = static_cast<int>(random() % span) * 100;
            const int y = static_cast<int>(random() % span) * 100;
            // The reference takes a point only when AddNode made a new node, so both sides keep
            // the same indices.
            if (graph.AddNode(x, y) == static_cast<int>(reference.nodes.size()))
                reference.nodes.push_back({ x, y });
        }
        const int edgeCount = static_cast<int>(random() % 20);
        for (int i = 0; i < edgeCount; ++i) {
            const int a = static_cast<int>(random() % graph.NodeCount());
            const int b = static_cast<int>(random() % graph.NodeCount());
            graph.AddEdge(a, b);
            reference.edges.push_back({ a, b });
        }
        graph.FindCycles();
        reference.FindCycles();
        ASSERT_EQ(CycleNodes(graph), reference.cycles);
    }

    // Plan-like graphs: grids with missing walls and diagonals, edges in shuffled order.
    for (int round = 0; round < 500; ++round) {
        SCOPED_TRACE(round);
        // Grids of 2 to 6 rooms a side; each side is kept with chance 8 in 10, and a diagonal
        // either way with chance 2 in 10.
        const int k = 2 + static_cast<int>(random() % 5);
        ReferenceFinder reference;
        for (int j = 0; j <= k; ++j) {
            for (int i = 0; i <= k; ++i)
                reference.nodes.push_back({ i * 300, j * 300 });
        }
        for (int j = 0; j <= k; ++j) {
            for (int i = 0; i <= k; ++i) {
                const int n = j * (k + 1) + i;
                if (i < k && random() % 10 < 8)
                    reference.edges.push_back({ n, n + 1 });
                if (j < k && random() % 10 < 8)
                    reference.edges.push_back({ n, n + k + 1 });
                if (i < k && j < k && random() % 10 < 2)
                    reference.edges.push_back(random() % 2 ? std::make_pair(n, n + k + 2)
                                                           : std::make_pair(n + 1, n + k + 1));
            }
        }
        // Shuffling changes the edge order, and with it the order the cycles are found in, which
        // must still match.
        std::shuffle(reference.edges.begin(), reference.edges.end(), random);
        GraphCycle graph;
        Load(reference, graph);
        graph.FindCycles();
        reference.FindCycles();
        ASSERT_EQ(CycleNodes(graph), reference.cycles);
    }
}

TEST(GraphCycleTest, ThreadsKeepTheirOwnTables)
{
    std::atomic<int> failures { 0 };
    // Each thread rebuilds its own grid through the free functions and checks for k x k rooms of
    // four corners; a shared table would mix the two grids.
    auto rebuild = [&failures](int k) {
        for (int round = 0; round < 50; ++round) {
            GraphReset();
            for (int j = 0; j <= k; ++j) {
                for (int i = 0; i <= k; ++i) {
                    const int n = GraphAddNode(i * 100, j * 100);
                    if (i > 0)
                        GraphAddEdge(GraphAddNode((i - 1) * 100, j * 100), n);
                    if (j > 0)
                        GraphAddEdge(GraphAddNode(i * 100, (j - 1) * 100), n);
                }
            }
            GraphFindCycles();
            CPlanPoint points[100];
            if (GraphCycleCount() != k * k || GraphGetCycleLength(0) != 4
                || GraphGetCycle(0, points, 100) != 4)
                ++failures;
        }
    };
    std::thread gui(rebuild, 3);
    std::thread loader(rebuild, 7);
    gui.join();
    loader.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(GraphCycleTest, FreeFunctionsFollowTheRebuildOrder)
{
    GraphReset();
    const int n0 = GraphAddNode(0, 0);
    const int n1 = GraphAddNode(300, 0);
    const int n2 = GraphAddNode(0, 300);
    // Edge numbers start at 1 here too.
    EXPECT_EQ(GraphAddEdge(n0, n1), 1);
    EXPECT_EQ(GraphAddEdge(n1, n2), 2);
    EXPECT_EQ(GraphAddEdge(n2, n0), 3);
    // The walk goes east from (0, 0) to (300, 0) and then to (0, 300): back points west, and the
    // turn clockwise to north-west is pi / 4.
    EXPECT_NEAR(GraphTurnAngle(n0, n1, n2), 3.1415926536 / 4, 1e-9);
    EXPECT_EQ(GraphNextNode(n0, n1), n2);
    GraphFindCycles();
    ASSERT_EQ(GraphCycleCount(), 1);
    std::vector<CPlanPoint> points;
    EXPECT_EQ(GraphGetCycle(0, points), 3);
    EXPECT_EQ(points, (Outline { { 0, 0 }, { 300, 0 }, { 0, 300 } }));
    // Only cycle 0 exists, so index 1 yields 0 points.
    EXPECT_EQ(GraphGetCycle(1, points), 0);
    GraphReset();
    EXPECT_EQ(GraphCycleCount(), 0);
}
