/*
 * Fills a pattern's repeat rectangle with copies of a tile motif in two phases. First,
 * layoutPattern walks outward from the shape: each laid copy proposes shifted neighbours through
 * neighbourVector. Second, addNeighbours accepts a neighbour only when its rasterised outline
 * (OutlinePixels) misses the shared occupied region, which grows with every accepted copy. Only
 * after the walk does clipToPattern cut each copy's tiles to the rectangle.
 */
#include "core/PatternLayout.h"

#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The pixels of the copy's outline moved by its offset, winding fill.
QRegion OutlinePixels(const SpliceShape& copy, int n)
{
    QPolygon polygon(n);
    const CPlanPoint offset = copy.GetOffset();
    for (int i = 0; i < n; ++i) {
        const CPlanPoint p = copy.GetOutlinePoint(i) + offset;
        polygon.setPoint(i, p.x, p.y);
    }
    return QRegion(polygon, Qt::WindingFill);
}

} // namespace

bool neighbourVector(const SpliceShape& copy, int kind, int i, CPlanPoint& shift)
{
    auto o = [&copy](int k) { return copy.GetOutlinePoint(k); };
    if (kind == 1 || kind == 2) {
        if (i < 0 || i >= 6 || copy.GetOutlineCount() < 6)
            return false;
        // Moves the copy's point (i + 3) % 6 onto where point i was; for example, i = 4 pairs
        // points 4 and 1.
        shift = o(i) - o((i + 3) % 6);
        return true;
    }
    if (kind == 7) {
        if (i < 0 || i >= 4 || copy.GetOutlineCount() < 4)
            return false;
        // Rows of kind 7 are shifted by a quarter of the lower tile's width.
        const CPlanPoint rowShift(std::abs(copy.GetCorner(7).x - copy.GetCorner(4).x) / 4, 0);
        // Cases 0 and 2 step by an outline side alone, while cases 1 and 3 add rowShift. For
        // example, corners 4 and 7 at x 0 and 120 give rowShift (30, 0) by integer division.
        switch (i) {
        case 0:
            shift = o(0) - o(3);
            break;
        case 1:
            shift = o(1) - o(0) + rowShift;
            break;
        case 2:
            shift = o(2) - o(1);
            break;
        default:
            shift = o(3) - o(2) + rowShift;
            break;
        }
        return true;
    }
    return false;
}

std::vector<SpliceShape> layoutPattern(const SpliceShape& shape)
{
    std::vector<SpliceShape> laid;
    laid.push_back(shape);

    const int n = shape.GetOutlineCount();
    QRegion occupied = n > 0 ? OutlinePixels(shape, n) : QRegion();
    // Copies of an outline that encloses nothing never overlap anything, so the walk would not end.
    if (!occupied.isEmpty()) {
        // Indexed rather than range-for because laid grows inside the loop. Each appended copy is
        // expanded in its turn, so the walk is breadth-first and stops when no copy adds a
        // neighbour or the cap is hit.
        for (size_t k = 0; k < laid.size(); ++k) {
            if (laid.size() >= static_cast<size_t>(kMaxLaidCopies)) {
                std::fprintf(
                    stderr, "tile pattern layout: stopped after %d copies\n", kMaxLaidCopies);
                break;
            }
            // A reference into laid could dangle once push_back reallocates.
            const SpliceShape entry = laid[k]; // addNeighbours appends to the list
            addNeighbours(laid, entry, entry.GetKind(), n, occupied, entry.GetPatternWidth(),
                entry.GetPatternHeight());
        }
    }

    // Clipping must wait for the whole walk, since it rewrites corners with the offset folded in
    // and kind 7 proposals read corners 4 and 7. Every copy is cut to the original shape's
    // rectangle.
    for (SpliceShape& copy : laid)
        clipToPattern(copy, shape.GetPatternWidth(), shape.GetPatternHeight());
    return laid;
}

void addNeighbours(std::vector<SpliceShape>& laid, const SpliceShape& copy, int kind, int n,
    QRegion& occupied, int W, int H)
{
    for (int i = 0; i < n; ++i) {
        CPlanPoint shift;
        if (!neighbourVector(copy, kind, i, shift))
            continue;
        SpliceShape neighbour = copy;
        neighbour.SetOffset(copy.GetOffset() + shift);

        const QRegion pixels = OutlinePixels(neighbour, n);
        // An empty raster means the shifted outline covers no pixel, so such a copy is rejected
        // too.
        if (pixels.isEmpty() || pixels.intersects(occupied))
            continue;
        occupied += pixels;

        // Accepted copies far outside the rectangle only keep their place in the occupied area.
        const double cx = double(neighbour.GetCenter().x) + neighbour.GetOffset().x;
        const double cy = double(neighbour.GetCenter().y) + neighbour.GetOffset().y;
        const double m = std::max(neighbour.GetMotifWidth(), neighbour.GetMotifHeight());
        // Copies that fail here are never expanded, which keeps the walk near the rectangle. With
        // W = 100 and m = 30, a centre at x = -25 passes (-25 + 30 >= 0) but one at -35 fails.
        if (cx + m >= 0 && cx - m <= W && cy + m >= 0 && cy - m <= H)
            laid.push_back(neighbour);
    }
}

void clipToPattern(SpliceShape& copy, int W, int H)
{
    const CPlanPoint offset = copy.GetOffset();
    for (int t = 0; t < copy.GetTileCount(); ++t) {
        CPlanPoint p[4];
        float u[4] = {};
        float v[4] = {};
        for (int k = 0; k < 4; ++k) {
            p[k] = copy.GetCorner(4 * t + k) + offset;
            copy.GetTexCoord(4 * t + k, u[k], v[k]);
        }
        // The tests below treat corners 0 and 1 as the left side, 2 and 3 as the right, 0 and 3 as
        // the low-y side and 1 and 2 as the high-y side, so corners 0 and 2 are diagonal.
        const double gw = std::abs(p[2].x - p[0].x);
        const double gh = std::abs(p[2].y - p[0].y);

        // A tile with zero width or height, or one wholly past an edge, is collapsed rather than
        // cut.
        if (gw == 0 || gh == 0 || p[0].x > W || p[1].y < 0 || p[2].x < 0 || p[3].y > H) {
            for (int k = 0; k < 4; ++k)
                copy.SetCorner(4 * t + k, 0, 0);
            continue;
        }

        // Each cut moves a corner along its row (u) or column (v) towards the opposite corner,
        // so the visible part of the image keeps its place whatever range the tile showed.
        float nu[4] = { u[0], u[1], u[2], u[3] };
        float nv[4] = { v[0], v[1], v[2], v[3] };
        auto along = [](float from, float to, double fraction) {
            return static_cast<float>(from + (to - from) * fraction);
        };
        // Every cut reads the original u, v and the uncut gw, gh, and x cuts never touch y, so the
        // order of the tests does not matter.
        if (p[0].x < 0) {
            // For example, a left x of -20 with gw 100 gives a fraction of 0.2, so u0 = 0 and u3 =
            // 1 give a new u0 of 0.2.
            nu[0] = along(u[0], u[3], -p[0].x / gw);
            p[0].x = 0;
        }
        if (p[1].x < 0) {
            nu[1] = along(u[1], u[2], -p[1].x / gw);
            p[1].x = 0;
        }
        if (p[2].x > W) {
            // The fraction is the part still inside: x 130 with W 100 and gw 100 keeps 0.7 of the
            // way from u1 to u2.
            nu[2] = along(u[1], u[2], (gw - (p[2].x - W)) / gw);
            p[2].x = W;
        }
        if (p[3].x > W) {
            nu[3] = along(u[0], u[3], (gw - (p[3].x - W)) / gw);
            p[3].x = W;
        }
        if (p[0].y < 0) {
            nv[0] = along(v[0], v[1], -p[0].y / gh);
            p[0].y = 0;
        }
        if (p[3].y < 0) {
            nv[3] = along(v[3], v[2], -p[3].y / gh);
            p[3].y = 0;
        }
        if (p[1].y > H) {
            nv[1] = along(v[0], v[1], (gh - (p[1].y - H)) / gh);
            p[1].y = H;
        }
        if (p[2].y > H) {
            nv[2] = along(v[3], v[2], (gh - (p[2].y - H)) / gh);
            p[2].y = H;
        }
        for (int k = 0; k < 4; ++k) {
            copy.SetCorner(4 * t + k, p[k].x, p[k].y);
            copy.SetTexU(4 * t + k, nu[k]);
            copy.SetTexV(4 * t + k, nv[k]);
        }
    }
}
