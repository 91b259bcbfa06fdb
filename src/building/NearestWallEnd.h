#pragma once

#include "core/PlanPoint.h"

#include <vector>

class CWall;

// The wall end (start before end, walls in list order) strictly closer than 50 to the plan point
// (x, y); of equally near ends the first stays. False, and the outputs untouched, when none is.
// The document's form without the list passes its own walls here.
bool FindNearestWallEnd(
    const std::vector<CWall*>& walls, int x, int y, CPlanPoint& point, CWall*& wall);
