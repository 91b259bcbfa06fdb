#pragma once

#include "core/Matrix4.h"
#include "core/Object.h"
#include "core/Plane.h"

#include <QPoint>

class CScene;
class QKeyEvent;
class QWidget;

// What a key does for a camera (CCamera::MapKey).
namespace CameraAction {
constexpr unsigned char kStepLeft = 0;
constexpr unsigned char kStepRight = 1;
constexpr unsigned char kForward = 2;
constexpr unsigned char kBackward = 3;
constexpr unsigned char kUp = 4;
constexpr unsigned char kDown = 5;
constexpr unsigned char kHome = 6;
constexpr unsigned char kControl = 7;
constexpr unsigned char kNone = 255;
constexpr int kCount = 8;
} // namespace CameraAction

// Base of the plan, orbit, walk-through and model-viewer cameras. Event handlers only record the
// input; Apply consumes it once per frame, moves the camera and loads its matrices into GL.
// The matrices are computed on the CPU, so everything but loading works without a GL context.
class CCamera : public CObject
{
public:
    // Mouse button bits, Qt's values.
    static constexpr int kLeftButton = 1;
    static constexpr int kRightButton = 2;
    static constexpr int kMiddleButton = 4;
    // Key state bits: held now, and pressed at some time.
    static constexpr unsigned char kKeyHeld = 0x01;
    static constexpr unsigned char kKeyPressed = 0x80;

    explicit CCamera(QWidget* pWidget);
    ~CCamera() override;

    void UpdateTransform() override { }
    void UpdateFromTransform() override { }

    virtual void Apply(CScene* scene);
    virtual void SetEyeLookAt(const CVector3& eye, const CVector3& lookAt);
    // The third argument is the top of the view volume, the fourth its bottom.
    virtual void SetFrustum(
        float left, float right, float top, float bottom, float zNear, float zFar)
        = 0;
    virtual void Reset();
    // buttons: Qt button bits; eventType: QEvent::Type. Always consumes the event.
    virtual bool HandleMouse(int buttons, int eventType, int x, int y, int wheelDelta);
    // event: the key event of a release (for its auto-repeat flag), or null.
    virtual bool HandleKey(int key, int eventType, const QKeyEvent* event);
    virtual void UpdateViewMatrix();
    virtual unsigned char MapKey(int key) const;
    virtual void FrameMove() = 0;
    virtual void ReadInput() = 0;
    // While Home is held: back to the pose of the last SetEyeLookAt and the requested zoom.
    virtual void UpdateIfChanged();
    virtual void UpdateElapsedTime(CScene* scene);
    virtual void OnApplied(CScene* /*scene*/) { }

    // Forgets held buttons, held keys and pending wheel turns. The view calls it when it loses
    // the focus, because the releases then go to another window and would never arrive here.
    void ClearRecordedInput();
    // Whether a held key moves the camera on every frame (Ctrl alone moves nothing).
    bool IsMovingByKeys() const;

    void SetSpeeds(float rotate, float move, float wheel);
    void SetZoom(float zoom);
    void SetMouseOptions(
        bool left, bool middle, bool right, bool option, bool recentre, bool vertical);
    void SetPerspective(float fovyDegrees, float aspect, float zNear, float zFar);

    void LoadViewMatrix() const;
    void LoadProjectionMatrix() const;
    // The camera's own axes in world coordinates.
    void GetViewAxes(CVector3& up, CVector3& right, CVector3& backward) const;
    // The upper right corner of the far plane, in eye space.
    CVector3 GetFarCorner() const;

    CVector3 GetEye() const { return m_vEye; }
    void SetEye(const CVector3& eye) { m_vEye = eye; }
    CVector3 GetDirection() const { return m_vDir; }
    CVector3 GetLookAt() const { return m_vLookAt; }

    QWidget* GetWidget() const { return m_pWidget; }
    void SetWidget(QWidget* pWidget);

    const CMatrix4& GetViewMatrix() const { return m_mView; }
    const CMatrix4& GetProjectionMatrix() const { return m_mProjection; }
    // 0 near, 1 far, 2 left, 3 right, 4 bottom, 5 top; inside points are on the positive side.
    const CPlane& GetFrustumPlane(int index) const { return m_aFrustumPlanes[index]; }

    float GetFovY() const { return m_fFovY; }
    float GetFovX() const { return m_fFovX; }
    float GetNear() const { return m_fNear; }
    float GetFar() const { return m_fFar; }
    float GetAspect() const { return m_fAspect; }
    float GetFocal() const { return m_fFocal; }
    float GetZoom() const { return m_fZoom; }
    float GetRequestedZoom() const { return m_fRequestedZoom; }
    float GetRotateSpeed() const { return m_fRotateSpeed; }
    float GetMoveSpeed() const { return m_fMoveSpeed; }
    float GetWheelSpeed() const { return m_fWheelSpeed; }

    int GetDragButtons() const { return m_nDragButtons; }
    int GetPressedButtons() const { return m_nPressedButtons; }
    bool GetRecentreCursor() const { return m_bRecentreCursor; }
    bool GetVerticalMove() const { return m_bVerticalMove; }
    QPoint GetPressPoint() const { return m_ptPress; }
    QPoint GetCurrentPoint() const { return m_ptCurrent; }
    int GetWheelDelta() const { return m_nWheelDelta; }
    unsigned char GetKeyState(int action) const;
    int GetElapsedMs() const { return m_nElapsedMs; }

    static bool IsKeyDown(unsigned char state) { return (state & kKeyHeld) != 0; }

protected:
    // The conversions every camera uses (single precision).
    static constexpr float kDegreesPerRadian = 57.29578f;
    static constexpr float kRadiansPerDegree = 0.01745329f;

    // Rebuilds the view matrix looking from eye to target with the up-vector rule.
    void BuildViewMatrix(const CVector3& target);
    // The view volume at unit distance: x from left to right, y from bottom to top.
    void BuildFrustumPlanes(float left, float right, float bottom, float top);
    // Uses the focal value and aspect of a perspective set-up.
    void BuildFrustumPlanes();
    // The perspective volume of the orbit, walk-through and model-viewer cameras from extents
    // already multiplied by the zoom: near, far, aspect, fields of view, planes and glFrustum.
    void SetFrustumVolume(
        float left, float right, float top, float bottom, float zNear, float zFar);
    // Stores the extents of a SetFrustum call times the zoom now in force.
    void SetZoomedExtents(float left, float right, float top, float bottom);
    // The SetFrustum of the orbit, walk-through and model-viewer cameras: the extents times the
    // zoom, then the perspective volume from them.
    void SetZoomedFrustumVolume(
        float left, float right, float top, float bottom, float zNear, float zFar);
    // Back to the eye and look-at of the last SetEyeLookAt, if the camera moved since.
    void RestoreSavedPose();
    // The Home-key restore of the cameras that keep their extents: the saved pose, then the view
    // volume set again through SetFrustum at the requested zoom.
    void RestorePoseAndZoomedVolume();
    // After a drag step: the cursor goes back to the press point, or the press point follows.
    void FinishDragStep();
    bool IsActionHeld(unsigned char action) const { return IsKeyDown(m_aKeyState[action]); }

    QWidget* m_pWidget = nullptr;
    CVector3 m_vSavedEye;
    CVector3 m_vSavedDir;
    CVector3 m_vSavedLookAt;
    CVector3 m_vEye;
    CVector3 m_vDir;
    CVector3 m_vLookAt;
    float m_fFovY = 0.0f;
    float m_fFovX = 0.0f;
    float m_fNear = 0.0f;
    float m_fFar = 0.0f;
    float m_fAspect = 0.0f;
    float m_fFocal = 0.0f;
    // The view volume's extents as SetZoomedExtents stored them, already multiplied by the zoom.
    float m_fLeft = 0.0f;
    float m_fRight = 0.0f;
    float m_fBottom = 0.0f;
    float m_fTop = 0.0f;
    CMatrix4 m_mView;
    CMatrix4 m_mProjection;
    CPlane m_aFrustumPlanes[6];
    int m_nDragButtons = 0;
    int m_nPressedButtons = 0;
    bool m_bOption = false;
    bool m_bVerticalMove = false;
    unsigned char m_aKeyState[CameraAction::kCount] = {};
    bool m_bRecentreCursor = false;
    QPoint m_ptPress;
    QPoint m_ptCurrent;
    int m_nWheelDelta = 0;
    float m_fRotateSpeed = 0.01f;
    float m_fMoveSpeed = 5.0f;
    float m_fWheelSpeed = 0.1f;
    float m_fZoom = 1.0f;
    float m_fRequestedZoom = 1.0f;
    int m_nElapsedMs = 0;
};
