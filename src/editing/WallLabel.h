#pragma once

// The texts and the picture of the edit view's dimension labels. Plan lengths are centimetres;
// labels show millimetres.

#include <QImage>
#include <QSize>
#include <QString>

// "内墙长  :  %1 mm       墙宽  :  %2 mm": the length truncated to whole centimetres times 10,
// and the thickness (twice the half-thickness) times 10.
QString WallLabelText(double length, int halfThickness);
// "长 : %1 mm": the rubber band's length times 10, truncated.
QString RubberBandLengthText(double length);
// "%1 mm".
QString DistanceText(int millimetres);

// Millimetres between two plan points (truncated).
int DistanceMillimetres(int x1, int z1, int x2, int z2);
// The distance line is drawn from the half-thickness on, its label from one metre on.
bool ShowDistanceLine(int millimetres, int halfThickness);
bool ShowDistanceLabel(int millimetres);
// A rubber band shorter than this shows no length.
constexpr double kMinLabelledBand = 5.0;

// The label picture's size for a wall of the length and thickness: powers of two, each side
// capped so that a long or thick wall cannot ask for a picture of hundreds of megabytes.
constexpr int kMaxLabelWidth = 2048;
constexpr int kMaxLabelHeight = 256;
QSize WallLabelImageSize(double length, double thickness);

// The label picture: the text in red, 26 point bold, centred on a near-white ground; a text wider
// than the picture widens it (still capped). A null picture when the size is empty.
QImage RenderWallLabelImage(const QString& text, const QSize& size);
