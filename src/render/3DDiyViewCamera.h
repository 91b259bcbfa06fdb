#pragma once

#include "render/OrbitCamera.h"

// The orbit camera of the 3D view: the eye moves on a sphere around the look-at point. A right
// drag orbits, a left drag pans eye and look-at together, the wheel moves the eye along the view
// between a smallest and a largest radius.
class C3DDiyViewCamera : public COrbitCamera
{
public:
    explicit C3DDiyViewCamera(QWidget* pWidget);
    C3DDiyViewCamera(QWidget* pWidget, float maxAngle);
    ~C3DDiyViewCamera() override;

    void SetEyeLookAt(const CVector3& eye, const CVector3& lookAt) override;
    void Reset() override;
    void FrameMove() override;

    float GetMaxAngle() const { return m_fMaxAngle; }

protected:
    // Short of the vertical axis and of the largest polar angle, with a margin.
    bool IsPolarAngleAllowed(float theta) const override;

private:
    float m_fMaxAngle = 90.0f;
};
