#pragma once

// Footprint regions for hit and overlap tests, with the operations and mode values of the
// Windows region calls the home objects were designed around. A region is an exact set of
// integer polygons (outlines and holes); unions, intersections and differences are computed by
// the Clipper polygon library. A region's cost follows its corner count, never its size in plan
// units, so a huge slanted room costs what a small one does.
//
// Which points a region holds (the boundary rule): a point (x, y) belongs to the region when the
// region holds the points just beside it, (x + e, y + e * e) for every small enough e > 0. So:
// - inside the outline: yes; outside: no;
// - on an edge that is not horizontal: when the region lies on the +x side of that edge;
// - on a horizontal edge: when the region lies on the +y side of it;
// - at a corner: when the region holds the wedge just to the +x side of the corner.
// A rectangle (left, top, right, bottom) thus holds left <= x < right, top <= y < bottom, as the
// pixel regions this replaces did. Two regions that share an edge never both hold a point of it,
// and regions that tile a plan (rooms sharing walls) share out every point exactly once.
//
// Points where two edges of different polygons cross are rounded to whole units by the library;
// results therefore stay in the int range of their inputs.

#include <memory>

// Polygon fill modes.
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

// CombineRgn modes.
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

// CombineRgn / CopyRgn results. SIMPLEREGION is a single axis-parallel rectangle; any other
// non-empty region is COMPLEXREGION.
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

struct RegionPoint
{
    int x;
    int y;
};

// Bounds of a region's outlines: every point the region holds lies in
// left <= x < right, top <= y < bottom. All zero for an empty region.
struct RegionBox
{
    int left;
    int top;
    int right;
    int bottom;
};

// The region behind a handle (its polygons and whether it was deleted), defined with the
// operations.
struct RegionRecord;

// A region handle is shared by every CRgn copy holding it and freed with the last of them;
// a deleted handle stays valid memory but every operation on it fails.
using HRGN = std::shared_ptr<RegionRecord>;

class CRgn
{
public:
    CRgn() = default;
    CRgn(const CRgn& other) = default;
    CRgn& operator=(const CRgn& other) = default;
    virtual ~CRgn() = default;

    // Any point type with int members x and y (the plan points) will do. A polygon of fewer than
    // three corners, or one that encloses nothing, makes an empty region.
    template <typename Point> bool CreatePolygonRgn(const Point* points, int count, int fillMode);
    bool CreatePolygonRgn(const RegionPoint* points, int count, int fillMode);
    // The right and bottom edges are outside the region; swapped bounds are put in order.
    bool CreateRectRgn(int left, int top, int right, int bottom);

    // Both return the kind of the resulting region or ERROR; this region is unchanged on ERROR.
    int CombineRgn(const CRgn* first, const CRgn* second, int mode);
    int CopyRgn(const CRgn* source);
    // CreateRectRgn(0, 0, 0, 0) and CopyRgn(source) in one step: a new record of this region's
    // own holding the source's region, empty when the source has none. Returns CopyRgn's result.
    int CreateCopyRgn(const CRgn* source);

    // True when both regions hold the same points.
    bool operator==(const CRgn* other) const;
    bool PtInRegion(int x, int y) const;
    // The region's bounds and kind; ERROR (and an all-zero box) when there is no live region.
    int GetRgnBox(RegionBox* box) const;
    // The corners of all its outlines and holes (0 without a live region): what the cost of
    // every operation on the region follows.
    int GetCornerCount() const;

    // Deletes the region for every copy and forgets it here; false when there is none to delete.
    bool DeleteObject();

    HRGN GetSafeHandle() const { return m_hObject; }

private:
    // Room for count points kept by the calling thread, so that a region made from points does
    // not allocate each time; null when that many points are more than it keeps.
    static RegionPoint* ScratchPoints(int count);

    HRGN m_hObject;
};

// The handle of a region that may be absent, null for a null pointer.
HRGN RegionHandle(const CRgn* rgn);

template <typename Point> bool CRgn::CreatePolygonRgn(const Point* points, int count, int fillMode)
{
    if (points == nullptr || count < 1)
        return false;
    std::unique_ptr<RegionPoint[]> own;
    RegionPoint* corners = ScratchPoints(count);
    if (!corners) {
        own.reset(new RegionPoint[static_cast<size_t>(count)]);
        corners = own.get();
    }
    for (int i = 0; i < count; ++i)
        corners[i] = RegionPoint { points[i].x, points[i].y };
    return CreatePolygonRgn(static_cast<const RegionPoint*>(corners), count, fillMode);
}
