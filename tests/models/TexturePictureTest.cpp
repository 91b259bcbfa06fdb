/*
 * Checks that ReadTexturePicture returns each decoded file in RGBA8888 with its rows flipped,
 * matching Qt's own conversion. A missing file must instead yield a 128 by 128 picture of one
 * colour.
 */
#include "models/TexturePicture.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Fills a picture with values from a fixed-seed generator, so every run writes the same noise. It
// is drawn in ARGB32 and then converted, so the grey and indexed versions come from Qt's own
// reduction.
QImage Noise(int width, int height, QImage::Format format)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    quint32 state = 17;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            picture.setPixel(x, y, state);
        }
    }
    return picture.convertToFormat(format);
}

} // namespace

// The picture must reach GL as Qt's own conversion gives it, rows turned bottom up, whatever the
// file decodes to; an unreadable one as the single colour models have always shown.
TEST(TexturePicture, PicturesComeInGLLayoutAsQtConvertsThem)
{
    QTemporaryDir dir;
    struct Case
    {
        const char* name;
        const char* file;
        QImage::Format format;
        const char* type;
    };
    const Case cases[] = {
        { "photograph", "photo.jpg", QImage::Format_RGB32, "JPG" },
        { "picture with alpha", "alpha.png", QImage::Format_ARGB32, "PNG" },
        { "grey picture", "grey.png", QImage::Format_Grayscale8, "PNG" },
        { "indexed picture", "few.bmp", QImage::Format_Indexed8, "BMP" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        ASSERT_TRUE(Noise(301, 203, c.format).save(path, c.type));
        // The expectation is built from the saved file, not from Noise, so lossy JPEG coding and
        // palette reduction do not count as differences.
        const QImage expected = QImage(path).convertToFormat(QImage::Format_RGBA8888).mirrored();
        const QImage picture = ReadTexturePicture(path);
        EXPECT_EQ(picture.format(), QImage::Format_RGBA8888);
        EXPECT_TRUE(picture == expected);
    }

    const QImage stand = ReadTexturePicture(dir.filePath(QStringLiteral("gone.jpg")));
    ASSERT_EQ(stand.size(), QSize(128, 128));
    EXPECT_EQ(stand.pixelColor(0, 0), QColor(0, 0, 20));
    EXPECT_EQ(stand.pixelColor(127, 127), QColor(0, 0, 20));
}
