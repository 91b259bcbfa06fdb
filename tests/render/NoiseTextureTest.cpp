/*
 * Tests reading a 24-bit uncompressed bottom-up BMP into a NoiseImage, and the fallback to the
 * built-in noise when the file cannot be used. It also tests turning an image into a repeating GL
 * texture. Bitmap writes a 54-byte header plus padded pixel rows. Each rejection case changes one
 * header field or the length of that good file.
 */
#include "render/NoiseTexture.h"

#include "support/GLTestContext.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Writes value little-endian, as BMP headers store it. The caller must keep offset + 3 inside
// bytes.
void PutU32(QByteArray& bytes, int offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((value >> (8 * i)) & 0xff);
}

// Writes the low byte first, then the high byte.
void PutU16(QByteArray& bytes, int offset, uint16_t value)
{
    bytes[offset] = char(value & 0xff);
    bytes[offset + 1] = char(value >> 8);
}

// A 24-bit bitmap with the standard header; pixel (x, y) of the file is (x, y, x + y) in
// blue, green, red.
QByteArray Bitmap(int width, int height)
{
    // Rows are padded to a multiple of 4 bytes. For width 5 that gives (15 + 3) / 4 * 4 = 16.
    const int row = (width * 3 + 3) / 4 * 4;
    // The 54 bytes are the 14-byte file header plus the 40-byte info header. Everything else,
    // including padding and compression (offset 30), starts as zero.
    QByteArray bytes(54 + row * height, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    PutU32(bytes, 2, uint32_t(bytes.size()));
    // The offsets are: 10 for the start of the pixel data, 14 for the info header size, 18 and 22
    // for width and height, 26 for planes and 28 for bits per pixel.
    PutU32(bytes, 10, 54);
    PutU32(bytes, 14, 40);
    PutU32(bytes, 18, uint32_t(width));
    // A positive height marks rows stored bottom-up.
    PutU32(bytes, 22, uint32_t(height));
    PutU16(bytes, 26, 1);
    PutU16(bytes, 28, 24);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // y counts rows in file order, and padding bytes stay zero.
            char* p = bytes.data() + 54 + y * row + x * 3;
            p[0] = char(x);
            p[1] = char(y);
            p[2] = char(x + y);
        }
    }
    return bytes;
}

TEST(NoiseTextureTest, ShippedNoisePictureIsRead)
{
    // Reads the noise picture from the resource tree, which the test expects to be 64 x 64.
    const NoiseImage image = ReadNoiseBitmap(
        QStringLiteral(WENDMOOR_RESOURCES_DIR "/RenderSystem/Texture/RandomNoise.bmp"));
    EXPECT_TRUE(image.problem.isEmpty()) << image.problem.toStdString();
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 64);
}

TEST(NoiseTextureTest, OnlySoundBitmapsAreTaken)
{
    QTemporaryDir folder;
    const QByteArray good = Bitmap(5, 3);
    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool taken;
    };
    QByteArray wrongSignature = good;
    wrongSignature[0] = 'P';
    QByteArray thirtyTwoBits = good;
    PutU16(thirtyTwoBits, 28, 32);
    QByteArray compressed = good;
    PutU32(compressed, 30, 1);
    QByteArray topDown = good;
    // A negative height marks rows stored top-down.
    PutU32(topDown, 22, uint32_t(-3));
    QByteArray huge = good;
    PutU32(huge, 18, 70000);
    QByteArray otherHeader = good;
    PutU32(otherHeader, 14, 124);
    const Case cases[] = {
        { "a 5 x 3 bitmap with padded rows", good, true },
        { "empty", QByteArray(), false },
        { "shorter than the header", good.left(40), false },
        { "a row short", good.chopped(8), false },
        { "not a bitmap", wrongSignature, false },
        { "32 bits", thirtyTwoBits, false },
        { "compressed", compressed, false },
        { "rows top down", topDown, false },
        { "huge", huge, false },
        { "another header", otherHeader, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case rewrites the same path. Truncate removes the tail left by a longer earlier
        // case.
        const QString path = folder.filePath(QStringLiteral("noise.bmp"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        const NoiseImage image = ReadNoiseBitmap(path);
        // A taken file has a positive width and no problem text. A refused file must have both the
        // other way round.
        EXPECT_EQ(image.width > 0, c.taken) << image.problem.toStdString();
        EXPECT_EQ(image.problem.isEmpty(), c.taken);
        if (c.taken) {
            EXPECT_EQ(image.width, 5);
            EXPECT_EQ(image.height, 3);
            // Second row, third pixel: rows are 16 bytes with their padding.
            EXPECT_EQ(image.bgr[size_t(16 + 2 * 3 + 2)], 3);
        }
    }
}

TEST(NoiseTextureTest, MissingFileFallsBackToTheBuiltInNoise)
{
    // Standard output is captured to check that the missing path is reported.
    testing::internal::CaptureStdout();
    const NoiseImage image = LoadNoise(QStringLiteral("/nonexistent/RandomNoise.bmp"));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("/nonexistent/RandomNoise.bmp"), std::string::npos);
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 64);
    // The fallback must equal BuiltInNoise byte for byte.
    EXPECT_EQ(image.bgr, BuiltInNoise().bgr) << "the same noise every run";
    EXPECT_FALSE(image.problem.isEmpty());
}

class NoiseTextureGLTest : public GLTest
{
};

TEST_F(NoiseTextureGLTest, PictureBecomesARepeatingTexture)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("noise.bmp"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Bitmap(4, 4));
    file.close();
    const NoiseImage image = LoadNoise(path);
    const GLuint texture = CreateNoiseTexture(image);
    ASSERT_NE(texture, 0u);
    glBindTexture(GL_TEXTURE_2D, texture);
    unsigned char rgb[4 * 4 * 3] = {};
    // Tight packing, so rgb holds exactly 4 rows of 12 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    // Pixel (3, 2): red x + y, green y, blue x.
    const unsigned char* p = rgb + (2 * 4 + 3) * 3;
    // File pixel (3, 2) is stored as blue 3, green 2, red 5. Read back as RGB, red comes first.
    // File row 2 is expected as texture row 2.
    EXPECT_EQ(p[0], 5);
    EXPECT_EQ(p[1], 2);
    EXPECT_EQ(p[2], 3);
    GLint wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    // Repeat wrapping lets the noise tile across the screen.
    EXPECT_EQ(wrap, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
    // Deleting the texture and every earlier call must leave no pending GL error.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
