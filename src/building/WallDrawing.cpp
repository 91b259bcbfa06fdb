// A wall drawn directly in immediate-mode GL (whole with its openings, as a box, as an outline,
// and as the overlay quads of a room's side), its hit tests, the openings facing a room, and the
// angle snapping of the wall drawing tool.

#include "building/Wall.h"

#include "building/WallFaces.h"
#include "building/WallOpeningCalls.h"
#include "core/GLQt.h"
#include "core/PlanGeometry.h"
#include "core/PointTests.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

// An edge end this many half-thicknesses from a wall end counts from that end.
constexpr double kRoomEdgeReach = 5.0;
// The overlay quads stand this far in front of the face.
constexpr double kOverlayGap = 1.0;
constexpr double kAtJoint = 1e-10;
// The outline is drawn just above the floor.
constexpr int kOutlineHeight = 5;
constexpr float kOutlineGrey = 0.9f;

// The single-precision pi and two pi the drawing tool snaps with.
constexpr double kSnapPi = 3.1415927410125732;
constexpr double kSnapFullTurn = 6.2831854820251465;

void Vertex(const CPlanPoint& p, int y)
{
    glVertex3i(p.x, y, p.y);
}

int ClampToInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

std::int64_t SquaredDistance(int x, int z, const CPlanPoint& p)
{
    const std::int64_t dx = std::int64_t(x) - p.x;
    const std::int64_t dz = std::int64_t(z) - p.y;
    return dx * dx + dz * dz;
}

// The offset along a joint direction at which a point lies `offset` in front of the side line.
double JointOffset(double offset, const double joint[2], const double direction[2])
{
    const double a = std::fabs(direction[1] * joint[0] - direction[0] * joint[1]);
    return a == 0.0 ? offset : offset / a;
}

// The wall's faces given straight to GL; the sides take their normal from the wall's direction.
struct DrawnFaces
{
    double dx;
    double dz;

    void BeginSide(int side) const
    {
        if (side == 1)
            glNormal3d(dz, 0.0, -dx);
        else
            glNormal3d(-dz, 0.0, dx);
    }
    void SideVertex(int /*side*/, const CPlanPoint& p, double /*along*/, int y) const
    {
        glVertex3i(p.x, y, p.y);
    }
    void Normal(double x, double y, double z) const { glNormal3d(x, y, z); }
    void Vertex(const CPlanPoint& p, int y) const { glVertex3i(p.x, y, p.y); }
};

// The whole top, then the two ends, each facing along its joint.
void DrawTopAndEnds(DrawnFaces& faces, const CPlanPoint corner[4], const double startJoint[2],
    const double endJoint[2], int height)
{
    faces.Normal(0.0, 1.0, 0.0);
    for (int i = 0; i < 4; ++i)
        faces.Vertex(corner[i], height);
    faces.Normal(startJoint[1], 0.0, -startJoint[0]);
    WallFaces::End(faces, corner[0], corner[1], height);
    faces.Normal(-endJoint[1], 0.0, endJoint[0]);
    WallFaces::End(faces, corner[2], corner[3], height);
}

} // namespace

void CWall::Draw()
{
    if (!(m_dLength > 0.0))
        return;
    DrawnFaces faces { m_dDirection[0], m_dDirection[1] };
    glBegin(GL_QUADS);
    DrawTopAndEnds(faces, m_ptCorner, m_dStartJoint, m_dEndJoint, m_nHeight);

    CPlanPoint A = m_ptCorner[0];
    CPlanPoint B = m_ptCorner[1];
    for (const auto& entry : m_aDoorWindow) {
        CPlanPoint p[4];
        WallFaces::Opening cut {};
        if (!WallOpening::FacesCut(entry.get(), m_nHeight, p, cut))
            continue;
        // Drawn sides carry no texture, so the distances along the wall are not needed.
        WallFaces::SidesToOpening(faces, cut, A, B, 0.0, 0.0, 0.0);
        WallFaces::Reveals(faces, cut, faces.dx, faces.dz);
        A = p[3];
        B = p[2];
    }
    WallFaces::Stretch(faces, A, B, m_ptCorner[3], m_ptCorner[2], 0.0, 0.0, m_nHeight);
    glEnd();
}

void CWall::DrawBox()
{
    if (!(m_dLength > 0.0))
        return;
    DrawnFaces faces { m_dDirection[0], m_dDirection[1] };
    glBegin(GL_QUADS);
    DrawTopAndEnds(faces, m_ptCorner, m_dStartJoint, m_dEndJoint, m_nHeight);
    WallFaces::Stretch(
        faces, m_ptCorner[0], m_ptCorner[1], m_ptCorner[3], m_ptCorner[2], 0.0, 0.0, m_nHeight);
    glEnd();
}

void CWall::DrawOutline(QOpenGLContext* context)
{
    if (!context || !(m_dLength > 0.0))
        return;
    if (QOpenGLContext::currentContext() != context) {
        QSurface* surface = context->surface();
        if (!surface || !context->makeCurrent(surface))
            return;
    }
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glLineWidth(1.0f);
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < 4; ++i) {
        glColor3f(kOutlineGrey, kOutlineGrey, kOutlineGrey);
        Vertex(m_ptCorner[i], kOutlineHeight);
    }
    glEnd();
    glLineWidth(1.0f);
    glPopAttrib();
}

bool CWall::HitTest(int x, int z)
{
    // A door is a gap the user can click through; a window leaves the wall below and above it.
    for (const auto& opening : m_aDoorWindow) {
        if (WallOpening::IsDoor(opening.get()) && opening->ContainsPoint(x, z))
            return false;
    }
    return PtInPolygon(x, z, m_ptCorner, 4) == 1;
}

bool CWall::ContainsPoint(int x, int z)
{
    return PtInPolygon(x, z, m_ptCorner, 4) == 1;
}

void CWall::BoundaryRange(double from, double to, int& first, int& last) const
{
    const int used = 2 * GetOpeningCount() + 1;
    first = used + 1;
    for (int i = 0; i <= used; ++i) {
        if (m_dBoundary[i] > from) {
            first = i - 1;
            break;
        }
    }
    last = -1;
    for (int i = used; i >= 0; --i) {
        if (m_dBoundary[i] < to) {
            last = i + 1;
            break;
        }
    }
}

void CWall::GetRoomSideOffsets(int x1, int z1, int x2, int z2, double& from, double& to) const
{
    // Measure from the edge end nearer the wall start.
    if (SquaredDistance(x2, z2, m_ptCorner[1]) < SquaredDistance(x1, z1, m_ptCorner[1])) {
        std::swap(x1, x2);
        std::swap(z1, z2);
    }
    from = (static_cast<double>(x1) - m_ptStart.x) * m_dDirection[0]
        + (static_cast<double>(z1) - m_ptStart.y) * m_dDirection[1];
    to = (static_cast<double>(x2) - m_ptStart.x) * m_dDirection[0]
        + (static_cast<double>(z2) - m_ptStart.y) * m_dDirection[1];
    const double reach = kRoomEdgeReach * m_nHalfThickness;
    if (from < reach)
        from = m_dBoundary[0];
    if (to > m_dLength - reach)
        to = m_dBoundary[2 * GetOpeningCount() + 1];
}

std::vector<CHomeObject*> CWall::AssignOpeningsToRoomSide(
    CRoom* room, int side, int x1, int z1, int x2, int z2)
{
    std::vector<CHomeObject*> facing;
    double from = 0.0;
    double to = 0.0;
    GetRoomSideOffsets(x1, z1, x2, z2, from, to);
    int first = 0;
    int last = 0;
    BoundaryRange(from, to, first, last);
    const int n = GetOpeningCount();
    for (int k = std::max(first, 0); k < last; ++k) {
        // Odd intervals are openings; the one after the last boundary is none.
        if (k % 2 == 0 || k / 2 >= n)
            continue;
        CHomeObject* opening = m_aDoorWindow[static_cast<size_t>(k / 2)].get();
        if (CWallDoor* door = WallOpening::AsDoor(opening))
            door->SetRoom(side, room);
        else if (CWallWindow* window = WallOpening::AsWindow(opening))
            window->SetRoom(side, room);
        facing.push_back(opening);
    }
    return facing;
}

void CWall::DrawSideStretch(int side, double from, double to)
{
    const int n = GetOpeningCount();
    const double bottom = m_dBottomMargin;
    const double top = m_nHeight - m_dTopMargin;
    int first = 0;
    int last = 0;
    BoundaryRange(from, to, first, last);
    for (int k = first; k < last; ++k) {
        const double lo = k == first ? from : m_dBoundary[k];
        const double hi = k + 1 == last ? to : m_dBoundary[k + 1];
        if (k >= 0 && k % 2 == 1 && k / 2 < n) {
            CHomeObject* opening = m_aDoorWindow[static_cast<size_t>(k / 2)].get();
            if (WallOpening::IsDoor(opening)) {
                const int doorTop = WallOpening::Top(opening);
                if (top > doorTop)
                    DrawSideQuad(side, lo, hi, doorTop, top);
            } else if (WallOpening::IsWindow(opening)) {
                const int windowBottom = WallOpening::Bottom(opening);
                const int windowTop = WallOpening::Top(opening);
                if (bottom < windowBottom)
                    DrawSideQuad(side, lo, hi, bottom, windowBottom);
                if (top > windowTop)
                    DrawSideQuad(side, lo, hi, windowTop, top);
            }
        } else {
            DrawSideQuad(side, lo, hi, bottom, top);
        }
    }
}

void CWall::DrawSideQuad(int side, double from, double to, double bottom, double top) const
{
    const double sign = side == 1 ? 1.0 : -1.0;
    const double d[2] = { m_dDirection[0], m_dDirection[1] };
    const double ns[2] = { sign * d[1], -sign * d[0] };
    const double e = m_nHalfThickness + kOverlayGap;

    double p[2];
    if (std::fabs(from) < kAtJoint) {
        const double t = JointOffset(e, m_dStartJoint, d);
        p[0] = m_ptStart.x + sign * t * m_dStartJoint[0];
        p[1] = m_ptStart.y + sign * t * m_dStartJoint[1];
    } else {
        p[0] = m_ptStart.x + from * d[0] + e * ns[0];
        p[1] = m_ptStart.y + from * d[1] + e * ns[1];
    }
    double q[2];
    if (std::fabs(to - m_dLength) < kAtJoint) {
        const double t = JointOffset(e, m_dEndJoint, d);
        q[0] = m_ptEnd.x + sign * t * m_dEndJoint[0];
        q[1] = m_ptEnd.y + sign * t * m_dEndJoint[1];
    } else {
        q[0] = m_ptStart.x + to * d[0] + e * ns[0];
        q[1] = m_ptStart.y + to * d[1] + e * ns[1];
    }

    glBegin(GL_QUADS);
    glNormal3d(ns[0], 0.0, ns[1]);
    if (side == 1) {
        glVertex3d(p[0], bottom, p[1]);
        glVertex3d(p[0], top, p[1]);
        glVertex3d(q[0], top, q[1]);
        glVertex3d(q[0], bottom, q[1]);
    } else {
        glVertex3d(p[0], bottom, p[1]);
        glVertex3d(q[0], bottom, q[1]);
        glVertex3d(q[0], top, q[1]);
        glVertex3d(p[0], top, p[1]);
    }
    glEnd();
}

void SnapAngle(const CPlanPoint& origin, CPlanPoint& point, int steps)
{
    const double dx = static_cast<double>(point.x) - origin.x;
    // The plan's z runs against the usual y.
    const double dy = static_cast<double>(origin.y) - point.y;
    if (dx == 0.0 || steps <= 0)
        return;
    const double r = std::sqrt(dx * dx + dy * dy);
    double a = std::atan2(dy, dx);
    if (a < 0.0)
        a += kSnapFullTurn;
    const double q = a * steps / 2.0 / kSnapPi;
    double k = std::trunc(q);
    if (q - k >= 0.5)
        k += 1.0;
    const double snapped = k * 2.0 * kSnapPi / steps;
    point.x = ClampToInt(std::int64_t(origin.x) + TruncateToPlan(r * std::cos(snapped)));
    point.y = ClampToInt(std::int64_t(origin.y) - TruncateToPlan(r * std::sin(snapped)));
}
