#include "editing/DropPlacement.h"

#include <cmath>
#include <limits>

namespace {

constexpr int kMissingSizeScale = 200;

bool FitsInt(double value)
{
    return std::fabs(value) < double(std::numeric_limits<int>::max());
}

} // namespace

int DroppedModelScale(const MaterialInfo& info)
{
    if (info.m_width == 0.0 || info.m_height == 0.0 || info.m_length == 0.0)
        return kMissingSizeScale;
    // A size no whole number holds (or not a number at all) is no size.
    if (!FitsInt(info.m_width) || !FitsInt(info.m_height) || !FitsInt(info.m_length))
        return kMissingSizeScale;
    int s = int(info.m_height);
    if (s < info.m_width)
        s = int(info.m_width);
    if (s < info.m_length)
        s = int(info.m_length);
    const int scale = s / 10;
    return scale > 0 ? scale : kMissingSizeScale;
}
