#pragma once

// Footprint regions for hit and overlap tests, with the operations and mode values of the
// Windows region calls the home objects were designed around, built on QRegion.

#include <QPolygon>
#include <QRegion>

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

// CombineRgn / CopyRgn results.
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

// The region behind a handle; `alive` turns false once any holder deletes it.
struct RegionRecord
{
    QRegion region;
    bool alive = true;
};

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

    // Any point type with int members x and y (the plan points) will do.
    template <typename Point> bool CreatePolygonRgn(const Point* points, int count, int fillMode);
    bool CreatePolygonRgn(const QPolygon& polygon, int fillMode);
    // The right and bottom edges are outside the region; swapped bounds are put in order.
    bool CreateRectRgn(int left, int top, int right, int bottom);

    // Both return the kind of the resulting region or ERROR; this region is unchanged on ERROR.
    int CombineRgn(const CRgn* first, const CRgn* second, int mode);
    int CopyRgn(const CRgn* source);
    // CreateRectRgn(0, 0, 0, 0) and CopyRgn(source) in one step: a new record of this region's
    // own holding the source's region, empty when the source has none. Returns CopyRgn's result.
    int CreateCopyRgn(const CRgn* source);

    bool operator==(const CRgn* other) const;
    bool PtInRegion(int x, int y) const;

    // Deletes the region for every copy and forgets it here; false when there is none to delete.
    bool DeleteObject();

    HRGN GetSafeHandle() const { return m_hObject; }

private:
    // The region of a new record, or of the current one when no copy shares it.
    void SetFreshRegion(QRegion region);
    // A polygon of count points kept by the calling thread, so that a region made from points
    // does not allocate one each time; null when that many points are more than it keeps.
    static QPolygon* ScratchPolygon(int count);

    HRGN m_hObject;
};

// The handle of a region that may be absent, null for a null pointer.
HRGN RegionHandle(const CRgn* rgn);

template <typename Point> bool CRgn::CreatePolygonRgn(const Point* points, int count, int fillMode)
{
    if (points == nullptr || count < 1)
        return false;
    QPolygon own;
    QPolygon* polygon = ScratchPolygon(count);
    if (!polygon) {
        own.resize(count);
        polygon = &own;
    }
    QPoint* corners = polygon->data();
    for (int i = 0; i < count; ++i)
        corners[i] = QPoint(points[i].x, points[i].y);
    return CreatePolygonRgn(*polygon, fillMode);
}
