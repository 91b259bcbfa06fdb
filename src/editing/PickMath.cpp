/*
 * Does the geometry of picking walls and reading GL hits. It solves the ray–parallelogram system
 * with Cramer's rule in double, builds each of a wall's five faces as a corner and two edges, and
 * tests them in order until the segment from the eye crosses a front face. Faces whose normal does
 * not oppose the segment are skipped before the costly test. GetWallLabelQuad derives a label
 * strip from the footprint, and ParsePickHits reads selection records with a bounds check on every
 * record.
 */
#include "editing/PickMath.h"

#include "building/Wall.h"

#include <cmath>

namespace {

// Below this the segment runs parallel to the face, or the face is degenerate, and no crossing is
// reported.
constexpr double kSingularDeterminant = 1e-6;

CVector3 At(const CPlanPoint& p, double y)
{
    return CVector3(float(p.x), float(y), float(p.y));
}

bool InUnitRange(double value)
{
    return value >= -kParallelogramTolerance && value <= 1.0 + kParallelogramTolerance;
}

} // namespace

double Det3(const CVector3& a, const CVector3& b, const CVector3& c)
{
    // Columns a, b, c.
    return double(a.x) * (double(b.y) * c.z - double(c.y) * b.z)
        - double(b.x) * (double(a.y) * c.z - double(c.y) * a.z)
        + double(c.x) * (double(a.y) * b.z - double(b.y) * a.z);
}

double Dot3(const CVector3& a, const CVector3& b)
{
    return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

bool RayHitsParallelogram(const CVector3& origin, const CVector3& dir, const CVector3& corner,
    const CVector3& e1, const CVector3& e2, CVector3& out)
{
    // Rewriting the equation as u e1 + v e2 - t dir = origin - corner gives the columns e1, e2,
    // -dir.
    const CVector3 minusDir(-dir.x, -dir.y, -dir.z);
    const double det = Det3(e1, e2, minusDir);
    if (std::fabs(det) <= kSingularDeterminant)
        return false;
    const CVector3 rhs(origin.x - corner.x, origin.y - corner.y, origin.z - corner.z);
    // Cramer's rule puts rhs in the unknown's column; for corner 0, e1 (1,0,0), e2 (0,1,0), origin
    // (0.5,0.5,1) and dir (0,0,-2), det is 2, u = v = 0.5 and t = 0.5, so the hit is at
    // (0.5,0.5,0).
    const double u = Det3(rhs, e2, minusDir) / det;
    const double v = Det3(e1, rhs, minusDir) / det;
    const double t = Det3(e1, e2, rhs) / det;
    if (!InUnitRange(u) || !InUnitRange(v) || !InUnitRange(t))
        return false;
    out = CVector3(
        float(origin.x + t * dir.x), float(origin.y + t * dir.y), float(origin.z + t * dir.z));
    return true;
}

WallFace GetWallFaceQuad(const CPlanPoint c[4], double h, int face)
{
    WallFace f;
    auto edge = [](const CVector3& to, const CVector3& from) {
        return CVector3(to.x - from.x, to.y - from.y, to.z - from.z);
    };
    switch (face) {
    case 1:
        f.corner = At(c[0], 0);
        f.edge1 = edge(At(c[3], 0), f.corner);
        f.edge2 = edge(At(c[0], h), f.corner);
        break;
    case 2:
        f.corner = At(c[1], 0);
        f.edge1 = edge(At(c[2], 0), f.corner);
        f.edge2 = edge(At(c[1], h), f.corner);
        break;
    case 3:
        f.corner = At(c[0], h);
        f.edge1 = edge(At(c[3], h), f.corner);
        f.edge2 = edge(At(c[1], h), f.corner);
        break;
    case 4:
        f.corner = At(c[0], 0);
        f.edge1 = edge(At(c[0], h), f.corner);
        f.edge2 = edge(At(c[1], 0), f.corner);
        break;
    case 5:
        f.corner = At(c[2], 0);
        f.edge1 = edge(At(c[2], h), f.corner);
        f.edge2 = edge(At(c[3], 0), f.corner);
        break;
    // For any other face number, f stays as constructed.
    default:
        break;
    }
    return f;
}

CVector3 GetWallFaceNormal(
    double dx, double dz, const double startJoint[2], const double endJoint[2], int face)
{
    // Only the sign of a dot product with these normals is used, so they need not have unit
    // length; for d = (1,0), face 1 gives (0,0,-1) and face 2 gives (0,0,1).
    switch (face) {
    case 1:
        return CVector3(float(dz), 0.0f, float(-dx));
    case 2:
        return CVector3(float(-dz), 0.0f, float(dx));
    case 3:
        return CVector3(0.0f, 1.0f, 0.0f);
    case 4:
        return CVector3(float(startJoint[1]), 0.0f, float(-startJoint[0]));
    case 5:
        return CVector3(float(-endJoint[1]), 0.0f, float(endJoint[0]));
    default:
        return CVector3();
    }
}

int FindHitWallFace(const CWall& wall, const CVector3& eye, const CVector3& point, CVector3& hit)
{
    const CVector3 dir(point.x - eye.x, point.y - eye.y, point.z - eye.z);
    CPlanPoint corners[4];
    wall.GetCorners(corners);
    double dx = 0.0;
    double dz = 0.0;
    wall.GetDirection(dx, dz);
    double startJoint[2];
    double endJoint[2];
    wall.GetJoint(0, startJoint);
    wall.GetJoint(1, endJoint);
    for (int face = 1; face <= 5; ++face) {
        const CVector3 normal = GetWallFaceNormal(dx, dz, startJoint, endJoint, face);
        // A face turned away from the segment, or lying along it, cannot be entered from the eye's
        // side and is skipped.
        if (Dot3(normal, dir) >= 0.0)
            continue;
        const WallFace f = GetWallFaceQuad(corners, wall.GetHeight(), face);
        // Faces are tried in the order 1 to 5 and the first crossing is returned.
        if (RayHitsParallelogram(eye, dir, f.corner, f.edge1, f.edge2, hit))
            return face;
    }
    return -1;
}

void GetWallLabelQuad(const CPlanPoint c[4], double dx, double dz, double w, CPlanPoint quad[4])
{
    // The same plan normal as face 1: d turned by a quarter turn.
    const double nx = dz;
    const double nz = -dx;
    double a0[2];
    double a1[2];
    double b2[2];
    double b3[2];
    // Whichever of c0 and c1 lies further along d sets the start edge; the w-long edge across the
    // wall grows from it, along +n from c1 or along -n from c0.
    if (double(c[0].x - c[1].x) * dx + double(c[0].y - c[1].y) * dz >= 0.0) {
        a0[0] = c[1].x + w * nx;
        a0[1] = c[1].y + w * nz;
        a1[0] = c[1].x;
        a1[1] = c[1].y;
    } else {
        a0[0] = c[0].x;
        a0[1] = c[0].y;
        a1[0] = c[0].x - w * nx;
        a1[1] = c[0].y - w * nz;
    }
    // The same choice at the end, between c3 and c2.
    if (double(c[3].x - c[2].x) * dx + double(c[3].y - c[2].y) * dz >= 0.0) {
        b3[0] = c[3].x;
        b3[1] = c[3].y;
        b2[0] = c[3].x - w * nx;
        b2[1] = c[3].y - w * nz;
    } else {
        b2[0] = c[2].x;
        b2[1] = c[2].y;
        b3[0] = c[2].x + w * nx;
        b3[1] = c[2].y + w * nz;
    }
    // The conversion to int truncates toward zero.
    auto plan = [](const double p[2]) { return CPlanPoint(int(p[0]), int(p[1])); };
    // For walls running toward -x, the corners are taken in the opposite order.
    if (dx >= 0.0) {
        quad[0] = plan(a0);
        quad[1] = plan(b3);
        quad[2] = plan(b2);
        quad[3] = plan(a1);
    } else {
        quad[0] = plan(b2);
        quad[1] = plan(a1);
        quad[2] = plan(a0);
        quad[3] = plan(b3);
    }
}

PickParse ParsePickHits(const unsigned int* buffer, int bufferSize, int hitCount, PickHit& hit)
{
    // Nothing is read on overflow; the caller is expected to pick again.
    if (hitCount < 0)
        return PickParse::Overflow;
    bool found = false;
    // A long long position keeps pos + 3 + nameCount from overflowing while it is checked against
    // the buffer size.
    long long pos = 0;
    for (int record = 0; record < hitCount; ++record) {
        if (pos + 3 > bufferSize)
            return PickParse::Malformed;
        const unsigned int nameCount = buffer[pos];
        const unsigned int depthMin = buffer[pos + 1];
        if (pos + 3 + (long long)nameCount > (long long)bufferSize)
            return PickParse::Malformed;
        // The less-or-equal test lets a later record at equal depth replace an earlier one, and
        // unnamed records are never chosen.
        if (nameCount > 0 && (!found || depthMin <= hit.depthMin)) {
            found = true;
            hit.depthMin = depthMin;
            hit.names.assign(buffer + pos + 3, buffer + pos + 3 + nameCount);
        }
        pos += 3 + nameCount;
    }
    return found ? PickParse::Hit : PickParse::Nothing;
}
