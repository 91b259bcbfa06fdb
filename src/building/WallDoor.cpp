/*
 * Adds door rules to CWallOpening. A new door is placed through its wall. Width is clamped and the
 * mesh rebuilt. Height is fitted under the wall's height. Bottom and height are kept for the
 * record, and moves and resizes are handed to the wall.
 */
#include "building/WallDoor.h"

#include "building/Wall.h"

#include <algorithm>

CWallDoor::CWallDoor()
    : CWallOpening(ObjectType::kDoor, "Door")
{
}

CWallDoor::~CWallDoor() = default;

CWallDoor* CWallDoor::CreateOnWall(CWall* wall, int x, int z)
{
    // FitOpening writes the fitted position into this door's m_dPosition, and CreateDoor then
    // receives it.
    if (!wall || !wall->FitOpening(x, z, kPlacementWidth, m_dPosition))
        return nullptr;
    return wall->CreateDoor(m_dPosition, kPlacementWidth);
}

void CWallDoor::SetWidth(double width)
{
    // For example, 40 becomes 70 and 300 becomes 250.
    m_dWidth = std::min(kMaxWidth, std::max(kMinWidth, width));
    BuildMesh();
}

void CWallDoor::SetHeight(double height)
{
    if (m_pWall) {
        // For example, a wall 250 high caps the door at 249, and both 300 and 0.5 become 249.
        const double highest = double(m_pWall->GetHeight()) - 1.0;
        if (height <= 1.0 || height >= highest)
            height = highest;
    } else if (height <= 1.0) {
        return;
    }
    m_dHeight = height;
    m_dModelPosition[1] = height / 2.0;
}

void CWallDoor::SetRecordHeights(double bottom, double height)
{
    m_dBottom = bottom;
    m_dHeight = height;
}

void CWallDoor::GetRecordHeights(double& bottom, double& height) const
{
    bottom = m_dBottom;
    height = m_dHeight;
}

void CWallDoor::MoveTo(int x, int z)
{
    if (m_pWall)
        m_pWall->MoveDoor(this, x, z);
}

void CWallDoor::ResizeTo(int x, int z)
{
    if (m_pWall)
        m_pWall->ResizeDoor(this, x, z);
}
