#include "render/MapPictureArea.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace MapPictureArea {

Rect Rect::United(const Rect& other) const
{
    if (IsEmpty())
        return other;
    if (other.IsEmpty())
        return *this;
    return { std::min(left, other.left), std::min(bottom, other.bottom),
        std::max(right, other.right), std::max(top, other.top) };
}

Rect Rect::Intersected(const Rect& other) const
{
    return { std::max(left, other.left), std::max(bottom, other.bottom),
        std::min(right, other.right), std::min(top, other.top) };
}

bool Rect::Contains(const Rect& other) const
{
    return other.IsEmpty()
        || (other.left >= left && other.right <= right && other.bottom >= bottom
            && other.top <= top);
}

bool IsPlainOrtho(const float* p)
{
    return p[0] != 0.0f && p[5] != 0.0f && p[1] == 0.0f && p[4] == 0.0f && p[8] == 0.0f
        && p[9] == 0.0f && p[3] == 0.0f && p[7] == 0.0f && p[11] == 0.0f && p[15] == 1.0f;
}

Rect Shown(const float* p)
{
    // Viewport x = p[0] * x + p[12] runs from -1 to 1 (either way round).
    const float x0 = (-1.0f - p[12]) / p[0];
    const float x1 = (1.0f - p[12]) / p[0];
    const float y0 = (-1.0f - p[13]) / p[5];
    const float y1 = (1.0f - p[13]) / p[5];
    return { std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1) };
}

namespace {

// One axis of Choose: pixels added before and after [low, high] (of `pixels` pixels of `unit`
// each) to reach [designLow, designHigh], at most `most` pixels in all, kept around the view.
void GrowAxis(float low, float high, int pixels, float designLow, float designHigh, int most,
    float unit, int& before, int& after)
{
    // Pixels (not the rectangle) are counted: the picture's grid stays the view's.
    const auto reach = [unit](float distance) {
        return distance > 0.0f ? static_cast<int>(std::ceil(distance / unit)) : 0;
    };
    before = reach(low - designLow);
    after = reach(designHigh - high);
    const int spare = std::max(most - pixels, 0);
    if (before + after <= spare)
        return;
    // Too large: an even margin, the part one side does not need going to the other.
    const int half = spare / 2;
    if (before < half) {
        after = spare - before;
    } else if (after < spare - half) {
        before = spare - after;
    } else {
        before = half;
        after = spare - half;
    }
}

} // namespace

Picture Choose(
    const Rect& shown, int width, int height, const Rect& design, int maxWidth, int maxHeight)
{
    Picture picture { shown, width, height };
    if (width <= 0 || height <= 0 || design.IsEmpty())
        return picture;
    const float unitX = (shown.right - shown.left) / static_cast<float>(width);
    const float unitY = (shown.top - shown.bottom) / static_cast<float>(height);
    if (!(unitX > 0.0f) || !(unitY > 0.0f))
        return picture;
    int left = 0, right = 0, bottom = 0, top = 0;
    GrowAxis(
        shown.left, shown.right, width, design.left, design.right, maxWidth, unitX, left, right);
    GrowAxis(
        shown.bottom, shown.top, height, design.bottom, design.top, maxHeight, unitY, bottom, top);
    picture.rect = { shown.left - static_cast<float>(left) * unitX,
        shown.bottom - static_cast<float>(bottom) * unitY,
        shown.right + static_cast<float>(right) * unitX,
        shown.top + static_cast<float>(top) * unitY };
    picture.width = width + left + right;
    picture.height = height + bottom + top;
    return picture;
}

void ProjectionFor(const Picture& picture, const float* projection, float out[16])
{
    std::memcpy(out, projection, 16 * sizeof(float));
    const Rect& r = picture.rect;
    const float signX = projection[0] < 0.0f ? -1.0f : 1.0f;
    const float signY = projection[5] < 0.0f ? -1.0f : 1.0f;
    out[0] = signX * 2.0f / (r.right - r.left);
    out[12] = -signX * (r.right + r.left) / (r.right - r.left);
    out[5] = signY * 2.0f / (r.top - r.bottom);
    out[13] = -signY * (r.top + r.bottom) / (r.top - r.bottom);
}

} // namespace MapPictureArea
