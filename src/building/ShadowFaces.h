#pragma once

// What the stencil shadows read from a building element's mesh: each face's plane and the faces
// that share its edges. Walls, floors and furniture fill these in when they start casting.

#include "core/ModelData.h"

#include <cstddef>

namespace ShadowFaces {

// True when all three corners of the face index a vertex of the object.
bool IndicesValid(const tTriangleFace& face, size_t vertexCount);

// The face's plane (a, b, c, d with a x + b y + c z + d = 0), worked out in double precision;
// the corners must be valid.
void ComputePlane(tTriangleFace& face, const t3DObject& object);

// Neighbour entry l of a face names the face (index + 1) across its edge from corner l to l + 1:
// the face holding the same edge the other way round. Corners meet where they lie at the same
// position, whatever their vertex numbers: meshes repeat a corner for every normal and texture
// coordinate, and an edge left open there would make a silhouette edge inside a lit surface.
// Entries already set are kept; of several faces on one edge, the earliest is taken.
void LinkNeighboursByPosition(t3DObject& object);

// Neighbour entry l of a face names the face (index + 1) sharing its edge from corner l to
// l + 1 by vertex number, either way round; entries already set are kept. Compares every pair of
// faces. Floors, whose meshes share their corners, link their faces so.
void LinkNeighboursPairwise(t3DObject& object);

} // namespace ShadowFaces
