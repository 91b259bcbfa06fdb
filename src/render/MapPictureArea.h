#pragma once

// Where the overview map's kept picture lies in the map camera's eye space. Under a plain
// orthographic projection a camera that only moves sideways shows the same picture moved, so the
// picture is drawn once over the whole design (as far as a size limit allows) and laid at the
// camera's offset until the design or the view changes.
namespace MapPictureArea {

// A rectangle of eye-space x (left to right) and y (bottom to top); empty when left > right or
// bottom > top.
struct Rect
{
    float left = 1.0f;
    float bottom = 1.0f;
    float right = 0.0f;
    float top = 0.0f;

    bool IsEmpty() const { return left > right || bottom > top; }
    Rect Moved(float dx, float dy) const
    {
        return { left + dx, bottom + dy, right + dx, top + dy };
    }
    Rect United(const Rect& other) const;
    Rect Intersected(const Rect& other) const;
    // An empty rectangle lies in every one.
    bool Contains(const Rect& other) const;
};

// A picture of width x height pixels showing rect.
struct Picture
{
    Rect rect;
    int width = 0;
    int height = 0;
};

// Whether a projection (column-major) is a plain orthographic one: viewport x from eye x alone,
// y from eye y alone, no perspective.
bool IsPlainOrtho(const float* projection);
// The eye-space rectangle a plain orthographic projection shows.
Rect Shown(const float* projection);
// The picture for a view of width x height pixels showing `shown`: that rectangle grown by whole
// pixels to take in `design`, at most maxWidth x maxHeight pixels (never less than the view),
// kept around what is shown where the design is larger.
Picture Choose(
    const Rect& shown, int width, int height, const Rect& design, int maxWidth, int maxHeight);
// The projection that draws `picture` into its own pixels: the x and y rows of a plain
// orthographic `projection` made for the picture's rectangle (same orientation), its other rows
// kept.
void ProjectionFor(const Picture& picture, const float* projection, float out[16]);

} // namespace MapPictureArea
