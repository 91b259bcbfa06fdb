/*
 * Tests three tile-laying helpers. BuildTileCandidates turns a tile list and the current tile's
 * name into SpliceShape candidates of kinds 1, 2 and 7. TileCellOrigin places the grid cells those
 * candidates are drawn in. ReadTileList parses a text list of picture, width and height into
 * TileInfo records with a brightness. Shape flattens each candidate to its kind and first two tile
 * names, so each case compares plain vectors in candidate order.
 */
#include "editing/Collocation.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Sets just the four fields the candidate builder is tested on; any other TileInfo field keeps its
// default.
TileInfo Tile(const QString& name, int width, int height, double brightness)
{
    TileInfo tile;
    tile.name = name;
    tile.width = width;
    tile.height = height;
    tile.brightness = brightness;
    return tile;
}

struct Shape
{
    int kind;
    QString a;
    QString b;
};

// Only tile names 0 and 1 are kept, which is all a two-tile pattern has; the output order follows
// the input.
std::vector<Shape> Shapes(const QList<SpliceShape>& shapes)
{
    std::vector<Shape> out;
    for (const SpliceShape& s : shapes)
        out.push_back({ s.GetKind(), s.GetTileName(0), s.GetTileName(1) });
    return out;
}

} // namespace

TEST(CollocationTest, CandidatesPairTheCurrentTileWithTilesOfSimilarBrightness)
{
    struct Case
    {
        const char* name;
        QList<TileInfo> tiles;
        std::vector<int> kinds;
        std::vector<QString> firstTiles;
    };
    // In every case the current tile alone gives kinds 1, 2 and 7 first. Brightness decides
    // pairing: 150 against 100 is 50 and pairs, while 49 against 100 is 51 and does not. A
    // brightness of -1 marks a picture that could not be read.
    const Case cases[] = {
        { "a smaller tile dividing the current one pairs three ways after the current's own",
            { Tile("big", 600, 600, 100), Tile("small", 300, 300, 120) }, { 1, 2, 7, 1, 2, 7 },
            { "big", "big", "big", "big", "big", "big" } },
        { "a larger tile goes first in kinds 1 and 2, the current one in kind 7",
            { Tile("small", 300, 300, 100), Tile("big", 600, 600, 100) }, { 1, 2, 7, 1, 2, 7 },
            { "small", "small", "small", "big", "big", "small" } },
        { "sizes that do not divide give kind 7 only",
            { Tile("big", 600, 600, 100), Tile("odd", 400, 300, 100) }, { 1, 2, 7, 7 },
            { "big", "big", "big", "big" } },
        { "a brightness 50 away pairs, 51 away does not",
            { Tile("big", 600, 600, 100), Tile("near", 400, 300, 150), Tile("far", 400, 300, 49) },
            { 1, 2, 7, 7 }, { "big", "big", "big", "big" } },
        { "an unreadable picture never pairs",
            { Tile("big", 600, 600, 0), Tile("broken", 300, 300, -1) }, { 1, 2, 7 },
            { "big", "big", "big" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Shape> shapes
            = Shapes(BuildTileCandidates(c.tiles, c.tiles.first().name));
        ASSERT_EQ(shapes.size(), c.kinds.size());
        for (size_t i = 0; i < shapes.size(); ++i) {
            EXPECT_EQ(shapes[i].kind, c.kinds[i]) << i;
            EXPECT_EQ(shapes[i].a, c.firstTiles[i]) << i;
        }
    }
    // A current name that is not in the list yields nothing, and so does a current tile whose
    // picture is unreadable.
    EXPECT_TRUE(BuildTileCandidates({ Tile("big", 600, 600, 100) }, "elsewhere").isEmpty());
    EXPECT_TRUE(BuildTileCandidates({ Tile("big", 600, 600, -1) }, "big").isEmpty());
    // The list names the picture from the application's folder, the material by its whole path.
    EXPECT_EQ(BuildTileCandidates({ Tile("./model/21/21.jpg", 600, 600, 100) },
                  QDir::current().absoluteFilePath(QStringLiteral("model/21/21.jpg")))
                  .size(),
        3);
}

// The limit is checked between tiles. 3 for the current tile plus 46 odd tiles makes 49, still
// under 50. "small" then adds all 3 of its shapes, giving 52, and building stops, so "small2" adds
// none.
TEST(CollocationTest, CandidatesStopOnceFiftyAreBuiltWithTheLastTileWhole)
{
    QList<TileInfo> tiles { Tile("current", 600, 600, 100) }; // 3 with itself
    for (int i = 0; i < 46; ++i)
        tiles.append(Tile(QStringLiteral("odd%1").arg(i), 400, 300, 100)); // 1 each: 49
    tiles.append(Tile("small", 300, 300, 100)); // 3 more: 52
    tiles.append(Tile("small2", 300, 300, 100)); // none
    EXPECT_EQ(BuildTileCandidates(tiles, "current").size(), 52);
}

// Cells start at (10, 10) and lie 300 apart both ways. Cell 9 is column 9: 10 + 9 * 300 = 2710.
// Cell 23 is column 3, row 2: (910, 610).
TEST(CollocationTest, CellsLieTenToARow)
{
    EXPECT_EQ(TileCellOrigin(0), QPoint(10, 10));
    EXPECT_EQ(TileCellOrigin(9), QPoint(2710, 10));
    EXPECT_EQ(TileCellOrigin(10), QPoint(10, 310));
    EXPECT_EQ(TileCellOrigin(23), QPoint(910, 610));
}

TEST(CollocationTest, TheTileListSkipsLinesThatAreNoTile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString grey = dir.filePath("grey.png");
    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(qRgb(100, 100, 100));
    picture.setPixel(0, 0, qRgb(255, 255, 255));
    ASSERT_TRUE(picture.save(grey));
    const QString list = dir.filePath("title.txt");
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write((grey + " 600 300\n").toUtf8());
    // Lines with a zero, negative, non-numeric or missing size, and the empty line, are all
    // skipped.
    file.write("zero.jpg 0 300\n"
               "negative.jpg -5 5\n"
               "words.jpg six hundred\n"
               "missing.jpg 600\n"
               "\n");
    // A blank in the application's folder: such lines were skipped and their tiles lost.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("my app")));
    const QString blank = dir.filePath(QStringLiteral("my app/grey tile.png"));
    ASSERT_TRUE(QFile::copy(grey, blank));
    file.write((blank + " 600 300\n").toUtf8());
    // A name that is no readable file is still listed with its size; only its brightness is -1
    // (tiles[2]).
    file.write(QByteArray(5000, 'x') + " 10 10\n");
    // Runs of spaces and a tab both separate the fields (tiles[3]).
    file.write((grey + "   300\t300\n").toUtf8());
    file.close();

    const QList<TileInfo> tiles = ReadTileList(list);
    ASSERT_EQ(tiles.size(), 4);
    EXPECT_EQ(tiles[0].name, grey);
    EXPECT_EQ(tiles[0].width, 600);
    EXPECT_EQ(tiles[0].height, 300);
    // (31 * 100 + 255) / 32, truncated.
    EXPECT_EQ(tiles[0].brightness, 104.0);
    EXPECT_EQ(tiles[1].name, blank);
    EXPECT_EQ(tiles[1].width, 600);
    EXPECT_EQ(tiles[1].height, 300);
    EXPECT_EQ(tiles[1].brightness, 104.0);
    EXPECT_EQ(tiles[2].width, 10);
    EXPECT_EQ(tiles[2].brightness, -1.0);
    EXPECT_EQ(tiles[3].height, 300);
    // A list file that does not exist gives an empty list.
    EXPECT_TRUE(ReadTileList(dir.filePath("none.txt")).isEmpty());
}
