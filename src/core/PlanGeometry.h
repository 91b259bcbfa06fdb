#pragma once

#include "core/PlanPoint.h"

class CVector3;

// A point or a direction of the plan in double precision: x is the scene's x, y the scene's z.
struct PlanVector
{
    double x = 0.0;
    double y = 0.0;
};

// A segment of the plan from (x1, y1) to (x2, y2).
struct PlanSegment
{
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
};

// The parameter IntersectSegments gives both segments when they neither cross nor overlap.
constexpr double kNoCrossing = -2.0;

// Truncates toward zero; values beyond int, and NaN, are clamped rather than undefined.
int TruncateToPlan(double value);

// Rounds the scene point's x and z half away from zero (in float); y is ignored.
CPlanPoint RoundToPlanPoint(float x, float y, float z);
CPlanPoint RoundToPlanPoint(const CVector3& point);

// Distance between two plan points; the squared sum is formed in 64 bits, so coordinates of any
// int size give a finite result.
float PointDistance(int ax, int ay, int bx, int by);

void SegmentFromPoints(int x1, int y1, int x2, int y2, PlanSegment& segment);

// Crossing of the lines p + t·d and q + s·e. False for parallel lines, and the outputs are then
// left as they were; t is measured along the first line in units of |d|.
bool IntersectLines(const PlanVector& p, const PlanVector& d, const PlanVector& q,
    const PlanVector& e, PlanVector& crossing, double& t);
bool IntersectLinesPoint(const PlanVector& p, const PlanVector& d, const PlanVector& q,
    const PlanVector& e, PlanVector& crossing);

// Crossing of two segments, or for (nearly) collinear overlapping segments a point of the overlap.
// t1 and t2 are the result's parameters along each segment (0 at its start, 1 at its end), both
// kNoCrossing when there is none; the point is then left as it was. Segments whose directions
// differ by less than 1.25 degrees count as parallel.
void IntersectSegments(
    const PlanSegment& s1, const PlanSegment& s2, PlanVector& point, double& t1, double& t2);

// True when the parameters of IntersectSegments put the point on both segments.
inline bool IsOnBothSegments(double t1, double t2)
{
    return t1 >= 0.0 && t1 <= 1.0 && t2 >= 0.0 && t2 <= 1.0;
}
