#pragma once

#include "core/Vector.h"

// The points p with normal . p + d = 0. The builders leave the normal at unit length.
class CPlane
{
public:
    // ClassifyPoint results.
    static constexpr int OnPlane = 0;
    static constexpr int InFront = 1;
    static constexpr int Behind = 2;

    CVector3 normal;
    float d = 0.0f;

    constexpr CPlane() = default;
    constexpr CPlane(const CVector3& planeNormal, float distance)
        : normal(planeNormal)
        , d(distance)
    {
    }

    // Normal = unit (b - a) x (c - a), counter-clockwise points facing the viewer.
    CPlane& SetFromPoints(const CVector3& a, const CVector3& b, const CVector3& c);
    // Moves the plane along its normal so that it passes through p.
    CPlane& SetDistanceFromPoint(const CVector3& p)
    {
        d = -normal.Dot(p);
        return *this;
    }
    // A plane without a normal is left as it is.
    CPlane& Normalize();

    float SignedDistance(const CVector3& p) const { return normal.Dot(p) + d; }
    // Points within 0.01 of the plane (bounds included) count as on it.
    int ClassifyPoint(const CVector3& p) const;

    // The common point of this plane and two others; false (point untouched) when the three
    // normals are linearly dependent.
    bool IntersectPlanes(const CPlane& second, const CPlane& third, CVector3& point) const;
    CPlane Lerp(const CPlane& other, float t) const;

    constexpr bool operator==(const CPlane& o) const { return normal == o.normal && d == o.d; }
    constexpr bool operator!=(const CPlane& o) const { return !(*this == o); }
};
