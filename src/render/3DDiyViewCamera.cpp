/*
 * Drives the 3D view's orbit camera once per frame: a left drag pans eye and look-at together, a
 * right drag orbits, then the wheel step runs, and the view matrix is rebuilt only when the eye or
 * look-at moved.
 */
#include "render/3DDiyViewCamera.h"

#include <algorithm>

namespace {
constexpr float kAngleEpsilon = 0.00001f;
} // namespace

C3DDiyViewCamera::C3DDiyViewCamera(QWidget* pWidget)
    : COrbitCamera(pWidget)
{
}

C3DDiyViewCamera::C3DDiyViewCamera(QWidget* pWidget, float maxAngle)
    : COrbitCamera(pWidget)
    , m_fMaxAngle(maxAngle)
{
}

C3DDiyViewCamera::~C3DDiyViewCamera() = default;

void C3DDiyViewCamera::SetEyeLookAt(const CVector3& eye, const CVector3& lookAt)
{
    CCamera::SetEyeLookAt(eye, lookAt);
    // The radius limits follow the distance TakeOrbitPose returns: 1000 gives 100 to 5000 (20000
    // capped), 200 gives 50 (20 raised) to 4000.
    const float distance = TakeOrbitPose();
    m_fMinRadius = std::max(0.1f * distance, 50.0f);
    m_fMaxRadius = std::min(20.0f * distance, 5000.0f);
}

void C3DDiyViewCamera::Reset()
{
    COrbitCamera::Reset();
    // Reset narrows the largest polar angle to 60, below the 90 a camera built without one starts
    // with.
    m_fMaxAngle = 60.0f;
}

bool C3DDiyViewCamera::IsPolarAngleAllowed(float theta) const
{
    // Both ends are exclusive with the margin, so with a largest angle of 60 neither 0 nor 60 is
    // allowed.
    return theta > kAngleEpsilon && m_fMaxAngle > theta + kAngleEpsilon;
}

void C3DDiyViewCamera::FrameMove()
{
    const CVector3 oldEye = m_vEye;
    const CVector3 oldLookAt = m_vLookAt;
    // Only buttons that are both pressed and drag buttons count; dx and dy are measured from
    // m_ptPress to m_ptCurrent.
    const int held = m_nPressedButtons & m_nDragButtons;
    const float dx = static_cast<float>(m_ptCurrent.x() - m_ptPress.x());
    const float dy = static_cast<float>(m_ptCurrent.y() - m_ptPress.y());
    const bool moved = dx != 0.0f || dy != 0.0f;

    if ((held & kLeftButton) && moved) {
        CVector3 up, right, backward;
        GetViewAxes(up, right, backward);
        const CVector3 shift = up * (dy * m_fMoveSpeed) - right * (dx * m_fMoveSpeed);
        m_vLookAt += shift;
        m_vEye += shift;
        m_vDir = (m_vLookAt - m_vEye).Normalize();
    }
    if ((held & kRightButton) && moved)
        OrbitStep(dx, dy);
    WheelStep();

    FinishDragStep();
    // Comparing with the pose saved on entry skips the matrix rebuild on frames where nothing
    // moved.
    if (m_vEye != oldEye || m_vLookAt != oldLookAt)
        UpdateViewMatrix();
}
