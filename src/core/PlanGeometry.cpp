#include "core/PlanGeometry.h"

#include "core/Vector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

// sin(1.25°): directions closer than this are treated as parallel.
constexpr double kParallelSine = 0.021816616877913475;
// How far apart the parameters of a nearly parallel segment's start may be along the two axes
// for the segments to count as lying on one line.
constexpr double kCollinearTolerance = 0.04363323375582695;

int RoundHalfAwayFromZero(float value)
{
    return static_cast<int>(value > 0.0f ? value + 0.5f : value - 0.5f);
}

// The point where two ranges of one axis overlap: the first of lo2, hi2, lo1 that lies in the
// other range, else hi1. False when the ranges are apart.
bool OverlapPoint(double a1, double b1, double a2, double b2, double& at)
{
    const double lo1 = std::min(a1, b1);
    const double hi1 = std::max(a1, b1);
    const double lo2 = std::min(a2, b2);
    const double hi2 = std::max(a2, b2);
    if (lo2 > hi1 || lo1 > hi2)
        return false;
    if (lo1 <= lo2 && lo2 <= hi1)
        at = lo2;
    else if (lo1 <= hi2 && hi2 <= hi1)
        at = hi2;
    else if (lo2 <= lo1 && lo1 <= hi2)
        at = lo1;
    else
        at = hi1;
    return true;
}

} // namespace

int TruncateToPlan(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(value);
}

CPlanPoint RoundToPlanPoint(float x, float /*y*/, float z)
{
    return CPlanPoint(RoundHalfAwayFromZero(x), RoundHalfAwayFromZero(z));
}

CPlanPoint RoundToPlanPoint(const CVector3& point)
{
    return RoundToPlanPoint(point.x, point.y, point.z);
}

float PointDistance(int ax, int ay, int bx, int by)
{
    const std::int64_t dx = std::int64_t(ax) - bx;
    const std::int64_t dy = std::int64_t(ay) - by;
    // Differences below 2^31 keep the exact sum of squares within 64 bits; wider ones (far beyond
    // any plan) are summed in double.
    constexpr std::int64_t kExactLimit = std::int64_t(1) << 31;
    if (std::llabs(dx) < kExactLimit && std::llabs(dy) < kExactLimit)
        return std::sqrt(static_cast<float>(dx * dx + dy * dy));
    const double fx = static_cast<double>(dx);
    const double fy = static_cast<double>(dy);
    return std::sqrt(static_cast<float>(fx * fx + fy * fy));
}

void SegmentFromPoints(int x1, int y1, int x2, int y2, PlanSegment& segment)
{
    segment.x1 = x1;
    segment.y1 = y1;
    segment.x2 = x2;
    segment.y2 = y2;
}

bool IntersectLines(const PlanVector& p, const PlanVector& d, const PlanVector& q,
    const PlanVector& e, PlanVector& crossing, double& t)
{
    const double c = d.x * e.y - d.y * e.x;
    if (std::fabs(c) <= 0.0)
        return false;
    t = ((q.x - p.x) * e.y - (q.y - p.y) * e.x) / c;
    crossing.x = p.x + t * d.x;
    crossing.y = p.y + t * d.y;
    return true;
}

bool IntersectLinesPoint(const PlanVector& p, const PlanVector& d, const PlanVector& q,
    const PlanVector& e, PlanVector& crossing)
{
    double t = 0.0;
    return IntersectLines(p, d, q, e, crossing, t);
}

void IntersectSegments(
    const PlanSegment& s1, const PlanSegment& s2, PlanVector& point, double& t1, double& t2)
{
    t1 = kNoCrossing;
    t2 = kNoCrossing;

    const double ax1 = s1.x1, ay1 = s1.y1, bx1 = s1.x2, by1 = s1.y2;
    const double ax2 = s2.x1, ay2 = s2.y1, bx2 = s2.x2, by2 = s2.y2;
    const bool vertical1 = ax1 == bx1;
    const bool horizontal1 = ay1 == by1;
    const bool vertical2 = ax2 == bx2;
    const bool horizontal2 = ay2 == by2;
    if ((vertical1 && horizontal1) || (vertical2 && horizontal2))
        return;

    if (vertical2) {
        if (vertical1) {
            if (std::fabs(ax2 - ax1) > 1.0)
                return;
            double y = 0.0;
            if (!OverlapPoint(ay1, by1, ay2, by2, y))
                return;
            point.x = ax1;
            point.y = y;
            t1 = (y - ay1) / (by1 - ay1);
            t2 = (y - ay2) / (by2 - ay2);
            return;
        }
        const double t = (ax2 - ax1) / (bx1 - ax1);
        point.x = ax1 + t * (bx1 - ax1);
        point.y = ay1 + t * (by1 - ay1);
        t1 = t;
        t2 = (point.y - ay2) / (by2 - ay2);
        return;
    }

    if (horizontal2) {
        if (horizontal1) {
            if (std::fabs(ay2 - ay1) > 1.0)
                return;
            double x = 0.0;
            if (!OverlapPoint(ax1, bx1, ax2, bx2, x))
                return;
            point.x = x;
            point.y = ay1;
            t1 = (x - ax1) / (bx1 - ax1);
            t2 = (x - ax2) / (bx2 - ax2);
            return;
        }
        const double t = (ay2 - ay1) / (by1 - ay1);
        point.x = ax1 + t * (bx1 - ax1);
        point.y = ay1 + t * (by1 - ay1);
        t1 = t;
        t2 = (point.x - ax2) / (bx2 - ax2);
        return;
    }

    const double len1 = std::hypot(bx1 - ax1, by1 - ay1);
    const double len2 = std::hypot(bx2 - ax2, by2 - ay2);
    const double sine
        = ((bx1 - ax1) / len1) * ((by2 - ay2) / len2) - ((by1 - ay1) / len1) * ((bx2 - ax2) / len2);
    if (std::fabs(sine) < kParallelSine) {
        // An axis-parallel first segment cannot lie on one line with a slanted second one; the
        // collinearity test below would divide by its zero extent.
        if (vertical1 || horizontal1)
            return;
        const double along = (ax2 - ax1) / (bx1 - ax1) - (ay2 - ay1) / (by1 - ay1);
        if (std::fabs(along) >= kCollinearTolerance)
            return;
        double x = 0.0;
        if (!OverlapPoint(ax1, bx1, ax2, bx2, x))
            return;
        const double t = (x - ax1) / (bx1 - ax1);
        point.x = x;
        point.y = ay1 + t * (by1 - ay1);
        t1 = t;
        t2 = (x - ax2) / (bx2 - ax2);
        return;
    }

    const double t = ((ax2 - ax1) * (by2 - ay2) - (ay2 - ay1) * (bx2 - ax2))
        / ((bx1 - ax1) * (by2 - ay2) - (by1 - ay1) * (bx2 - ax2));
    point.x = ax1 + t * (bx1 - ax1);
    point.y = ay1 + t * (by1 - ay1);
    t1 = t;
    t2 = (point.x - ax2) / (bx2 - ax2);
}
