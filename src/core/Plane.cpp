/*
 * Keeps planes as a normal and offset with normal·p + d = 0 on the plane; the other methods read
 * that pair.
 */
#include "core/Plane.h"

CPlane& CPlane::SetFromPoints(const CVector3& a, const CVector3& b, const CVector3& c)
{
    normal = (b - a).Cross(c - a).Normalize();
    d = -normal.Dot(a);
    return *this;
}

CPlane& CPlane::Normalize()
{
    const float length = normal.Length();
    if (length == 0.0f)
        return *this;
    normal = normal / length;
    // Dividing d by the same length keeps the same points: normal (0, 0, 2) with d 4 becomes (0,
    // 0, 1) with d 2, the plane z = -2.
    d /= length;
    return *this;
}

int CPlane::ClassifyPoint(const CVector3& p) const
{
    constexpr float kOnPlaneTolerance = 0.01f;
    const float distance = SignedDistance(p);
    if (distance > kOnPlaneTolerance)
        return InFront;
    if (distance < -kOnPlaneTolerance)
        return Behind;
    return OnPlane;
}

bool CPlane::IntersectPlanes(const CPlane& second, const CPlane& third, CVector3& point) const
{
    const CVector3& a = normal;
    const CVector3& b = second.normal;
    const CVector3& c = third.normal;
    const CVector3 bc = b.Cross(c);
    const float denominator = a.Dot(bc);
    if (denominator == 0.0f)
        return false;
    // Cramer's rule on the three plane equations; the denominator is the triple product a·(b×c).
    point = -(bc * d + c.Cross(a) * second.d + a.Cross(b) * third.d) / denominator;
    return true;
}

CPlane CPlane::Lerp(const CPlane& other, float t) const
{
    const float s = 1.0f - t;
    return CPlane((normal * s + other.normal * t).Normalize(), s * d + t * other.d);
}
