#include "render/TopOrthoViewCamera.h"

#include "render/CameraMatrices.h"
#include "render/Scene.h"

#include <QWidget>

#include <utility>

namespace {

CTopOrthoViewCamera::MapViewportSource& MapSource()
{
    static CTopOrthoViewCamera::MapViewportSource source;
    return source;
}

CTopOrthoViewCamera::ViewModeListener& ModeListener()
{
    static CTopOrthoViewCamera::ViewModeListener listener;
    return listener;
}

// Edges included on all sides.
bool Contains(const QRect& rect, const QPoint& p)
{
    return !rect.isEmpty() && p.x() >= rect.left() && p.x() <= rect.left() + rect.width()
        && p.y() >= rect.top() && p.y() <= rect.top() + rect.height();
}

} // namespace

CTopOrthoViewCamera::CTopOrthoViewCamera(QWidget* pWidget)
    : CCamera(pWidget)
{
}

CTopOrthoViewCamera::~CTopOrthoViewCamera() = default;

void CTopOrthoViewCamera::SetMapViewportSource(MapViewportSource source)
{
    MapSource() = std::move(source);
}

void CTopOrthoViewCamera::SetViewModeListener(ViewModeListener listener)
{
    ModeListener() = std::move(listener);
}

void CTopOrthoViewCamera::SetFrustum(
    float left, float right, float top, float bottom, float zNear, float zFar)
{
    SetZoomedExtents(left, right, top, bottom);
    m_fNear = zNear;
    m_fFar = zFar;
    m_mProjection = CameraMatrices::Ortho(m_fLeft, m_fRight, m_fBottom, m_fTop, zNear, zFar);
}

bool CTopOrthoViewCamera::IsOverviewCamera() const
{
    const CScene* scene = CScene::GetInstance();
    return scene && scene->GetOverviewCamera() == this;
}

QRect CTopOrthoViewCamera::MapRectInWidget() const
{
    if (!MapSource() || !m_pWidget)
        return QRect();
    const QRect map = MapSource()();
    if (map.width() <= 0 || map.height() <= 0)
        return QRect();
    const int viewHeight = m_pWidget->height();
    return QRect(map.x(), viewHeight - map.y() - map.height(), map.width(), map.height());
}

bool CTopOrthoViewCamera::HandleMouse(int buttons, int eventType, int x, int y, int wheelDelta)
{
    if (!IsOverviewCamera())
        return CCamera::HandleMouse(buttons, eventType, x, y, wheelDelta);
    // Outside the map the event is not even recorded: it belongs to the view below the map.
    if (!Contains(MapRectInWidget(), QPoint(x, y)))
        return false;
    CCamera::HandleMouse(buttons, eventType, x, y, wheelDelta);
    return m_nWheelDelta != 0 || (m_nPressedButtons & m_nDragButtons) != 0;
}

void CTopOrthoViewCamera::ReadInput()
{
    UpdateIfChanged();
}

void CTopOrthoViewCamera::UpdateIfChanged()
{
    RestorePoseAndZoomedVolume();
}

void CTopOrthoViewCamera::JumpToWalkThrough(const QRect& map)
{
    const float width = static_cast<float>(map.width());
    const float height = static_cast<float>(map.height());
    // The map shows [left, right] x [top, bottom] of the view volume around this camera's eye,
    // world -z at its top. Both coordinates are taken relative to the map's own corner, so the
    // walker lands on the point under the cursor.
    const float fromLeft = static_cast<float>(m_ptPress.x() - map.left());
    const float fromTop = static_cast<float>(m_ptPress.y() - map.top());
    const float wx = (fromLeft - width * 0.5f) * m_fRight * 2.0f / width + m_vEye.x;
    const float wz = (fromTop - height * 0.5f) * m_fTop * 2.0f / height + m_vEye.z;

    CScene* scene = CScene::GetInstance();
    scene->SetViewMode(CScene::kWalkThroughView);
    if (ModeListener())
        ModeListener()(scene->GetViewMode());
    if (scene->GetViewMode() == CScene::kWalkThroughView && scene->GetCurrentCamera()) {
        scene->GetCurrentCamera()->SetEyeLookAt(
            CVector3(wx, kWalkerEyeHeight, wz), CVector3(0.0f, kWalkerEyeHeight, 0.0f));
    }
    m_nPressedButtons = 0;
}

void CTopOrthoViewCamera::FrameMove()
{
    const bool dragging = (m_nPressedButtons & m_nDragButtons) != 0;
    if (dragging && IsOverviewCamera()) {
        const QRect map = MapRectInWidget();
        if (Contains(map, m_ptPress)) {
            JumpToWalkThrough(map);
            return;
        }
    }

    // A wheel step that would leave the zoom range is dropped whole, not clamped.
    const float old = m_fZoom;
    m_fZoom = m_fZoom - static_cast<float>(m_nWheelDelta) * m_fWheelSpeed;
    if (m_fZoom < kMinZoom || m_fZoom > kMaxZoom) {
        m_fZoom = old;
        m_nWheelDelta = 0;
    }
    if (m_nWheelDelta != 0) {
        SetFrustum(m_fLeft / old, m_fRight / old, m_fTop / old, m_fBottom / old, m_fNear, m_fFar);
        m_nWheelDelta = 0;
    }

    // The plan follows the cursor by a fixed number of units per pixel, whatever the zoom.
    if (dragging) {
        const int dx = m_ptCurrent.x() - m_ptPress.x();
        const int dy = m_ptCurrent.y() - m_ptPress.y();
        if (dx != 0 || dy != 0) {
            m_vEye.x -= static_cast<float>(dx) * m_fMoveSpeed;
            m_vEye.z -= static_cast<float>(dy) * m_fMoveSpeed;
            UpdateViewMatrix();
        }
    }
    FinishDragStep();
}
