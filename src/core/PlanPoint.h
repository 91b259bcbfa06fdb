#pragma once

// A point of the floor plan: whole centimetres, x along the scene's x and y along the scene's z.
struct CPlanPoint
{
    int x = 0;
    int y = 0;

    constexpr CPlanPoint() = default;
    constexpr CPlanPoint(int px, int py)
        : x(px)
        , y(py)
    {
    }
};

constexpr bool operator==(const CPlanPoint& a, const CPlanPoint& b)
{
    return a.x == b.x && a.y == b.y;
}

constexpr bool operator!=(const CPlanPoint& a, const CPlanPoint& b)
{
    return !(a == b);
}

constexpr CPlanPoint operator+(const CPlanPoint& a, const CPlanPoint& b)
{
    return CPlanPoint(a.x + b.x, a.y + b.y);
}

constexpr CPlanPoint operator-(const CPlanPoint& a, const CPlanPoint& b)
{
    return CPlanPoint(a.x - b.x, a.y - b.y);
}
