#pragma once

// The quads of a wall's faces, in one order for both ways a wall is given to GL: drawn directly
// and built into its mesh. Only how a vertex is given differs, so the two cannot drift apart.
//
// A sink has:
//   BeginSide(s)            the faces of long side s (1 or 2) start
//   SideVertex(s, p, u, y)  a point on side s, u along the wall, at height y
//   Normal(x, y, z)         the normal of the untextured faces that follow
//   Vertex(p, y)            a point of an untextured face at height y

#include "core/PlanPoint.h"

namespace WallFaces {

// An opening as the faces around it see it: its plan corners (0 and 1 at the start of the gap,
// 3 and 2 at its end, 0 and 3 on side 1) and the heights of the hole (a door's bottom is 0).
struct Opening
{
    const CPlanPoint* corner;
    bool isDoor;
    int bottom;
    int top;
    int height;

    // A door has nothing below it; a window has wall above only over a real hole.
    bool WallBelow() const { return !isDoor && bottom > 0; }
    bool WallAbove() const { return isDoor ? top < height : (bottom < top && top < height); }
};

// An end of the wall, from plan point a to b, floor to height.
template <class Sink> void End(Sink& sink, const CPlanPoint& a, const CPlanPoint& b, int height)
{
    sink.Vertex(a, 0);
    sink.Vertex(b, 0);
    sink.Vertex(b, height);
    sink.Vertex(a, height);
}

// Both long sides over a full-height stretch: side 1 from a to aEnd, side 2 from b to bEnd.
template <class Sink>
void Stretch(Sink& sink, const CPlanPoint& a, const CPlanPoint& b, const CPlanPoint& aEnd,
    const CPlanPoint& bEnd, double from, double to, int height)
{
    sink.BeginSide(1);
    sink.SideVertex(1, a, from, 0);
    sink.SideVertex(1, a, from, height);
    sink.SideVertex(1, aEnd, to, height);
    sink.SideVertex(1, aEnd, to, 0);
    sink.BeginSide(2);
    sink.SideVertex(2, b, from, 0);
    sink.SideVertex(2, bEnd, to, 0);
    sink.SideVertex(2, bEnd, to, height);
    sink.SideVertex(2, b, from, height);
}

// Both long sides from a and b up to an opening, then below and above its hole; the stretch
// starts at `from`, the opening spans `start` to `end` along the wall.
template <class Sink>
void SidesToOpening(Sink& sink, const Opening& o, const CPlanPoint& a, const CPlanPoint& b,
    double from, double start, double end)
{
    const CPlanPoint* p = o.corner;
    const int H = o.height;
    const int Bt = o.bottom;
    const int T = o.top;

    sink.BeginSide(1);
    sink.SideVertex(1, a, from, 0);
    sink.SideVertex(1, a, from, H);
    sink.SideVertex(1, p[0], start, H);
    sink.SideVertex(1, p[0], start, 0);
    if (o.WallBelow()) {
        sink.SideVertex(1, p[0], start, 0);
        sink.SideVertex(1, p[0], start, Bt);
        sink.SideVertex(1, p[3], end, Bt);
        sink.SideVertex(1, p[3], end, 0);
    }
    if (o.WallAbove()) {
        sink.SideVertex(1, p[0], start, T);
        sink.SideVertex(1, p[0], start, H);
        sink.SideVertex(1, p[3], end, H);
        sink.SideVertex(1, p[3], end, T);
    }

    sink.BeginSide(2);
    sink.SideVertex(2, b, from, 0);
    sink.SideVertex(2, p[1], start, 0);
    sink.SideVertex(2, p[1], start, H);
    sink.SideVertex(2, b, from, H);
    if (o.WallBelow()) {
        sink.SideVertex(2, p[1], start, 0);
        sink.SideVertex(2, p[2], end, 0);
        sink.SideVertex(2, p[2], end, Bt);
        sink.SideVertex(2, p[1], start, Bt);
    }
    if (o.WallAbove()) {
        sink.SideVertex(2, p[1], start, T);
        sink.SideVertex(2, p[2], end, T);
        sink.SideVertex(2, p[2], end, H);
        sink.SideVertex(2, p[1], start, H);
    }
}

// The faces inside an opening's hole: the two jambs, the lintel under the wall above and the
// sill over the wall below. (dx, dz) is the wall's direction.
template <class Sink> void Reveals(Sink& sink, const Opening& o, double dx, double dz)
{
    const CPlanPoint* p = o.corner;
    const int H = o.height;
    const int Bt = o.bottom;
    const int T = o.top;

    const auto lintel = [&]() {
        sink.Normal(0.0, -1.0, 0.0);
        sink.Vertex(p[0], T);
        sink.Vertex(p[3], T);
        sink.Vertex(p[2], T);
        sink.Vertex(p[1], T);
    };
    if (o.isDoor || Bt < T) {
        sink.Normal(dx, 0.0, dz);
        sink.Vertex(p[0], Bt);
        sink.Vertex(p[0], T);
        sink.Vertex(p[1], T);
        sink.Vertex(p[1], Bt);
        if (o.isDoor && T < H)
            lintel();
        sink.Normal(-dx, 0.0, -dz);
        sink.Vertex(p[2], Bt);
        sink.Vertex(p[2], T);
        sink.Vertex(p[3], T);
        sink.Vertex(p[3], Bt);
    }
    if (!o.isDoor && T < H)
        lintel();
    if (o.WallBelow()) {
        sink.Normal(0.0, 1.0, 0.0);
        sink.Vertex(p[0], Bt);
        sink.Vertex(p[1], Bt);
        sink.Vertex(p[2], Bt);
        sink.Vertex(p[3], Bt);
    }
}

} // namespace WallFaces
