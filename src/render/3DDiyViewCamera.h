#pragma once

#include "render/Camera.h"

// The orbit camera of the 3D view: the eye moves on a sphere around the look-at point. A right
// drag orbits, a left drag pans eye and look-at together, the wheel moves the eye along the view
// between a smallest and a largest radius.
class C3DDiyViewCamera : public CCamera
{
public:
    explicit C3DDiyViewCamera(QWidget* pWidget);
    C3DDiyViewCamera(QWidget* pWidget, float maxAngle);
    ~C3DDiyViewCamera() override;

    void SetEyeLookAt(const CVector3& eye, const CVector3& lookAt) override;
    void SetFrustum(
        float left, float right, float top, float bottom, float zNear, float zFar) override;
    void Reset() override;
    void FrameMove() override;
    void ReadInput() override;
    void UpdateIfChanged() override;

    // True, with the radius taken over, when the candidate eye keeps the radius in range.
    bool CanZoomTo(const CVector3& candidateEye);

    float GetRadius() const { return m_fRadius; }
    // Polar angle from +y and azimuth about +y, degrees.
    float GetTheta() const { return m_fTheta; }
    float GetPhi() const { return m_fPhi; }
    float GetMinRadius() const { return m_fMinRadius; }
    float GetMaxRadius() const { return m_fMaxRadius; }
    float GetMaxAngle() const { return m_fMaxAngle; }

    static constexpr float kUnboundedRadius = 9999999.0f;

private:
    float m_fLeft = 0.0f;
    float m_fRight = 0.0f;
    float m_fBottom = 0.0f;
    float m_fTop = 0.0f;
    float m_fRadius = 0.0f;
    float m_fTheta = 0.0f;
    float m_fPhi = 0.0f;
    float m_fMaxRadius = kUnboundedRadius;
    float m_fMinRadius = 0.0f;
    float m_fMaxAngle = 90.0f;
};
