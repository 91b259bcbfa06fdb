/*
 * Keeps a window's top, bottom, model height and model centre (m_dModelPosition[1]) in step, and
 * leaves horizontal placement, dragging and widening to the wall. Each bounded height setter
 * rewrites the model height as top minus bottom and the centre as their midpoint.
 */
#include "building/WallWindow.h"

#include "building/Wall.h"

#include <algorithm>

CWallWindow::CWallWindow()
    : CWallOpening(ObjectType::kWindow, "Window")
{
}

CWallWindow::~CWallWindow() = default;

CWallWindow* CWallWindow::CreateOnWall(CWall* wall, int x, int z)
{
    // FitOpening gives this window's m_dPosition the fitted position, which CreateWindow then
    // uses.
    if (!wall || !wall->FitOpening(x, z, kPlacementWidth, m_dPosition))
        return nullptr;
    return wall->CreateWindow(m_dPosition, kPlacementWidth);
}

void CWallWindow::SetWidth(double width)
{
    m_dWidth = width;
    BuildMesh();
}

void CWallWindow::SetTop(double top)
{
    // For a wall of height 280 and a bottom of 100, only tops from 101 to 279 are taken.
    if (!m_pWall || top < m_dBottom + 1.0 || top > double(m_pWall->GetHeight()) - 1.0)
        return;
    m_dTop = top;
    m_dModelHeight = top - m_dBottom;
    m_dModelPosition[1] = (top + m_dBottom) / 2.0;
}

void CWallWindow::SetBottom(double bottom)
{
    if (bottom > m_dTop - 1.0 || bottom < 1.0)
        return;
    m_dBottom = bottom;
    m_dModelHeight = m_dTop - bottom;
    m_dModelPosition[1] = (m_dTop + bottom) / 2.0;
}

void CWallWindow::SetHeight(double height)
{
    if (!(height > 0.0))
        return;
    const double centre = m_dModelPosition[1];
    // Clamping moves the centre: centre 40 and height 100 give bottom 1 and top 90, so the centre
    // becomes 45.5.
    m_dBottom = std::max(1.0, centre - height / 2.0);
    m_dTop = centre + height / 2.0;
    if (m_pWall)
        m_dTop = std::min(m_dTop, double(m_pWall->GetHeight()) - 1.0);
    m_dModelHeight = m_dTop - m_dBottom;
    m_dModelPosition[1] = (m_dTop + m_dBottom) / 2.0;
}

void CWallWindow::SetCentreHeight(double centre)
{
    m_dModelPosition[1] = centre;
    m_dTop = centre + m_dModelHeight / 2.0;
    m_dBottom = centre - m_dModelHeight / 2.0;
    UpdateTransform();
}

void CWallWindow::SetRecordHeights(double top, double bottom)
{
    // Taken as read, without the bounds the setters apply; the model centre is left as it is.
    m_dTop = top;
    m_dBottom = bottom;
    m_dModelHeight = top - bottom;
}

void CWallWindow::GetRecordHeights(double& top, double& bottom) const
{
    top = m_dTop;
    bottom = m_dBottom;
}

void CWallWindow::MoveTo(int x, int z)
{
    if (m_pWall)
        m_pWall->MoveWindow(this, x, z);
}

void CWallWindow::ResizeTo(int x, int z)
{
    if (m_pWall)
        m_pWall->ResizeWindow(this, x, z);
}
