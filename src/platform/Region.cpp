#include "platform/Region.h"

#include "platform/InlineVector.h"

#include <clipper.hpp>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <exception>
#include <utility>
#include <vector>

namespace {

// Products of two coordinate differences need 64 bits and a sign; their sums need more.
__extension__ typedef __int128 Wide;

// A region's polygons in their normal form: contours back to back in points, contour k ending
// before ends[k]. Every contour has at least three corners, no repeated or straight-through
// corner and a non-zero area; outlines run counter-clockwise (positive area), holes clockwise;
// the region is the even-odd fill of all contours. Each contour starts at its least corner (by
// y, then x) and the contours are sorted, so that the same polygons give the same form.
struct Shape
{
    InlineVector<RegionPoint, 8> points;
    InlineVector<int, 2> ends;
    RegionBox box { 0, 0, 0, 0 };
    Wide area2 = 0; // twice the area
    int kind = NULLREGION;

    void Clear()
    {
        points.clear();
        ends.clear();
        box = RegionBox { 0, 0, 0, 0 };
        area2 = 0;
        kind = NULLREGION;
    }
    int Begin(size_t k) const { return k == 0 ? 0 : ends[k - 1]; }
    const RegionPoint& Point(int i) const { return points[static_cast<size_t>(i)]; }
};

} // namespace

struct RegionRecord
{
    Shape shape;
    bool alive = true;
};

namespace {

bool IsAlive(const HRGN& handle)
{
    return handle != nullptr && handle->alive;
}

Wide Cross(const RegionPoint& o, const RegionPoint& a, const RegionPoint& b)
{
    return Wide(Wide(a.x) - o.x) * (Wide(b.y) - o.y) - Wide(Wide(a.y) - o.y) * (Wide(b.x) - o.x);
}

int Sign(Wide v)
{
    return (v > 0) - (v < 0);
}

bool Less(const RegionPoint& a, const RegionPoint& b)
{
    return a.y != b.y ? a.y < b.y : a.x < b.x;
}

bool Same(const RegionPoint& a, const RegionPoint& b)
{
    return a.x == b.x && a.y == b.y;
}

Wide Area2(const RegionPoint* p, int n)
{
    Wide sum = 0;
    for (int i = 0, j = n - 1; i < n; j = i++)
        sum += Wide(p[j].x) * p[i].y - Wide(p[i].x) * p[j].y;
    return sum;
}

// c lies on the segment a-b, given that the three are in line.
bool Between(const RegionPoint& a, const RegionPoint& b, const RegionPoint& c)
{
    return std::min(a.x, b.x) <= c.x && c.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= c.y
        && c.y <= std::max(a.y, b.y);
}

// The closed segments a-b and c-d have a point in common.
bool SegmentsMeet(
    const RegionPoint& a, const RegionPoint& b, const RegionPoint& c, const RegionPoint& d)
{
    const int d1 = Sign(Cross(a, b, c));
    const int d2 = Sign(Cross(a, b, d));
    const int d3 = Sign(Cross(c, d, a));
    const int d4 = Sign(Cross(c, d, b));
    if (d1 * d2 < 0 && d3 * d4 < 0)
        return true;
    return (d1 == 0 && Between(a, b, c)) || (d2 == 0 && Between(a, b, d))
        || (d3 == 0 && Between(c, d, a)) || (d4 == 0 && Between(c, d, b));
}

// Larger polygons go to the library, whose sweep beats testing every pair of edges.
constexpr int kMaxPairwiseCorners = 24;

enum class Outline { Simple, Empty, Tangled };

// Copies the polygon into out without repeated and straight-through corners. Empty when fewer
// than three corners remain; Tangled when it is not plainly simple (an edge folds back onto the
// one before, two edges meet, or it has too many corners to check pair by pair): then only the
// library can tell what it encloses.
Outline CopyIfSimple(const RegionPoint* p, int count, InlineVector<RegionPoint, 8>& out)
{
    out.clear();
    if (count > 4 * kMaxPairwiseCorners)
        return Outline::Tangled;
    for (int i = 0; i < count; ++i) {
        if (out.empty() || !Same(out.back(), p[i]))
            out.push_back(p[i]);
    }
    while (out.size() > 1 && Same(out.front(), out.back()))
        out.pop_back();
    // Straight-through corners go; a corner where the outline turns back means folded edges.
    for (bool changed = true; changed && out.size() >= 3;) {
        changed = false;
        for (size_t i = 0; i < out.size() && out.size() >= 3; ++i) {
            const RegionPoint& a = out[(i + out.size() - 1) % out.size()];
            const RegionPoint& b = out[i];
            const RegionPoint& c = out[(i + 1) % out.size()];
            if (Cross(a, b, c) != 0)
                continue;
            const Wide dot = Wide(Wide(b.x) - a.x) * (Wide(c.x) - b.x)
                + Wide(Wide(b.y) - a.y) * (Wide(c.y) - b.y);
            if (dot <= 0)
                return Outline::Tangled;
            out.erase(i);
            changed = true;
        }
    }
    const int n = static_cast<int>(out.size());
    if (n < 3)
        return Outline::Empty;
    if (n > kMaxPairwiseCorners)
        return Outline::Tangled;
    for (int i = 0; i < n; ++i) {
        for (int j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1)
                continue; // neighbours through the closing edge
            if (SegmentsMeet(out[i], out[(i + 1) % n], out[j], out[(j + 1) % n]))
                return Outline::Tangled;
        }
    }
    return Outline::Simple;
}

// Puts the contours of shape into the normal form and works out box, area and kind. Contours
// enclosing nothing are dropped. With orient set, every contour is made an outline (used for a
// single simple polygon, whose direction is the caller's).
void Normalise(Shape& shape, bool orient)
{
    InlineVector<RegionPoint, 8>& pts = shape.points;
    InlineVector<int, 2>& ends = shape.ends;

    struct Contour
    {
        int begin;
        int size;
    };
    InlineVector<Contour, 2> contours;
    contours.reserve(ends.size());
    for (size_t k = 0; k < ends.size(); ++k) {
        const int begin = shape.Begin(k);
        const int size = ends[k] - begin;
        RegionPoint* p = pts.data() + begin;
        const Wide area2 = size >= 3 ? Area2(p, size) : 0;
        if (area2 == 0)
            continue;
        if (orient && area2 < 0)
            std::reverse(p, p + size);
        std::rotate(p, std::min_element(p, p + size, Less), p + size);
        contours.push_back({ begin, size });
    }

    // Sorted by first corner, then size, then corners, so equal polygons line up.
    auto before = [&pts](const Contour& a, const Contour& b) {
        const RegionPoint& pa = pts[static_cast<size_t>(a.begin)];
        const RegionPoint& pb = pts[static_cast<size_t>(b.begin)];
        if (!Same(pa, pb))
            return Less(pa, pb);
        if (a.size != b.size)
            return a.size < b.size;
        for (int i = 1; i < a.size; ++i) {
            const RegionPoint& qa = pts[static_cast<size_t>(a.begin + i)];
            const RegionPoint& qb = pts[static_cast<size_t>(b.begin + i)];
            if (!Same(qa, qb))
                return Less(qa, qb);
        }
        return false;
    };
    const bool sorted = std::is_sorted(contours.begin(), contours.end(), before);
    if (!sorted || contours.size() != ends.size()) {
        if (!sorted)
            std::sort(contours.begin(), contours.end(), before);
        InlineVector<RegionPoint, 8> ordered;
        ordered.reserve(pts.size());
        ends.clear();
        for (const Contour& c : contours) {
            ordered.append(pts.begin() + c.begin, pts.begin() + c.begin + c.size);
            ends.push_back(static_cast<int>(ordered.size()));
        }
        pts = std::move(ordered);
    }

    shape.area2 = 0;
    shape.box = RegionBox { 0, 0, 0, 0 };
    if (ends.empty()) {
        shape.kind = NULLREGION;
        return;
    }
    RegionBox box { pts[0].x, pts[0].y, pts[0].x, pts[0].y };
    for (const RegionPoint& p : pts) {
        box.left = std::min(box.left, p.x);
        box.right = std::max(box.right, p.x);
        box.top = std::min(box.top, p.y);
        box.bottom = std::max(box.bottom, p.y);
    }
    shape.box = box;
    for (size_t k = 0; k < ends.size(); ++k)
        shape.area2 += Area2(pts.data() + shape.Begin(k), ends[k] - shape.Begin(k));

    bool rectangle = ends.size() == 1 && pts.size() == 4;
    for (size_t i = 0; rectangle && i < 4; ++i) {
        const RegionPoint& a = pts[i];
        const RegionPoint& b = pts[(i + 1) % 4];
        rectangle = a.x == b.x || a.y == b.y;
    }
    shape.kind = rectangle ? SIMPLEREGION : COMPLEXREGION;
}

void MakeRectangle(Shape& shape, int left, int top, int right, int bottom)
{
    shape.Clear();
    if (left == right || top == bottom)
        return;
    const RegionPoint corners[]
        = { { left, top }, { right, top }, { right, bottom }, { left, bottom } };
    shape.points.assign(corners, corners + 4);
    shape.ends.push_back(4);
    shape.box = RegionBox { left, top, right, bottom };
    shape.area2 = 2 * Wide(Wide(right) - left) * (Wide(bottom) - top);
    shape.kind = SIMPLEREGION;
}

ClipperLib::Paths ToPaths(const Shape& shape)
{
    ClipperLib::Paths paths(shape.ends.size());
    for (size_t k = 0; k < shape.ends.size(); ++k) {
        ClipperLib::Path& path = paths[k];
        path.reserve(static_cast<size_t>(shape.ends[k] - shape.Begin(k)));
        for (int i = shape.Begin(k); i < shape.ends[k]; ++i) {
            const RegionPoint& p = shape.Point(i);
            path.emplace_back(p.x, p.y);
        }
    }
    return paths;
}

void FromPaths(const ClipperLib::Paths& paths, Shape& shape)
{
    shape.Clear();
    for (const ClipperLib::Path& path : paths) {
        // Results lie within the bounds of the inputs, which are ints.
        for (const ClipperLib::IntPoint& p : path)
            shape.points.push_back({ static_cast<int>(p.X), static_cast<int>(p.Y) });
        shape.ends.push_back(static_cast<int>(shape.points.size()));
    }
    Normalise(shape, false);
}

// The library's result of op on subject (and clip), into out; false when it failed.
bool RunClipper(ClipperLib::ClipType op, const ClipperLib::Paths& subject,
    ClipperLib::PolyFillType subjectFill, const ClipperLib::Paths* clip, Shape& out)
{
    try {
        ClipperLib::Clipper clipper;
        bool any = clipper.AddPaths(subject, ClipperLib::ptSubject, true);
        if (clip)
            any = clipper.AddPaths(*clip, ClipperLib::ptClip, true) || any;
        if (!any) {
            // Only polygons enclosing nothing, which the library refuses to run on.
            out.Clear();
            return true;
        }
        ClipperLib::Paths solution;
        if (!clipper.Execute(op, solution, subjectFill, ClipperLib::pftEvenOdd)) {
            std::fprintf(stderr, "region: polygon operation %d failed\n", int(op));
            return false;
        }
        FromPaths(solution, out);
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "region: polygon operation %d failed: %s\n", int(op), e.what());
        return false;
    }
}

// The two regions' boxes overlap in more than an edge or a corner.
bool BoxesOverlap(const RegionBox& a, const RegionBox& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The two regions' boxes have no point in common, not even on their edges.
bool BoxesApart(const RegionBox& a, const RegionBox& b)
{
    return a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top;
}

void Concatenate(const Shape& a, const Shape& b, Shape& out)
{
    out.points = a.points;
    out.points.append(b.points.begin(), b.points.end());
    out.ends = a.ends;
    for (int end : b.ends)
        out.ends.push_back(end + static_cast<int>(a.points.size()));
    Normalise(out, false);
}

bool Combine(const Shape& a, const Shape& b, int mode, Shape& out)
{
    const bool aEmpty = a.kind == NULLREGION;
    const bool bEmpty = b.kind == NULLREGION;
    ClipperLib::ClipType op = ClipperLib::ctIntersection;
    switch (mode) {
    case RGN_AND:
        if (aEmpty || bEmpty || !BoxesOverlap(a.box, b.box)) {
            out.Clear();
            return true;
        }
        if (a.kind == SIMPLEREGION && b.kind == SIMPLEREGION) {
            MakeRectangle(out, std::max(a.box.left, b.box.left), std::max(a.box.top, b.box.top),
                std::min(a.box.right, b.box.right), std::min(a.box.bottom, b.box.bottom));
            return true;
        }
        op = ClipperLib::ctIntersection;
        break;
    case RGN_DIFF:
        if (aEmpty || bEmpty || !BoxesOverlap(a.box, b.box)) {
            out = a;
            return true;
        }
        op = ClipperLib::ctDifference;
        break;
    case RGN_OR:
    case RGN_XOR:
        if (aEmpty || bEmpty) {
            out = aEmpty ? b : a;
            return true;
        }
        if (BoxesApart(a.box, b.box)) {
            Concatenate(a, b, out);
            return true;
        }
        op = mode == RGN_OR ? ClipperLib::ctUnion : ClipperLib::ctXor;
        break;
    default:
        return false;
    }
    const ClipperLib::Paths clip = ToPaths(b);
    return RunClipper(op, ToPaths(a), ClipperLib::pftEvenOdd, &clip, out);
}

// The bounds of an axis-parallel rectangle given by its four corners (the first may be repeated
// at the end), the commonest polygon of a plan; false for any other polygon.
bool AsRectangle(const RegionPoint* p, int count, RegionBox& box)
{
    if (count == 5 && Same(p[0], p[4]))
        count = 4;
    if (count != 4)
        return false;
    const bool acrossFirst
        = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
    const bool downFirst
        = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
    if (!acrossFirst && !downFirst)
        return false;
    box = RegionBox { std::min(p[0].x, p[2].x), std::min(p[0].y, p[2].y), std::max(p[0].x, p[2].x),
        std::max(p[0].y, p[2].y) };
    return box.left < box.right && box.top < box.bottom;
}

// Builds the normal form of a polygon with the given fill into out; false when it failed.
bool MakePolygon(const RegionPoint* points, int count, int fillMode, Shape& out)
{
    RegionBox box {};
    if (AsRectangle(points, count, box)) {
        MakeRectangle(out, box.left, box.top, box.right, box.bottom);
        return true;
    }
    out.Clear();
    switch (CopyIfSimple(points, count, out.points)) {
    case Outline::Simple:
        out.ends.push_back(static_cast<int>(out.points.size()));
        Normalise(out, true);
        return true;
    case Outline::Empty:
        out.Clear();
        return true;
    case Outline::Tangled:
        break;
    }
    ClipperLib::Paths subject(1);
    subject[0].reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        subject[0].emplace_back(points[i].x, points[i].y);
    const ClipperLib::PolyFillType fill
        = fillMode == WINDING ? ClipperLib::pftNonZero : ClipperLib::pftEvenOdd;
    return RunClipper(ClipperLib::ctUnion, subject, fill, nullptr, out);
}

// A shape the calling thread reuses for results, so that steady work allocates nothing.
Shape& Scratch()
{
    thread_local Shape scratch;
    constexpr size_t kMaxKept = 4096;
    if (scratch.points.capacity() > kMaxKept)
        scratch = Shape();
    scratch.Clear();
    return scratch;
}

// Hands the finished shape to the record, the record's old polygons going back to the scratch.
void Store(RegionRecord& record, Shape& shape)
{
    std::swap(record.shape, shape);
}

bool Holds(const Shape& shape, int x, int y)
{
    const RegionBox& box = shape.box;
    if (shape.kind == NULLREGION || x < box.left || x >= box.right || y < box.top
        || y >= box.bottom)
        return false;
    if (shape.kind == SIMPLEREGION)
        return true;
    // Crossings of the ray from (x + e, y + e * e) towards +x. An edge spanning y = ye at
    // x = xe is crossed when ye <= y < its upper end (the ray lies just above y) and xe > x
    // (xe = x lies left of x + e); horizontal edges are never crossed.
    bool inside = false;
    for (size_t k = 0; k < shape.ends.size(); ++k) {
        const int begin = shape.Begin(k);
        const int end = shape.ends[k];
        for (int i = begin, j = end - 1; i < end; j = i++) {
            const RegionPoint& a = shape.Point(j);
            const RegionPoint& b = shape.Point(i);
            if ((a.y <= y) == (b.y <= y))
                continue;
            // Sign of xe - x, scaled by the edge's height.
            const Wide side = Cross(a, b, RegionPoint { x, y });
            if ((b.y > a.y) ? side > 0 : side < 0)
                inside = !inside;
        }
    }
    return inside;
}

bool SameShape(const Shape& a, const Shape& b)
{
    if (a.kind != b.kind || a.area2 != b.area2 || a.box.left != b.box.left || a.box.top != b.box.top
        || a.box.right != b.box.right || a.box.bottom != b.box.bottom)
        return false;
    if (a.kind == NULLREGION)
        return true;
    if (a.ends == b.ends
        && std::equal(a.points.begin(), a.points.end(), b.points.begin(), b.points.end(), Same))
        return true;
    // One point set can be drawn with different polygons (two squares touching at a corner,
    // for one): the library settles it.
    Shape& difference = Scratch();
    const ClipperLib::Paths clip = ToPaths(b);
    return RunClipper(ClipperLib::ctXor, ToPaths(a), ClipperLib::pftEvenOdd, &clip, difference)
        && difference.kind == NULLREGION;
}

} // namespace

RegionPoint* CRgn::ScratchPoints(int count)
{
    // Rooms and wall footprints have a few points; a huge outline gets room of its own rather
    // than one the thread keeps for ever.
    constexpr int kMaxKept = 1024;
    if (count > kMaxKept)
        return nullptr;
    thread_local std::vector<RegionPoint> scratch;
    scratch.resize(static_cast<size_t>(count));
    return scratch.data();
}

bool CRgn::CreatePolygonRgn(const RegionPoint* points, int count, int fillMode)
{
    if (points == nullptr || count < 1 || (fillMode != ALTERNATE && fillMode != WINDING))
        return false;
    Shape& shape = Scratch();
    if (!MakePolygon(points, count, fillMode, shape))
        return false;
    // Copies still holding the previous record keep it; a record no one else holds takes the new
    // polygons itself, which saves an allocation on every rebuild of a room or surface.
    if (!IsAlive(m_hObject) || m_hObject.use_count() != 1)
        m_hObject = std::make_shared<RegionRecord>();
    Store(*m_hObject, shape);
    return true;
}

bool CRgn::CreateRectRgn(int left, int top, int right, int bottom)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    if (!IsAlive(m_hObject) || m_hObject.use_count() != 1)
        m_hObject = std::make_shared<RegionRecord>();
    MakeRectangle(m_hObject->shape, left, top, right, bottom);
    return true;
}

int CRgn::CombineRgn(const CRgn* first, const CRgn* second, int mode)
{
    assert(m_hObject != 0);
    if (!IsAlive(m_hObject))
        return ERROR;
    const HRGN a = RegionHandle(first);
    if (!IsAlive(a))
        return ERROR;

    Shape& result = Scratch();
    if (mode == RGN_COPY) {
        if (a == m_hObject)
            return a->shape.kind;
        result = a->shape;
    } else {
        const HRGN b = RegionHandle(second);
        if (!IsAlive(b) || !Combine(a->shape, b->shape, mode, result))
            return ERROR;
    }
    Store(*m_hObject, result);
    return m_hObject->shape.kind;
}

int CRgn::CopyRgn(const CRgn* source)
{
    assert(m_hObject != 0);
    return CombineRgn(source, nullptr, RGN_COPY);
}

int CRgn::CreateCopyRgn(const CRgn* source)
{
    const HRGN from = RegionHandle(source);
    if (!IsAlive(from)) {
        CreateRectRgn(0, 0, 0, 0);
        return ERROR;
    }
    if (IsAlive(m_hObject) && m_hObject.use_count() == 1) {
        m_hObject->shape = from->shape;
    } else {
        auto record = std::make_shared<RegionRecord>();
        record->shape = from->shape;
        m_hObject = std::move(record);
    }
    return m_hObject->shape.kind;
}

bool CRgn::operator==(const CRgn* other) const
{
    assert(m_hObject != 0);
    const HRGN theirs = RegionHandle(other);
    if (!IsAlive(m_hObject) || !IsAlive(theirs))
        return false;
    return theirs == m_hObject || SameShape(m_hObject->shape, theirs->shape);
}

bool CRgn::PtInRegion(int x, int y) const
{
    assert(m_hObject != 0);
    return IsAlive(m_hObject) && Holds(m_hObject->shape, x, y);
}

int CRgn::GetRgnBox(RegionBox* box) const
{
    if (!IsAlive(m_hObject)) {
        if (box)
            *box = RegionBox { 0, 0, 0, 0 };
        return ERROR;
    }
    if (box)
        *box = m_hObject->shape.box;
    return m_hObject->shape.kind;
}

int CRgn::GetCornerCount() const
{
    return IsAlive(m_hObject) ? int(m_hObject->shape.points.size()) : 0;
}

bool CRgn::DeleteObject()
{
    if (!IsAlive(m_hObject))
        return false;
    m_hObject->alive = false;
    m_hObject->shape = Shape();
    m_hObject.reset();
    return true;
}

HRGN RegionHandle(const CRgn* rgn)
{
    return rgn != nullptr ? rgn->GetSafeHandle() : HRGN();
}
