#pragma once

#include <QImage>
#include <QSize>

#include <functional>
#include <vector>

// The mipmap levels of a model's texture picture, made on the CPU so that a worker thread can do
// the work and the GUI thread only uploads them. The levels are exactly those the GL utility
// library's mipmap builder uploads for the same picture (3 components from RGBA bytes): the
// picture is box-filtered to the nearest power of two that fits the texture size limit, then
// halved level by level down to 1 x 1, with the library's own rounding and float arithmetic. The
// picture and every level are RGBA8888 in GL layout (bottom row first).
//
// Nothing here touches GL: whether a size fits is the caller's question.

// The library's nearest power of two: the highest power of two not above n, or the next one up
// when the two highest bits of n are set (3 -> 4, 6 -> 8, 5 -> 4); -1 for 0.
int NearestPowerOfTwo(unsigned int n);

// Whether level 1 of a texture of that size (width, height) can be made.
using TextureLevelOneFits = std::function<bool(int, int)>;
// The check for a limit on the texture size: level 1 may be at most half of it.
TextureLevelOneFits TextureSizeLimit(int maxTextureSize);

// The size of level 0 for a picture of that size: each side's nearest power of two, both halved
// together until level 1 of that size fits.
QSize TextureLevelZeroSize(QSize picture, const TextureLevelOneFits& fits);

// Returns true when the caller wants the work dropped.
using TextureLevelsCancelled = std::function<bool()>;

// The levels of an RGBA8888 picture in GL layout, level 0 first; empty for a null picture or
// when cancelled.
std::vector<QImage> BuildTextureLevels(const QImage& glPicture, const TextureLevelOneFits& fits,
    const TextureLevelsCancelled& cancelled = {});

// The two steps on their own. Scaling box-filters the picture to the size; halving halves each
// side that is above 1.
QImage ScaleTextureLevel(const QImage& level, QSize size);
QImage HalveTextureLevel(const QImage& level);
