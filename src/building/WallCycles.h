#pragma once

// Room finding, the step of RebuildRooms that finds the faces of the wall plan, on its own so
// that it can be timed as the application runs it.

#include <vector>

class CWall;
class CWallGrid;

// Every wall cut at the other walls' ends lying on it, the pieces handed to this thread's
// graph-cycle finder and its cycles found. Returns their count; GraphGetCycle reads them.
int FindWallCycles(const std::vector<CWall*>& walls, const CWallGrid& grid);
