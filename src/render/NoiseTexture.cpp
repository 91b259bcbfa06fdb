/*
 * Reads the ambient-occlusion noise from a bitmap file, checking each header field and the pixel
 * byte count, and falls back to a generated picture when the file is refused. A refusal is marked
 * by width 0 and a reason string. LoadNoise checks that mark, prints the reason and switches to
 * the generated picture. CreateNoiseTexture then uploads either kind with the same padded row
 * layout.
 */
#include "render/NoiseTexture.h"

#include <QFile>

#include <cstdint>
#include <cstdio>

namespace {

constexpr int kHeaderSize = 54;
constexpr int kInfoHeaderSize = 40;

uint32_t ReadU32(const QByteArray& bytes, int offset)
{
    // Little-endian, as bitmap header fields are stored; every offset used plus 4 stays within the
    // 54 bytes already checked.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + offset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t ReadU16(const QByteArray& bytes, int offset)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + offset;
    return uint16_t(p[0] | p[1] << 8);
}

NoiseImage Refuse(const QString& problem)
{
    NoiseImage image;
    image.problem = problem;
    return image;
}

size_t RowBytes(int width)
{
    // Bytes per row of 24-bit pixels, rounded up to 4: width 5 gives 15 bytes padded to 16, width
    // 64 gives 192 with no padding.
    return (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
}

} // namespace

NoiseImage ReadNoiseBitmap(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Refuse(QStringLiteral("cannot be read: %1").arg(file.errorString()));
    const QByteArray bytes = file.readAll();
    if (bytes.size() < kHeaderSize)
        return Refuse(
            QStringLiteral("is shorter than a bitmap header (%1 bytes)").arg(bytes.size()));
    if (bytes[0] != 'B' || bytes[1] != 'M')
        return Refuse(QStringLiteral("is not a bitmap"));
    // These are the standard bitmap fields: pixel data offset, info header size, width, height,
    // bits per pixel and compression.
    const uint32_t pixelOffset = ReadU32(bytes, 10);
    const uint32_t infoSize = ReadU32(bytes, 14);
    const int32_t width = static_cast<int32_t>(ReadU32(bytes, 18));
    const int32_t height = static_cast<int32_t>(ReadU32(bytes, 22));
    const uint16_t bits = ReadU16(bytes, 28);
    const uint32_t compression = ReadU32(bytes, 30);
    if (infoSize != kInfoHeaderSize || pixelOffset != kHeaderSize)
        return Refuse(QStringLiteral("has no standard 54-byte header"));
    if (bits != 24 || compression != 0)
        return Refuse(QStringLiteral("is not an uncompressed 24-bit bitmap (%1 bits)").arg(bits));
    // A negative height (top-down rows) is refused along with zero, so accepted rows always run
    // bottom first.
    if (width <= 0 || height <= 0 || width > kMaxNoiseSide || height > kMaxNoiseSide)
        return Refuse(QStringLiteral("has an unusable size %1 x %2").arg(width).arg(height));
    const size_t needed = RowBytes(width) * static_cast<size_t>(height);
    // The size is at least 54 here, so the difference cannot go negative. Only the bytes the rows
    // need are copied, and anything after them is ignored.
    if (static_cast<size_t>(bytes.size() - kHeaderSize) < needed)
        return Refuse(
            QStringLiteral("holds fewer pixel rows than its size %1 x %2").arg(width).arg(height));
    NoiseImage image;
    image.width = width;
    image.height = height;
    const auto* pixels = reinterpret_cast<const unsigned char*>(bytes.constData()) + kHeaderSize;
    image.bgr.assign(pixels, pixels + needed);
    return image;
}

NoiseImage BuiltInNoise()
{
    NoiseImage image;
    image.width = 64;
    image.height = 64;
    image.bgr.resize(RowBytes(image.width) * static_cast<size_t>(image.height));
    // A fixed linear congruential sequence: the same picture every run.
    uint32_t state = 0x2545F491u;
    // Every byte, padding included, takes the top 8 bits of each new state.
    for (unsigned char& byte : image.bgr) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<unsigned char>(state >> 24);
    }
    return image;
}

NoiseImage LoadNoise(const QString& path)
{
    NoiseImage image = ReadNoiseBitmap(path);
    // Width stays 0 only on a refusal, so it marks success.
    if (image.width > 0)
        return image;
    std::printf("render: the noise picture %s %s; a built-in noise is used\n",
        path.toLocal8Bit().constData(), image.problem.toLocal8Bit().constData());
    std::fflush(stdout);
    NoiseImage builtIn = BuiltInNoise();
    // The reason is kept so callers can tell the built-in picture was put in.
    builtIn.problem = image.problem;
    return builtIn;
}

GLuint CreateNoiseTexture(const NoiseImage& image)
{
    // A buffer shorter than its padded rows is refused, so glTexImage2D never reads past it.
    if (image.width <= 0 || image.height <= 0
        || image.bgr.size() < RowBytes(image.width) * static_cast<size_t>(image.height))
        return 0;
    // The binding and unpack alignment are saved here and restored at the end, so the caller's GL
    // state is unchanged.
    GLint previousTexture = 0;
    GLint previousAlignment = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Rows are padded to 4 bytes, as GL's default alignment expects.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // GL_BGR takes the bitmap's byte order as it is.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, image.width, image.height, 0, GL_BGR, GL_UNSIGNED_BYTE,
        image.bgr.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Only level 0 is uploaded, and a max level of 0 keeps the texture complete without mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    return texture;
}
