#pragma once

#include "core/Matrix4.h"

// The matrices of gluLookAt, gluPerspective, glOrtho and glFrustum, built on the CPU with the same
// arithmetic, so the cameras can be moved and tested without a GL context. Each returns what the
// GL call would leave on an identity stack: an argument set that GL refuses gives the identity.
namespace CameraMatrices {

CMatrix4 LookAt(const CVector3& eye, const CVector3& center, const CVector3& up);
CMatrix4 Perspective(double fovyDegrees, double aspect, double zNear, double zFar);
CMatrix4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
CMatrix4 Frustum(float left, float right, float bottom, float top, float zNear, float zFar);

} // namespace CameraMatrices
