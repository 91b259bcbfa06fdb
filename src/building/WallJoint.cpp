// Joints and corners of a wall: each end keeps a joint direction along which its two corners lie,
// one on each side line of the wall.

#include "building/Wall.h"

#include "building/WallOpeningCalls.h"
#include "core/PlanGeometry.h"

#include <cmath>

namespace {

// sin(1.25°): a joint closer than this to the wall axis is refused.
constexpr double kMinJointSine = 0.021816616877913475;

// Clamped: a corner far off the plan must not be undefined behaviour.
int TruncateToInt(double value)
{
    // Clamps through TruncateToPlan, so a far-off corner yields an in-range int, not undefined
    // behaviour.
    return TruncateToPlan(value);
}

CPlanPoint Offset(const CPlanPoint& origin, const double direction[2], double t)
{
    return CPlanPoint(
        TruncateToInt(origin.x + t * direction[0]), TruncateToInt(origin.y + t * direction[1]));
}

// The offset along a joint direction at which a corner reaches the side line.
double MitreOffset(int halfThickness, const double joint[2], const double direction[2])
{
    // For unit vectors, `a` is the sine of the angle between joint and wall axis, and dividing by
    // it puts the corner exactly halfThickness from the axis: a perpendicular joint (a = 1) gives
    // offset h, while a 30° joint (a = 0.5) gives 2h. A parallel joint falls back to h.
    const double a = std::fabs(joint[0] * direction[1] - direction[0] * joint[1]);
    return a == 0.0 ? halfThickness : halfThickness / a;
}

} // namespace

// The start writes corners 0 (along the joint) and 1 (against it), and corner 4 is kept equal to
// corner 0. The end writes corners 3 (along) and 2 (against). Any other `end` changes nothing.
void CWall::PlaceEndCorners(int end, const double joint[2], double offset)
{
    const double reverse[2] = { -joint[0], -joint[1] };
    if (end == 0) {
        m_ptCorner[0] = Offset(m_ptStart, joint, offset);
        m_ptCorner[1] = Offset(m_ptStart, reverse, offset);
        m_ptCorner[4] = m_ptCorner[0];
    } else if (end == 1) {
        m_ptCorner[2] = Offset(m_ptEnd, reverse, offset);
        m_ptCorner[3] = Offset(m_ptEnd, joint, offset);
    }
}

void CWall::SetJoint(double jx, double jz, int end)
{
    if (end != 0 && end != 1)
        return;
    // A zero-length joint, like an invalid end, leaves the stored joint and corners unchanged.
    const double r = std::sqrt(jx * jx + jz * jz);
    if (r == 0.0)
        return;
    const double f = jx / r;
    const double g = jz / r;
    // `s` is the sine between the unit joint and the axis. With direction (1,0) and joint (0,1), s
    // = -1, so the joint is stored flipped as (0,-1).
    const double s = f * m_dDirection[1] - g * m_dDirection[0];
    if (std::fabs(s) < kMinJointSine)
        return;
    // The stored joint always points to side 1.
    double* joint = end == 0 ? m_dStartJoint : m_dEndJoint;
    joint[0] = s < 0.0 ? -f : f;
    joint[1] = s < 0.0 ? -g : g;
    PlaceEndCorners(end, joint, MitreOffset(m_nHalfThickness, joint, m_dDirection));
}

// Stores the joint as given, unnormalised and without the side or angle checks, and puts the
// corners at plain halfThickness rather than the mitre offset.
void CWall::SetEndDirection(const double joint[2], int end)
{
    if (end != 0 && end != 1)
        return;
    double* stored = end == 0 ? m_dStartJoint : m_dEndJoint;
    stored[0] = joint[0];
    stored[1] = joint[1];
    PlaceEndCorners(end, stored, m_nHalfThickness);
}

void CWall::SetEndDirectionWidth(const double joint[2], double offset, int end)
{
    if (end != 0 && end != 1)
        return;
    double* stored = end == 0 ? m_dStartJoint : m_dEndJoint;
    stored[0] = joint[0];
    stored[1] = joint[1];
    // The offset is truncated to whole units before the corners are placed.
    PlaceEndCorners(end, stored, TruncateToInt(offset));
}

void CWall::SetEndCorners(int end, const CPlanPoint& sideOne, const CPlanPoint& sideTwo)
{
    // `sideOne` becomes corner 0 at the start or corner 3 at the end, matching where
    // PlaceEndCorners puts the along-joint corner.
    if (end == 0) {
        m_ptCorner[0] = sideOne;
        m_ptCorner[1] = sideTwo;
        m_ptCorner[4] = sideOne;
    } else if (end == 1) {
        m_ptCorner[3] = sideOne;
        m_ptCorner[2] = sideTwo;
    }
}

void CWall::GetJoint(int end, double joint[2]) const
{
    if (end != 0 && end != 1)
        return;
    const double* stored = end == 0 ? m_dStartJoint : m_dEndJoint;
    joint[0] = stored[0];
    joint[1] = stored[1];
}

// Re-places both ends at halfThickness along the stored joints, not at the mitre offset SetJoint
// used; then each opening rebuilds its mesh.
void CWall::SetHalfThickness(int halfThickness)
{
    m_nHalfThickness = halfThickness;
    PlaceEndCorners(0, m_dStartJoint, halfThickness);
    PlaceEndCorners(1, m_dEndJoint, halfThickness);
    for (const auto& opening : m_aDoorWindow)
        WallOpening::BuildMesh(opening.get());
}

// Corners of the stretch from `from` to `to`, in m_ptCorner's order. An end lying at the wall's
// start or length takes its mitred joint corners; an inner end is cut square. An unset (zero)
// joint puts both corners on the endpoint itself.
void CWall::GetSectionCorners(double from, double to, CPlanPoint corners[4]) const
{
    const double h = m_nHalfThickness;
    // `n` is the axis turned a quarter turn; it points to side 1, the same side as the stored
    // joints.
    const double n[2] = { m_dDirection[1], -m_dDirection[0] };
    const double minusN[2] = { -n[0], -n[1] };

    if (std::fabs(from) < 1e-10) {
        const double t = MitreOffset(m_nHalfThickness, m_dStartJoint, m_dDirection);
        const double reverse[2] = { -m_dStartJoint[0], -m_dStartJoint[1] };
        corners[0] = Offset(m_ptStart, m_dStartJoint, t);
        corners[1] = Offset(m_ptStart, reverse, t);
    } else {
        const double qx = m_ptStart.x + from * m_dDirection[0];
        const double qz = m_ptStart.y + from * m_dDirection[1];
        corners[0] = CPlanPoint(TruncateToInt(qx + h * n[0]), TruncateToInt(qz + h * n[1]));
        corners[1]
            = CPlanPoint(TruncateToInt(qx + h * minusN[0]), TruncateToInt(qz + h * minusN[1]));
    }

    if (std::fabs(to - m_dLength) < 1e-10) {
        const double t = MitreOffset(m_nHalfThickness, m_dEndJoint, m_dDirection);
        const double reverse[2] = { -m_dEndJoint[0], -m_dEndJoint[1] };
        corners[2] = Offset(m_ptEnd, reverse, t);
        corners[3] = Offset(m_ptEnd, m_dEndJoint, t);
    } else {
        const double qx = m_ptStart.x + to * m_dDirection[0];
        const double qz = m_ptStart.y + to * m_dDirection[1];
        corners[2]
            = CPlanPoint(TruncateToInt(qx + h * minusN[0]), TruncateToInt(qz + h * minusN[1]));
        corners[3] = CPlanPoint(TruncateToInt(qx + h * n[0]), TruncateToInt(qz + h * n[1]));
    }
}
