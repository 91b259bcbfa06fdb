#pragma once

// Twice the signed area of plan outlines, positive counter-clockwise (x right, y up), in 64 bits:
// what the graph and triangulation tests check orientation and coverage with.

#include "core/PlanPoint.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace OutlineArea {

using Outline = std::vector<CPlanPoint>;

inline std::int64_t TwiceArea(const CPlanPoint& a, const CPlanPoint& b, const CPlanPoint& c)
{
    return (std::int64_t(b.x) - a.x) * (std::int64_t(c.y) - a.y)
        - (std::int64_t(b.y) - a.y) * (std::int64_t(c.x) - a.x);
}

inline std::int64_t TwiceArea(const Outline& outline)
{
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const CPlanPoint& a = outline[i];
        const CPlanPoint& b = outline[(i + 1) % outline.size()];
        sum += std::int64_t(a.x) * b.y - std::int64_t(b.x) * a.y;
    }
    return sum;
}

} // namespace OutlineArea
