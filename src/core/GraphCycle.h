#pragma once

// Room finder: the rooms of a floor plan are the bounded faces of a plane graph whose nodes are
// plan points and whose edges are the pieces of the wall centre lines. A walk that always takes
// the sharpest left turn runs round one face; every walk that closes, runs counter-clockwise
// (x to the right, y up; zero area accepted) and is not a face found before is one room outline.
//
// Calling order of a rebuild: Reset, AddNode/AddEdge for every piece of wall, FindCycles, then
// CycleCount and GetCycle for each cycle. The free Graph* functions below do the same on a table
// of the calling thread (see GraphThreadTables), so a rebuild on the GUI thread and one on the
// project loader thread never share a graph.

#include "core/PlanPoint.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class GraphCycle
{
public:
    // Empties nodes, edges and cycles (the storage is kept for the next graph).
    void Reset();

    // The index of the node at exactly (x, y), appended when there is none yet. Indices follow
    // insertion order.
    int AddNode(int x, int y);
    // Appends the undirected edge between nodes a and b (duplicates and a == b allowed) and
    // returns the new edge count; -1, and nothing appended, for a node index outside the table.
    int AddEdge(int a, int b);

    // Runs the search over every edge whose two nodes each have at least two edge ends, tracing
    // it both ways, and replaces the cycle table with the faces found, in the order found.
    void FindCycles();

    int NodeCount() const { return static_cast<int>(m_nodes.size()); }
    int EdgeCount() const { return static_cast<int>(m_edges.size()); }
    int CycleCount() const { return static_cast<int>(m_cycleStart.size()) - 1; }
    // Number of nodes of a cycle (the first is not repeated at the end); 0 outside the table.
    int CycleLength(int index) const;
    // The cycle's points in walk order; returns their count, 0 (and an empty list) outside the
    // table.
    int GetCycle(int index, std::vector<CPlanPoint>& points) const;
    // The same into a caller's array of capacity points: when the cycle does not fit, or the index
    // is outside the table, nothing is written and 0 returned (ask CycleLength first).
    int GetCycle(int index, CPlanPoint* points, int capacity) const;
    // Walks of the last search given up because they ran longer than 2 * edges + 1 steps without
    // closing (possible only where edges overlap on one line).
    int AbandonedLoopCount() const { return m_abandonedLoops; }

    // Inner steps of the search, open for tests.

    // Angle swept clockwise at node c from the direction back to p to the direction on to n, in
    // [0, 2pi] (pi written 3.1415926536); the smallest is the sharpest left turn. NaN when two of
    // the points coincide or a node index is outside the table.
    double TurnAngle(int p, int c, int n) const;
    static double TurnAngle(const CPlanPoint& p, const CPlanPoint& c, const CPlanPoint& n);
    // The node reached from c, coming from p, by the edge of sharpest left turn; edges to p never
    // count, of equal turns the lower edge index wins. -1 when no edge continues.
    int NextNode(int p, int c);
    // Walks from a over b by NextNode until the walk reaches a again, and stores the walk as a
    // cycle when it encloses a non-negative area and is not a face already stored. 1 when stored,
    // -1 otherwise (dead end, clockwise, duplicate, or no closing within 2 * edges + 1 steps).
    int TraceCycle(int a, int b);
    // Traces the edge both ways when both its nodes have at least two edge ends.
    void TraceEdge(int edge);
    // TraceEdge for every edge in index order; the cycle table is extended, not replaced.
    void WalkEdges();

private:
    // One direction of an edge as seen from its first node. A node's darts are in the order of
    // their edges' indices; several edges between the same two nodes make one dart, at the place
    // of the first of them.
    struct Dart
    {
        int from;
        int to;
        double angle; // direction of to - from
    };
    struct Edge
    {
        int a;
        int b;
    };

    void Prepare();
    int BestDart(int c, double incomingAngle, int p) const;
    int NextDart(int dart);
    int FindDart(int from, int to) const;
    bool SortWalkNodes(int walkLength);
    bool IsDuplicate(int walkLength, bool simple) const;
    void StoreWalk(int walkLength);

    std::vector<CPlanPoint> m_nodes;
    std::unordered_map<std::uint64_t, int> m_nodeIndex;
    std::vector<Edge> m_edges;

    // Built from the edges on first use after a change: the darts of each node in edge order.
    bool m_prepared = false;
    std::vector<int> m_endCount;
    std::vector<int> m_dartStart;
    std::vector<Dart> m_darts;
    std::vector<int> m_nextDart; // memo of NextDart, kUnknownDart until asked
    std::vector<char> m_dartSettled; // a walk from this dart can store nothing new

    // Cycles: m_cycleNodes[m_cycleStart[i] .. m_cycleStart[i + 1]), and each cycle's nodes sorted
    // without repeats for the duplicate test.
    std::vector<int> m_cycleNodes;
    std::vector<int> m_cycleStart { 0 };
    std::vector<int> m_cycleSets;
    std::vector<int> m_cycleSetStart { 0 };
    // Cycles without a repeated node, by a hash of their sorted nodes.
    std::unordered_multimap<std::uint64_t, int> m_simpleCycles;

    std::vector<int> m_walk;
    std::vector<int> m_walkDarts;
    std::vector<int> m_walkSet; // the walk's nodes sorted, without repeats

    int m_abandonedLoops = 0;
};

// The calling thread's own graph, used by the Graph* functions.
GraphCycle& GraphThreadTables();

void GraphReset();
int GraphAddNode(int x, int y);
int GraphAddEdge(int a, int b);
void GraphFindCycles();
int GraphCycleCount();
int GraphGetCycleLength(int index);
int GraphGetCycle(int index, std::vector<CPlanPoint>& points);
int GraphGetCycle(int index, CPlanPoint* points, int capacity);

double GraphTurnAngle(int p, int c, int n);
int GraphNextNode(int p, int c);
int GraphTraceCycle(int a, int b);
void GraphTraceEdge(int edge);
void GraphWalkEdges();
