/*
 * Triangulates plan outlines by ear clipping in two ways. TriangulateByEars takes its orientation
 * from PolygonIsCounterClockwise, tests ears with IsEarVertex and AnyPointInTriangle, and rewrites
 * every triangle clockwise. TriangulateRoomPolygon takes its orientation at the rightmost vertex
 * and calls FindEar repeatedly. It keeps each triangle in outline order and leaves the final
 * remainder as one piece. Both shrink a list of vertex indices by one entry per ear, so the
 * entries keep indexing the caller's point array.
 */
#include "core/Triangulation.h"

#include "core/PointTests.h"

#include <cstddef>

namespace {

// Checked on every public call so that PointAt never reads outside the point array. This costs one
// pass over the list each time.
bool ValidList(const std::vector<int>& list, int count)
{
    for (int entry : list) {
        if (entry < 0 || entry >= count)
            return false;
    }
    return true;
}

// In C++ the remainder keeps the dividend's sign, hence the second addition: Wrap(-1, 5) = ((-1 %
// 5) + 5) % 5 = 4.
int Wrap(int position, int size)
{
    return ((position % size) + size) % size;
}

const CPlanPoint& PointAt(const CPlanPoint* points, const std::vector<int>& list, int position)
{
    return points[list[static_cast<size_t>(position)]];
}

// Appends the three entries so that the triangle runs clockwise.
void AppendClockwise(const CPlanPoint* points, int i0, int i1, int i2, std::vector<int>& triangles)
{
    const CPlanPoint corners[] = { points[i0], points[i1], points[i2] };
    triangles.push_back(i0);
    // The triangle's own orientation is tested rather than the outline's, so the output comes out
    // clockwise either way.
    if (PolygonIsCounterClockwise(corners, 3)) {
        triangles.push_back(i2);
        triangles.push_back(i1);
    } else {
        triangles.push_back(i1);
        triangles.push_back(i2);
    }
}

} // namespace

bool PolygonIsCounterClockwise(const CPlanPoint* points, int count)
{
    if (points == nullptr || count < 3)
        return false;
    // Ties on the largest y keep the earliest index.
    int top = 0;
    for (int i = 1; i < count; ++i) {
        if (points[i].y > points[top].y)
            top = i;
    }
    const CPlanPoint& t = points[top];
    const CPlanPoint& previous = points[Wrap(top - 1, count)];
    const CPlanPoint& next = points[Wrap(top + 1, count)];

    // This is the cross product of (t - previous) and (next - previous). It is zero when the three
    // points lie on one line.
    const std::int64_t turn = (std::int64_t(t.x) - previous.x) * (std::int64_t(next.y) - previous.y)
        - (std::int64_t(t.y) - previous.y) * (std::int64_t(next.x) - previous.x);
    std::int64_t mx = 0;
    std::int64_t my = 0;
    if (turn == 0) {
        // Along a straight top edge, a point just below the top vertex lies inside.
        mx = t.x;
        my = std::int64_t(t.y) - 4;
    } else {
        // The midpoint of the neighbours, with division truncating toward zero.
        mx = (std::int64_t(previous.x) + next.x) / 2;
        my = (std::int64_t(previous.y) + next.y) / 2;
    }
    // Example with the square (0,0),(10,0),(10,10),(0,10): top is (10,10), previous is (10,0),
    // next is (0,10) and m is (5,5). Then 5*5 - 5*(-5) = 50 > 0, so the square counts as
    // counter-clockwise.
    return (previous.x - mx) * (t.y - my) - (t.x - mx) * (previous.y - my) > 0;
}

bool IsEarVertex(const CPlanPoint* points, int count, const std::vector<int>& list, int position,
    bool counterClockwise)
{
    const int size = static_cast<int>(list.size());
    if (points == nullptr || position < 0 || position >= size || !ValidList(list, count))
        return false;
    const CPlanPoint& previous = PointAt(points, list, Wrap(position - 1, size));
    const CPlanPoint& c = PointAt(points, list, position);
    const CPlanPoint& next = PointAt(points, list, Wrap(position + 1, size));
    // This is (next - c) × (previous - c). For the square (0,0),(10,0),(10,10),(0,10) at c =
    // (10,0) it gives 0*0 - (-10)*10 = 100, a convex vertex of a counter-clockwise outline. A zero
    // turn satisfies neither test.
    const std::int64_t turn = (std::int64_t(next.x) - c.x) * (std::int64_t(previous.y) - c.y)
        - (std::int64_t(previous.x) - c.x) * (std::int64_t(next.y) - c.y);
    return counterClockwise ? turn > 0 : turn < 0;
}

bool AnyPointInTriangle(
    const CPlanPoint* points, int count, const std::vector<int>& list, int a, int b, int c)
{
    const int size = static_cast<int>(list.size());
    if (points == nullptr || a < 0 || b < 0 || c < 0 || a >= size || b >= size || c >= size
        || !ValidList(list, count))
        return false;
    const CPlanPoint& pa = PointAt(points, list, a);
    const CPlanPoint& pb = PointAt(points, list, b);
    const CPlanPoint& pc = PointAt(points, list, c);
    // Positions are compared, not point indices, so a point repeated at another position counts as
    // inside. Because PtInTriangle includes edges, a vertex lying on the new diagonal also blocks
    // the ear.
    for (int i = 0; i < size; ++i) {
        if (i == a || i == b || i == c)
            continue;
        if (PtInTriangle(PointAt(points, list, i), pa, pb, pc))
            return true;
    }
    return false;
}

bool TriangulateByEars(
    const CPlanPoint* points, int count, std::vector<int>& list, std::vector<int>& triangles)
{
    // The count is checked before anything reads the points.
    if (points == nullptr || count < 3 || list.size() < 3 || !ValidList(list, count))
        return false;
    const bool counterClockwise = PolygonIsCounterClockwise(points, count);

    // Each pass cuts one ear and restarts its scan at position 0. A list of n entries gives n - 3
    // passes plus the final triangle, n - 2 triangles in all.
    while (list.size() > 3) {
        const int size = static_cast<int>(list.size());
        int ear = -1;
        for (int i = 0; i < size && ear < 0; ++i) {
            if (IsEarVertex(points, count, list, i, counterClockwise)
                && !AnyPointInTriangle(
                    points, count, list, Wrap(i - 1, size), i, Wrap(i + 1, size)))
                ear = i;
        }
        // The list keeps the uncut entries at this point.
        if (ear < 0)
            return false;
        AppendClockwise(points, list[static_cast<size_t>(Wrap(ear - 1, size))],
            list[static_cast<size_t>(ear)], list[static_cast<size_t>(Wrap(ear + 1, size))],
            triangles);
        list.erase(list.begin() + ear);
    }
    AppendClockwise(points, list[0], list[1], list[2], triangles);
    return true;
}

std::int64_t Cross2D(int ax, int ay, int bx, int by, int cx, int cy)
{
    // This is (b - a) × (c - b). For a = (0,0), b = (10,0), c = (10,10) it gives 10*10 - 0*10 =
    // 100, a left turn.
    return (std::int64_t(bx) - ax) * (std::int64_t(cy) - by)
        - (std::int64_t(by) - ay) * (std::int64_t(cx) - bx);
}

int FindEar(const CPlanPoint* points, int count, const std::vector<int>& list, int& previous,
    int& ear, int& next, bool counterClockwise)
{
    const int size = static_cast<int>(list.size());
    if (points == nullptr || size <= 3 || !ValidList(list, count))
        return 1;
    for (int i = 0; i < size; ++i) {
        const int p = Wrap(i - 1, size);
        const int q = Wrap(i + 1, size);
        const CPlanPoint& pp = PointAt(points, list, p);
        const CPlanPoint& pi = PointAt(points, list, i);
        const CPlanPoint& pq = PointAt(points, list, q);
        const std::int64_t turn = Cross2D(pp.x, pp.y, pi.x, pi.y, pq.x, pq.y);
        // Reflex vertices are skipped; a zero turn passes in either orientation.
        if (counterClockwise ? turn < 0 : turn > 0)
            continue;
        const CPlanPoint triangle[] = { pp, pi, pq };
        bool holdsOther = false;
        for (int k = 0; k < size && !holdsOther; ++k) {
            if (k == p || k == i || k == q)
                continue;
            const CPlanPoint& other = PointAt(points, list, k);
            // PtInPolygon also counts points within half a unit of an edge, so a point on or just
            // beside the triangle rejects it.
            holdsOther = PtInPolygon(other.x, other.y, triangle, 3) == 1;
        }
        if (!holdsOther) {
            previous = p;
            ear = i;
            next = q;
            return 0;
        }
    }
    return 1;
}

void TriangulateRoomPolygon(
    const CPlanPoint* points, int count, std::vector<int>& indices, int& pieceCount)
{
    indices.clear();
    pieceCount = 0;
    if (points == nullptr || count <= 3)
        return;

    // Finds the rightmost vertex, with ties taking the larger y. That vertex is convex, so its
    // turn gives the orientation, and a straight turn there counts as counter-clockwise.
    int extreme = 0;
    for (int i = 1; i < count; ++i) {
        const CPlanPoint& p = points[i];
        const CPlanPoint& e = points[extreme];
        if (p.x > e.x || (p.x == e.x && p.y > e.y))
            extreme = i;
    }
    const CPlanPoint& before = points[Wrap(extreme - 1, count)];
    const CPlanPoint& at = points[extreme];
    const CPlanPoint& after = points[Wrap(extreme + 1, count)];
    const bool counterClockwise = Cross2D(before.x, before.y, at.x, at.y, after.x, after.y) >= 0;

    std::vector<int> list(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        list[static_cast<size_t>(i)] = i;

    int previous = 0;
    int ear = 0;
    int next = 0;
    // The positions are found afresh on each call, so the shift after each erase never leaves one
    // stale.
    while (FindEar(points, count, list, previous, ear, next, counterClockwise) == 0) {
        ++pieceCount;
        indices.push_back(list[static_cast<size_t>(previous)]);
        indices.push_back(list[static_cast<size_t>(ear)]);
        indices.push_back(list[static_cast<size_t>(next)]);
        list.erase(list.begin() + ear);
    }
    // For the square (0,0),(10,0),(10,10),(0,10) the extreme is (10,10) and the orientation
    // counter-clockwise. The ear at position 0 gives 3,0,1 and leaves {1,2,3}, so pieceCount is 2
    // and indices are 3,0,1,1,2,3. When more than three entries remain, the last piece is longer
    // than three indices.
    ++pieceCount;
    indices.insert(indices.end(), list.begin(), list.end());
}
