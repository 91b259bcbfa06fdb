/*
 * Indexes a wall list in a CBoxGrid so that room rebuilding can find the walls near a point or
 * box. Each present wall's box spans its corners and end points, grown by kMargin. Entries are
 * keyed by list index, so null walls leave gaps in the numbering. The grid's cell size comes from
 * the typical box, and point queries use a zero-size box.
 */
#include "building/WallGrid.h"

#include "building/Wall.h"

#include <algorithm>

namespace {

// Corners are rounded, and joint tests look a little past them.
constexpr int kMargin = 2;

// The boxes of the walls present, in list order.
std::vector<CBoxGrid::Box> Boxes(const std::vector<CWall*>& walls)
{
    std::vector<CBoxGrid::Box> boxes;
    boxes.reserve(walls.size());
    for (const CWall* wall : walls) {
        if (wall)
            boxes.push_back(CWallGrid::WallBox(*wall));
    }
    return boxes;
}

} // namespace

CBoxGrid::Box CWallGrid::WallBox(const CWall& wall)
{
    CPlanPoint c[4];
    wall.GetCorners(c);
    // Starting from the start point keeps min and max real from the first step. For example,
    // corners over x 0..100 give -2..102 after the margin.
    CBoxGrid::Box box { wall.GetStart().x, wall.GetStart().y, wall.GetStart().x,
        wall.GetStart().y };
    auto grow = [&box](const CPlanPoint& p) {
        box.minX = std::min(box.minX, p.x);
        box.minY = std::min(box.minY, p.y);
        box.maxX = std::max(box.maxX, p.x);
        box.maxY = std::max(box.maxY, p.y);
    };
    for (const CPlanPoint& p : c)
        grow(p);
    grow(wall.GetEnd());
    box.minX -= kMargin;
    box.minY -= kMargin;
    box.maxX += kMargin;
    box.maxY += kMargin;
    return box;
}

CWallGrid::CWallGrid(const std::vector<CWall*>& walls)
    : CWallGrid(walls, Boxes(walls))
{
}

CWallGrid::CWallGrid(const std::vector<CWall*>& walls, const std::vector<CBoxGrid::Box>& boxes)
    : m_grid(CBoxGrid::TypicalSize(boxes, 16), CBoxGrid::Extent(boxes))
{
    m_grid.Reserve(boxes.size());
    // boxes skips nulls, so next walks it separately. For {A, null, B}, A gets index 0 with
    // boxes[0] and B gets index 2 with boxes[1].
    size_t next = 0;
    for (size_t i = 0; i < walls.size(); ++i) {
        if (walls[i])
            m_grid.Add(static_cast<int>(i), boxes[next++]);
    }
}

void CWallGrid::Add(int index, const CWall* wall)
{
    if (wall)
        m_grid.Add(index, WallBox(*wall));
}

void CWallGrid::Near(const CPlanPoint& point, std::vector<int>& indices) const
{
    m_grid.Near(CBoxGrid::Box { point.x, point.y, point.x, point.y }, indices);
}

void CWallGrid::Near(int minX, int minY, int maxX, int maxY, std::vector<int>& indices) const
{
    m_grid.Near(CBoxGrid::Box { minX, minY, maxX, maxY }, indices);
}
