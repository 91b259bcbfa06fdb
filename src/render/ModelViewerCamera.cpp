#include "render/ModelViewerCamera.h"

#include <cmath>

namespace {
constexpr float kAngleEpsilon = 0.00001f;
constexpr float kMaxPolarAngle = 179.99998f;
} // namespace

CModelViewerCamera::CModelViewerCamera(QWidget* pWidget)
    : CCamera(pWidget)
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
    const float distance = (m_vLookAt - m_vEye).Length();
    m_fRadius = distance;
    const CVector3& d = m_vDir;
    m_fTheta = std::atan2(std::sqrt(d.x * d.x + d.z * d.z), -d.y) * kDegreesPerRadian;
    // The eye's azimuth in the convention FrameMove places the eye with.
    m_fPhi = std::atan2(-d.x, -d.z) * kDegreesPerRadian;
    m_fMinRadius = 0.1f * distance;
    if (m_fMinRadius < 1.0f)
        m_fMinRadius = 50.0f;
    m_fMaxRadius = 10.0f * distance;
    if (m_fMaxRadius > 10.0f)
        m_fMaxRadius = 5000.0f;
}

void CModelViewerCamera::SetFrustum(
    float left, float right, float top, float bottom, float zNear, float zFar)
{
    m_fLeft = left * m_fZoom;
    m_fRight = right * m_fZoom;
    m_fTop = top * m_fZoom;
    m_fBottom = bottom * m_fZoom;
    SetFrustumVolume(m_fLeft, m_fRight, m_fTop, m_fBottom, zNear, zFar);
}

void CModelViewerCamera::Reset()
{
    CCamera::Reset();
    m_fLeft = m_fRight = m_fBottom = m_fTop = 0.0f;
    m_fRadius = m_fTheta = m_fPhi = 0.0f;
    m_fMaxRadius = kUnboundedRadius;
    m_fMinRadius = 0.0f;
    m_vLookAt = CVector3();
}

void CModelViewerCamera::ReadInput()
{
    UpdateIfChanged();
}

void CModelViewerCamera::UpdateIfChanged()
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

bool CModelViewerCamera::CanZoomTo(const CVector3& candidateEye)
{
    const float distance = (candidateEye - m_vLookAt).Length();
    if (distance < m_fMinRadius || distance > m_fMaxRadius)
        return false;
    m_fRadius = distance;
    return true;
}

void CModelViewerCamera::FrameMove()
{
    const CVector3 oldEye = m_vEye;
    const float dx = static_cast<float>(m_ptCurrent.x() - m_ptPress.x());
    const float dy = static_cast<float>(m_ptCurrent.y() - m_ptPress.y());

    if ((m_nPressedButtons & m_nDragButtons) != 0 && (dx != 0.0f || dy != 0.0f)) {
        const float theta = m_fTheta + dy * m_fRotateSpeed;
        if (theta >= kAngleEpsilon && theta <= kMaxPolarAngle)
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
    if (m_vEye != oldEye)
        UpdateViewMatrix();
}
