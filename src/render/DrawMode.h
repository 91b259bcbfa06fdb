#pragma once

// The primitive an object's index lists are drawn with (MeshPrimitiveFor). Every pass that draws
// whole meshes asks here, so a quad mesh is never read as triangles. Returns GL_TRIANGLES (4) or
// GL_QUADS (7).
int DrawModeFor(int classCode, int subType);

// Triangles one glDrawElements call of indexCount indices in that mode produces.
long long TrianglesOf(int drawMode, long long indexCount);
