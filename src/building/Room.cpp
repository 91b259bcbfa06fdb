/*
 * Keeps a room as a closed plan outline of integer nodes and derives everything else the room
 * shows from it. SetNodes merges near-duplicate points, drops straight vertices, triangulates what
 * remains, measures the area and publishes a fresh shared outline record. RelateWalls must follow
 * once walls exist. It matches each edge to the wall under its midpoint, finds which side of that
 * wall the room lies on, builds the inner outline along the wall faces and republishes the record
 * with the new inner region. UpdateWallSides, Draw and the material calls read those per-edge
 * arrays, which stay index-aligned with the edges, while Read and Write move the name, nodes and
 * floor texture path through a project stream.
 */
#include "building/Room.h"

#include "building/Carpet.h"
#include "building/Ceiling.h"
#include "building/Floor.h"
#include "building/OpeningModel.h"
#include "building/SurfaceRecord.h"
#include "building/Wall.h"
#include "core/GL.h"
#include "core/Globals.h"
#include "core/PlanGeometry.h"
#include "core/PointTests.h"
#include "core/SceneHooks.h"
#include "core/Triangulation.h"
#include "core/Vector.h"
#include "platform/GLContext.h"

#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Works in 64 bits so products of plan coordinates cannot overflow. The callers here only compare
// the result against a squared threshold and never take its root.
std::int64_t DistanceSquared(const CPlanPoint& a, const CPlanPoint& b)
{
    const std::int64_t dx = std::int64_t(a.x) - b.x;
    const std::int64_t dz = std::int64_t(a.y) - b.y;
    return dx * dx + dz * dz;
}

// The integer midpoint of an edge, each half truncated toward zero.
CPlanPoint Midpoint(const CPlanPoint& a, const CPlanPoint& b)
{
    // The sum is formed in 64 bits so two large coordinates cannot overflow before halving. For
    // example, (-3, 0) and (0, 0) give (-1, 0).
    return CPlanPoint(static_cast<int>((std::int64_t(a.x) + b.x) / 2),
        static_cast<int>((std::int64_t(a.y) + b.y) / 2));
}

// Twice the signed area of the triangle, as the room measures it.
std::int64_t Cross(const CPlanPoint& p1, const CPlanPoint& p2, const CPlanPoint& p3)
{
    // The sign follows the turn direction of p1, p2, p3. For (0,0), (10,0), (10,10) it is 10*10 -
    // 0*0 = 100, which is twice a triangle area of 50.
    return (std::int64_t(p2.x) - p1.x) * (std::int64_t(p3.y) - p2.y)
        - (std::int64_t(p2.y) - p1.y) * (std::int64_t(p3.x) - p2.x);
}

// The point moved off the wall's centre line to just past its face on the side the flag names;
// an edge without a wall keeps its node.
void MoveOffWall(const CPlanPoint& node, const CWall* wall, int sideFlag, float& x, float& z)
{
    x = float(node.x);
    z = float(node.y);
    if (!wall)
        return;
    double dx = 0.0;
    double dz = 0.0;
    wall->GetDirection(dx, dz);
    // (d.x, 0, d.z) x (0, 1, 0): the normal pointing to side 2.
    float ux = -float(dz);
    float uz = float(dx);
    const float length = std::sqrt(ux * ux + uz * uz);
    // A wall with zero direction gives no normal, so the point stays on the node instead of
    // dividing by zero.
    if (!(length > 0.0f))
        return;
    ux /= length;
    uz /= length;
    // One unit past the half thickness puts the point just outside the face rather than on it.
    const float reach = float(wall->GetHalfThickness() + 1);
    // Flag 1 moves against the side-2 normal. For direction (1, 0) the normal is (0, 1), so with
    // half thickness 6 a side-1 point moves 7 down in z.
    const float sign = sideFlag == 1 ? -1.0f : 1.0f;
    x += sign * ux * reach;
    z += sign * uz * reach;
}

// Gives the surface one texture slot when it has none. Names it already holds stay: replacing the
// array would delete them.
void EnsureTextureSlot(CObject& surface)
{
    if (surface.GetTextureCount() == 0) {
        const unsigned int none = 0;
        surface.SetTextureNames(&none, 1);
    }
}

} // namespace

CRoom::CRoom()
    : m_szName(QStringLiteral("未命名房间"))
{
    // The room is not in the scene when it is made.
    SetClassCode(ObjectType::kBuilding);
    SetSubType(ObjectType::kRoom);
    SetInScene(0);
    m_rgn.CreateRectRgn(0, 0, 0, 0);
    m_innerRgn.CreateRectRgn(0, 0, 0, 0);
    m_pOutline = EmptyRoomOutline(); // the inner region is still empty
}

CRoom::~CRoom()
{
    ReleaseFloorTexture();
    // The scene may still list a carpet; it is told before the carpet goes.
    for (auto& carpet : m_aCarpet) {
        if (carpet)
            RemoveFromScene(carpet.get());
    }
    // Clearing the owning vector destroys each carpet, which happens only after the scene has
    // dropped it.
    m_aCarpet.clear();
}

// --- outline -------------------------------------------------------------------------------------

void CRoom::SetNodes(int count, const CPlanPoint* points)
{
    // Example, with a threshold that merges one-unit steps: (0,0), (1,0), (100,0), (100,100),
    // (0,1) loses (1,0) as too near (0,0). It also loses (0,1) as closing onto (0,0), which leaves
    // three nodes.
    std::vector<CPlanPoint> nodes;
    if (points && count > 0) {
        nodes.reserve(static_cast<size_t>(count) + 1);
        nodes.push_back(points[0]);
        // Each point is compared with the point given before it, kept or not.
        for (int i = 1; i < count; ++i) {
            if (DistanceSquared(points[i], points[i - 1]) > kMergeDistanceSquared)
                nodes.push_back(points[i]);
        }
        // This runs only when count > 0, so nodes holds at least the first point. A single kept
        // point is compared with itself at distance zero.
        if (DistanceSquared(nodes.back(), nodes.front()) <= kMergeDistanceSquared)
            nodes.pop_back();
    }

    // Walls, side flags and the inner outline belong to the old edges; RelateWalls makes them anew.
    m_aRelatedWall.clear();
    m_aSideFlag.clear();
    m_aInnerOutline.clear();
    m_innerRgn.CreateRectRgn(0, 0, 0, 0);

    // Fewer than three nodes make no polygon. The room then keeps no nodes and publishes an empty
    // outline.
    if (nodes.size() < 3) {
        m_aNodes.clear();
        m_nNodeCount = 0;
        m_aWallSide.clear();
        ClearOutline();
        return;
    }

    // The count excludes the closing copy pushed below.
    m_nNodeCount = static_cast<int>(nodes.size());
    // One WallSide per edge. The vector's resize keeps entries already at the surviving indices.
    m_aWallSide.resize(nodes.size());
    // Room for the closing point the published outline gets.
    std::vector<CPlanPoint> simplified;
    simplified.reserve(nodes.size() + 1);
    simplified.assign(nodes.begin(), nodes.end());
    // With the first node repeated at the end, edge i runs from m_aNodes[i] to m_aNodes[i + 1]
    // without wrapping.
    nodes.push_back(nodes.front());
    m_aNodes = std::move(nodes);

    // Simplification works on a copy. m_aNodes keeps every merged node, while the footprint,
    // triangles, area and published points use the straightened polygon.
    Simplify(simplified);
    // Dropping straight vertices can leave fewer than three, as when all nodes lie on one line.
    if (simplified.size() < 3) {
        ClearOutline();
        return;
    }

    const int c = static_cast<int>(simplified.size());
    m_rgn.CreatePolygonRgn(simplified.data(), c, ALTERNATE);
    std::vector<int> indices;
    int pieceCount = 0;
    Triangulate(simplified, indices, pieceCount);
    m_dArea = OutlineArea(simplified, indices, pieceCount);
    // The closing copy is added only after triangulating and measuring, because both index the
    // open polygon. PublishOutline leaves it out of the point count.
    simplified.push_back(simplified.front());
    PublishOutline(std::move(simplified), std::move(indices), pieceCount);
}

// Erasing keeps i in place, so the vertex that slides into slot i is tested with its new
// neighbours. Vertices before i are not looked at again after a later erase. The loop stops once
// fewer than three remain.
void CRoom::Simplify(std::vector<CPlanPoint>& s) const
{
    size_t i = 0;
    while (i < s.size() && s.size() >= 3) {
        const size_t c = s.size();
        const CPlanPoint& prev = s[(i + c - 1) % c];
        const CPlanPoint& cur = s[i];
        const CPlanPoint& next = s[(i + 1) % c];
        const float toPrev = PointDistance(prev.x, prev.y, cur.x, cur.y);
        const float toNext = PointDistance(next.x, next.y, cur.x, cur.y);
        // A vertex on top of its neighbour adds nothing to the outline.
        bool drop = !(toPrev > 0.0f) || !(toNext > 0.0f);
        if (!drop) {
            const float ux = float(std::int64_t(prev.x) - cur.x) / toPrev;
            const float uz = float(std::int64_t(prev.y) - cur.y) / toPrev;
            const float vx = float(std::int64_t(next.x) - cur.x) / toNext;
            const float vz = float(std::int64_t(next.y) - cur.y) / toNext;
            // k is the sine of the angle between the unit vectors to the neighbours. For prev
            // (0,0), cur (10,0), next (20,1) it is about -0.0995, so that vertex goes only if
            // kStraightSine exceeds 0.0995.
            const float k = ux * vz - uz * vx;
            drop = std::fabs(k) < kStraightSine;
        }
        if (drop)
            s.erase(s.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

void CRoom::Triangulate(
    const std::vector<CPlanPoint>& outline, std::vector<int>& indices, int& pieceCount) const
{
    const int c = static_cast<int>(outline.size());
    indices.clear();
    pieceCount = 0;
    // A triangle needs no work: one piece with indices 0, 1, 2.
    if (c == 3) {
        indices = { 0, 1, 2 };
        pieceCount = 1;
        return;
    }
    // Three indices per vertex covers what TriangulateRoomPolygon writes for an outline of c
    // points.
    indices.reserve(3 * static_cast<size_t>(c));
    TriangulateRoomPolygon(outline.data(), c, indices, pieceCount);
}

// The first pieceCount - 1 groups of three indices are single triangles, and the indices after
// them form one fan. For the square (0,0), (10,0), (10,10), (0,10) with pieceCount 1 and indices
// 0..3, the fan gives (0,1,2) and (0,2,3), each 100. The sum of 200 halves to an area of 100.
double CRoom::OutlineArea(
    const std::vector<CPlanPoint>& outline, const std::vector<int>& indices, int pieceCount)
{
    const int count = static_cast<int>(indices.size());
    const int size = static_cast<int>(outline.size());
    if (count == 0)
        return 0.0;
    // An index outside the outline yields null, and a triangle with any null corner adds nothing
    // instead of reading past the points.
    const auto at = [&](int k) -> const CPlanPoint* {
        const int index = indices[static_cast<size_t>(k)];
        return index >= 0 && index < size ? &outline[static_cast<size_t>(index)] : nullptr;
    };
    const auto addAbsCross = [&](int a, int b, int c, double& sum) {
        const CPlanPoint* p1 = at(a);
        const CPlanPoint* p2 = at(b);
        const CPlanPoint* p3 = at(c);
        if (p1 && p2 && p3)
            sum += double(std::llabs(Cross(*p1, *p2, *p3)));
    };

    double sum = 0.0;
    const int triangles = std::max(pieceCount - 1, 0);
    // The bound against count stops a short index list from being read past its end.
    for (int k = 0; k < triangles && 3 * k + 2 < count; ++k)
        addAbsCross(3 * k, 3 * k + 1, 3 * k + 2, sum);
    // The last piece is a fan from its first index.
    const int first = pieceCount > 1 ? 3 * (pieceCount - 1) : 0;
    for (int j = first + 1; j + 1 < count; ++j)
        addAbsCross(first, j, j + 1, sum);
    return sum / 2.0;
}

void CRoom::PublishOutline(
    std::vector<CPlanPoint> outline, std::vector<int> indices, int pieceCount)
{
    // A fresh record is made each time instead of editing the shared one. Anyone still holding the
    // previous pointer keeps a consistent set of points, triangles and inner region.
    auto record = std::make_shared<RoomOutline>();
    // The count leaves out the closing copy, and an empty outline gives 0.
    record->pointCount = outline.empty() ? 0 : static_cast<int>(outline.size()) - 1;
    record->points = std::move(outline);
    record->indices = std::move(indices);
    record->pieceCount = pieceCount;
    // The inner region is copied as it stands now. A record published by SetNodes before
    // RelateWalls therefore carries the empty region.
    record->innerRegion.CreateCopyRgn(&m_innerRgn);
    m_pOutline = std::move(record);
}

void CRoom::ClearOutline()
{
    // Nothing of an earlier outline survives one that cannot be simplified: no stale triangles,
    // area or footprint.
    m_dArea = 0.0;
    m_rgn.CreateRectRgn(0, 0, 0, 0);
    PublishOutline({}, {}, 0);
}

bool CRoom::RelateWalls(const std::vector<CWall*>& walls)
{
    // Needs nodes from SetNodes. With no nodes every loop below is skipped, and the published
    // record is rebuilt with an empty inner region.
    const int n = m_nNodeCount;
    // Index-aligned with the edges: an edge no wall lies under keeps a null entry.
    m_aRelatedWall.assign(static_cast<size_t>(n), nullptr);
    // Each edge is tested by its midpoint. A wall claims the edge when that midpoint falls inside
    // the wall's corner quad.
    std::vector<CPlanPoint> mids(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        mids[static_cast<size_t>(i)]
            = Midpoint(m_aNodes[static_cast<size_t>(i)], m_aNodes[static_cast<size_t>(i + 1)]);
    // The first wall in the list whose footprint holds a midpoint wins, and later walls skip that
    // edge. Once all n edges are matched, the rest of the list is not scanned.
    int matched = 0;
    for (CWall* wall : walls) {
        if (matched == n)
            break;
        if (!wall)
            continue;
        CPlanPoint c[4];
        wall->GetCorners(c);
        // A point outside the corners' box is outside the footprint: most edges are far away.
        const auto [minX, maxX] = std::minmax({ c[0].x, c[1].x, c[2].x, c[3].x });
        const auto [minY, maxY] = std::minmax({ c[0].y, c[1].y, c[2].y, c[3].y });
        for (int i = 0; i < n; ++i) {
            if (m_aRelatedWall[static_cast<size_t>(i)])
                continue;
            const CPlanPoint& mid = mids[static_cast<size_t>(i)];
            if (mid.x < minX || mid.x > maxX || mid.y < minY || mid.y > maxY)
                continue;
            if (PtInQuad(mid.x, mid.y, c[0], c[1], c[2], c[3])) {
                m_aRelatedWall[static_cast<size_t>(i)] = wall;
                ++matched;
            }
        }
    }
    // An unmatched edge is only reported. It keeps a null wall and uses its own direction below.
    for (int i = 0; i < n; ++i) {
        if (!m_aRelatedWall[static_cast<size_t>(i)])
            qWarning("Serious Error(Room line 896): Node[%d] of room has [no] related wall!!", i);
    }

    // Side flags: a point 40 cm from the edge's midpoint on side 1 of its wall (of the edge itself
    // where no wall lies under it) inside the outline means the room lies on side 1.
    m_aSideFlag.assign(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        const CPlanPoint& a = m_aNodes[static_cast<size_t>(i)];
        const CPlanPoint& b = m_aNodes[static_cast<size_t>(i + 1)];
        double dx = 0.0;
        double dz = 0.0;
        if (const CWall* wall = m_aRelatedWall[static_cast<size_t>(i)]) {
            wall->GetDirection(dx, dz);
        } else {
            const double length = PointDistance(a.x, a.y, b.x, b.y);
            if (length > 0.0) {
                dx = (double(b.x) - a.x) / length;
                dz = (double(b.y) - a.y) / length;
            }
        }
        const CPlanPoint mid = Midpoint(a, b);
        // (dz, -dx) is opposite the side-2 normal used by MoveOffWall, so the probe lands on side
        // 1. For direction (1, 0) it sits kSideProbe below the midpoint in z.
        const int px = TruncateToPlan(mid.x + kSideProbe * dz);
        const int pz = TruncateToPlan(mid.y - kSideProbe * dx);
        // The test uses the n open nodes. Any result other than 1 counts as outside and leaves the
        // flag at 0.
        m_aSideFlag[static_cast<size_t>(i)] = PtInPolygon(px, pz, m_aNodes.data(), n) == 1 ? 1 : 0;
    }

    // Inner outline: each node where the lines of its two edges, moved off their walls' faces,
    // cross.
    m_aInnerOutline.assign(static_cast<size_t>(n) + (n > 0 ? 1 : 0), CPlanPoint());
    for (int r = 0; r < n; ++r) {
        const int prev = (r + n - 1) % n;
        const int next = (r + 1) % n;
        const CPlanPoint& node = m_aNodes[static_cast<size_t>(r)];
        const CPlanPoint& nodePrev = m_aNodes[static_cast<size_t>(prev)];
        const CPlanPoint& nodeNext = m_aNodes[static_cast<size_t>(next)];
        // a is the direction of the incoming edge and b of the outgoing one. p and q below are the
        // node moved off each edge's wall face.
        const float ax = float(node.x - nodePrev.x);
        const float az = float(node.y - nodePrev.y);
        const float bx = float(nodeNext.x - node.x);
        const float bz = float(nodeNext.y - node.y);
        float px = 0.0f;
        float pz = 0.0f;
        float qx = 0.0f;
        float qz = 0.0f;
        MoveOffWall(node, m_aRelatedWall[static_cast<size_t>(prev)],
            m_aSideFlag[static_cast<size_t>(prev)], px, pz);
        MoveOffWall(node, m_aRelatedWall[static_cast<size_t>(r)],
            m_aSideFlag[static_cast<size_t>(r)], qx, qz);
        const float h = ax * bz - az * bx;
        CPlanPoint& inner = m_aInnerOutline[static_cast<size_t>(r)];
        // Nearly parallel edges have no usable crossing, so the moved node itself is taken.
        if (std::fabs(h) <= 0.01f) {
            inner = CPlanPoint(TruncateToPlan(px), TruncateToPlan(pz));
        } else {
            // This solves p + a*s = q + b*t for s. Example: a = (10,0), b = (0,10), p = (0,-7), q
            // = (7,0) gives s = 70 / 100 = 0.7, so the inner corner is (7,-7).
            const float s = ((qx - px) * bz - (qz - pz) * bx) / (bz * ax - bx * az);
            inner = CPlanPoint(TruncateToPlan(px + ax * s), TruncateToPlan(pz + az * s));
        }
    }

    bool made = false;
    if (n > 0) {
        // The region is built from the n open points. When it cannot be made, the inner region is
        // set empty.
        m_aInnerOutline[static_cast<size_t>(n)] = m_aInnerOutline[0];
        made = m_innerRgn.CreatePolygonRgn(m_aInnerOutline.data(), n, ALTERNATE);
    }
    if (!made)
        m_innerRgn.CreateRectRgn(0, 0, 0, 0);
    // The record is republished with the same points and triangles, now carrying the new inner
    // region. The arguments are copies because PublishOutline takes them by value.
    PublishOutline(m_pOutline->points, m_pOutline->indices, m_pOutline->pieceCount);
    return made;
}

void CRoom::TakeWallsFrom(const CRoom& newer)
{
    // Only the nodes, walls and side flags are copied. The inner outline, wall sides and published
    // outline stay as they were.
    m_aRelatedWall = newer.m_aRelatedWall;
    m_nNodeCount = newer.m_nNodeCount;
    m_aNodes = newer.m_aNodes;
    m_aSideFlag = newer.m_aSideFlag;
    // With the stretch arrays empty, Draw shows each related wall from 0 to its full length.
    m_aStretchRgn.clear();
    m_aStretchStart.clear();
    m_aStretchEnd.clear();
}

void CRoom::ReplaceRelatedWall(const CWall* from, CWall* to)
{
    // Every edge on the old wall moves to the new one. The const_cast only makes the value match
    // the vector's element type for comparison.
    std::replace(m_aRelatedWall.begin(), m_aRelatedWall.end(), const_cast<CWall*>(from), to);
}

bool CRoom::HasSameRegion(const CRoom& other) const
{
    // Only the simplified footprints are compared, so nodes dropped by Simplify do not matter.
    return m_rgn == &other.m_rgn;
}

bool CRoom::IsSame(const CRoom& other) const
{
    // The rooms must also relate the same walls to their edges in the same order.
    return HasSameRegion(other) && m_aRelatedWall == other.m_aRelatedWall;
}

void CRoom::GetNodes(int& count, CPlanPoint* points) const
{
    // A null buffer asks for the node count. Otherwise count is the buffer's capacity on entry and
    // the number copied on return. The closing copy is never returned.
    if (!points) {
        count = m_nNodeCount;
        return;
    }
    if (count <= 0)
        return;
    if (count > m_nNodeCount)
        count = m_nNodeCount;
    std::copy(m_aNodes.begin(), m_aNodes.begin() + count, points);
}

bool CRoom::GetMinCorner(int& x, int& z) const
{
    return OutlineMinCorner(*m_pOutline, x, z);
}

int CRoom::GetInnerOutline(CPlanPoint* points) const
{
    // The count excludes the closing copy, and a null buffer just reports it.
    const int count = m_aInnerOutline.empty() ? 0 : static_cast<int>(m_aInnerOutline.size()) - 1;
    if (points)
        std::copy(m_aInnerOutline.begin(), m_aInnerOutline.begin() + count, points);
    return count;
}

// Each midpoint takes the first wall whose footprint holds it. The answer is true only when both
// edges found a wall and it is the same one.
bool CRoom::EdgesShareWall(const CPlanPoint& p0, const CPlanPoint& p1, const CPlanPoint& p2,
    const std::vector<CWall*>& walls)
{
    const CPlanPoint mids[2] = { Midpoint(p0, p1), Midpoint(p1, p2) };
    const CWall* found[2] = { nullptr, nullptr };
    int count = 0;
    for (const CWall* wall : walls) {
        if (!wall)
            continue;
        CPlanPoint c[4];
        wall->GetCorners(c);
        for (int e = 0; e < 2; ++e) {
            if (!found[e] && PtInQuad(mids[e].x, mids[e].y, c[0], c[1], c[2], c[3])) {
                found[e] = wall;
                ++count;
            }
        }
        if (count == 2)
            break;
    }
    return count == 2 && found[0] == found[1];
}

bool CRoom::ContainsRect(float width, float length, const CVector3& centre) const
{
    if (m_nNodeCount < 3)
        return false;
    // The far side is built as left plus the truncated width. For width 100 at centre x 50.5 the
    // rectangle spans 0 to 100.
    const int left = TruncateToPlan(double(centre.x) - double(width) / 2.0);
    const int top = TruncateToPlan(double(centre.z) - double(length) / 2.0);
    const int right = TruncateToPlan(double(left) + double(TruncateToPlan(width)));
    const int bottom = TruncateToPlan(double(top) + double(TruncateToPlan(length)));
    CRgn rect;
    rect.CreateRectRgn(left, top, right, bottom);
    CRgn nodes;
    // The test uses the merged nodes, not the simplified outline.
    nodes.CreatePolygonRgn(m_aNodes.data(), m_nNodeCount, ALTERNATE);
    CRgn outside;
    outside.CreateRectRgn(0, 0, 0, 0);
    const int kind = outside.CombineRgn(&rect, &nodes, RGN_DIFF);
    outside.DeleteObject();
    nodes.DeleteObject();
    rect.DeleteObject();
    // An empty difference means no part of the rectangle lies outside the room.
    return kind == NULLREGION;
}

void CRoom::UpdateWallSides()
{
    const int edges = std::min(static_cast<int>(m_aRelatedWall.size()), m_nNodeCount);
    for (int i = 0; i < edges; ++i) {
        CWall* wall = m_aRelatedWall[static_cast<size_t>(i)];
        if (!wall)
            continue;
        const CPlanPoint& a = m_aNodes[static_cast<size_t>(i)];
        const CPlanPoint& b = m_aNodes[static_cast<size_t>(i + 1)];
        // The wall picks the openings on this room's side of the edge and returns them.
        const std::vector<CHomeObject*> openings = wall->AssignOpeningsToRoomSide(
            this, m_aSideFlag[static_cast<size_t>(i)], a.x, a.y, b.x, b.y);
        for (CHomeObject* opening : openings) {
            // Each opening is kept once. m_aOpenings is not cleared, so repeated calls add only
            // openings not already listed.
            if (std::find(m_aOpenings.begin(), m_aOpenings.end(), opening) == m_aOpenings.end())
                m_aOpenings.push_back(opening);
        }
    }
}

// --- floor and ceiling ---------------------------------------------------------------------------

void CRoom::SetFloorTileSize(double width, double length)
{
    m_dFloorTileSize[0] = width;
    m_dFloorTileSize[1] = length;
}

void CRoom::GetFloorTileSize(double& width, double& length) const
{
    width = m_dFloorTileSize[0];
    length = m_dFloorTileSize[1];
}

void CRoom::TakeFloorRecord(const CFloor& floor)
{
    m_matFloor = floor.GetMaterial();
    // Copies the floor's material and tile size, which ApplyFloorMaterial later writes back to the
    // floor.
    floor.GetTileSize(m_dFloorTileSize[0], m_dFloorTileSize[1]);
}

void CRoom::SetCeilingTileSize(double width, double length)
{
    m_dCeilingTileSize[0] = width;
    m_dCeilingTileSize[1] = length;
}

void CRoom::GetCeilingTileSize(double& width, double& length) const
{
    width = m_dCeilingTileSize[0];
    length = m_dCeilingTileSize[1];
}

void CRoom::ApplyFloorMaterial(const FloorListAppender& addToDocumentFloors)
{
    if (!m_pFloor)
        return;
    // The state is read before SetInScene(1). The document callback therefore runs only when the
    // floor first enters the scene.
    const bool wasInScene = m_pFloor->GetInScene() != 0;
    EnsureTextureSlot(*m_pFloor);
    m_pFloor->GetMaterial() = m_matFloor;
    m_pFloor->SetTileSize(m_dFloorTileSize[0], m_dFloorTileSize[1]);
    m_pFloor->SetInScene(1);
    AddObjectToScene(m_pFloor);
    if (!wasInScene && addToDocumentFloors)
        addToDocumentFloors(m_pFloor);
    // The mesh is built last, after the material and tile size it depends on are set.
    m_pFloor->BuildTexturedMesh();
}

void CRoom::ApplyCeilingMaterial(unsigned int defaultTextureName, const QString& defaultTextureFile)
{
    if (!m_pCeiling)
        return;
    // Replacing an array that already names the texture would delete that name.
    if (m_pCeiling->GetTextureCount() != 1 || m_pCeiling->GetTextureName(0) != defaultTextureName)
        m_pCeiling->SetTextureNames(&defaultTextureName, 1, false);
    // The material points at slot 0, which the texture array filled above supplies.
    m_matCeiling.SetTextureSlot(0);
    // The material's file field is fixed in size; a cut path would name another file.
    const QByteArray file = defaultTextureFile.toUtf8();
    // The test is strict, so a path as long as the field is also left out.
    if (file.size() < MATERIAL3D::kNameSize) {
        m_matCeiling.SetTextureFile(file.constData());
    } else {
        qWarning().noquote() << "Ceiling texture path too long for the material, left out:"
                             << defaultTextureFile;
        m_matCeiling.SetTextureFile("");
    }
    // Each apply gives the ceiling material a fresh name.
    m_matCeiling.SetName(NextMaterialName().toUtf8().constData());

    m_pCeiling->GetMaterial() = m_matCeiling;
    m_pCeiling->SetTileSize(m_dCeilingTileSize[0], m_dCeilingTileSize[1]);
    m_pCeiling->SetInScene(1);
    AddObjectToScene(m_pCeiling);
    m_pCeiling->BuildMesh();
}

void CRoom::SetFloorTexture(const QString& path)
{
    // Keeping the same path avoids releasing and taking the same texture again.
    if (path == m_szFloorTexture)
        return;
    m_floorTexture.Release();
    m_szFloorTexture = path;
    m_floorTexture.Take(path);
}

void CRoom::ReleaseFloorTexture()
{
    m_szFloorTexture.clear();
    m_floorTexture.Release();
}

// Out-of-range edges give null. A returned pointer can be invalidated when SetNodes resizes
// m_aWallSide.
CRoom::WallSide* CRoom::GetWallSide(int edge)
{
    if (edge < 0 || edge >= static_cast<int>(m_aWallSide.size()))
        return nullptr;
    return &m_aWallSide[static_cast<size_t>(edge)];
}

// A room builds no mesh of its own; the floor and ceiling build theirs when their materials are
// applied.
void CRoom::BuildMesh(int /*unused1*/, double /*unused2*/, double /*unused3*/) { }

// --- carpets -------------------------------------------------------------------------------------

CCarpet* CRoom::CreateCarpet(
    float width, float length, const CVector3& position, const QString& texture)
{
    auto carpet = std::make_unique<CCarpet>();
    carpet->SetWidth(width);
    carpet->SetLength(length);
    const CPlanPoint first = m_aNodes.empty() ? CPlanPoint() : m_aNodes.front();
    // The offset is relative to the first node. An empty room measures it from the origin.
    const CVector3 offset = position - CVector3(float(first.x), 0.0f, float(first.y));
    carpet->SetOffset(offset.x, offset.y, offset.z);
    carpet->SetTexture(texture);
    carpet->SetParent(this);
    // The room owns the carpet, and the returned pointer stays valid until RemoveCarpet or
    // destruction.
    CCarpet* made = carpet.get();
    m_aCarpet.push_back(std::move(carpet));
    return made;
}

void CRoom::AddCarpet(std::unique_ptr<CHomeObject> carpet)
{
    // A null carpet is ignored.
    if (carpet)
        m_aCarpet.push_back(std::move(carpet));
}

// Hands ownership back, or returns null when the carpet is not this room's. Unlike the destructor,
// this does not tell the scene.
std::unique_ptr<CHomeObject> CRoom::RemoveCarpet(const CHomeObject* carpet)
{
    const auto it = std::find_if(m_aCarpet.begin(), m_aCarpet.end(),
        [carpet](const std::unique_ptr<CHomeObject>& entry) { return entry.get() == carpet; });
    if (it == m_aCarpet.end())
        return nullptr;
    std::unique_ptr<CHomeObject> taken = std::move(*it);
    m_aCarpet.erase(it);
    return taken;
}

// --- drawing -------------------------------------------------------------------------------------

void CRoom::Draw()
{
    // Without a current GL context nothing is drawn.
    if (!HasCurrentGLContext())
        return;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_CULL_FACE);
    // The floor triangles share one pick name, while each wall face below is named by its edge
    // index.
    glPushName(ObjectType::kRoomFloorPickName);
    if (m_pFloor) {
        const CPlanPoint* points = m_pFloor->GetOutlinePoints();
        glBegin(GL_TRIANGLES);
        for (const int index : m_pFloor->GetTriangleIndices())
            glVertex3f(float(points[index].x), 1.0f, float(points[index].y));
        glEnd();
    }
    glPopName();
    for (size_t i = 0; i < m_aRelatedWall.size(); ++i) {
        CWall* wall = m_aRelatedWall[i];
        if (!wall)
            continue;
        // A missing stretch entry means the whole wall.
        const double from = i < m_aStretchStart.size() ? m_aStretchStart[i] : 0.0;
        const double to = i < m_aStretchEnd.size() ? m_aStretchEnd[i] : wall->GetLength();
        glPushName(static_cast<GLuint>(i));
        // Side flags are indexed like the related walls, since RelateWalls and TakeWallsFrom set
        // both together.
        wall->DrawSideStretch(m_aSideFlag[i], from, to);
        glPopName();
    }
    glPopAttrib();
}

void CRoom::DrawHighlight()
{
    if (!HasCurrentGLContext() || !m_pFloor)
        return;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    const CPlanPoint* points = m_pFloor->GetOutlinePoints();
    glBegin(GL_TRIANGLES);
    for (const int index : m_pFloor->GetTriangleIndices()) {
        glColor3f(0.6f, 0.6f, 0.6f);
        // The highlight is a flat grey fill, with lighting and texturing off.
        glVertex3f(float(points[index].x), 1.0f, float(points[index].y));
    }
    glEnd();
    glEnable(GL_LIGHTING);
    glPopAttrib();
}

// --- project file --------------------------------------------------------------------------------

bool CRoom::Read(QDataStream& in)
{
    // A record is the name, an int32 node count, count x/z pairs and the floor texture path. Every
    // check runs before any member changes, so a rejected record leaves the room as it was.
    static const char kKind[] = "Room";
    QString name;
    QString reason;
    if (!SurfaceRecord::ReadText(in, kMaxRecordText, name, reason)) {
        SurfaceRecord::Reject(
            in, kKind, QDataStream::ReadCorruptData, QStringLiteral("name: ") + reason);
        return false;
    }
    qint32 nodeCount = 0;
    if (!SurfaceRecord::ReadInt32(in, nodeCount)) {
        SurfaceRecord::Reject(
            in, kKind, QDataStream::ReadPastEnd, QStringLiteral("truncated node count"));
        return false;
    }
    // The count is bounded before the node vector is allocated.
    if (nodeCount < 0 || nodeCount > kMaxRecordNodes) {
        SurfaceRecord::Reject(in, kKind, QDataStream::ReadCorruptData,
            QStringLiteral("node count %1").arg(nodeCount));
        return false;
    }
    std::vector<CPlanPoint> nodes(static_cast<size_t>(nodeCount));
    for (CPlanPoint& node : nodes) {
        qint32 x = 0;
        qint32 z = 0;
        if (!SurfaceRecord::ReadInt32(in, x) || !SurfaceRecord::ReadInt32(in, z)) {
            SurfaceRecord::Reject(
                in, kKind, QDataStream::ReadPastEnd, QStringLiteral("truncated nodes"));
            return false;
        }
        // Rooms lie on walls, and no wall reaches past the plan's limits.
        if (x < -CWall::kMaxCoordinate || x > CWall::kMaxCoordinate || z < -CWall::kMaxCoordinate
            || z > CWall::kMaxCoordinate) {
            SurfaceRecord::Reject(in, kKind, QDataStream::ReadCorruptData,
                QStringLiteral("node %1, %2 is off the plan").arg(x).arg(z));
            return false;
        }
        node = CPlanPoint(x, z);
    }
    QString path;
    if (!SurfaceRecord::ReadText(in, kMaxRecordText, path, reason)) {
        SurfaceRecord::Reject(in, kKind, QDataStream::ReadCorruptData,
            QStringLiteral("floor texture path: ") + reason);
        return false;
    }
    if (!SurfaceRecord::IsContainedPath(path)) {
        SurfaceRecord::Reject(in, kKind, QDataStream::ReadCorruptData,
            QStringLiteral("floor texture path \"%1\" leaves the program folder").arg(path));
        return false;
    }

    m_szName = name;
    // SetNodes may merge or drop nodes, so m_nNodeCount can end below nodeCount.
    SetNodes(nodeCount, nodes.data());
    // Only the path is kept; the texture is fetched when a floor material is applied.
    m_floorTexture.Release();
    // The stored path is relative. Write removes the "." again.
    m_szFloorTexture = QStringLiteral(".") + path;
    return true;
}

bool CRoom::Write(QDataStream& out) const
{
    const QByteArray name = SurfaceRecord::Encode(m_szName);
    // The base folder is cut before the "." is stripped, so the stored path comes back as Read saw
    // it.
    QString path = SurfaceRecord::CutBaseFolder(m_szFloorTexture);
    // Read put "." before the stored path; it is taken off again so the path round-trips.
    if (path.size() >= 2 && path[0] == QLatin1Char('.')
        && (path[1] == QLatin1Char('\\') || path[1] == QLatin1Char('/')))
        path.remove(0, 1);
    const QByteArray pathBytes = SurfaceRecord::Encode(path);
    // Both sizes are checked before anything is written, so a refused room leaves the stream
    // untouched.
    if (name.size() > kMaxRecordText || pathBytes.size() > kMaxRecordText) {
        qWarning().noquote() << "Room record not written: name or floor texture path too long:"
                             << m_szName;
        return false;
    }
    SurfaceRecord::WriteText(out, name, kMaxRecordText);
    // Only the merged nodes are written, without the closing copy. Read then runs them through
    // SetNodes again.
    SurfaceRecord::WriteInt32(out, m_nNodeCount);
    for (int i = 0; i < m_nNodeCount; ++i) {
        SurfaceRecord::WriteInt32(out, m_aNodes[static_cast<size_t>(i)].x);
        SurfaceRecord::WriteInt32(out, m_aNodes[static_cast<size_t>(i)].y);
    }
    SurfaceRecord::WriteText(out, pathBytes, kMaxRecordText);
    // Success reflects the stream status after every write.
    return out.status() == QDataStream::Ok;
}
