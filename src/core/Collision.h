#pragma once

#include "core/Vector.h"

#include <vector>

class CObject;

// Collision tests for objects dragged, lifted or turned in the 3D view. An object is approximated
// by a sphere round its bounding box, its footprint (four plan corners, a convex polygon) and the
// vertical extent of its box. Plan vectors hold (scene x, scene z).

struct CollisionSphere
{
    CVector3 center;
    float radius = 0.0f;
};

struct CollisionPolygon
{
    std::vector<VECTOR2D> corners; // in the order given
    VECTOR2D center; // the average of the corners
};

struct CollisionResult
{
    bool willIntersect = false; // after the step
    bool intersect = false; // where the objects stand now
    VECTOR2D push; // (x, z) that moves the first object clear of the second
    float lift = 0.0f; // y: undoes a lift that would collide
};

// The sphere round the object's box, moved by step (zero except for the moving object).
CollisionSphere MakeCollisionSphere(CObject& object, const CVector3& step = CVector3());
// The object's footprint corners in scene coordinates.
CollisionPolygon MakeCollisionPolygon(CObject& object);

bool SpheresOverlap(const CollisionSphere& a, const CollisionSphere& b);

// Separating-axis test of two convex polygons, a moving by velocity. push is the shortest move
// that separates a from b after the step; touching polygons intersect.
CollisionResult PolygonCollision(
    const CollisionPolygon& a, const CollisionPolygon& b, const VECTOR2D& velocity);

// Objects whose vertical extents overlap by less than 0.2 (a lamp on a table) do not collide.
bool ObjectsCollide(CObject* a, CObject* b);

// Tests a moved by step against b. With a vertical step (a lift) a collision is answered by
// lift = -step.y and never by a sideways push. result->willIntersect is the answer.
void ComputePushOut(CObject* a, CObject* b, const CVector3& step, CollisionResult* result);

// The scene-wide tests take the scene's object list; a itself and null entries are skipped.

// True when a moved by step collides with any other object; push then gets the longest push-out
// (x, lift, z). push is unchanged when nothing collides.
bool ComputeMaxPushOut(
    CObject* a, const CVector3& step, CVector3& push, const std::vector<CObject*>& sceneObjects);

bool CollidesWithAny(CObject* a, const std::vector<CObject*>& sceneObjects);

// Moves a by a fifth of its box's horizontal diagonal along the unit direction when the deepest
// hit is a wall: a turns to lie along the wall and slides by the step plus the push-out. Any other
// case leaves a as it was.
void ResolveMove(CObject* a, const CVector3& direction, const std::vector<CObject*>& sceneObjects);
