#pragma once

#include <cmath>

class CColor;

// Every rotation of the math types takes degrees and converts with pi written as 3.1415927.
constexpr double DegreesToRadians(double degrees)
{
    return degrees * 3.1415927 / 180.0;
}

struct SinCos
{
    float s;
    float c;
};

// Computed in double, stored as float.
inline SinCos SinCosDegrees(double degrees)
{
    const double radians = DegreesToRadians(degrees);
    return { static_cast<float>(std::sin(radians)), static_cast<float>(std::cos(radians)) };
}

// Plan vector: (scene x, scene z) in the plan code, (x, y) elsewhere.
struct VECTOR2D
{
    float x = 0.0f;
    float y = 0.0f;

    constexpr VECTOR2D() = default;
    constexpr VECTOR2D(float newX, float newY)
        : x(newX)
        , y(newY)
    {
    }

    VECTOR2D& SetZero()
    {
        x = y = 0.0f;
        return *this;
    }

    constexpr VECTOR2D operator-() const { return VECTOR2D(-x, -y); }
    constexpr VECTOR2D operator+(const VECTOR2D& o) const { return VECTOR2D(x + o.x, y + o.y); }
    constexpr VECTOR2D operator-(const VECTOR2D& o) const { return VECTOR2D(x - o.x, y - o.y); }
    constexpr VECTOR2D operator*(float s) const { return VECTOR2D(x * s, y * s); }
    VECTOR2D& operator+=(const VECTOR2D& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    VECTOR2D& operator-=(const VECTOR2D& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    VECTOR2D& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    // A zero divisor leaves the vector as it is rather than filling it with infinities.
    VECTOR2D& operator/=(float s)
    {
        if (s == 0.0f)
            return *this;
        x /= s;
        y /= s;
        return *this;
    }

    constexpr float Dot(const VECTOR2D& o) const { return x * o.x + y * o.y; }
    constexpr float SquaredLength() const { return x * x + y * y; }
    float Length() const { return std::sqrt(x * x + y * y); }

    // Lengths of exactly 0 or 1 leave the vector untouched, so unit vectors stay bit-for-bit equal.
    VECTOR2D& Normalize()
    {
        const float length = Length();
        if (length == 1.0f || length == 0.0f)
            return *this;
        const float k = 1.0f / length;
        x *= k;
        y *= k;
        return *this;
    }
    VECTOR2D Normalized() const { return VECTOR2D(*this).Normalize(); }

    constexpr bool operator==(const VECTOR2D& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const VECTOR2D& o) const { return !(*this == o); }
};

constexpr VECTOR2D operator*(float s, const VECTOR2D& v)
{
    return v * s;
}

class CVector3
{
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr CVector3() = default;
    constexpr CVector3(float newX, float newY, float newZ)
        : x(newX)
        , y(newY)
        , z(newZ)
    {
    }

    CVector3& SetZero()
    {
        x = y = z = 0.0f;
        return *this;
    }

    constexpr CVector3 operator+(const CVector3& o) const
    {
        return CVector3(x + o.x, y + o.y, z + o.z);
    }
    constexpr CVector3 operator-(const CVector3& o) const
    {
        return CVector3(x - o.x, y - o.y, z - o.z);
    }
    constexpr CVector3 operator-() const { return CVector3(-x, -y, -z); }
    constexpr CVector3 operator*(float s) const { return CVector3(x * s, y * s, z * s); }
    // Division by zero yields the zero vector, never infinities.
    constexpr CVector3 operator/(float s) const
    {
        return s == 0.0f ? CVector3() : CVector3(x / s, y / s, z / s);
    }
    CVector3& operator+=(const CVector3& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    CVector3& operator-=(const CVector3& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    CVector3& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    CVector3& operator/=(float s) { return *this = *this / s; }

    constexpr float Dot(const CVector3& o) const { return x * o.x + y * o.y + z * o.z; }
    constexpr CVector3 Cross(const CVector3& o) const
    {
        return CVector3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
    }
    constexpr float SquaredLength() const { return x * x + y * y + z * z; }
    float Length() const { return std::sqrt(x * x + y * y + z * z); }

    // Lengths of exactly 0 or 1 leave the vector untouched, so unit vectors stay bit-for-bit equal.
    CVector3& Normalize()
    {
        const float length = Length();
        if (length == 1.0f || length == 0.0f)
            return *this;
        const float k = 1.0f / length;
        x *= k;
        y *= k;
        z *= k;
        return *this;
    }
    CVector3 Normalized() const { return CVector3(*this).Normalize(); }

    // (x - o.x, y - o.y): the collision tests work on this pair.
    constexpr VECTOR2D DifferenceXY(const CVector3& o) const { return VECTOR2D(x - o.x, y - o.y); }

    constexpr bool operator==(const CVector3& o) const { return x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const CVector3& o) const { return !(*this == o); }
    // Orders floor points by z, then x; y is deliberately ignored so points stacked in y are one.
    constexpr bool operator<(const CVector3& o) const { return z < o.z || (z == o.z && x < o.x); }

    // Rotations take degrees; an angle of exactly 0 changes nothing.
    CVector3 RotatedX(double degrees) const;
    CVector3 RotatedY(double degrees) const;
    CVector3 RotatedZ(double degrees) const;
    CVector3 RotatedAxis(double degrees, const CVector3& axis) const;
    CVector3& RotateX(double degrees) { return *this = RotatedX(degrees); }
    CVector3& RotateY(double degrees) { return *this = RotatedY(degrees); }
    CVector3& RotateZ(double degrees) { return *this = RotatedZ(degrees); }
    CVector3& RotateAxis(double degrees, const CVector3& axis)
    {
        return *this = RotatedAxis(degrees, axis);
    }

    // The normalised direction packed into 0..1 per component (alpha 1), as normal maps store it.
    CColor ToColor() const;
};

constexpr CVector3 operator*(float s, const CVector3& v)
{
    return v * s;
}

class CVector4
{
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr CVector4() = default;
    constexpr CVector4(float newX, float newY, float newZ, float newW)
        : x(newX)
        , y(newY)
        , z(newZ)
        , w(newW)
    {
    }

    CVector4& SetZero()
    {
        x = y = z = w = 0.0f;
        return *this;
    }

    // For GL calls that take four floats (light positions and colours).
    operator float*() { return &x; }
    operator const float*() const { return &x; }

    constexpr CVector4 operator*(float s) const { return CVector4(x * s, y * s, z * s, w * s); }
    CVector4& operator*=(float s) { return *this = *this * s; }

    constexpr bool operator==(const CVector4& o) const
    {
        return x == o.x && y == o.y && z == o.z && w == o.w;
    }
    constexpr bool operator!=(const CVector4& o) const { return !(*this == o); }

    // Points (w 1) and directions (w 0) pass through; anything else is divided by w.
    CVector3 ToVector3() const
    {
        if (w == 0.0f || w == 1.0f)
            return CVector3(x, y, z);
        return CVector3(x / w, y / w, z / w);
    }

    // Rotate x, y, z as CVector3 does; w is kept.
    CVector4 RotatedX(double degrees) const { return WithXYZ(XYZ().RotatedX(degrees)); }
    CVector4 RotatedY(double degrees) const { return WithXYZ(XYZ().RotatedY(degrees)); }
    CVector4 RotatedZ(double degrees) const { return WithXYZ(XYZ().RotatedZ(degrees)); }
    CVector4 RotatedAxis(double degrees, const CVector3& axis) const
    {
        return WithXYZ(XYZ().RotatedAxis(degrees, axis));
    }
    CVector4& RotateX(double degrees) { return *this = RotatedX(degrees); }
    CVector4& RotateY(double degrees) { return *this = RotatedY(degrees); }
    CVector4& RotateZ(double degrees) { return *this = RotatedZ(degrees); }
    CVector4& RotateAxis(double degrees, const CVector3& axis)
    {
        return *this = RotatedAxis(degrees, axis);
    }

private:
    constexpr CVector3 XYZ() const { return CVector3(x, y, z); }
    constexpr CVector4 WithXYZ(const CVector3& v) const { return CVector4(v.x, v.y, v.z, w); }
};

constexpr CVector4 operator*(float s, const CVector4& v)
{
    return v * s;
}
