#pragma once

#include "render/Camera.h"

// The walk-through camera: keys walk the eye at a fixed height, a drag turns the head (yaw and
// pitch), the wheel steps forward or back. The scene's frame clock, which this camera advances,
// gives the elapsed time of a frame; the keys walk for exactly as long as they are held, counted
// from the press to the frame or the release, because frames stop while nothing moves.
class CFirstPersonCamera : public CCamera
{
public:
    explicit CFirstPersonCamera(QWidget* pWidget);
    ~CFirstPersonCamera() override;

    void Apply(CScene* scene) override;
    void SetEyeLookAt(const CVector3& eye, const CVector3& lookAt) override;
    void SetFrustum(
        float left, float right, float top, float bottom, float zNear, float zFar) override;
    void Reset() override;
    void UpdateViewMatrix() override;
    void FrameMove() override;
    void ReadInput() override;
    void UpdateIfChanged() override;
    bool HandleKey(int key, int eventType, const QKeyEvent* event) override;

    // Degrees, positive looking up.
    float GetPitch() const { return m_fPitch; }
    CVector3 GetMove() const { return m_vMove; }

    static constexpr float kMaxPitch = 85.0f;

private:
    void UpdatePitchFromDirection();
    // This frame's motion from the held keys, for the given walking time.
    void Walk(unsigned int walkMs);

    float m_fPitch = 0.0f;
    CVector3 m_vMove;
    // Since when the held keys have walked unaccounted (the press, the last frame or the last
    // change of the held keys), on the motion clock.
    unsigned int m_nWalkSinceMs = 0;
};
