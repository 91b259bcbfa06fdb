/*
 * Builds the read-only outline records that a room hands its floor and ceiling, and shares one
 * empty record among everything that has no outline yet. Each record copies its points, indices
 * and inner region when it is made. Its ear-clipping triangulation is made on first request and
 * cached, so every later caller gets the same vector. The min-corner helper scans only the first
 * pointCount points, leaving out the repeated closing point.
 */
#include "building/RoomOutline.h"

#include "core/Triangulation.h"

#include <algorithm>

RoomOutlinePtr MakeRoomOutline(const CPlanPoint* points, int pointCount, const int* indices,
    int indexCount, int pieceCount, const CRgn* innerRegion)
{
    auto outline = std::make_shared<RoomOutline>();
    if (points && pointCount > 0) {
        outline->points.assign(points, points + pointCount);
        // Closed like the room's own arrays, whatever the caller's array holds past the end.
        outline->points.push_back(points[0]);
        outline->pointCount = pointCount;
    }
    if (indices && indexCount > 0)
        outline->indices.assign(indices, indices + indexCount);
    // A negative piece count is stored as 0, so readers never see a negative count.
    outline->pieceCount = pieceCount > 0 ? pieceCount : 0;
    // Empty when the given region is absent or deleted.
    outline->innerRegion.CreateCopyRgn(innerRegion);
    return outline;
}

const RoomOutlinePtr& EmptyRoomOutline()
{
    // A function-local static is built once, even when threads call this at the same time.
    static const RoomOutlinePtr empty = MakeRoomOutline(nullptr, 0, nullptr, 0, 0, nullptr);
    return empty;
}

std::vector<int> TriangulateOutline(const RoomOutline& outline)
{
    std::vector<int> triangles;
    const int count = outline.pointCount;
    if (count < 3)
        return triangles;
    // A simple polygon of n vertices yields n - 2 triangles: five points reserve nine indices.
    triangles.reserve(3 * static_cast<size_t>(count - 2));
    std::vector<int> uncut(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        uncut[static_cast<size_t>(i)] = i;
    // An outline with no ear left keeps what was cut: the surface then misses a piece, no more.
    TriangulateByEars(outline.Points(), count, uncut, triangles);
    return triangles;
}

const std::vector<int>& RoomOutline::EarTriangles() const
{
    // The acquire load pairs with the release store below, so a reader that sees true also sees
    // the filled vector.
    if (!m_earMade.load(std::memory_order_acquire)) {
        const std::lock_guard<std::mutex> lock(m_earLock);
        // Checked again under the lock so that a second thread waiting here does not triangulate
        // twice.
        if (!m_earMade.load(std::memory_order_relaxed)) {
            m_earTriangles = TriangulateOutline(*this);
            m_earMade.store(true, std::memory_order_release);
        }
    }
    return m_earTriangles;
}

bool OutlineMinCorner(const RoomOutline& outline, int& x, int& z)
{
    if (outline.pointCount <= 0)
        return false;
    // A positive pointCount guarantees points[0] exists; the y coordinate serves as z.
    int minX = outline.points[0].x;
    int minZ = outline.points[0].y;
    for (int i = 1; i < outline.pointCount; ++i) {
        minX = std::min(minX, outline.points[static_cast<size_t>(i)].x);
        minZ = std::min(minZ, outline.points[static_cast<size_t>(i)].y);
    }
    x = minX;
    z = minZ;
    return true;
}
