/*
 * Scans both ends of every non-null wall and shrinks the search radius to each better distance
 * found. For example, ends at 30 and then 20 leave 20, and a later end at exactly 20 does not
 * replace it.
 */
#include "building/NearestWallEnd.h"

#include "building/Wall.h"
#include "core/PlanGeometry.h"

bool FindNearestWallEnd(
    const std::vector<CWall*>& walls, int x, int y, CPlanPoint& point, CWall*& wall)
{
    float best = 50.0f;
    bool found = false;
    for (CWall* candidate : walls) {
        if (!candidate)
            continue;
        for (int which = 0; which < 2; ++which) {
            CPlanPoint end;
            candidate->GetEndpoint(which, end);
            const float distance = PointDistance(x, y, end.x, end.y);
            if (distance < best) {
                best = distance;
                point = end;
                wall = candidate;
                found = true;
            }
        }
    }
    return found;
}
