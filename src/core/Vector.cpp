/*
 * Rotates a vector by degrees about the x, y or z axis, or about an arbitrary axis through a
 * matrix, each time returning a new vector. It also maps the vector's direction to an opaque
 * colour.
 */
#include "core/Vector.h"

#include "core/Color.h"
#include "core/Matrix4.h"

#include <cmath>

CVector3 CVector3::RotatedX(double degrees) const
{
    // A zero angle returns the vector unchanged and skips the sine and cosine work.
    if (degrees == 0.0)
        return *this;
    const auto [s, c] = SinCosDegrees(degrees);
    return CVector3(x, c * y - s * z, s * y + c * z);
}

CVector3 CVector3::RotatedY(double degrees) const
{
    if (degrees == 0.0)
        return *this;
    const auto [s, c] = SinCosDegrees(degrees);
    return CVector3(c * x + s * z, y, -s * x + c * z);
}

CVector3 CVector3::RotatedZ(double degrees) const
{
    if (degrees == 0.0)
        return *this;
    const auto [s, c] = SinCosDegrees(degrees);
    return CVector3(c * x - s * y, s * x + c * y, z);
}

CVector3 CVector3::RotatedAxis(double degrees, const CVector3& axis) const
{
    if (degrees == 0.0)
        return *this;
    CMatrix4 rotation;
    rotation.SetRotationAxis(degrees, axis);
    return rotation.RotateVector(*this);
}

CColor CVector3::ToColor() const
{
    const CVector3 n = Normalized();
    // Each normalised component in -1..1 maps to 0..1, so (0, 0, 1) gives the colour (0.5, 0.5, 1,
    // 1).
    return CColor(n.x * 0.5f + 0.5f, n.y * 0.5f + 0.5f, n.z * 0.5f + 0.5f, 1.0f);
}
