#pragma once

#include "render/Camera.h"

#include <QRect>

#include <functional>

// The orthographic top-down camera: the plan view's camera and, as a second instance, the camera
// of the corner overview map. A drag pans, the wheel zooms; on the overview camera a click into
// the map jumps to the walk-through at the clicked point.
class CTopOrthoViewCamera : public CCamera
{
public:
    // The corner map's viewport in GL convention (y measured from the bottom of the view).
    using MapViewportSource = std::function<QRect()>;
    // Told the scene's view mode after a click into the map switched to the walk-through.
    using ViewModeListener = std::function<void(int viewMode)>;

    explicit CTopOrthoViewCamera(QWidget* pWidget);
    ~CTopOrthoViewCamera() override;

    void SetFrustum(
        float left, float right, float top, float bottom, float zNear, float zFar) override;
    // The overview camera takes only events inside the map that drive it (see the .cpp).
    bool HandleMouse(int buttons, int eventType, int x, int y, int wheelDelta) override;
    void FrameMove() override;
    void ReadInput() override;
    void UpdateIfChanged() override;

    // The view volume, already multiplied by the zoom.
    float GetLeft() const { return m_fLeft; }
    float GetRight() const { return m_fRight; }
    float GetBottom() const { return m_fBottom; }
    float GetTop() const { return m_fTop; }

    // The corner map registers where it draws; without a source there is no map to click.
    static void SetMapViewportSource(MapViewportSource source);
    static void SetViewModeListener(ViewModeListener listener);

    static constexpr float kMinZoom = 0.01f;
    static constexpr float kMaxZoom = 5.0f;
    // Eye height of the walker placed by a click into the map.
    static constexpr float kWalkerEyeHeight = 170.0f;

private:
    bool IsOverviewCamera() const;
    // The map rectangle in widget coordinates (y from the top); empty without a map.
    QRect MapRectInWidget() const;
    void JumpToWalkThrough(const QRect& map);
};
