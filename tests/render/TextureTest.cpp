/*
 * Checks CTexture on its own: how Load picks a tile size and processes the picture by the item's
 * category, how it fails, and what Upload, Bind and releasing do to GL texture names. TextureFiles
 * tests require that no GL context is current, so they see only the picture kept in memory and the
 * no-context paths. TextureGL tests derive from GLTest, run with a context current and read texels
 * back with glGetTexImage. The kept picture is stored bottom row first, which AsPicture undoes and
 * the GL checks rely on. A floor board's Load leaves a pattern pending, and the first Upload or
 * Bind with a context renders it and takes its texture name.
 */
#include "render/Texture.h"

#include "core/GLQt.h"
#include "core/MaterialInfo.h"

#include "TextureTestSupport.h"
#include "support/GLTestContext.h"

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using TextureTest::FilledPicture;
using TextureTest::Item;
using TextureTest::WritePicture;

namespace {

// Reads the whole file, or gives an empty array if it cannot be opened, so comparing bytes before
// and after Load catches any write to the picture file.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The kept picture is in GL layout; this turns it back to top-row-first ARGB for pixel checks.
QImage AsPicture(const CTexture& texture)
{
    return texture.GetImage().mirrored().convertToFormat(QImage::Format_ARGB32);
}

// Reads one mip level of a 2D texture as RGBA bytes, reports its size through width and height,
// and leaves the binding at 0.
std::vector<GLubyte> ReadLevel(GLuint name, int level, int& width, int& height)
{
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
    std::vector<GLubyte> texels(static_cast<size_t>(width * height * 4));
    // An alignment of 1 writes the rows without padding into a buffer of exactly width * height *
    // 4 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texels;
}

class TextureFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // With no context current, Upload and Bind take their no-context paths and floor board
        // patterns stay pending.
        ASSERT_EQ(QOpenGLContext::currentContext(), nullptr);
    }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(TextureFiles, TileSizeFollowsCategory)
{
    struct Case
    {
        const char* name;
        MaterialInfo item;
        int tileWidth, tileHeight;
        bool pattern;
    };
    // Sizes are catalogue units divided by 10: a tile gives L/10 x W/10, wall paper a W/10 square,
    // and a floor board L/10 x 2W/10 plus a pattern. Sizes the category cannot use, and categories
    // without a rule, give the 50 x 50 default.
    const Case cases[] = {
        { "tile 600 x 300", Item(MaterialCategory::Tile, 600, 300), 60, 30, false },
        { "tile too short", Item(MaterialCategory::Tile, 5, 300), 50, 50, false },
        { "tile without width", Item(MaterialCategory::Tile, 600, 0), 50, 50, false },
        { "wall paper is a square of its width", Item(MaterialCategory::WallPaper, 10000, 530), 53,
            53, false },
        { "wall paper without width", Item(MaterialCategory::WallPaper, 10000, 0), 50, 50, false },
        { "floor board: half-brick L/10 x 2W/10", Item(MaterialCategory::Floor, 900, 120), 90, 24,
            true },
        { "floor board too short for a pattern", Item(MaterialCategory::Floor, 5, 120), 50, 50,
            false },
        { "floor board without size", Item(MaterialCategory::Floor, 0, 0), 50, 50, false },
        { "floor board of garbage size", Item(MaterialCategory::Floor, -900, 1e300), 50, 50,
            false },
        { "furniture picture", Item(MaterialCategory::Furniture, 600, 300), 50, 50, false },
        { "no category", Item(u"", 600, 300), 50, 50, false },
    };
    // One 8 x 8 picture serves every case, and each case loads it into a fresh CTexture so nothing
    // carries over.
    const QString path = WritePicture(m_dir, "board.png", FilledPicture(8, 8, qRgb(90, 60, 30)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTexture texture;
        ASSERT_EQ(texture.Load(path, c.item), 0);
        double width = 0, height = 0;
        texture.GetTileSize(width, height);
        EXPECT_EQ(width, c.tileWidth);
        EXPECT_EQ(height, c.tileHeight);
        EXPECT_EQ(texture.IsPatternTexture(), c.pattern);
        // Without a GL context the pattern waits for the first upload in one.
        EXPECT_EQ(texture.HasPendingPattern(), c.pattern);
        // The category and path are kept as given, whatever processing was chosen.
        EXPECT_EQ(texture.GetCategory(), c.item.m_categoryName);
        EXPECT_EQ(texture.GetPath(), path);
    }
}

// Fault pinned: a tile picture's white frame was saved over the catalogue's picture file.
TEST_F(TextureFiles, TileGetsWhiteFrameInMemoryWhileFileStaysUntouched)
{
    // In a 5 x 4 picture the one-pixel frame covers columns 0 and 4 and rows 0 and 3, leaving a 3
    // x 2 red inside.
    QImage picture = FilledPicture(5, 4, qRgb(200, 30, 40));
    const QString path = WritePicture(m_dir, "tile.png", picture);
    const QByteArray before = FileBytes(path);

    CTexture texture;
    ASSERT_EQ(texture.Load(path, Item(MaterialCategory::Tile, 600, 300)), 0);

    // The frame is drawn only on the kept copy; the file's bytes match those read before Load.
    EXPECT_EQ(FileBytes(path), before);
    const QImage processed = AsPicture(texture);
    ASSERT_EQ(processed.size(), QSize(5, 4));
    for (int y = 0; y < processed.height(); ++y) {
        for (int x = 0; x < processed.width(); ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            const bool frame = x == 0 || y == 0 || x == 4 || y == 3;
            EXPECT_EQ(processed.pixel(x, y), frame ? qRgb(255, 255, 255) : qRgb(200, 30, 40));
        }
    }

    // A second load of the same file starts again from the untouched picture.
    CTexture again;
    ASSERT_EQ(again.Load(path, Item(MaterialCategory::Tile, 600, 300)), 0);
    EXPECT_EQ(AsPicture(again), processed);
    EXPECT_EQ(FileBytes(path), before);
}

// Fault pinned: shading a floor board's frame wrapped dark components round to bright ones.
TEST_F(TextureFiles, FloorBoardFrameIsShadedAndClampsAtBlack)
{
    // The components 5, 120 and 200 make the clamp visible: taking 10 off the red 5 must give 0.
    const QString path = WritePicture(m_dir, "board.png", FilledPicture(4, 4, qRgb(5, 120, 200)));
    const QByteArray before = FileBytes(path);

    CTexture texture;
    ASSERT_EQ(texture.Load(path, Item(MaterialCategory::Floor, 900, 120)), 0);

    const QImage processed = AsPicture(texture);
    struct Case
    {
        const char* name;
        int x, y;
        QRgb expected;
    };
    // An edge pixel loses 10 from each component and a corner, lying on two edges, loses 20: blue
    // 200 becomes 190 on an edge and 180 at a corner, while red stops at 0 both times.
    const Case cases[] = {
        { "edge pixel shaded once", 1, 0, qRgb(0, 110, 190) },
        { "edge pixel on the left", 0, 2, qRgb(0, 110, 190) },
        { "corner shaded twice", 0, 0, qRgb(0, 100, 180) },
        { "opposite corner shaded twice", 3, 3, qRgb(0, 100, 180) },
        { "inside untouched", 1, 1, qRgb(5, 120, 200) },
        { "inside untouched too", 2, 2, qRgb(5, 120, 200) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(processed.pixel(c.x, c.y), c.expected);
    }
    EXPECT_EQ(FileBytes(path), before);
}

TEST_F(TextureFiles, OtherCategoriesKeepThePictureAsItIs)
{
    // A uniform picture looks the same upside down; the odd corner pixel makes a wrong row order
    // show in the comparison.
    QImage picture = FilledPicture(3, 3, qRgb(10, 20, 30));
    picture.setPixel(0, 0, qRgb(1, 2, 3));
    const QString path = WritePicture(m_dir, "paper.png", picture);
    // For wall paper and furniture the kept picture compares equal to the written one.
    for (QStringView category : { MaterialCategory::WallPaper, MaterialCategory::Furniture }) {
        SCOPED_TRACE(category.toString().toStdString());
        CTexture texture;
        ASSERT_EQ(texture.Load(path, Item(category, 600, 300)), 0);
        EXPECT_EQ(AsPicture(texture), picture);
    }
}

TEST_F(TextureFiles, UnreadablePicturesFailWithoutChangingTheTexture)
{
    const QString garbage
        = TextureTest::WriteNonPicture(m_dir, "garbage.png", "not a picture at all");

    struct Case
    {
        const char* name;
        QString path;
    };
    // A folder and an empty path must fail just like a missing file or non-picture bytes.
    const Case cases[] = {
        { "missing file", m_dir.filePath("missing.png") },
        { "not a picture", garbage },
        { "folder", m_dir.path() },
        { "empty path", QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTexture texture;
        // Every failure returns -1 and leaves the texture as constructed: no tile size, a null
        // picture, an Upload that does nothing, and no GL name (-1).
        EXPECT_EQ(texture.Load(c.path, Item(MaterialCategory::Tile, 600, 300)), -1);
        double width = 0, height = 0;
        texture.GetTileSize(width, height);
        EXPECT_EQ(width, CTexture::kNoTileSize);
        EXPECT_EQ(height, CTexture::kNoTileSize);
        EXPECT_TRUE(texture.GetImage().isNull());
        EXPECT_EQ(texture.Upload(), 0);
        EXPECT_EQ(texture.GetTextureId(), -1);
    }
}

TEST_F(TextureFiles, ReferenceCounting)
{
    // The texture is made with new because the last Release deletes it; it starts with no
    // references.
    auto* texture = new CTexture;
    EXPECT_EQ(texture->AddRef(), 1);
    EXPECT_EQ(texture->AddRef(), 2);
    EXPECT_EQ(texture->Release(), 1);
    EXPECT_EQ(texture->Release(), 0); // deletes the texture
}

TEST_F(TextureFiles, WithoutContextNothingIsUploadedOrBound)
{
    const QString path = WritePicture(m_dir, "p.png", FilledPicture(4, 4, qRgb(1, 2, 3)));
    CTexture texture;
    ASSERT_EQ(texture.Load(path, Item(u"", 0, 0)), 0);
    // Without a context Upload still returns 0 but makes no name, and Bind does nothing, so the id
    // stays -1 and no per-context name is recorded.
    EXPECT_EQ(texture.Upload(), 0);
    texture.Bind();
    EXPECT_EQ(texture.GetTextureId(), -1);
    EXPECT_EQ(texture.GetContextNameCount(), 0);
}

TEST_F(TextureFiles, AdjustmentSteps)
{
    const QString path = WritePicture(m_dir, "p.png", FilledPicture(4, 4, qRgb(1, 2, 3)));
    CTexture texture;
    ASSERT_EQ(texture.Load(path, Item(MaterialCategory::Tile, 600, 150)), 0); // 60 x 15

    texture.Adjust(2); // width shrinks, height would fall below 12.5 and stays
    // The width shrinks in a step of 5, from 60 to 55.
    EXPECT_EQ(texture.GetTileWidth(), 55);
    EXPECT_EQ(texture.GetTileHeight(), 15);

    texture.Adjust(1); // the 4 x 4 picture is smaller than the tile: no growth
    EXPECT_EQ(texture.GetTileWidth(), 55);

    texture.SetTileWidth(40);
    texture.SetTileHeight(40);
    // Eight offset steps bring U to exactly 1.0, and a ninth wraps it to -1 instead of going past
    // 1.
    for (int i = 0; i < 8; ++i)
        texture.Adjust(3);
    EXPECT_EQ(texture.GetOffsetU(), 1.0);
    texture.Adjust(3); // past 1 it starts again from -1
    EXPECT_EQ(texture.GetOffsetU(), -1.0);
    // V also reads -1 after the ninth step.
    EXPECT_EQ(texture.GetOffsetV(), -1.0);

    // Five turn steps leave one quarter turn, so the count wraps after four.
    for (int i = 0; i < 5; ++i)
        texture.Adjust(4);
    EXPECT_EQ(texture.GetQuarterTurns(), 1);
}

namespace {

// Runs with the context GLTest makes current; m_dir holds the pictures as in TextureFiles.
class TextureGL : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
    }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(TextureGL, UploadBuildsRepeatingMipmappedTextureOfThePicture)
{
    // Top row red, the rest blue: GL layout puts the bottom row first.
    QImage picture = FilledPicture(4, 4, qRgb(0, 0, 255));
    for (int x = 0; x < 4; ++x)
        picture.setPixel(x, 0, qRgb(255, 0, 0));
    const QString path = WritePicture(m_dir, "p.png", picture);

    CTexture texture;
    ASSERT_EQ(texture.Load(path, Item(u"", 0, 0)), 0);
    // Binding 0 first lets the check below show that Upload leaves the caller's binding as it
    // found it.
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(texture.Upload(), 0);

    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0) << "uploading must not change the caller's binding";
    const int name = texture.GetTextureId();
    ASSERT_GT(name, 0);
    EXPECT_TRUE(glIsTexture(static_cast<GLuint>(name)));
    // One name has been made, for the current context.
    EXPECT_EQ(texture.GetContextNameCount(), 1);

    int width = 0, height = 0;
    const std::vector<GLubyte> level0 = ReadLevel(static_cast<GLuint>(name), 0, width, height);
    ASSERT_EQ(width, 4);
    ASSERT_EQ(height, 4);
    // Byte 0 is the red of the bottom-left texel and byte 2 its blue; in the blue body these are 0
    // and 255.
    EXPECT_EQ(level0[0], 0); // bottom-left: blue
    EXPECT_EQ(level0[2], 255);
    // Row 3 is the picture's top row in GL's bottom-first order: 3 rows * 4 texels * 4 bytes = 48.
    const size_t topRow = 3 * 4 * 4;
    EXPECT_EQ(level0[topRow + 0], 255); // top-left: red
    EXPECT_EQ(level0[topRow + 2], 0);

    // A 1 x 1 level 2 (4 to 2 to 1) shows the whole mipmap chain was built.
    ReadLevel(static_cast<GLuint>(name), 2, width, height);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 1);

    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
    GLint minFilter = 0, wrapS = 0, wrapT = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Linear mipmap filtering and repeat wrapping on both axes let the picture tile across a
    // surface.
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(wrapS, GL_REPEAT);
    EXPECT_EQ(wrapT, GL_REPEAT);

    // Uploading again in the same context keeps the name.
    texture.Upload();
    EXPECT_EQ(texture.GetTextureId(), name);
    EXPECT_EQ(texture.GetContextNameCount(), 1);
    // Any GL error raised by the calls above would show here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureGL, BindUploadsOnceAndBindsTheContextsName)
{
    const QString path = WritePicture(m_dir, "p.png", FilledPicture(4, 4, qRgb(9, 9, 9)));
    CTexture texture;
    // Wall paper leaves no pattern pending, so Bind uploads the plain picture.
    ASSERT_EQ(texture.Load(path, Item(MaterialCategory::WallPaper, 1000, 500)), 0);

    // The first Bind uploads and binds the new name.
    texture.Bind();
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    ASSERT_GT(texture.GetTextureId(), 0);
    EXPECT_EQ(bound, texture.GetTextureId());

    glBindTexture(GL_TEXTURE_2D, 0);
    // A second Bind after unbinding binds the same name without making another, so the context
    // still has one name.
    texture.Bind();
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, texture.GetTextureId());
    EXPECT_EQ(texture.GetContextNameCount(), 1);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Fault pinned: every floor board kept its pattern record and renderer for ever.
TEST_F(TextureGL, FloorBoardTakesItsRenderedPatternAndFreesTheHelper)
{
    const QString path = WritePicture(m_dir, "board.png", FilledPicture(8, 8, qRgb(150, 90, 40)));
    CTexture texture;
    // 64 x 16 units make a pattern one board wide and two boards high.
    ASSERT_EQ(texture.Load(path, Item(MaterialCategory::Floor, 64, 16)), 0);
    ASSERT_TRUE(texture.HasPendingPattern());

    // With a context current, Upload renders the pending pattern and clears it.
    EXPECT_EQ(texture.Upload(), 0);

    EXPECT_FALSE(texture.HasPendingPattern());
    const int name = texture.GetTextureId();
    ASSERT_GT(name, 0);
    EXPECT_TRUE(glIsTexture(static_cast<GLuint>(name)));
    EXPECT_EQ(texture.GetContextNameCount(), 0) << "a floor board's name is the pattern's";
    double width = 0, height = 0;
    texture.GetTileSize(width, height);
    // After the pattern is taken the tile size reads 6 x 3, the whole parts of 64 / 10 = 6.4 and 2
    // * 16 / 10 = 3.2.
    EXPECT_EQ(width, 6);
    EXPECT_EQ(height, 3);

    // One pattern pixel per catalogue unit: one board wide, two boards high.
    int texWidth = 0, texHeight = 0;
    ReadLevel(static_cast<GLuint>(name), 0, texWidth, texHeight);
    EXPECT_EQ(texWidth, 64);
    EXPECT_EQ(texHeight, 32);

    // Later uploads and binds keep the pattern.
    texture.Upload();
    texture.Bind();
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, name);
    EXPECT_EQ(texture.GetTextureId(), name);
    glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(TextureGL, FloorBoardLoadedWithoutContextIsRenderedAtFirstBind)
{
    const QString path = WritePicture(m_dir, "board.png", FilledPicture(8, 8, qRgb(150, 90, 40)));
    CTexture texture;
    // Releasing the context before Load makes this texture act as if it were loaded with no GL at
    // hand.
    GLTestContext::Instance().DoneCurrent();
    ASSERT_EQ(texture.Load(path, Item(MaterialCategory::Floor, 64, 16)), 0);
    // Without a context, Upload and Bind leave the pattern pending and make no name.
    texture.Upload();
    texture.Bind();
    EXPECT_TRUE(texture.HasPendingPattern());
    EXPECT_EQ(texture.GetTextureId(), -1);
    ASSERT_TRUE(GLTestContext::Instance().MakeCurrent());

    // Once the context is current again, Bind renders the pattern, takes its name and binds it.
    texture.Bind();
    EXPECT_FALSE(texture.HasPendingPattern());
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_GT(texture.GetTextureId(), 0);
    EXPECT_EQ(bound, texture.GetTextureId());
    glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(TextureGL, LastReleaseDeletesTheGLName)
{
    const QString path = WritePicture(m_dir, "p.png", FilledPicture(4, 4, qRgb(9, 9, 9)));
    // The texture is made with new because Release deletes it; the AddRef gives it the single
    // reference Release takes back.
    auto* texture = new CTexture;
    texture->AddRef();
    ASSERT_EQ(texture->Load(path, Item(u"", 0, 0)), 0);
    texture->Upload();
    const GLuint name = static_cast<GLuint>(texture->GetTextureId());
    ASSERT_TRUE(glIsTexture(name));
    // Deleting the texture also deletes its GL name, which glIsTexture then rejects.
    EXPECT_EQ(texture->Release(), 0);
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(TextureGL, DeleteTextureNameForgetsIt)
{
    const QString path = WritePicture(m_dir, "p.png", FilledPicture(4, 4, qRgb(9, 9, 9)));
    CTexture texture;
    ASSERT_EQ(texture.Load(path, Item(u"", 0, 0)), 0);
    texture.Upload();
    const GLuint name = static_cast<GLuint>(texture.GetTextureId());
    // DeleteTextureName drops the name and its per-context record but keeps the picture, so the
    // next Bind uploads it again.
    texture.DeleteTextureName();
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_EQ(texture.GetTextureId(), -1);
    EXPECT_EQ(texture.GetContextNameCount(), 0);
    texture.Bind(); // uploads afresh
    EXPECT_GT(texture.GetTextureId(), 0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Fault pinned: the white texture carried alpha 1 instead of 255, so it blended as transparent.
TEST_F(TextureGL, WhiteTextureIsOpaqueWhite)
{
    // The caller owns the returned 1 x 1 texture name and deletes it at the end.
    const GLuint name = CreateWhiteTexture();
    ASSERT_NE(name, 0u);
    int width = 0, height = 0;
    const std::vector<GLubyte> texel = ReadLevel(name, 0, width, height);
    ASSERT_EQ(width, 1);
    ASSERT_EQ(height, 1);
    // All four bytes, alpha included, must be 255 for the texel to be opaque white.
    EXPECT_EQ(texel, (std::vector<GLubyte> { 255, 255, 255, 255 }));
    glDeleteTextures(1, &name);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
