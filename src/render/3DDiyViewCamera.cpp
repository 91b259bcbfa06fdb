#include "render/3DDiyViewCamera.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kAngleEpsilon = 0.00001f;
} // namespace

C3DDiyViewCamera::C3DDiyViewCamera(QWidget* pWidget)
    : CCamera(pWidget)
{
}

C3DDiyViewCamera::C3DDiyViewCamera(QWidget* pWidget, float maxAngle)
    : CCamera(pWidget)
    , m_fMaxAngle(maxAngle)
{
}

C3DDiyViewCamera::~C3DDiyViewCamera() = default;

void C3DDiyViewCamera::SetEyeLookAt(const CVector3& eye, const CVector3& lookAt)
{
    CCamera::SetEyeLookAt(eye, lookAt);
    const float distance = (m_vLookAt - m_vEye).Length();
    m_fRadius = distance;
    const CVector3& d = m_vDir;
    m_fTheta = std::atan2(std::sqrt(d.x * d.x + d.z * d.z), -d.y) * kDegreesPerRadian;
    // The azimuth of the eye about the look-at point, in the convention FrameMove places the eye
    // with (eye - look-at = -d), so the first orbit step continues from this pose. Any azimuth
    // is valid, the eye may stand on the -z side.
    m_fPhi = std::atan2(-d.x, -d.z) * kDegreesPerRadian;
    m_fMinRadius = std::max(0.1f * distance, 50.0f);
    m_fMaxRadius = std::min(20.0f * distance, 5000.0f);
}

void C3DDiyViewCamera::SetFrustum(
    float left, float right, float top, float bottom, float zNear, float zFar)
{
    m_fLeft = left * m_fZoom;
    m_fRight = right * m_fZoom;
    m_fTop = top * m_fZoom;
    m_fBottom = bottom * m_fZoom;
    SetFrustumVolume(m_fLeft, m_fRight, m_fTop, m_fBottom, zNear, zFar);
}

void C3DDiyViewCamera::Reset()
{
    CCamera::Reset();
    m_fLeft = m_fRight = m_fBottom = m_fTop = 0.0f;
    m_fRadius = m_fTheta = m_fPhi = 0.0f;
    m_fMinRadius = 0.0f;
    m_fMaxRadius = kUnboundedRadius;
    m_fMaxAngle = 60.0f;
    m_vLookAt = CVector3();
}

void C3DDiyViewCamera::ReadInput()
{
    UpdateIfChanged();
}

void C3DDiyViewCamera::UpdateIfChanged()
{
    if (!IsActionHeld(CameraAction::kHome))
        return;
    RestoreSavedPose();
    if (m_fRequestedZoom != m_fZoom) {
        const float old = m_fZoom;
        m_fZoom = m_fRequestedZoom;
        SetFrustum(m_fLeft / old, m_fRight / old, m_fTop / old, m_fBottom / old, m_fNear, m_fFar);
    }
}

bool C3DDiyViewCamera::CanZoomTo(const CVector3& candidateEye)
{
    const float distance = (candidateEye - m_vLookAt).Length();
    if (distance < m_fMinRadius || distance > m_fMaxRadius)
        return false;
    m_fRadius = distance;
    return true;
}

void C3DDiyViewCamera::FrameMove()
{
    const CVector3 oldEye = m_vEye;
    const CVector3 oldLookAt = m_vLookAt;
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

    if ((held & kRightButton) && moved) {
        // A polar step that would reach the vertical axis or the limit is dropped, not clamped.
        const float theta = m_fTheta + dy * m_fRotateSpeed;
        if (theta > kAngleEpsilon && m_fMaxAngle > theta + kAngleEpsilon)
            m_fTheta = theta;
        m_fPhi += dx * m_fRotateSpeed;
        if (m_fPhi > 360.0f)
            m_fPhi -= 360.0f;
        else if (m_fPhi < -kAngleEpsilon)
            m_fPhi += 360.0f;
        const float t = m_fTheta * kRadiansPerDegree;
        const float p = m_fPhi * kRadiansPerDegree;
        m_vEye = m_vLookAt
            + CVector3(std::sin(p) * std::sin(t), std::cos(t), std::cos(p) * std::sin(t))
                * m_fRadius;
        m_vDir = (m_vLookAt - m_vEye).Normalize();
    }

    if (m_nWheelDelta != 0) {
        const CVector3 candidate
            = m_vEye + m_vDir * (static_cast<float>(m_nWheelDelta) * m_fWheelSpeed);
        if (CanZoomTo(candidate))
            m_vEye = candidate;
        m_nWheelDelta = 0;
    }

    FinishDragStep();
    if (m_vEye != oldEye || m_vLookAt != oldLookAt)
        UpdateViewMatrix();
}
