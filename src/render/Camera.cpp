/*
 * Records mouse and key input as button bits, per-action key bytes, press and current points and a
 * wheel delta, and each frame Apply hands that input to the derived camera's ReadInput and
 * FrameMove, then loads the projection and view matrices. SetEyeLookAt fixes the pose and also
 * saves it, so the Home key can return to it later. The projection, the view matrix and six
 * eye-space frustum planes are computed on the CPU through CameraMatrices, and GL is touched only
 * when a context is current. The extents kept in m_fLeft to m_fTop already include the zoom, so
 * any code that reads them back divides by the zoom first.
 */
#include "render/Camera.h"

#include "core/GL.h"
#include "platform/Clock.h"
#include "platform/GLContext.h"
#include "render/CameraMatrices.h"
#include "render/Scene.h"

#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include <cassert>
#include <cmath>

namespace {

// True only for exactly one of the three bits: a chord such as left plus right (1 | 2 = 3) is
// rejected, so it never changes the pressed mask.
bool IsSingleButton(int buttons)
{
    return buttons == CCamera::kLeftButton || buttons == CCamera::kRightButton
        || buttons == CCamera::kMiddleButton;
}

// With no current context this returns silently. Otherwise the top of the chosen stack becomes
// identity times the matrix, which is the matrix itself.
void LoadMatrix(GLenum mode, const CMatrix4& matrix)
{
    if (!HasCurrentGLContext())
        return;
    glMatrixMode(mode);
    glLoadIdentity();
    glMultMatrixf(matrix);
}

} // namespace

CCamera::CCamera(QWidget* pWidget)
    : m_pWidget(pWidget)
{
    assert(pWidget);
}

CCamera::~CCamera() = default;

// The assert applies only in debug builds; in release builds a null widget is ignored and the
// previous widget is kept.
void CCamera::SetWidget(QWidget* pWidget)
{
    assert(pWidget);
    if (pWidget)
        m_pWidget = pWidget;
}

// Input is read before FrameMove so the move sees this frame's input. The view matrix is loaded
// last, which leaves GL_MODELVIEW as the current matrix mode.
void CCamera::Apply(CScene* /*scene*/)
{
    ReadInput();
    FrameMove();
    LoadProjectionMatrix();
    LoadViewMatrix();
}

// For example, eye (0,0,5) and look-at (0,0,0) give the direction (0,0,-1). The pose is also
// copied to the saved fields that RestoreSavedPose returns to.
void CCamera::SetEyeLookAt(const CVector3& eye, const CVector3& lookAt)
{
    CVector3 target = lookAt;
    CVector3 direction = lookAt - eye;
    if (direction.SquaredLength() == 0.0f) {
        // A look-at point on the eye has no direction: keep looking the way the camera looked
        // (towards -z when it never did), so the view cannot collapse.
        direction = m_vDir.SquaredLength() > 0.0f ? m_vDir : CVector3(0.0f, 0.0f, -1.0f);
        direction.Normalize();
        target = eye + direction;
    }
    m_vEye = eye;
    m_vDir = direction.Normalize();
    m_vLookAt = target;
    m_vSavedEye = m_vEye;
    m_vSavedDir = m_vDir;
    m_vSavedLookAt = m_vLookAt;
    BuildViewMatrix(m_vLookAt);
}

void CCamera::BuildViewMatrix(const CVector3& target)
{
    const CVector3 worldUp(0.0f, 1.0f, 0.0f);
    // Looking straight up or down, world -z becomes the top of the view.
    const CVector3 up = m_vDir.Cross(worldUp) != CVector3() ? worldUp : CVector3(0.0f, 0.0f, -1.0f);
    // A direction parallel to world y, for example (0,-1,0), has a zero cross product with it and
    // would make a degenerate look-at, so -z is used as the up vector instead.
    m_mView = CameraMatrices::LookAt(m_vEye, target, up);
}

void CCamera::UpdateViewMatrix()
{
    // Looks one unit along m_vDir, for moves that change the eye or the direction without setting
    // a look-at point.
    BuildViewMatrix(m_vEye + m_vDir);
}

// The saved pose, the look-at point, speeds, zoom, widget and elapsed time are left as they are.
void CCamera::Reset()
{
    m_vEye = CVector3();
    m_vDir = CVector3();
    for (CPlane& plane : m_aFrustumPlanes)
        plane = CPlane();
    m_fFovY = m_fFovX = m_fNear = m_fFar = m_fAspect = m_fFocal = 0.0f;
    m_fLeft = m_fRight = m_fBottom = m_fTop = 0.0f;
    m_nDragButtons = 0;
    m_nPressedButtons = 0;
    m_bOption = false;
    for (unsigned char& state : m_aKeyState)
        state = 0;
    m_bRecentreCursor = false;
    m_bVerticalMove = false;
    m_ptPress = QPoint();
    m_ptCurrent = QPoint();
    m_nWheelDelta = 0;
    m_mView.SetIdentity();
    m_mProjection.SetIdentity();
}

bool CCamera::HandleMouse(int buttons, int eventType, int x, int y, int wheelDelta)
{
    switch (eventType) {
    case QEvent::MouseButtonRelease:
        // Only the press and release of a single button change the pressed mask.
        if (IsSingleButton(buttons))
            m_nPressedButtons &= ~buttons;
        break;
    case QEvent::MouseButtonPress:
        if (IsSingleButton(buttons))
            m_nPressedButtons |= buttons;
        // Both points are set on a press, so a drag starts with a zero delta.
        m_ptPress = QPoint(x, y);
        m_ptCurrent = QPoint(x, y);
        break;
    case QEvent::MouseMove:
        m_ptCurrent = QPoint(x, y);
        break;
    case QEvent::Wheel:
        // The delta is overwritten, not summed, so only the last wheel event before a frame
        // counts.
        m_nWheelDelta = wheelDelta;
        break;
    default:
        break;
    }
    return true;
}

bool CCamera::HandleKey(int key, int eventType, const QKeyEvent* event)
{
    const unsigned char action = MapKey(key);
    if (action >= CameraAction::kCount)
        return true;
    // A press sets both held and pressed. A release clears only the held bit, so the pressed bit
    // stays until ClearRecordedInput or Reset. Auto-repeat releases are skipped so that a key held
    // down never reads as let go.
    if (eventType == QEvent::KeyPress)
        m_aKeyState[action] = kKeyPressed | kKeyHeld;
    else if (!event || !event->isAutoRepeat())
        m_aKeyState[action] &= static_cast<unsigned char>(~kKeyHeld);
    return true;
}

unsigned char CCamera::MapKey(int key) const
{
    switch (key) {
    case Qt::Key_A:
    case Qt::Key_Left:
        return CameraAction::kStepLeft;
    case Qt::Key_D:
    case Qt::Key_Right:
        return CameraAction::kStepRight;
    case Qt::Key_W:
    case Qt::Key_Up:
        return CameraAction::kForward;
    case Qt::Key_S:
    case Qt::Key_Down:
        return CameraAction::kBackward;
    case Qt::Key_E:
    case Qt::Key_PageUp:
        return CameraAction::kUp;
    case Qt::Key_Q:
    case Qt::Key_PageDown:
        return CameraAction::kDown;
    case Qt::Key_Home:
        return CameraAction::kHome;
    case Qt::Key_Control:
        return CameraAction::kControl;
    default:
        return CameraAction::kNone;
    }
}

unsigned char CCamera::GetKeyState(int action) const
{
    // Out-of-range actions, including kNone (255), read as 0.
    if (action < 0 || action >= CameraAction::kCount)
        return 0;
    return m_aKeyState[action];
}

void CCamera::ClearRecordedInput()
{
    m_nPressedButtons = 0;
    for (unsigned char& state : m_aKeyState)
        state = 0;
    m_nWheelDelta = 0;
    // The press point moves to the last known cursor position, so the next drag does not jump. The
    // drag options are kept.
    m_ptPress = m_ptCurrent;
}

bool CCamera::IsMovingByKeys() const
{
    for (int action = 0; action < CameraAction::kCount; ++action) {
        // Home counts as movement while it is held.
        if (action != CameraAction::kControl && IsKeyDown(m_aKeyState[action]))
            return true;
    }
    return false;
}

void CCamera::RestoreSavedPose()
{
    // The comparison avoids rebuilding the view on every frame that Home is held once the camera
    // is already back at the saved pose.
    if (m_vEye != m_vSavedEye || m_vLookAt != m_vSavedLookAt || m_vDir != m_vSavedDir)
        SetEyeLookAt(m_vSavedEye, m_vSavedLookAt);
}

void CCamera::RestorePoseAndZoomedVolume()
{
    if (!IsActionHeld(CameraAction::kHome))
        return;
    RestoreSavedPose();
    if (m_fRequestedZoom != m_fZoom) {
        // The stored extents contain the old zoom. For example, m_fLeft -2 at zoom 2 is passed on
        // as -1. m_fZoom is updated first, so a SetFrustum built on SetZoomedExtents stores -0.5
        // at a requested zoom of 0.5.
        const float old = m_fZoom;
        m_fZoom = m_fRequestedZoom;
        SetFrustum(m_fLeft / old, m_fRight / old, m_fTop / old, m_fBottom / old, m_fNear, m_fFar);
    }
}

void CCamera::UpdateIfChanged()
{
    if (!IsActionHeld(CameraAction::kHome))
        return;
    RestoreSavedPose();
    if (m_fRequestedZoom != m_fZoom) {
        m_fZoom = m_fRequestedZoom;
        // Reruns SetPerspective with the stored field of view, aspect, near and far values.
        SetPerspective(m_fFovY, m_fAspect, m_fNear, m_fFar);
    }
}

void CCamera::UpdateElapsedTime(CScene* scene)
{
    const Clock::Milliseconds now = Clock::NowMs();
    if (!scene) {
        m_nElapsedMs = 0;
        return;
    }
    // For example, a start time of 1000 and now 1016 give 16 ms. Moving the start time to now
    // makes the next call measure a single frame.
    m_nElapsedMs = static_cast<int>(now - scene->GetStartTime());
    scene->SetStartTime(now);
}

void CCamera::FinishDragStep()
{
    // When recentring, the cursor is moved back to the press point in global coordinates, so every
    // delta is measured from that fixed point. Otherwise the press point follows the cursor, so
    // the deltas add up step by step.
    if (m_bRecentreCursor) {
        if (m_pWidget)
            QCursor::setPos(m_pWidget->mapToGlobal(m_ptPress));
    } else {
        m_ptPress = m_ptCurrent;
    }
}

void CCamera::SetSpeeds(float rotate, float move, float wheel)
{
    m_fRotateSpeed = rotate;
    m_fMoveSpeed = move;
    m_fWheelSpeed = wheel;
}

void CCamera::SetZoom(float zoom)
{
    m_fZoom = zoom;
    m_fRequestedZoom = zoom;
}

void CCamera::SetMouseOptions(
    bool left, bool middle, bool right, bool option, bool recentre, bool vertical)
{
    // For example, left plus right gives 1 | 2 = 3.
    m_nDragButtons
        = (left ? kLeftButton : 0) | (middle ? kMiddleButton : 0) | (right ? kRightButton : 0);
    m_bOption = option;
    m_bRecentreCursor = recentre;
    m_bVerticalMove = vertical;
}

void CCamera::SetPerspective(float fovyDegrees, float aspect, float zNear, float zFar)
{
    m_fFovY = fovyDegrees;
    m_fAspect = aspect;
    m_fNear = zNear;
    m_fFar = zFar;
    // For fovy 90 and aspect 1 the focal value is 1/(1·tan 45°) = 1, and fovx is 2·atan2(1,1) =
    // 90. For aspect 2 the focal value is 0.5 and fovx is about 126.9.
    m_fFocal = 1.0f / (aspect * std::tan(fovyDegrees * 0.5f * kRadiansPerDegree));
    m_fFovX = 2.0f * std::atan2(1.0f, m_fFocal) * kDegreesPerRadian;
    // The focal value serves as the near distance from here on.
    m_fNear = m_fFocal;
    // The planes come before the projection, and both use the near value after it was replaced by
    // the focal value.
    BuildFrustumPlanes();
    m_mProjection = CameraMatrices::Perspective(m_fFovY, m_fAspect, m_fNear, m_fFar);
}

void CCamera::BuildFrustumPlanes()
{
    // Half the width and height of the view volume at unit distance.
    const float halfWidth = m_fFocal != 0.0f ? 1.0f / m_fFocal : 0.0f;
    // Focal 1 and aspect 1 give ±1 in each axis. A zero focal value or aspect gives 0 instead of
    // dividing by zero.
    const float halfHeight = m_fAspect != 0.0f ? halfWidth / m_fAspect : 0.0f;
    BuildFrustumPlanes(-halfWidth, halfWidth, -halfHeight, halfHeight);
}

void CCamera::BuildFrustumPlanes(float left, float right, float bottom, float top)
{
    // Eye space looks down -z, so the near plane faces -z and the far plane faces +z. A left
    // extent of -1 gives a side plane whose normal (1,0,-1) lies at 45°.
    m_aFrustumPlanes[0] = CPlane(CVector3(0.0f, 0.0f, -1.0f), -m_fNear);
    m_aFrustumPlanes[1] = CPlane(CVector3(0.0f, 0.0f, 1.0f), m_fFar);
    // Side planes pass through the eye; a point (x, y, z) is inside when x > left * -z etc.
    m_aFrustumPlanes[2] = CPlane(CVector3(1.0f, 0.0f, left), 0.0f).Normalize();
    m_aFrustumPlanes[3] = CPlane(CVector3(-1.0f, 0.0f, -right), 0.0f).Normalize();
    m_aFrustumPlanes[4] = CPlane(CVector3(0.0f, 1.0f, bottom), 0.0f).Normalize();
    m_aFrustumPlanes[5] = CPlane(CVector3(0.0f, -1.0f, -top), 0.0f).Normalize();
}

void CCamera::SetZoomedExtents(float left, float right, float top, float bottom)
{
    m_fLeft = left * m_fZoom;
    m_fRight = right * m_fZoom;
    m_fTop = top * m_fZoom;
    m_fBottom = bottom * m_fZoom;
}

void CCamera::SetZoomedFrustumVolume(
    float left, float right, float top, float bottom, float zNear, float zFar)
{
    // This must run first, because SetFrustumVolume reads the members it writes.
    SetZoomedExtents(left, right, top, bottom);
    SetFrustumVolume(m_fLeft, m_fRight, m_fTop, m_fBottom, zNear, zFar);
}

void CCamera::SetFrustumVolume(
    float left, float right, float top, float bottom, float zNear, float zFar)
{
    m_fNear = zNear;
    m_fFar = zFar;
    // For example, left -1, right 1, top 0.75 and bottom -0.75 give 2/1.5 ≈ 1.33. Equal top and
    // bottom give 0.
    m_fAspect = top != bottom ? (right - left) / (top - bottom) : 0.0f;
    m_fFovY = 2.0f * std::atan2(-top, zNear) * kDegreesPerRadian;
    m_fFocal = zNear;
    m_fFovX = 2.0f * std::atan2(m_fAspect, m_fFocal) * kDegreesPerRadian;
    // Dividing by the near distance scales the extents to unit distance. A near value of zero or
    // less leaves the previous planes unchanged.
    if (zNear > 0.0f)
        BuildFrustumPlanes(left / zNear, right / zNear, bottom / zNear, top / zNear);
    m_mProjection = CameraMatrices::Frustum(left, right, bottom, top, zNear, zFar);
}

void CCamera::LoadViewMatrix() const
{
    LoadMatrix(GL_MODELVIEW, m_mView);
}

void CCamera::LoadProjectionMatrix() const
{
    LoadMatrix(GL_PROJECTION, m_mProjection);
}

void CCamera::GetViewAxes(CVector3& up, CVector3& right, CVector3& backward) const
{
    // The camera looks down eye -z, so the third axis returned points backward.
    const CMatrix4 inverse = m_mView.Inverse();
    const CVector4 row0 = inverse.GetRow(0);
    const CVector4 row1 = inverse.GetRow(1);
    const CVector4 row2 = inverse.GetRow(2);
    right = CVector3(row0.x, row0.y, row0.z);
    up = CVector3(row1.x, row1.y, row1.z);
    backward = CVector3(row2.x, row2.y, row2.z);
}

CVector3 CCamera::GetFarCorner() const
{
    // For fovy 90, far 100 and aspect 1.5 the corner is (150, 100, -100).
    const float t = std::tan(m_fFovY * 0.5f * kRadiansPerDegree);
    return CVector3(t * m_fFar * m_fAspect, t * m_fFar, -m_fFar);
}
