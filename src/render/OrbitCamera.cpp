/*
 * Keeps an eye on a sphere around the look-at point, as a radius and two angles, and turns input
 * into moves on it. TakeOrbitPose derives those values from an eye and look-at already set.
 * OrbitStep and WheelStep then move the eye from them. CanZoomTo enforces the radius bounds that
 * subclasses set.
 */
#include "render/OrbitCamera.h"

#include <cmath>

namespace {
constexpr float kAngleEpsilon = 0.00001f;
} // namespace

COrbitCamera::COrbitCamera(QWidget* pWidget)
    : CCamera(pWidget)
{
}

COrbitCamera::~COrbitCamera() = default;

void COrbitCamera::SetFrustum(
    float left, float right, float top, float bottom, float zNear, float zFar)
{
    SetZoomedFrustumVolume(left, right, top, bottom, zNear, zFar);
}

void COrbitCamera::Reset()
{
    CCamera::Reset();
    m_fRadius = m_fTheta = m_fPhi = 0.0f;
    m_fMinRadius = 0.0f;
    m_fMaxRadius = kUnboundedRadius;
    m_vLookAt = CVector3();
}

void COrbitCamera::ReadInput()
{
    UpdateIfChanged();
}

void COrbitCamera::UpdateIfChanged()
{
    RestorePoseAndZoomedVolume();
}

bool COrbitCamera::CanZoomTo(const CVector3& candidateEye)
{
    const float distance = (candidateEye - m_vLookAt).Length();
    if (distance < m_fMinRadius || distance > m_fMaxRadius)
        return false;
    m_fRadius = distance;
    return true;
}

float COrbitCamera::TakeOrbitPose()
{
    const float distance = (m_vLookAt - m_vEye).Length();
    m_fRadius = distance;
    const CVector3& d = m_vDir;
    // Example: an eye at (0, 2000, 2000) on the origin gives d = (0, -0.707, -0.707), so theta is
    // 45 and phi is 0, from which OrbitStep rebuilds the same eye.
    m_fTheta = std::atan2(std::sqrt(d.x * d.x + d.z * d.z), -d.y) * kDegreesPerRadian;
    // The azimuth of the eye about the look-at point, in the convention OrbitStep places the eye
    // with (eye - look-at = -d), so the first orbit step continues from this pose. Any azimuth
    // is valid, the eye may stand on the -z side.
    m_fPhi = std::atan2(-d.x, -d.z) * kDegreesPerRadian;
    return distance;
}

void COrbitCamera::OrbitStep(float dx, float dy)
{
    const float theta = m_fTheta + dy * m_fRotateSpeed;
    if (IsPolarAngleAllowed(theta))
        m_fTheta = theta;
    m_fPhi += dx * m_fRotateSpeed;
    // After a step smaller than a full turn, this keeps phi between about minus epsilon and 360.
    if (m_fPhi > 360.0f)
        m_fPhi -= 360.0f;
    else if (m_fPhi < -kAngleEpsilon)
        m_fPhi += 360.0f;
    const float t = m_fTheta * kRadiansPerDegree;
    const float p = m_fPhi * kRadiansPerDegree;
    m_vEye = m_vLookAt
        + CVector3(std::sin(p) * std::sin(t), std::cos(t), std::cos(p) * std::sin(t)) * m_fRadius;
    m_vDir = (m_vLookAt - m_vEye).Normalize();
}

void COrbitCamera::WheelStep()
{
    if (m_nWheelDelta == 0)
        return;
    // m_vDir points at the look-at point, so a positive turn moves the eye closer.
    const CVector3 candidate
        = m_vEye + m_vDir * (static_cast<float>(m_nWheelDelta) * m_fWheelSpeed);
    if (CanZoomTo(candidate))
        m_vEye = candidate;
    // The turn is consumed even when refused, so refused turns do not pile up.
    m_nWheelDelta = 0;
}
