#pragma once

// Integer point-in-shape tests of the plan, the plan-point conversions to Qt, and blank trimming
// for the text files read line by line.

#include "core/PlanPoint.h"

#include <QByteArray>
#include <QPoint>
#include <QPolygon>

#include <string>

class CRgn;

// 1 when (x, y) is inside the polygon or within half a unit of its boundary, else 0. The
// polygon is not closed by a repeated first point; fewer than one point contains nothing.
int PtInPolygon(int x, int y, const CPlanPoint* points, int count);

// Points on an edge or at a corner are inside.
bool PtInTriangle(
    const CPlanPoint& point, const CPlanPoint& a, const CPlanPoint& b, const CPlanPoint& c);
// The quadrilateral c0 c1 c2 c3 split along the diagonal c0 c2 (a wall's four corners).
bool PtInQuad(int x, int y, const CPlanPoint& c0, const CPlanPoint& c1, const CPlanPoint& c2,
    const CPlanPoint& c3);
// Inside when the four triangles round the point add up to the quadrilateral's area; right for
// convex quadrilaterals only.
bool PtInQuadByArea(int x, int y, const CPlanPoint& c0, const CPlanPoint& c1, const CPlanPoint& c2,
    const CPlanPoint& c3);
// Inside or on the boundary of a convex polygon given in either turning direction.
bool PtInConvexPolygon(int x, int y, const CPlanPoint* points, int count);

QPoint ToQPoint(const CPlanPoint& point);
QPolygon ToQPolygon(const CPlanPoint* points, int count);

// A width x height rectangle round the centre, turned by angleDegrees from the x axis towards the
// y axis, corners truncated to whole units, filled alternate.
bool CreateRotatedRectRgn(
    CRgn& region, double centreX, double centreY, double width, double height, double angleDegrees);

// Removes leading and trailing blanks (0x20 only; tabs and line ends stay), in place.
void TrimString(std::string& text);
void TrimString(QByteArray& text);
