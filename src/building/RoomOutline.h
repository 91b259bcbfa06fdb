#pragma once

#include "core/PlanPoint.h"
#include "platform/Region.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// What a room hands its floor and ceiling: the simplified outline, the room's triangulation of it
// and the inner region. A record is never changed once made; a room that gets a new outline or
// new walls makes a new record, so a floor or ceiling keeps the one it was given for as long as
// it lives, whatever becomes of the room.
struct RoomOutline
{
    // pointCount + 1 entries, the last repeating the first; empty when the room has no outline.
    std::vector<CPlanPoint> points;
    int pointCount = 0;
    // Indices into points: every piece but the last is a triangle, the last may be a fan.
    std::vector<int> indices;
    int pieceCount = 0;
    // A region handle of the record's own, never deleted while the record lives.
    CRgn innerRegion;

    // The ear-clipping triangulation of the points (see TriangulateOutline), made on first use
    // and kept: the floor and the ceiling of a room draw the same record.
    const std::vector<int>& EarTriangles() const;

    int IndexCount() const { return static_cast<int>(indices.size()); }
    const CPlanPoint* Points() const { return points.empty() ? nullptr : points.data(); }
    const int* Indices() const { return indices.empty() ? nullptr : indices.data(); }

private:
    // Made once under the lock; the flag lets every later reader past it without a system call.
    mutable std::atomic<bool> m_earMade { false };
    mutable std::mutex m_earLock;
    mutable std::vector<int> m_earTriangles;
};

using RoomOutlinePtr = std::shared_ptr<const RoomOutline>;

// A record of copies of the given arrays; the region is copied into a handle of the record's own.
// Negative counts and null arrays count as empty.
RoomOutlinePtr MakeRoomOutline(const CPlanPoint* points, int pointCount, const int* indices,
    int indexCount, int pieceCount, const CRgn* innerRegion);

// The one record without points, triangles or region, shared by everything that has no outline
// yet (records are never changed, so sharing it is safe).
const RoomOutlinePtr& EmptyRoomOutline();

// The ear-clipping triangulation of the record's points (three indices per triangle, each
// triangle clockwise), as floors and ceilings draw it. An outline that has no ear left keeps the
// triangles found before.
std::vector<int> TriangulateOutline(const RoomOutline& outline);

// The smallest x and z over the record's points; false (outputs unchanged) without any.
bool OutlineMinCorner(const RoomOutline& outline, int& x, int& z);
