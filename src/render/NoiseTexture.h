#pragma once

#include "core/GL.h"

#include <QString>

#include <vector>

// The random-noise picture of the ambient-occlusion pass: a 24-bit uncompressed bitmap with the
// standard 54-byte header. The file comes from the installation, so it is checked before use
// (signature, header size, 24 bits, no compression, a sane size, pixel rows complete); a file
// that fails any check is reported and replaced by a built-in noise of the same kind.
struct NoiseImage
{
    int width = 0;
    int height = 0;
    // Blue, green, red per pixel, bottom row first, each row padded to a multiple of 4 bytes.
    std::vector<unsigned char> bgr;
    // Why the file was not used; empty when it was.
    QString problem;
};

// Sides above this are refused: a noise picture is small.
constexpr int kMaxNoiseSide = 4096;

// The file's picture, or an image with width 0 and the reason in problem.
NoiseImage ReadNoiseBitmap(const QString& path);
// A fixed 64 x 64 pseudo-random picture.
NoiseImage BuiltInNoise();
// The file's picture, or the built-in one after a console line naming the file and the reason.
NoiseImage LoadNoise(const QString& path);

// A GL_RGB texture of the picture with nearest filtering and repeat wrapping, in the current
// context; 0 for an empty picture. Leaves the texture binding and unpack alignment as they were.
GLuint CreateNoiseTexture(const NoiseImage& image);
