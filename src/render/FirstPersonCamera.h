#pragma once

#include "render/Camera.h"

// The walk-through camera: keys walk the eye at a fixed height, a drag turns the head (yaw and
// pitch), the wheel steps forward or back. Motion is measured in milliseconds of the scene's
// frame clock, which this camera advances.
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

    // Degrees, positive looking up.
    float GetPitch() const { return m_fPitch; }
    CVector3 GetMove() const { return m_vMove; }

    static constexpr float kMaxPitch = 85.0f;

private:
    void UpdatePitchFromDirection();

    float m_fPitch = 0.0f;
    CVector3 m_vMove;
};
