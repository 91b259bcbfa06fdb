#pragma once

// Ear-clipping triangulation of plan outlines (floors, ceilings and room polygons). Points are
// plan points (x, y); an outline is not closed by a repeated first point. Results are indices
// into the point array. All turn products are formed in 64 bits.

#include "core/PlanPoint.h"

#include <cstdint>
#include <vector>

// True when the outline runs counter-clockwise (x to the right, y up), judged at the first
// vertex with the largest y. False for a null array or fewer than three points.
bool PolygonIsCounterClockwise(const CPlanPoint* points, int count);

// Whether the list entry at position (wrapping neighbours) is a convex vertex of an outline that
// runs counter-clockwise or not; a straight vertex is never an ear. False for a position outside
// the list or an entry outside the point array.
bool IsEarVertex(const CPlanPoint* points, int count, const std::vector<int>& list, int position,
    bool counterClockwise);

// True when an entry of the list other than the three positions has its point inside or on the
// triangle of the points at positions a, b, c.
bool AnyPointInTriangle(
    const CPlanPoint* points, int count, const std::vector<int>& list, int a, int b, int c);

// Cuts the outline into triangles by removing ears. list holds the still uncut vertices (the
// caller fills it with 0 .. count - 1) and shrinks as ears are cut; three indices per triangle
// are appended to triangles, each triangle clockwise whichever way the outline runs. False for
// fewer than three points, a list entry outside the array, or when no ear is left (the triangles
// found so far stay in the output).
bool TriangulateByEars(
    const CPlanPoint* points, int count, std::vector<int>& list, std::vector<int>& triangles);

// The turn at B of A -> B -> C: positive for a left turn (x to the right, y up).
std::int64_t Cross2D(int ax, int ay, int bx, int by, int cx, int cy);

// The first ear of the list: a vertex whose turn agrees with the outline's orientation (straight
// vertices count as convex) and whose triangle holds no other entry's point, boundary included.
// Returns 0 with the positions of the ear's predecessor, the ear and its successor; 1 when the
// list has three or fewer entries or holds no ear.
int FindEar(const CPlanPoint* points, int count, const std::vector<int>& list, int& previous,
    int& ear, int& next, bool counterClockwise);

// Cuts a room's node polygon into pieces: ear triangles, then the remaining polygon as the last
// piece (a triangle, or the whole rest when no ear was left, to be read as a fan from its first
// index). indices receives the pieces' vertex indices in order and pieceCount their number. A
// null array or three or fewer points leave indices empty and pieceCount 0 (the caller handles a
// triangle itself).
void TriangulateRoomPolygon(
    const CPlanPoint* points, int count, std::vector<int>& indices, int& pieceCount);
