// Tidying a wall that has just been drawn or changed: ends that overshoot another wall are pulled
// back onto that wall's centre line, and so are other walls' ends that overshoot this one; a free
// end that stops short of a wall is carried onto it.

#include "building/WallJoining.h"

#include "building/Wall.h"
#include "building/WallJoiningGeometry.h"

using namespace WallJoiningGeometry;

namespace {

// How far an end may be pulled onto a crossing.
constexpr float kMaxTrim = 110.0f;
// The ends of a wall are probed this far beyond the wall for walls they are embedded in.
constexpr double kEndProbe = 4.0;

bool Contains(CWall& wall, const CPlanPoint& point)
{
    return wall.ContainsPoint(point.x, point.y);
}

// Whether the crossing lies within reach of both ends of each wall.
bool WithinBothWalls(const CPlanPoint& r, const CWall& a, const CWall& b)
{
    const double aLength = a.GetLength();
    const double bLength = b.GetLength();
    return Distance(r, a.GetStart()) <= aLength && Distance(r, a.GetEnd()) <= aLength
        && Distance(r, b.GetStart()) <= bLength && Distance(r, b.GetEnd()) <= bLength;
}

bool AnyOtherWallContains(
    const std::vector<CWall*>& walls, const CWall* skip1, const CWall* skip2, const CPlanPoint& p)
{
    for (CWall* wall : walls) {
        if (wall && wall != skip1 && wall != skip2 && Contains(*wall, p))
            return true;
    }
    return false;
}

// Whether another wall than `wall` has an end at the point: the point is a joint.
bool IsJoint(const std::vector<CWall*>& walls, const CWall* wall, const CPlanPoint& p)
{
    for (CWall* other : walls) {
        if (other && other != wall && (other->GetStart() == p || other->GetEnd() == p))
            return true;
    }
    return false;
}

// Whether the point already lies on a wall other than `wall`: inside its footprint or on an end.
bool JoinedToOtherWall(const std::vector<CWall*>& walls, const CWall* wall, const CPlanPoint& p)
{
    return IsJoint(walls, wall, p) || AnyOtherWallContains(walls, wall, nullptr, p);
}

// Whether the wall would still be a valid wall between the two points.
bool StaysValid(const CWall& wall, const CPlanPoint& start, const CPlanPoint& end)
{
    CWall trial(wall, 1);
    trial.SetEndpoints(start, end, CWall::kSquareBoth);
    return trial.IsValid();
}

// The nearest point within reach ahead of `from` (along `ahead`) where the wall's line crosses
// another wall's centre line on that wall. False when `from` is joined already or none is found.
bool CrossingAhead(const std::vector<CWall*>& walls, const CWall* wall, const CPlanPoint& from,
    const PlanVector& ahead, CPlanPoint& reached)
{
    if (JoinedToOtherWall(walls, wall, from))
        return false;
    bool found = false;
    float best = kMaxTrim;
    for (CWall* other : walls) {
        if (!other || other == wall)
            continue;
        PlanVector crossing;
        double t = 0.0;
        if (!IntersectLines(ToVector(from), ahead, ToVector(other->GetStart()), DirectionOf(*other),
                crossing, t)
            || t < 0.0)
            continue;
        CPlanPoint r;
        if (!TruncateToPlanPoint(crossing, r) || !Contains(*other, r))
            continue;
        const float distance = Distance(from, r);
        if (distance > best || (found && !(distance < best)))
            continue;
        best = distance;
        reached = r;
        found = true;
    }
    return found;
}

} // namespace

void ExtendWallStartToNeighbour(const std::vector<CWall*>& walls, CWall* wall)
{
    if (!wall)
        return;
    const PlanVector d = DirectionOf(*wall);
    CPlanPoint reached;
    if (CrossingAhead(walls, wall, wall->GetStart(), { -d.x, -d.y }, reached))
        wall->SetEndpoints(reached, wall->GetEnd(), CWall::kSquareStart);
}

void ExtendWallEndToNeighbour(const std::vector<CWall*>& walls, CWall* wall)
{
    if (!wall)
        return;
    CPlanPoint reached;
    if (CrossingAhead(walls, wall, wall->GetEnd(), DirectionOf(*wall), reached))
        wall->SetEndpoints(wall->GetStart(), reached, CWall::kSquareEnd);
}

void TrimWallStartToCrossing(const std::vector<CWall*>& walls, CWall* wall)
{
    if (!wall)
        return;
    const CPlanPoint start = wall->GetStart();
    const PlanVector d = DirectionOf(*wall);
    bool found = false;
    CPlanPoint best;
    float bestDistance = 2.0e7f;
    for (CWall* other : walls) {
        if (!other || other == wall)
            continue;
        // A start already inside a wall is a joint the user meant.
        if (Contains(*other, start))
            return;
        PlanVector crossing;
        double t = 0.0;
        if (!IntersectLines(
                ToVector(start), d, ToVector(other->GetStart()), DirectionOf(*other), crossing, t)
            || t < 0.0)
            continue;
        CPlanPoint r;
        if (!TruncateToPlanPoint(crossing, r))
            continue;
        if (!Contains(*other, r) || !Contains(*wall, r))
            continue;
        const float distance = Distance(start, r);
        if (distance <= kMaxTrim && distance < bestDistance) {
            bestDistance = distance;
            best = r;
            found = true;
        }
    }
    if (found)
        wall->SetEndpoints(best, wall->GetEnd(), CWall::kSquareStart);
}

void TrimWallEndToCrossing(const std::vector<CWall*>& walls, CWall* wall)
{
    if (!wall)
        return;
    const CPlanPoint start = wall->GetStart();
    const CPlanPoint end = wall->GetEnd();
    const PlanVector d = DirectionOf(*wall);
    const PlanVector back { -d.x, -d.y };
    const int halfThickness = wall->GetHalfThickness();

    bool taken = false;
    CPlanPoint chosen;
    float farthest = -2.0e7f;
    // The neighbour whose own end sits at the chosen crossing, moved only once the choice is made.
    CWall* neighbour = nullptr;
    int neighbourEnd = -1;

    for (CWall* other : walls) {
        if (!other || other == wall || Contains(*other, end))
            continue;
        PlanVector crossing;
        double t = 0.0;
        if (!IntersectLines(
                ToVector(end), back, ToVector(other->GetStart()), DirectionOf(*other), crossing, t)
            || t < 0.0)
            continue;
        CPlanPoint r;
        if (!TruncateToPlanPoint(crossing, r) || !WithinBothWalls(r, *other, *wall))
            continue;
        if (!Contains(*other, r) || !Contains(*wall, r))
            continue;
        const float fromEnd = Distance(r, end);
        if (!(fromEnd > farthest) || Distance(r, start) < 2.0f * halfThickness)
            continue;
        farthest = fromEnd;
        chosen = r;
        taken = true;
        neighbour = nullptr;
        neighbourEnd = -1;
        if (Distance(other->GetStart(), r) < halfThickness) {
            neighbour = other;
            neighbourEnd = 0;
        } else if (Distance(other->GetEnd(), r) < halfThickness) {
            neighbour = other;
            neighbourEnd = 1;
        }
    }
    if (!taken)
        return;
    // A neighbour's end joined to other walls stays at its joint: the wall ends there instead.
    if (neighbour) {
        const CPlanPoint joint = neighbourEnd == 0 ? neighbour->GetStart() : neighbour->GetEnd();
        if (IsJoint(walls, neighbour, joint)) {
            chosen = joint;
            neighbour = nullptr;
        }
    }
    if (neighbour && neighbourEnd == 0)
        neighbour->SetEndpoints(chosen, neighbour->GetEnd(), CWall::kSquareStart);
    else if (neighbour && neighbourEnd == 1)
        neighbour->SetEndpoints(neighbour->GetStart(), chosen, CWall::kSquareEnd);
    wall->SetEndpoints(start, chosen, CWall::kSquareEnd);
}

void SnapNeighbourEndsToWall(const std::vector<CWall*>& walls, CWall* wall)
{
    if (!wall)
        return;
    PlanSegment wallSegment;
    SegmentFromPoints(
        wall->GetStart().x, wall->GetStart().y, wall->GetEnd().x, wall->GetEnd().y, wallSegment);

    for (CWall* other : walls) {
        if (!other || other == wall)
            continue;
        const CPlanPoint otherStart = other->GetStart();
        const CPlanPoint otherEnd = other->GetEnd();
        if (Contains(*wall, otherStart) || Contains(*wall, otherEnd))
            continue;

        // An end that reaches into a third wall belongs there and stays, and so does an end joined
        // to other walls: moving it would open the joint and leave the rooms there unclosed.
        const PlanVector od = DirectionOf(*other);
        CPlanPoint beforeStart;
        CPlanPoint beyondEnd;
        const bool startProbed = TruncateToPlanPoint(
            { otherStart.x - kEndProbe * od.x, otherStart.y - kEndProbe * od.y }, beforeStart);
        const bool endProbed = TruncateToPlanPoint(
            { otherEnd.x + kEndProbe * od.x, otherEnd.y + kEndProbe * od.y }, beyondEnd);
        const bool startEmbedded = IsJoint(walls, other, otherStart)
            || (startProbed && AnyOtherWallContains(walls, wall, other, beforeStart));
        const bool endEmbedded = IsJoint(walls, other, otherEnd)
            || (endProbed && AnyOtherWallContains(walls, wall, other, beyondEnd));
        if (startEmbedded && endEmbedded)
            continue;

        PlanSegment otherSegment;
        SegmentFromPoints(otherStart.x, otherStart.y, otherEnd.x, otherEnd.y, otherSegment);
        PlanVector crossing;
        double t1 = kNoCrossing;
        double t2 = kNoCrossing;
        IntersectSegments(wallSegment, otherSegment, crossing, t1, t2);
        if (!IsOnBothSegments(t1, t2))
            continue;
        CPlanPoint r;
        if (!TruncateToPlanPoint(crossing, r) || !WithinBothWalls(r, *other, *wall))
            continue;
        // Meeting at an end of the neighbour is joining, not overshooting: moving its other end
        // there would leave it no length (a slanted wall's truncated corners can leave its own
        // end point outside its footprint, so the check above lets such a neighbour through).
        if (r == otherStart || r == otherEnd)
            continue;

        // An end of the wall inside the neighbour is where it crosses it: the split would cut the
        // snapped neighbour again there, a unit or two from the crossing. That end goes to the
        // crossing too, so the two meet there; when the wall would be too short for that, the
        // neighbour is left whole for the split.
        const CPlanPoint start = wall->GetStart();
        const CPlanPoint end = wall->GetEnd();
        const bool endMeets = Contains(*other, end) && r != end;
        const bool startMeets = !endMeets && Contains(*other, start) && r != start;
        const CPlanPoint metStart = startMeets ? r : start;
        const CPlanPoint metEnd = endMeets ? r : end;
        if ((endMeets || startMeets) && !StaysValid(*wall, metStart, metEnd))
            continue;

        if (!startEmbedded && Distance(otherStart, r) <= kMaxTrim) {
            other->SetEndpoints(r, otherEnd, CWall::kSquareStart);
            RebuildMesh(*other);
        } else if (!endEmbedded && Distance(otherEnd, r) <= kMaxTrim) {
            other->SetEndpoints(otherStart, r, CWall::kSquareEnd);
            RebuildMesh(*other);
        } else {
            continue;
        }
        if (endMeets || startMeets) {
            wall->SetEndpoints(
                metStart, metEnd, endMeets ? CWall::kSquareEnd : CWall::kSquareStart);
            SegmentFromPoints(wall->GetStart().x, wall->GetStart().y, wall->GetEnd().x,
                wall->GetEnd().y, wallSegment);
        }
    }
}
