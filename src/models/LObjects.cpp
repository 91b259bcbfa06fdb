/*
 * Defines the component-wise LVector3 arithmetic, the cross product, a normalization that never
 * divides by an unusable length, and the two LMaterial setters that hold their values in 0..1.
 */
#include "models/LObjects.h"

#include <algorithm>
#include <cmath>

LVector3 operator+(const LVector3& a, const LVector3& b)
{
    return { a.x + b.x, a.y + b.y, a.z + b.z };
}

LVector3 operator-(const LVector3& a, const LVector3& b)
{
    return { a.x - b.x, a.y - b.y, a.z - b.z };
}

LVector3 operator*(const LVector3& a, float s)
{
    return { a.x * s, a.y * s, a.z * s };
}

LVector3 Cross(const LVector3& a, const LVector3& b)
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}

LVector3 Normalized(const LVector3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero, NaN or infinite length, such as one from squares overflowing float, returns the zero
    // vector instead of dividing.
    if (!(length > 0.0f) || !std::isfinite(length))
        return LVector3 {};
    return { v.x / length, v.y / length, v.z / length };
}

bool operator==(const LVector3& a, const LVector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

void LMaterial::SetShininess(float value)
{
    // NaN is tested first because std::clamp passes NaN through; 1.5 becomes 1 and -0.2 becomes 0.
    m_shininess = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

void LMaterial::SetTransparency(float value)
{
    m_transparency = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}
