/*
 * Specialises the orbit camera for one model: each frame it reads input, turns a drag into an
 * orbit step and a wheel turn into a bounded dolly, then loads the matrices.
 */
#include "render/ModelViewerCamera.h"

namespace {
constexpr float kMinPolarAngle = 0.00001f;
constexpr float kMaxPolarAngle = 179.99998f;
} // namespace

CModelViewerCamera::CModelViewerCamera(QWidget* pWidget)
    : COrbitCamera(pWidget)
{
}

CModelViewerCamera::~CModelViewerCamera() = default;

void CModelViewerCamera::Apply(CScene* scene)
{
    UpdateElapsedTime(scene);
    ReadInput();
    FrameMove();
    LoadProjectionMatrix();
    LoadViewMatrix();
    OnApplied(scene);
}

void CModelViewerCamera::SetEyeLookAt(const CVector3& eye, const CVector3& lookAt)
{
    CCamera::SetEyeLookAt(eye, lookAt);
    const float distance = TakeOrbitPose();
    m_fMinRadius = 0.1f * distance;
    if (m_fMinRadius < 1.0f)
        m_fMinRadius = 50.0f;
    m_fMaxRadius = 10.0f * distance;
    if (m_fMaxRadius > 10.0f)
        m_fMaxRadius = 5000.0f;
}

bool CModelViewerCamera::IsPolarAngleAllowed(float theta) const
{
    // Both bounds are inclusive and keep the eye just off both poles.
    return theta >= kMinPolarAngle && theta <= kMaxPolarAngle;
}

void CModelViewerCamera::FrameMove()
{
    const CVector3 oldEye = m_vEye;
    // Offsets run from the press point, not the last frame. Orbiting needs a held drag button and
    // a moved pointer, while the wheel step runs every frame.
    const float dx = static_cast<float>(m_ptCurrent.x() - m_ptPress.x());
    const float dy = static_cast<float>(m_ptCurrent.y() - m_ptPress.y());

    if ((m_nPressedButtons & m_nDragButtons) != 0 && (dx != 0.0f || dy != 0.0f))
        OrbitStep(dx, dy);
    WheelStep();

    FinishDragStep();
    // The view matrix is rebuilt only when the eye actually moved.
    if (m_vEye != oldEye)
        UpdateViewMatrix();
}
