#pragma once

// Small plan-geometry helpers shared by the wall joining sources.

#include "building/Wall.h"
#include "core/PlanGeometry.h"
#include "core/PlanPoint.h"

#include <climits>
#include <cmath>

namespace WallJoiningGeometry {

// Meshes are rebuilt with the arguments every caller passes (they have no effect).
inline void RebuildMesh(CWall& wall)
{
    wall.BuildMesh(0, 10000.0, 1000.0);
}

inline PlanVector ToVector(const CPlanPoint& point)
{
    PlanVector v;
    v.x = point.x;
    v.y = point.y;
    return v;
}

inline PlanVector DirectionOf(const CWall& wall)
{
    PlanVector d;
    wall.GetDirection(d.x, d.y);
    return d;
}

// A coordinate that converts to an int by truncation toward zero without leaving the int range.
inline bool FitsPlanCoordinate(double value)
{
    return std::isfinite(value) && value > static_cast<double>(INT_MIN) - 1.0
        && value < static_cast<double>(INT_MAX) + 1.0;
}

// The point truncated toward zero. Crossings of nearly parallel lines lie far outside any plan;
// such a point (or a non-finite one) is refused rather than converted.
inline bool TruncateToPlanPoint(const PlanVector& v, CPlanPoint& point)
{
    if (!FitsPlanCoordinate(v.x) || !FitsPlanCoordinate(v.y))
        return false;
    point = CPlanPoint(static_cast<int>(v.x), static_cast<int>(v.y));
    return true;
}

inline float Distance(const CPlanPoint& a, const CPlanPoint& b)
{
    return PointDistance(a.x, a.y, b.x, b.y);
}

} // namespace WallJoiningGeometry
