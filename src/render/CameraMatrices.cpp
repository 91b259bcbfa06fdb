/*
 * Builds the matrices of gluLookAt, gluPerspective, glOrtho and glFrustum on the CPU, laid out
 * column-major as GL expects, with the translation in elements 12 to 14. LookAt and Perspective
 * repeat the GLU arithmetic, while Ortho and Frustum delegate to CMatrix4 after rejecting unusable
 * arguments.
 */
#include "render/CameraMatrices.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Single precision throughout, as GLU does, so the results agree with GL to the last bits.
void NormalizeInPlace(float v[3])
{
    // A zero vector is left as it is instead of being turned into NaNs.
    const float r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (r == 0.0f)
        return;
    v[0] /= r;
    v[1] /= r;
    v[2] /= r;
}

void Cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

} // namespace

namespace CameraMatrices {

CMatrix4 LookAt(const CVector3& eye, const CVector3& center, const CVector3& up)
{
    float forward[3] = { center.x - eye.x, center.y - eye.y, center.z - eye.z };
    float upAxis[3] = { up.x, up.y, up.z };
    float side[3];
    NormalizeInPlace(forward);
    Cross(forward, upAxis, side);
    NormalizeInPlace(side);
    // The up axis is recomputed from side and forward, so the three axes are orthonormal even when
    // the given up vector is not perpendicular to the view direction.
    Cross(side, forward, upAxis);

    CMatrix4 view;
    view.m[0] = side[0];
    view.m[4] = side[1];
    view.m[8] = side[2];
    view.m[1] = upAxis[0];
    view.m[5] = upAxis[1];
    view.m[9] = upAxis[2];
    view.m[2] = -forward[0];
    view.m[6] = -forward[1];
    view.m[10] = -forward[2];
    // The translation by -eye, multiplied on as glTranslate does.
    const float x = -eye.x;
    const float y = -eye.y;
    const float z = -eye.z;
    for (int row = 0; row < 3; ++row)
        view.m[12 + row] = view.m[row] * x + view.m[4 + row] * y + view.m[8 + row] * z;
    return view;
}

CMatrix4 Perspective(double fovyDegrees, double aspect, double zNear, double zFar)
{
    const double radians = fovyDegrees / 2.0 * kPi / 180.0;
    const double deltaZ = zFar - zNear;
    const double sine = std::sin(radians);
    // Any of these would divide by zero, so the identity is returned, just as GLU leaves the stack
    // unchanged.
    if (deltaZ == 0.0 || sine == 0.0 || aspect == 0.0)
        return CMatrix4();
    const double cotangent = std::cos(radians) / sine;
    CMatrix4 projection;
    projection.m[0] = static_cast<float>(cotangent / aspect);
    projection.m[5] = static_cast<float>(cotangent);
    projection.m[10] = static_cast<float>(-(zFar + zNear) / deltaZ);
    projection.m[11] = -1.0f;
    // For fovy 90, aspect 1, near 1 and far 3: m[10] = -4/2 = -2 and m[14] = -2·3/2 = -3.
    projection.m[14] = static_cast<float>(-2.0 * zNear * zFar / deltaZ);
    projection.m[15] = 0.0f;
    return projection;
}

CMatrix4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    return CMatrix4().SetOrtho(left, right, bottom, top, zNear, zFar);
}

CMatrix4 Frustum(float left, float right, float bottom, float top, float zNear, float zFar)
{
    if (zNear <= 0.0f || zFar <= 0.0f || zNear == zFar || left == right || bottom == top)
        return CMatrix4();
    return CMatrix4().SetFrustum(left, right, bottom, top, zNear, zFar);
}

} // namespace CameraMatrices
