#include "render/FirstPersonCamera.h"

#include "platform/Clock.h"

#include <QEvent>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace {

// The head bob's phase, shared by all walkers, radians.
float g_fHeadBobPhase = 0.0f;
constexpr float kHeadBobStep = 0.1745329f;
constexpr float kFullTurn = 6.2831855f;
constexpr float kHeadBobHeight = 0.02f;

} // namespace

CFirstPersonCamera::CFirstPersonCamera(QWidget* pWidget)
    : CCamera(pWidget)
{
}

CFirstPersonCamera::~CFirstPersonCamera() = default;

void CFirstPersonCamera::Apply(CScene* scene)
{
    UpdateElapsedTime(scene);
    FrameMove();
    ReadInput();
    UpdateViewMatrix();
    LoadProjectionMatrix();
    LoadViewMatrix();
    OnApplied(scene);
}

void CFirstPersonCamera::UpdatePitchFromDirection()
{
    const CVector3& d = m_vDir;
    m_fPitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * kDegreesPerRadian;
}

void CFirstPersonCamera::SetEyeLookAt(const CVector3& eye, const CVector3& lookAt)
{
    CCamera::SetEyeLookAt(eye, lookAt);
    UpdatePitchFromDirection();
}

void CFirstPersonCamera::UpdateViewMatrix()
{
    CCamera::UpdateViewMatrix();
    UpdatePitchFromDirection();
}

void CFirstPersonCamera::SetFrustum(
    float left, float right, float top, float bottom, float zNear, float zFar)
{
    SetZoomedFrustumVolume(left, right, top, bottom, zNear, zFar);
}

void CFirstPersonCamera::Reset()
{
    CCamera::Reset();
    m_fPitch = 0.0f;
    m_vMove = CVector3();
}

void CFirstPersonCamera::UpdateIfChanged()
{
    RestorePoseAndZoomedVolume();
}

void CFirstPersonCamera::FrameMove()
{
    if ((m_nPressedButtons & m_nDragButtons) != 0) {
        const float dx = static_cast<float>(m_ptCurrent.x() - m_ptPress.x());
        const float dy = static_cast<float>(m_ptCurrent.y() - m_ptPress.y());
        if (dx != 0.0f || dy != 0.0f) {
            // Yaw: dragging to the right turns the view to the right.
            const float a = dx * m_fRotateSpeed * kRadiansPerDegree;
            CVector3 d = m_vDir;
            const float x = d.x * std::cos(a) - d.z * std::sin(a);
            const float z = d.x * std::sin(a) + d.z * std::cos(a);
            // Pitch: moving the mouse up looks up, never past the limit.
            m_fPitch = std::clamp(m_fPitch - dy * m_fRotateSpeed, -kMaxPitch, kMaxPitch);
            const float sinPitch = std::sin(m_fPitch * kRadiansPerDegree);
            const float h = std::sqrt(x * x + z * z);
            if (h < 0.00001f) {
                d = CVector3(0.0f, sinPitch, 0.0f);
            } else {
                const float k = std::sqrt(1.0f - sinPitch * sinPitch) / h;
                d = CVector3(x * k, sinPitch, z * k);
            }
            m_vDir = d.Normalize();
            FinishDragStep();
        }
    }

    m_vMove = CVector3();
    if (m_nWheelDelta != 0) {
        const CVector3 step = CVector3(m_vDir.x, 0.0f, m_vDir.z).Normalize();
        m_vEye += step * (static_cast<float>(m_nWheelDelta) * m_fWheelSpeed);
        m_nWheelDelta = 0;
    }
}

bool CFirstPersonCamera::HandleKey(int key, int eventType, const QKeyEvent* event)
{
    const bool wasWalking = IsMovingByKeys();
    const Clock::Milliseconds now = Clock::NowMs();
    const bool autoRepeat = event && event->isAutoRepeat();
    if (wasWalking && !autoRepeat && MapKey(key) < CameraAction::kCount) {
        // The keys held until now walk up to this moment before they change, so a release
        // between two frames is not lost and a new key does not turn the time already walked.
        Walk(now - m_nWalkSinceMs);
        m_nWalkSinceMs = now;
    }
    const bool consumed = CCamera::HandleKey(key, eventType, event);
    if (!wasWalking && IsMovingByKeys()) {
        // No frames are drawn while the walker stands still: the walk starts at the press, not
        // at the last frame, however long ago that was.
        m_nWalkSinceMs = now;
    }
    return consumed;
}

void CFirstPersonCamera::ReadInput()
{
    UpdateIfChanged();
    const Clock::Milliseconds now = Clock::NowMs();
    Walk(IsMovingByKeys() ? now - m_nWalkSinceMs : 0);
    m_nWalkSinceMs = now;
}

void CFirstPersonCamera::Walk(unsigned int walkMs)
{
    const CVector3& d = m_vDir;
    m_vMove = CVector3();
    if (IsActionHeld(CameraAction::kForward)) {
        m_vMove.x += d.x;
        m_vMove.z += d.z;
    }
    if (IsActionHeld(CameraAction::kBackward)) {
        m_vMove.x -= d.x;
        m_vMove.z -= d.z;
    }
    if (m_bVerticalMove && IsActionHeld(CameraAction::kUp))
        m_vMove.y += d.y;
    if (m_bVerticalMove && IsActionHeld(CameraAction::kDown))
        m_vMove.y -= d.y;
    if (IsActionHeld(CameraAction::kStepRight)) {
        m_vMove.x -= d.z;
        m_vMove.z += d.x;
    }
    if (IsActionHeld(CameraAction::kStepLeft)) {
        m_vMove.x += d.z;
        m_vMove.z -= d.x;
    }

    if (m_vMove.x != 0.0f || m_vMove.z != 0.0f) {
        m_vMove.y += std::sin(g_fHeadBobPhase) * kHeadBobHeight;
        g_fHeadBobPhase += kHeadBobStep;
        if (g_fHeadBobPhase > kFullTurn)
            g_fHeadBobPhase -= kFullTurn;
    }

    // Normalised first, so two keys together walk no faster than one.
    m_vMove.Normalize();
    m_vMove *= static_cast<float>(walkMs) * m_fMoveSpeed;
    m_vEye += m_vMove;
}
