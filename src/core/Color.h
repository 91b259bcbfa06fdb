/*
 * Holds an RGBA colour as four consecutive floats with clamping, scaling and exact comparison, and
 * defines named colours usable in constant expressions.
 */
#pragma once

// RGBA colour of four floats, normally 0..1 (the 3DS reader briefly holds 0..255 values).
class CColor
{
public:
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr CColor() = default;
    constexpr CColor(float red, float green, float blue, float alpha)
        : r(red)
        , g(green)
        , b(blue)
        , a(alpha)
    {
    }

    // Limits each channel to 0..1 and returns this colour for chaining: (2, -1, 0.5, 1) becomes
    // (1, 0, 0.5, 1).
    CColor& Clamp()
    {
        r = ClampUnit(r);
        g = ClampUnit(g);
        b = ClampUnit(b);
        a = ClampUnit(a);
        return *this;
    }

    // For GL calls that take four floats.
    operator float*() { return &r; }
    // Both pointer conversions need r, g, b and a to stay declared first and in this order.
    operator const float*() const { return &r; }

    // Scales alpha too: COLOR_WHITE * 0.5f gives (0.5, 0.5, 0.5, 0.5).
    constexpr CColor operator*(float s) const { return CColor(r * s, g * s, b * s, a * s); }
    CColor& operator*=(float s) { return *this = *this * s; }

    constexpr bool operator==(const CColor& o) const
    {
        return r == o.r && g == o.g && b == o.b && a == o.a;
    }
    constexpr bool operator!=(const CColor& o) const { return !(*this == o); }

private:
    // A NaN passes through unchanged, since both comparisons are false for it.
    static constexpr float ClampUnit(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
};

constexpr CColor operator*(float s, const CColor& c)
{
    return c * s;
}

// Constant-initialised, so usable from any static initialiser.
inline constexpr CColor COLOR_WHITE(1.0f, 1.0f, 1.0f, 1.0f);
inline constexpr CColor COLOR_BLACK(0.0f, 0.0f, 0.0f, 0.0f);
inline constexpr CColor COLOR_RED(1.0f, 0.0f, 0.0f, 1.0f);
inline constexpr CColor COLOR_GREEN(0.0f, 1.0f, 0.0f, 1.0f);
inline constexpr CColor COLOR_BLUE(0.0f, 0.0f, 1.0f, 1.0f);
inline constexpr CColor COLOR_CYAN(0.0f, 1.0f, 1.0f, 1.0f);
inline constexpr CColor COLOR_MAGENTA(1.0f, 0.0f, 1.0f, 1.0f);
inline constexpr CColor COLOR_YELLOW(1.0f, 1.0f, 0.0f, 1.0f);
