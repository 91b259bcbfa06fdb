/*
 * Tests that NearestPowerOfTwo, TextureLevelZeroSize and BuildTextureLevels reproduce what the GL
 * utility library's mipmap builder does. For the full comparison, the library's levels are
 * uploaded to a real texture, read back with ReadTextureLevels, and compared level by level with
 * FirstLevelDifference.
 */
#include "models/TextureLevels.h"

#include "support/GLTestContext.h"
#include "support/TextureReadback.h"

#include <QImage>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Noise in every channel, so any difference in weights or rounding shows.
QImage NoisePicture(int width, int height, quint32 seed)
{
    QImage picture(width, height, QImage::Format_RGBA8888);
    quint32 state = seed;
    for (int y = 0; y < height; ++y) {
        uchar* line = picture.scanLine(y);
        // Each RGBA8888 row holds four bytes per pixel, and every byte gets fresh noise.
        for (int x = 0; x < width * 4; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            line[x] = static_cast<uchar>(state >> 7);
        }
    }
    return picture;
}

// The levels the GL utility library uploads for the picture.
std::vector<QImage> LibraryLevels(const QImage& picture)
{
    // The unpack alignment is set to 1 for the upload and restored afterwards, so other uploads in
    // the same context see the value they had.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, picture.width(), picture.height(), GL_RGBA,
        GL_UNSIGNED_BYTE, picture.constBits());
    glBindTexture(GL_TEXTURE_2D, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    std::vector<QImage> levels = ReadTextureLevels(name);
    glDeleteTextures(1, &name);
    return levels;
}

class TextureLevelsGL : public GLTest
{
};

} // namespace

TEST(TextureLevels, NearestPowerOfTwoRoundsAsTheLibraryDoes)
{
    struct Case
    {
        unsigned int n;
        int expected;
    };
    // Ties round up: 3 gives 4 and 6 gives 8. 1500 lies below the midpoint 1536, so it gives 1024,
    // while 1600 gives 2048. Zero has no power of two and returns -1.
    const Case cases[] = { { 1, 1 }, { 2, 2 }, { 3, 4 }, { 5, 4 }, { 6, 8 }, { 7, 8 },
        { 1023, 1024 }, { 1500, 1024 }, { 1600, 2048 }, { 2100, 2048 }, { 0, -1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(NearestPowerOfTwo(c.n), c.expected);
    }
}

TEST(TextureLevels, LevelZeroShrinksUntilLevelOneFits)
{
    EXPECT_EQ(TextureLevelZeroSize(QSize(2100, 2100), TextureSizeLimit(16384)), QSize(2048, 2048));
    // The nearest powers are 2048 by 512. Halving both keeps the ratio and gives 1024 by 256
    // within the limit.
    EXPECT_EQ(TextureLevelZeroSize(QSize(2100, 700), TextureSizeLimit(1024)), QSize(1024, 256));
    // Even a zero limit leaves one pixel.
    EXPECT_EQ(TextureLevelZeroSize(QSize(1, 1), TextureSizeLimit(0)), QSize(1, 1));
}

TEST(TextureLevels, CancelledWorkGivesNoLevels)
{
    const QImage picture = NoisePicture(64, 64, 7);
    EXPECT_TRUE(BuildTextureLevels(picture, TextureSizeLimit(4096), [] { return true; }).empty());
    // A 64 by 64 picture halves down to 1 by 1, which gives seven levels.
    EXPECT_EQ(BuildTextureLevels(picture, TextureSizeLimit(4096)).size(), 7u);
    EXPECT_TRUE(BuildTextureLevels(QImage(), TextureSizeLimit(4096)).empty());
}

// Every level must be the one the library's mipmap builder makes from the same picture: square,
// flat and tall pictures, powers of two and not, shrunk and grown, one pixel wide or high.
TEST_F(TextureLevelsGL, LevelsEqualTheLibrarysMipmaps)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    ASSERT_GT(maxSize, 0);
    const QSize sizes[] = { { 2100, 2100 }, { 300, 256 }, { 256, 300 }, { 640, 480 }, { 100, 37 },
        { 5, 3 }, { 3, 5 }, { 1, 7 }, { 9, 1 }, { 64, 64 }, { 128, 32 }, { 1, 1 }, { 1500, 20 } };
    quint32 seed = 1;
    for (const QSize& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        const QImage picture = NoisePicture(size.width(), size.height(), seed++);
        // The GL maximum texture size is the limit, so both builders work under the same bound.
        const std::vector<QImage> ours = BuildTextureLevels(picture, TextureSizeLimit(maxSize));
        // An empty string from FirstLevelDifference means every level matched.
        EXPECT_EQ(FirstLevelDifference(ours, LibraryLevels(picture)), "");
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
