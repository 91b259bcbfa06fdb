#pragma once

#include "render/OrbitCamera.h"

// An orbit camera for looking at a single model: any drag button orbits over the whole sphere
// (short of the poles), the wheel moves the eye between a smallest and a largest radius.
class CModelViewerCamera : public COrbitCamera
{
public:
    explicit CModelViewerCamera(QWidget* pWidget);
    ~CModelViewerCamera() override;

    void Apply(CScene* scene) override;
    void SetEyeLookAt(const CVector3& eye, const CVector3& lookAt) override;
    void FrameMove() override;

protected:
    bool IsPolarAngleAllowed(float theta) const override;
};
