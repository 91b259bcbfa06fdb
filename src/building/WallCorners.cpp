// Corners where walls meet: the most nearly opposite pair of walls at a joint is mitred, every
// other wall there gets a square end.

#include "building/WallJoining.h"

#include "building/Wall.h"
#include "building/WallJoiningGeometry.h"

#include <cmath>

using namespace WallJoiningGeometry;

namespace {

// A pair whose turn is at most this runs straight through the joint (about 1.15 degrees).
constexpr double kStraightTurn = 0.02;
// Sentinel of ChooseMitrePair's outputs: no pair was chosen.
constexpr int kNoPair = -100;
constexpr int kStraightJoint = -1;
// Mitre offsets beyond this come from pairs too close to parallel to place corners with.
constexpr double kMaxMitreOffset = CWall::kMaxMitreOffset;

// The wall's direction pointing away from the joint.
PlanVector AwayFromJoint(const WallJointEntry& entry)
{
    PlanVector d = DirectionOf(*entry.wall);
    if (entry.end == 1) {
        d.x = -d.x;
        d.y = -d.y;
    }
    return d;
}

void SquareEnd(CWall& wall, int end)
{
    const PlanVector d = DirectionOf(wall);
    const double square[2] = { d.y, -d.x };
    wall.SetEndDirection(square, end);
    RebuildMesh(wall);
}

// A joint direction this close to a wall's axis is no joint a file can hold.
bool RunsAlong(const double u[2], const PlanVector& direction)
{
    return std::fabs(u[0] * direction.y - u[1] * direction.x) < CWall::kMinJointCrossing;
}

// The two side lines of a wall that run from its far end through the joint, as in the pairing
// that puts the long sides on the same side of the path through the joint together. They run at
// the half-thickness from the axis: the far end's corners can lie off them (truncated, or mitred
// with a wall of another thickness), and lines read off such corners drift with every rejoin
// until a mitre runs along the wall.
struct SideLines
{
    PlanVector first;
    PlanVector second;
    PlanVector direction;
};

SideLines SideLinesOf(const CWall& wall, int end, bool isFirstOfPair)
{
    PlanVector d = DirectionOf(wall);
    const double h = wall.GetHalfThickness();
    const PlanVector far = ToVector(end == 0 ? wall.GetEnd() : wall.GetStart());
    PlanVector sideOne;
    sideOne.x = far.x + h * d.y;
    sideOne.y = far.y - h * d.x;
    PlanVector sideTwo;
    sideTwo.x = far.x - h * d.y;
    sideTwo.y = far.y + h * d.x;
    SideLines lines;
    if (end == 0) {
        d.x = -d.x;
        d.y = -d.y;
        lines.first = isFirstOfPair ? sideOne : sideTwo;
        lines.second = isFirstOfPair ? sideTwo : sideOne;
    } else {
        lines.first = isFirstOfPair ? sideTwo : sideOne;
        lines.second = isFirstOfPair ? sideOne : sideTwo;
    }
    lines.direction = d;
    return lines;
}

void JoinAt(const std::vector<WallJointEntry>& joint)
{
    // The wall itself is always listed; a joint needs another wall.
    if (joint.size() < 2)
        return;
    int first = kNoPair;
    int second = kNoPair;
    ChooseMitrePair(joint, first, second);
    if (first == kStraightJoint) {
        for (const WallJointEntry& entry : joint)
            SquareEnd(*entry.wall, entry.end);
        return;
    }
    if (first == kNoPair || second == kNoPair)
        return;

    const WallJointEntry& f = joint[static_cast<size_t>(first)];
    const WallJointEntry& g = joint[static_cast<size_t>(second)];
    const SideLines fLines = SideLinesOf(*f.wall, f.end, true);
    const SideLines gLines = SideLinesOf(*g.wall, g.end, false);

    PlanVector p;
    PlanVector q;
    double tp = 0.0;
    double tq = 0.0;
    if (!IntersectLines(fLines.first, fLines.direction, gLines.first, gLines.direction, p, tp)
        || !IntersectLines(fLines.second, fLines.direction, gLines.second, gLines.direction, q, tq)
        || tp <= 0.0 || tq <= 0.0)
        return;

    const double length = std::hypot(p.x - q.x, p.y - q.y);
    const double half = length / 2.0;
    if (!(length > 0.0) || !(half < kMaxMitreOffset))
        return;
    const double u[2] = { (p.x - q.x) / length, (p.y - q.y) / length };
    // A thin wall leaving the joint close beside a much thicker one: the mitre would run along
    // a wall (its corners far down the wall, a joint no file holds). Both get square ends.
    if (RunsAlong(u, fLines.direction) || RunsAlong(u, gLines.direction)) {
        for (const WallJointEntry& entry : joint)
            SquareEnd(*entry.wall, entry.end);
        return;
    }
    const double minusU[2] = { -u[0], -u[1] };
    f.wall->SetEndDirectionWidth(f.end == 0 ? u : minusU, half, f.end);
    g.wall->SetEndDirectionWidth(g.end == 0 ? minusU : u, half, g.end);

    for (size_t i = 0; i < joint.size(); ++i) {
        if (static_cast<int>(i) != first && static_cast<int>(i) != second)
            SquareEnd(*joint[i].wall, joint[i].end);
    }
}

} // namespace

void CollectJointWalls(const std::vector<CWall*>& walls, CWall* wall,
    std::vector<WallJointEntry>& startJoint, std::vector<WallJointEntry>& endJoint)
{
    startJoint.clear();
    endJoint.clear();
    if (!wall)
        return;
    for (int end = 0; end < 2; ++end) {
        std::vector<WallJointEntry>& joint = end == 0 ? startJoint : endJoint;
        const CPlanPoint& at = end == 0 ? wall->GetStart() : wall->GetEnd();
        for (CWall* other : walls) {
            if (!other || other == wall)
                continue;
            if (other->GetStart() == at)
                joint.push_back({ other, 0 });
            else if (other->GetEnd() == at)
                joint.push_back({ other, 1 });
        }
        joint.push_back({ wall, end });
    }
}

void ChooseMitrePair(const std::vector<WallJointEntry>& joint, int& first, int& second)
{
    double best = 1.0;
    int bestI = -1;
    int bestJ = -1;
    for (size_t i = 0; i < joint.size(); ++i) {
        for (size_t j = i + 1; j < joint.size(); ++j) {
            if (!joint[i].wall || !joint[j].wall || joint[i].wall == joint[j].wall)
                continue;
            const PlanVector a = AwayFromJoint(joint[i]);
            const PlanVector b = AwayFromJoint(joint[j]);
            const double dot = a.x * b.x + a.y * b.y;
            if (dot < best) {
                best = dot;
                bestI = static_cast<int>(i);
                bestJ = static_cast<int>(j);
            }
        }
    }
    if (bestI < 0)
        return;
    const PlanVector u = AwayFromJoint(joint[static_cast<size_t>(bestI)]);
    const PlanVector w = AwayFromJoint(joint[static_cast<size_t>(bestJ)]);
    const double turn = u.y * w.x - u.x * w.y;
    if (std::fabs(turn) > kStraightTurn) {
        first = bestJ;
        second = bestI;
    } else {
        first = kStraightJoint;
    }
}

void UpdateWallCorners(const std::vector<CWall*>& walls, CWall* wall)
{
    if (!wall)
        return;
    std::vector<WallJointEntry> startJoint;
    std::vector<WallJointEntry> endJoint;
    CollectJointWalls(walls, wall, startJoint, endJoint);
    JoinAt(startJoint);
    JoinAt(endJoint);
}

int CollectWallsJoinedToWall(const std::vector<CWall*>& walls, const CWall* wall,
    std::vector<CWall*>& joined, std::vector<int>& ends)
{
    joined.clear();
    ends.clear();
    if (!wall)
        return 0;
    const CPlanPoint& start = wall->GetStart();
    const CPlanPoint& end = wall->GetEnd();
    for (CWall* other : walls) {
        if (!other || other == wall)
            continue;
        if (other->GetStart() == start || other->GetStart() == end) {
            joined.push_back(other);
            ends.push_back(0);
        } else if (other->GetEnd() == start || other->GetEnd() == end) {
            joined.push_back(other);
            ends.push_back(1);
        }
    }
    return static_cast<int>(joined.size());
}
