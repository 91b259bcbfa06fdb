#pragma once

// Room finding, the step of RebuildRooms that finds the faces of the wall plan, on its own so
// that it can be timed as the application runs it.

#include <vector>

class CWall;
class CWallGrid;

// Every wall cut at the other walls' ends lying on it, the pieces handed to this thread's
// graph-cycle finder and its cycles found. Returns their count; GraphGetCycle reads them.
int FindWallCycles(const std::vector<CWall*>& walls, const CWallGrid& grid);

// The whole room finding of RebuildRooms on the wall list: loose walls set aside, free ends
// trimmed, the cycles found. The list comes back as it was. Returns the cycle count;
// GraphGetCycle reads them.
int FindRoomCycles(std::vector<CWall*>& walls);
