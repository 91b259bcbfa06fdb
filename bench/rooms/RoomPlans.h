#pragma once

// Generated floor plans for the room benchmarks: walls as centre-line segments in plan centimetres.

#include <string>
#include <vector>

struct PlanWall
{
    int x1, y1, x2, y2;
};

struct RoomPlan
{
    std::string name;
    std::vector<PlanWall> walls;
    int expectedRooms = 0;
};

// k x k rooms of cell x cell: every grid line along x is one long wall across the whole plan, and
// the walls along y are one room long, so most of them end on the middle of a long wall (T joints).
RoomPlan GridPlan(int k, int cell = 400);

// The same grid with every other room (checkerboard) split by a diagonal wall corner to corner.
RoomPlan GridPlanWithDiagonals(int k, int cell = 400);
