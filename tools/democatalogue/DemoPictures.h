#pragma once

#include <QColor>
#include <QImage>

// Pictures of the demo catalogue, drawn from a seed so every run gives the same pixels.

// A plain repeatable texture for furniture.
QImage WoodTexture(const QColor& base, quint32 seed);
QImage FabricTexture(const QColor& base, quint32 seed);
// Floor boards: a square of planks in running bond.
QImage FloorBoardPicture(const QColor& base, quint32 seed);
// One tile of lengthMm x widthMm (its picture keeps that shape), marbled, with a bevelled edge.
QImage TilePicture(const QColor& base, const QColor& vein, int lengthMm, int widthMm, quint32 seed);
// Wall paper patterns.
enum class PaperPattern { Stripes, Diamonds, Flowers };
QImage WallPaperPicture(PaperPattern pattern, const QColor& ground, const QColor& ink);

// The picture repeated to fill a square swatch (the catalogue page's preview of a material).
QImage Swatch(const QImage& picture, int size, int repeats);
QColor MeanColour(const QImage& image);
