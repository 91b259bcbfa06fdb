#pragma once

// The geometry behind picking in the edit view: a ray against a parallelogram, the faces of a
// wall as parallelograms, the quad a wall's dimension label lies on, and the hit records that GL
// selection mode leaves in its buffer.

#include "core/PlanPoint.h"
#include "core/Vector.h"

#include <vector>

class CWall;

double Det3(const CVector3& a, const CVector3& b, const CVector3& c);
double Dot3(const CVector3& a, const CVector3& b);

// Solves corner + u e1 + v e2 = origin + t dir. True when the parallelogram is crossed between
// the origin and origin + dir (u, v and t in [0, 1], each with a small tolerance so that a point
// read back from a 24-bit depth buffer still lands on the face it came from); out is the crossing.
bool RayHitsParallelogram(const CVector3& origin, const CVector3& dir, const CVector3& corner,
    const CVector3& e1, const CVector3& e2, CVector3& out);

// The tolerance on u, v and t of RayHitsParallelogram.
constexpr double kParallelogramTolerance = 1e-3;

// Face 1 side 1, 2 side 2, 3 top, 4 start end, 5 end end of a wall standing on its footprint
// corners (c0, c1 at the start, c2, c3 at the end, c0 and c3 on side 1) with height h, unit
// direction d and joint directions jS, jE.
struct WallFace
{
    CVector3 corner;
    CVector3 edge1;
    CVector3 edge2;
    CVector3 normal;
};
WallFace GetWallFaceQuad(const CPlanPoint corners[4], double height, int face);
CVector3 GetWallFaceNormal(
    double dx, double dz, const double startJoint[2], const double endJoint[2], int face);

// The first face (1..5) facing an eye at `eye` that the segment from the eye to `point` crosses,
// with the crossing in hit; -1 when none.
int FindHitWallFace(const CWall& wall, const CVector3& eye, const CVector3& point, CVector3& hit);

// Four plan points over the wall's footprint with end edges w long across the wall, ordered so a
// texture laid on them (0,1) (1,1) (1,0) (0,0) reads from left to right in the plan.
void GetWallLabelQuad(
    const CPlanPoint corners[4], double dx, double dz, double w, CPlanPoint quad[4]);

// The record a pick keeps from a GL selection buffer.
struct PickHit
{
    std::vector<unsigned int> names;
    unsigned int depthMin = 0;
};

enum class PickParse {
    Hit, // a named record was chosen
    Nothing, // no hit, or only unnamed hits
    Overflow, // the buffer was too small: pick again with a larger one
    Malformed, // a record runs past the buffer's end
};

// Walks hitCount records (name count, depth min, depth max, names) of a selection buffer of
// bufferSize values. Of the records with at least one name, the one with the smallest depth min
// wins, a later one on equal depth. A negative hitCount is an overflow.
PickParse ParsePickHits(const unsigned int* buffer, int bufferSize, int hitCount, PickHit& hit);
