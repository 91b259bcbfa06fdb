#pragma once

#include "render/Camera.h"

// What the orbit camera of the 3D view and the model-viewer camera share: the eye on a sphere
// about the look-at point (radius, polar angle from +y, azimuth about +y, in degrees), a drag
// that turns it over the sphere, a wheel that moves it along the view between a smallest and a
// largest radius, and the perspective volume of the extents times the zoom. Which polar angles a
// drag may reach is each camera's own.
class COrbitCamera : public CCamera
{
public:
    static constexpr float kUnboundedRadius = 9999999.0f;

    ~COrbitCamera() override;

    void SetFrustum(
        float left, float right, float top, float bottom, float zNear, float zFar) override;
    // The base reset; radius, angles and the smallest radius 0, the largest unbounded, the
    // look-at at the origin.
    void Reset() override;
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

protected:
    explicit COrbitCamera(QWidget* pWidget);

    // After CCamera::SetEyeLookAt: radius, polar angle and azimuth of the new pose. Returns the
    // distance from the eye to the look-at point, which the radius bounds derive from.
    float TakeOrbitPose();
    // A drag of (dx, dy) pixels: a polar step the camera does not allow is dropped, not clamped;
    // the azimuth wraps; the eye is placed on the sphere and looks at the look-at point.
    void OrbitStep(float dx, float dy);
    // Moves the eye along the view by the pending wheel turn when the radius allows, and
    // consumes the turn either way.
    void WheelStep();
    virtual bool IsPolarAngleAllowed(float theta) const = 0;

    float m_fRadius = 0.0f;
    float m_fTheta = 0.0f;
    float m_fPhi = 0.0f;
    float m_fMaxRadius = kUnboundedRadius;
    float m_fMinRadius = 0.0f;
};
