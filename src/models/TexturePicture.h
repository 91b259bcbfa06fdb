#pragma once

#include <QImage>
#include <QString>

// A model material's picture as GL takes it: RGBA8888, bottom row first. A picture that cannot be
// read becomes the 128 x 128 single colour (red 0, green 0, blue 20) that models have always shown
// in its place, with a console line naming the file. Null only when the conversion fails. Any
// thread.
QImage ReadTexturePicture(const QString& path);
