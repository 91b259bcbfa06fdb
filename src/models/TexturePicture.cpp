/*
 * Reads an image file and turns it into RGBA bytes with the bottom row first, putting a
 * fixed-colour picture in place of a file that cannot be read. ReadTexturePicture loads the file
 * or builds the fallback, then hands it to ToGLLayout. For the two 32-bit QRgb formats, conversion
 * and flip happen in one pass over row bands. Every other format goes through Qt's
 * convert-then-mirror.
 */
#include "models/TexturePicture.h"

#include "models/RowBands.h"

#include <QDebug>

namespace {

// RGBA bytes, bottom row first. Pictures decoded as 32-bit RGB (JPEG) or ARGB are turned in one
// pass shared among threads; other formats take Qt's conversion.
QImage ToGLLayout(const QImage& image)
{
    const QImage::Format format = image.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32)
        return image.convertToFormat(QImage::Format_RGBA8888).mirrored();
    const int width = image.width();
    const int height = image.height();
    QImage out(width, height, QImage::Format_RGBA8888);
    // A failed allocation leaves out null, and that null is returned as the result.
    if (out.isNull())
        return out;
    // In RGB32 the alpha byte is not read; 255 is written instead.
    const bool opaque = format == QImage::Format_RGB32;
    const uchar* const inBits = image.constBits();
    const qsizetype inStride = image.bytesPerLine();
    uchar* const outBits = out.bits();
    const qsizetype outStride = out.bytesPerLine();
    ForRowBands(height, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            // Reading rows as QRgb is only valid because the early return let through just the two
            // 32-bit formats.
            const auto* in = reinterpret_cast<const QRgb*>(inBits + y * inStride);
            // Input row y lands on output row height-1-y; with height 4, row 0 goes to row 3. Each
            // band therefore writes its own output rows, so bands share no writes.
            uchar* to = outBits + (height - 1 - y) * outStride;
            for (int x = 0; x < width; ++x, to += 4) {
                const QRgb pixel = in[x];
                to[0] = static_cast<uchar>(qRed(pixel));
                to[1] = static_cast<uchar>(qGreen(pixel));
                to[2] = static_cast<uchar>(qBlue(pixel));
                to[3] = opaque ? 255 : static_cast<uchar>(qAlpha(pixel));
            }
        }
    });
    return out;
}

} // namespace

QImage ReadTexturePicture(const QString& path)
{
    QImage image(path);
    if (image.isNull()) {
        qWarning().noquote() << "Could not read image file, using single-color instead:" << path;
        // RGB32 keeps the fallback on ToGLLayout's one-pass path.
        image = QImage(128, 128, QImage::Format_RGB32);
        image.fill(qRgb(0, 0, 20));
    }
    return ToGLLayout(image);
}
