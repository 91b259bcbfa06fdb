#pragma once

// Room finding from wall segments: every wall is cut at the ends of the other walls lying on it,
// the pieces go into the room finder's graph, and the cycles are read back.

#include "RoomPlans.h"

#include "core/GraphCycle.h"

#include <vector>

// Fills the graph from the walls. For each wall in list order, the other walls' starts and ends
// lying on its centre line (its own ends aside) are sorted along it by squared distance from its
// start, and each consecutive pair of points becomes an edge (a point shared by two other walls'
// ends comes twice and gives an edge from the node to itself, which the finder ignores). With
// bucketed, only the ends in the buckets that the wall's bounding box touches are looked at;
// otherwise every wall's are (quadratic in the wall count). Both give the same graph.
void BuildWallGraph(const std::vector<PlanWall>& walls, GraphCycle& graph, bool bucketed);

// BuildWallGraph, FindCycles, and every cycle read back; returns the number of rooms.
int FindRooms(const std::vector<PlanWall>& walls, GraphCycle& graph, bool bucketed,
    std::vector<std::vector<CPlanPoint>>& rooms);
