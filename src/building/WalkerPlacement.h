#pragma once

// Where the walk-through starts in an opened design: on the floor of a room, clear of every wall,
// looking into the room. A design's centre often lies in a wall, and a walker put there sees
// nothing but a wall face.

#include <optional>
#include <vector>

class CRoom;
class CWall;

// A plan point (x along the scene's x, z along its z) and a unit viewing direction in the plan.
struct WalkerPlace
{
    double x = 0.0;
    double z = 0.0;
    double lookX = 0.0;
    double lookZ = 1.0;
};

// The room nearest the plan point (x, z) (distance 0 inside its outline; of rooms as near to the
// whole centimetre the larger wins) gives the place. Of the free places in it, the walker takes the
// one that looks deepest into the room over the width of the view (in a small room, standing back
// by a wall and looking across it shows the room rather than the nearest wall filling the view),
// nearer the room's centroid among views as deep to the whole centimetre. A free place lies inside
// the room's outline and keeps a step's distance from every wall footprint and outline edge (the
// step shrinks for narrow rooms). Nothing when no room has a free place.
std::optional<WalkerPlace> FindWalkerPlace(
    const std::vector<CRoom*>& rooms, const std::vector<CWall*>& walls, double x, double z);
