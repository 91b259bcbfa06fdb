/*
 * Detects and resolves collisions between scene objects in three stages of rising cost: a sphere
 * round each bounding box, a separating-axis test of the plan footprints, then a comparison of
 * vertical extents. ComputePushOut runs the stages for one object moved by a step against another.
 * ComputeMaxPushOut and DeepestHit repeat it over the scene list, keeping the largest squared
 * push, and ResolveMove uses the deepest hit to turn an object along a wall and slide it.
 */
#include "core/Collision.h"

#include "core/Object.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace {

// The largest finite float: minimum searches start from it, and maximum searches start from its
// negation.
constexpr float kLargest = 3.4028235e38f;
// Objects may touch or overlap by less than this vertically without colliding.
constexpr float kVerticalTolerance = 0.2f;

struct VerticalExtent
{
    float bottom;
    float top;
};

// Example: box centre y 1, height 2 and position y 0.5 give bottom 0.5 and top 2.5.
VerticalExtent VerticalExtentOf(CObject& object)
{
    const float halfHeight = object.GetBoxHeight() / 2.0f;
    const float centre = object.GetBoxCenter().y + object.GetPosition().y;
    return { centre - halfHeight, centre + halfHeight };
}

// Example: a from 0 to 1 and b from 0.9 to 2 overlap by 0.1; since 1 < 0.9 + 0.2, they count as
// apart.
bool VerticallyApart(const VerticalExtent& a, const VerticalExtent& b)
{
    return b.top < a.bottom + kVerticalTolerance || a.top < b.bottom + kVerticalTolerance;
}

struct Interval
{
    float min;
    float max;
};

// Reads corners.front(), so the polygon needs at least one corner; PolygonCollision checks this
// before calling.
Interval Project(const CollisionPolygon& polygon, const VECTOR2D& axis)
{
    const float first = axis.Dot(polygon.corners.front());
    Interval interval { first, first };
    for (size_t i = 1; i < polygon.corners.size(); ++i) {
        const float d = axis.Dot(polygon.corners[i]);
        if (d < interval.min)
            interval.min = d;
        else if (d > interval.max)
            interval.max = d;
    }
    return interval;
}

// A positive result is the gap and a negative one the overlap depth. Example: a 0 to 2 with b 3 to
// 5 gives 1, while a 0 to 4 with b 3 to 5 gives -1.
float IntervalDistance(const Interval& a, const Interval& b)
{
    return a.min < b.min ? b.min - a.max : a.min - b.max;
}

float PushMagnitudeSquared(const CollisionResult& r)
{
    return r.push.x * r.push.x + r.push.y * r.push.y + r.lift * r.lift;
}

bool IsWall(const CObject& object)
{
    return object.IsType(ObjectType::kBuilding, ObjectType::kWall);
}

// A wall's footprint runs start+, start-, end-, end+: its axis joins the midpoints of the two ends.
VECTOR2D WallDirection(CObject& wall)
{
    float m[8];
    wall.GetFootprintCorners(m);
    const VECTOR2D start((m[0] + m[2]) / 2.0f, (m[1] + m[3]) / 2.0f);
    const VECTOR2D end((m[4] + m[6]) / 2.0f, (m[5] + m[7]) / 2.0f);
    return (end - start).Normalize();
}

// The other object of the list whose push-out for step is the deepest, or null when none meets a.
CObject* DeepestHit(CObject* a, const CVector3& step, const std::vector<CObject*>& sceneObjects,
    CollisionResult& deepest)
{
    CObject* hit = nullptr;
    // Starting below every squared magnitude lets the first hit win even with a zero push, and
    // ties keep the earlier object.
    float largest = -kLargest;
    for (CObject* other : sceneObjects) {
        if (!other || other == a)
            continue;
        // A fresh result each time: an early "apart" answer leaves the other fields untouched.
        CollisionResult result;
        ComputePushOut(a, other, step, &result);
        if (!(result.intersect || result.willIntersect))
            continue;
        const float magnitude = PushMagnitudeSquared(result);
        if (magnitude > largest) {
            largest = magnitude;
            hit = other;
            deepest = result;
        }
    }
    return hit;
}

// The turn (degrees) that lays a's nearest-parallel footprint edge along the wall direction.
float TurnTowards(CObject& a, const VECTOR2D& wallDirection)
{
    float f[8];
    a.GetFootprintCorners(f);
    VECTOR2D u = (VECTOR2D(f[2], f[3]) - VECTOR2D(f[0], f[1])).Normalize();
    // 0.70710677 is cos 45 degrees: an edge more than 45 degrees off the wall is swapped for the
    // adjacent edge, from corner 1 to corner 2.
    if (std::fabs(u.Dot(wallDirection)) < 0.70710677f)
        u = (VECTOR2D(f[4], f[5]) - VECTOR2D(f[2], f[3])).Normalize();
    const float k = u.Dot(wallDirection);
    if (k < 0.0f)
        u = -u;
    // The sign of this 2D cross product picks the turn's direction; a value near zero means the
    // edge is already parallel.
    const float s = u.y * wallDirection.x - u.x * wallDirection.y;
    if (std::fabs(s) <= 0.00001f)
        return 0.0f;
    // Rounding can put |k| a hair above 1, where acos has no answer.
    const float turn = std::acos(std::min(std::fabs(k), 1.0f)) * 57.29578f;
    return s < 0.0f ? -turn : turn;
}

} // namespace

CollisionSphere MakeCollisionSphere(CObject& object, const CVector3& step)
{
    const float hw = object.GetBoxWidth() / 2.0f;
    const float hh = object.GetBoxHeight() / 2.0f;
    const float hd = object.GetBoxDepth() / 2.0f;
    CollisionSphere sphere;
    sphere.center = object.GetBoxCenter() + step + object.GetPosition();
    // The radius is half the box diagonal: half sides 1, 1 and 0.5 give radius 1.5.
    sphere.radius = std::sqrt(hd * hd + hw * hw + hh * hh);
    return sphere;
}

CollisionPolygon MakeCollisionPolygon(CObject& object)
{
    float m[8];
    object.GetFootprintCorners(m);
    CollisionPolygon polygon;
    polygon.corners.reserve(4);
    VECTOR2D sum;
    for (int i = 0; i < 4; ++i) {
        polygon.corners.emplace_back(m[2 * i], m[2 * i + 1]);
        sum += polygon.corners.back();
    }
    polygon.center = sum * 0.25f;
    return polygon;
}

bool SpheresOverlap(const CollisionSphere& a, const CollisionSphere& b)
{
    const float reach = a.radius + b.radius;
    return (a.center - b.center).SquaredLength() <= reach * reach;
}

CollisionResult PolygonCollision(
    const CollisionPolygon& a, const CollisionPolygon& b, const VECTOR2D& velocity)
{
    CollisionResult result;
    if (a.corners.empty() || b.corners.empty())
        return result; // nothing to meet
    // Both answers start true. Any edge normal on which the intervals are apart clears one of
    // them, and clearing both ends the loop.
    result.willIntersect = true;
    result.intersect = true;

    float smallest = kLargest;
    VECTOR2D pushAxis;
    const size_t edgeCount = a.corners.size() + b.corners.size();
    for (size_t k = 0; k < edgeCount; ++k) {
        const std::vector<VECTOR2D>& corners = k < a.corners.size() ? a.corners : b.corners;
        const size_t i = k < a.corners.size() ? k : k - a.corners.size();
        const VECTOR2D edge = corners[(i + 1) % corners.size()] - corners[i];
        // A zero-length edge gives the axis (0, 0): it never separates.
        const VECTOR2D axis = VECTOR2D(-edge.y, edge.x).Normalize();

        Interval projectionA = Project(a, axis);
        const Interval projectionB = Project(b, axis);
        float distance = IntervalDistance(projectionA, projectionB);
        if (distance > 0.0f)
            result.intersect = false;

        // The velocity stretches a's interval on the side it moves, so willIntersect covers the
        // whole swept path.
        const float p = axis.Dot(velocity);
        if (p < 0.0f)
            projectionA.min += p;
        else
            projectionA.max += p;
        distance = IntervalDistance(projectionA, projectionB);
        if (distance > 0.0f)
            result.willIntersect = false;

        if (!result.intersect && !result.willIntersect)
            break;

        // Both the depth and the axis come from the swept distance on the shallowest normal.
        if (std::fabs(distance) < smallest) {
            smallest = std::fabs(distance);
            pushAxis = axis;
        }
    }

    if (result.willIntersect) {
        // The axis is turned to point from b towards a. Example: on axis (1, 0), a 0 to 2 and b 1
        // to 3 overlap by 1, and a's centre lies to the left, so push is (-1, 0).
        if ((a.center - b.center).Dot(pushAxis) < 0.0f)
            pushAxis = -pushAxis;
        result.push = pushAxis * smallest;
    }
    return result;
}

bool ObjectsCollide(CObject* a, CObject* b)
{
    if (!a || !b)
        return false;
    // No step is applied here, so only an overlap where the objects now stand counts.
    if (!SpheresOverlap(MakeCollisionSphere(*a), MakeCollisionSphere(*b)))
        return false;
    const CollisionResult result
        = PolygonCollision(MakeCollisionPolygon(*a), MakeCollisionPolygon(*b), VECTOR2D());
    if (!result.intersect)
        return false;
    return !VerticallyApart(VerticalExtentOf(*a), VerticalExtentOf(*b));
}

void ComputePushOut(CObject* a, CObject* b, const CVector3& step, CollisionResult* result)
{
    assert(result && "pResult");
    if (!result)
        return;
    if (!a || !b) {
        result->willIntersect = false;
        return;
    }
    if (!SpheresOverlap(MakeCollisionSphere(*a, step), MakeCollisionSphere(*b))) {
        result->willIntersect = false;
        return;
    }

    VerticalExtent extentA = VerticalExtentOf(*a);
    // a's vertical extent is stretched toward the step so that the swept height is tested.
    if (step.y < 0.0f)
        extentA.bottom += step.y;
    else
        extentA.top += step.y;
    if (VerticallyApart(extentA, VerticalExtentOf(*b))) {
        result->willIntersect = false;
        return;
    }

    *result = PolygonCollision(
        MakeCollisionPolygon(*a), MakeCollisionPolygon(*b), VECTOR2D(step.x, step.z));

    // A lift that would collide is undone, never pushed sideways.
    if (step.y != 0.0f) {
        // The footprint test already used the step's x and z, so a mixed step is judged on its
        // sideways part too.
        if (result->intersect || result->willIntersect) {
            result->lift = -step.y;
            result->willIntersect = true;
        } else {
            result->willIntersect = false;
        }
        result->push = VECTOR2D();
    }
}

bool ComputeMaxPushOut(
    CObject* a, const CVector3& step, CVector3& push, const std::vector<CObject*>& sceneObjects)
{
    bool collided = false;
    float largest = -kLargest;
    for (CObject* other : sceneObjects) {
        if (!other || other == a)
            continue;
        CollisionResult result;
        ComputePushOut(a, other, step, &result);
        // Unlike DeepestHit, this skips an object that a meets now but not after the step.
        if (!result.willIntersect)
            continue;
        collided = true;
        const float magnitude = PushMagnitudeSquared(result);
        if (magnitude > largest) {
            largest = magnitude;
            // The plan push's y holds scene z.
            push = CVector3(result.push.x, result.lift, result.push.y);
        }
    }
    return collided;
}

bool CollidesWithAny(CObject* a, const std::vector<CObject*>& sceneObjects)
{
    assert(a && "pObject");
    if (!a)
        return false;
    for (CObject* object : sceneObjects) {
        if (object)
            object->EnsureBoundingBox();
    }
    for (CObject* other : sceneObjects) {
        if (other && other != a && ObjectsCollide(a, other))
            return true;
    }
    return false;
}

void ResolveMove(CObject* a, const CVector3& direction, const std::vector<CObject*>& sceneObjects)
{
    if (!a)
        return;
    const float w = a->GetBoxWidth();
    const float d = a->GetBoxDepth();
    // Example: a box 3 wide and 4 deep has diagonal 5, so a unit direction gives a step of length
    // 1.
    const CVector3 step = direction * std::sqrt((0.2f * w) * (0.2f * w) + (0.2f * d) * (0.2f * d));

    CollisionResult deepest;
    CObject* hit = DeepestHit(a, step, sceneObjects, deepest);
    if (!hit || !IsWall(*hit))
        return;

    const float oldRotation = a->GetRotationY();
    float newRotation = oldRotation + TurnTowards(*a, WallDirection(*hit));
    // The turn is at most 90 degrees either way, so one wrap is enough for a rotation that started
    // between 0 and 360.
    if (newRotation > 360.0f)
        newRotation -= 360.0f;
    else if (newRotation < 0.0f)
        newRotation += 360.0f;
    a->SetRotation(0.0f, newRotation, 0.0f);

    // Any hit after the turn, wall or not, moves a by the step plus the push-out. No hit restores
    // the old rotation and leaves a in place.
    hit = DeepestHit(a, step, sceneObjects, deepest);
    if (hit) {
        const CVector3 slide(deepest.push.x, 0.0f, deepest.push.y);
        a->SetPosition(a->GetPosition() + step + slide);
    } else {
        a->SetRotation(0.0f, oldRotation, 0.0f);
    }
}
