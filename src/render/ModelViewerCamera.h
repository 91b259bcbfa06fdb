#pragma once

#include "render/Camera.h"

// An orbit camera for looking at a single model: any drag button orbits over the whole sphere
// (short of the poles), the wheel moves the eye between a smallest and a largest radius.
class CModelViewerCamera : public CCamera
{
public:
    explicit CModelViewerCamera(QWidget* pWidget);
    ~CModelViewerCamera() override;

    void Apply(CScene* scene) override;
    void SetEyeLookAt(const CVector3& eye, const CVector3& lookAt) override;
    void SetFrustum(
        float left, float right, float top, float bottom, float zNear, float zFar) override;
    void Reset() override;
    void FrameMove() override;
    void ReadInput() override;
    void UpdateIfChanged() override;

    bool CanZoomTo(const CVector3& candidateEye);

    float GetRadius() const { return m_fRadius; }
    float GetTheta() const { return m_fTheta; }
    float GetPhi() const { return m_fPhi; }
    float GetMinRadius() const { return m_fMinRadius; }
    float GetMaxRadius() const { return m_fMaxRadius; }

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
};
