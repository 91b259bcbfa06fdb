#pragma once

#include "core/PlanPoint.h"
#include "core/SpliceShape.h"

#include <QRegion>

#include <vector>

// Lays copies of a two-tile motif edge to edge over the pattern's repeat rectangle
// (0, 0)-(W, H) and cuts their tiles to it. Pure geometry on the integer grid; polygons that
// share only edges or corners do not overlap.
//
// The pattern is drawn into a picture of W x H pixels, one per pattern unit, so the area the
// laid copies occupy is kept as a raster of those pixels: two copies overlap exactly when they
// would paint a pixel twice.

// Safety net for shapes whose copies would never stop fitting in: the walk ends after this
// many accepted copies (the patterns the designer builds need a few dozen).
constexpr int kMaxLaidCopies = 2000;

// Shift of neighbour proposal i of a copy of the given kind, from its outline (kinds 1 and 2,
// six points) or outline and corners 4 and 7 (kind 7, four points). False when the kind
// proposes no neighbour i.
bool neighbourVector(const SpliceShape& copy, int kind, int i, CPlanPoint& shift);

// The laid and cut copies of the shape, in the order they were accepted; entry 0 is the shape
// itself. A shape without an outline, or whose outline encloses nothing, is laid once.
std::vector<SpliceShape> layoutPattern(const SpliceShape& shape);

// Proposes the n neighbours of one copy; each that does not overlap the occupied region joins it,
// and is appended to laid when its centre lies within the larger motif side of the rectangle.
void addNeighbours(std::vector<SpliceShape>& laid, const SpliceShape& copy, int kind, int n,
    QRegion& occupied, int W, int H);

// Cuts every tile of the copy to (0, 0)-(W, H) in place: corners outside are moved onto the edge
// and their texture coordinates narrowed to the part that remains; a tile wholly outside
// collapses to four (0, 0) corners. The corners then include the copy's offset.
void clipToPattern(SpliceShape& copy, int W, int H);
