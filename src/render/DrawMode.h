#pragma once

// The primitive an object's index lists are drawn with, by its class code and subtype: walls and
// the 11126 surfaces are built as quads, furniture and the other building elements (doors,
// windows, floors, ceilings, boxes) as triangles, and objects outside those two classes (carpets)
// as quads. Every pass that draws whole meshes asks here, so a quad mesh is never read as
// triangles. Returns GL_TRIANGLES (4) or GL_QUADS (7).
int DrawModeFor(int classCode, int subType);

// Triangles one glDrawElements call of indexCount indices in that mode produces.
long long TrianglesOf(int drawMode, long long indexCount);
