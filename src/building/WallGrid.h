#pragma once

#include "core/BoxGrid.h"
#include "core/PlanPoint.h"

#include <vector>

class CWall;

// The walls of a list indexed by their corner boxes (a little grown), for the rebuilding of
// rooms: queries give the list indices of the walls that may hold a point or meet a box.
class CWallGrid
{
public:
    explicit CWallGrid(const std::vector<CWall*>& walls);

    // Enters the wall at a list index, or re-enters it after its geometry changed.
    void Add(int index, const CWall* wall);
    void Deactivate(int index) { m_grid.Deactivate(index); }

    void Near(const CPlanPoint& point, std::vector<int>& indices) const;
    void Near(int minX, int minY, int maxX, int maxY, std::vector<int>& indices) const;

    // The box round the wall's corners and end points.
    static CBoxGrid::Box WallBox(const CWall& wall);

private:
    // boxes: those of the walls present, in list order.
    CWallGrid(const std::vector<CWall*>& walls, const std::vector<CBoxGrid::Box>& boxes);

    CBoxGrid m_grid;
};
