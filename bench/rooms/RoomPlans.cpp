/*
 * Builds grid plans along with their expected room counts.
 */
#include "RoomPlans.h"

RoomPlan GridPlan(int k, int cell)
{
    RoomPlan plan;
    plan.name = std::to_string(k) + "x" + std::to_string(k);
    for (int j = 0; j <= k; ++j)
        plan.walls.push_back({ 0, j * cell, k * cell, j * cell });
    for (int j = 0; j < k; ++j) {
        // There are k(k + 1) one-cell walls along y; k = 2 gives 3 + 6 = 9 walls and 4 rooms.
        for (int i = 0; i <= k; ++i)
            plan.walls.push_back({ i * cell, j * cell, i * cell, (j + 1) * cell });
    }
    plan.expectedRooms = k * k;
    return plan;
}

RoomPlan GridPlanWithDiagonals(int k, int cell)
{
    RoomPlan plan = GridPlan(k, cell);
    plan.name += " diagonals";
    for (int j = 0; j < k; ++j) {
        for (int i = 0; i < k; ++i) {
            // Each checkerboard cell's diagonal splits its room in two.
            if ((i + j) % 2 == 0) {
                plan.walls.push_back({ i * cell, j * cell, (i + 1) * cell, (j + 1) * cell });
                ++plan.expectedRooms;
            }
        }
    }
    return plan;
}
