/*
 * Tests ParseItemDescription, which turns a JSON description, an item id and the item's folder
 * into an ItemDescription: a valid flag, a category word, a main file path, a MaterialInfo and a
 * record. The category picks the word and the main file's suffix. For tile categories, missing
 * sizes are filled from a "spec" value of the form "length*width". AppendTileSize appends "path
 * length width" lines to a list file. Inputs saved by fuzzing must either parse with a main file
 * inside the item folder or be refused with empty fields.
 */
#include "catalogue/ItemDescription.h"
#include "support/FuzzRegressions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Wraps members in braces: Json("\"a\":1") gives {"a":1}.
QByteArray Json(const QByteArray& members)
{
    return "{" + members + "}";
}

} // namespace

// Per the table, the words in the first group take .3DS and the rest take .jpg. A category holding
// two words resolves to the one the table shows, and any other category, including an empty one,
// falls back to the first row's word with .3DS.
TEST(ItemDescriptionTest, TheCategoryDecidesWordAndMainFile)
{
    struct Case
    {
        const char* category;
        const char* word;
        const char* suffix;
    };
    const Case cases[] = {
        { "家具/卧室", "家具", ".3DS" },
        { "门/室内门", "门", ".3DS" },
        { "窗/平开窗", "窗", ".3DS" },
        { "门窗", "窗", ".3DS" }, // a door and a window: a window
        { "地板/实木", "地板", ".jpg" },
        { "地板瓷砖", "地板", ".jpg" }, // floor board is tested first
        { "瓷砖/地砖", "瓷砖", ".jpg" },
        { "墙纸", "墙纸", ".jpg" },
        { "灯具", "家具", ".3DS" }, // anything else is furniture
        { "", "家具", ".3DS" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        const QByteArray json = Json("\"categoryname\":\"" + QByteArray(c.category) + "\"");
        // The main file is folder + "/" + id + suffix: "./model/7" with "7" gives
        // "./model/7/7.3DS".
        const ItemDescription item = ParseItemDescription(json, QStringLiteral("7"), QStringLiteral("./model/7"));
        ASSERT_TRUE(item.valid);
        EXPECT_EQ(item.categoryWord, QString::fromUtf8(c.word));
        EXPECT_EQ(item.mainFilePath, QStringLiteral("./model/7/7") + QLatin1String(c.suffix));
        EXPECT_EQ(item.info.m_categoryName, QString::fromUtf8(c.category));
    }
}

TEST(ItemDescriptionTest, TileSizesComeFromSpecWhenTheKeysLackThem)
{
    struct Case
    {
        const char* name;
        QByteArray members;
        double length;
        double width;
    };
    // Each number must lie between 0 and 10000, inclusive of both: 12000 and -600 become 0, while
    // 10000 is kept. If either key is zero, both sizes are taken from spec (800 with width 0
    // becomes 600*600). Sizes given by both keys are kept unchecked. A blank before the star loses
    // the width, but a blank after it does not.
    const Case cases[] = {
        { "spec only", "\"spec\":\"600*300\"", 600, 300 },
        { "length out of range", "\"spec\":\"12000*300\"", 0, 300 },
        { "10000 is kept", "\"spec\":\"10000*10000\"", 10000, 10000 },
        { "width missing", "\"length\":800,\"width\":0,\"spec\":\"600*600\"", 600, 600 },
        { "both given are kept", "\"length\":20000,\"width\":-5,\"spec\":\"600*300\"", 20000, -5 },
        { "blank before the star", "\"spec\":\"600 *300\"", 600, 0 },
        { "blank after the star", "\"spec\":\"600* 300\"", 600, 300 },
        { "no numbers", "\"spec\":\"大号\"", 0, 0 },
        { "decimals", "\"spec\":\"600.5*299.5\"", 600.5, 299.5 },
        { "negative", "\"spec\":\"-600*300\"", 0, 300 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses a tile category, so spec applies.
        const ItemDescription item = ParseItemDescription(
            Json("\"categoryname\":\"瓷砖/地砖\"," + c.members), QStringLiteral("8"), QStringLiteral("m/8"));
        EXPECT_DOUBLE_EQ(item.info.m_length, c.length);
        EXPECT_DOUBLE_EQ(item.info.m_width, c.width);
    }
    // Not a tile: spec is left alone.
    const ItemDescription board = ParseItemDescription(
        Json("\"categoryname\":\"地板\",\"spec\":\"910*125\""), QStringLiteral("9"), QStringLiteral("m/9"));
    // A category that is not a tile leaves spec unread, so the length stays 0.
    EXPECT_DOUBLE_EQ(board.info.m_length, 0.0);
}

TEST(ItemDescriptionTest, FieldsFillTheItemAndTheProductRecord)
{
    // Numbers arrive both as JSON numbers and as strings: "900" reads as 900.0 and "" as 0.
    const QByteArray json = Json("\"id\":\"99\",\"name\":\"餐椅\",\"categoryname\":\"家具\","
                                 "\"customcode\":\"WM-7\",\"price\":\"399.00\",\"unit\":\"件\","
                                 "\"width\":450,\"height\":\"900\",\"length\":\"\",\"color\":\"胡桃色\"");
    ItemDescription item = ParseItemDescription(json, QStringLiteral("7"), QStringLiteral("./model/7"));
    ASSERT_TRUE(item.valid);
    // The info keeps the dropped id "7", while the record takes the description's own "99".
    EXPECT_EQ(item.info.m_id, QStringLiteral("7"));
    EXPECT_EQ(item.info.m_name, QStringLiteral("餐椅"));
    EXPECT_EQ(item.info.m_customCode, QStringLiteral("WM-7"));
    EXPECT_EQ(item.info.m_price, QStringLiteral("399.00"));
    EXPECT_EQ(item.info.m_color, QStringLiteral("胡桃色"));
    EXPECT_EQ(item.info.m_filePath, QStringLiteral("./model/7/7.3DS"));
    EXPECT_DOUBLE_EQ(item.info.m_width, 450.0);
    EXPECT_DOUBLE_EQ(item.info.m_height, 900.0);
    EXPECT_DOUBLE_EQ(item.info.m_length, 0.0);
    // The description's own id replaces the dropped one in the record; missing keys were added.
    EXPECT_EQ(item.record.Value("id"), QByteArray("99"));
    EXPECT_EQ(item.record.Value("文件路径"), QByteArray("./model/7/7.3DS"));
    // A key absent from the JSON still appears in the record, with an empty value.
    EXPECT_TRUE(item.record.Contains("brandname"));
    EXPECT_EQ(item.record.Value("brandname"), QByteArray());
}

TEST(ItemDescriptionTest, DescriptionsWithoutCategoryOrNotJsonAreInvalid)
{
    // Covers an object without categoryname, HTML, empty bytes and a JSON array; all of them are
    // invalid and leave the category word empty.
    for (const QByteArray& text : { QByteArray("{\"name\":\"x\"}"), QByteArray("<html>error</html>"),
             QByteArray(), QByteArray("[1,2]") }) {
        SCOPED_TRACE(text.constData());
        const ItemDescription item = ParseItemDescription(text, QStringLiteral("7"), QStringLiteral("f"));
        EXPECT_FALSE(item.valid);
        EXPECT_TRUE(item.categoryWord.isEmpty());
    }
}

TEST(ItemDescriptionTest, TileSizeLinesAreAppended)
{
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("title.txt"));
    MaterialInfo tile;
    tile.m_filePath = QStringLiteral("/app/model/8/8.jpg");
    // The length is cut to a whole number: 600.9 is written as 600, and 1e300 as 0.
    tile.m_length = 600.9;
    tile.m_width = 300;
    ASSERT_TRUE(AppendTileSize(list, tile));
    tile.m_length = 1e300; // not a whole number an int holds
    ASSERT_TRUE(AppendTileSize(list, tile));
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each call appends a line rather than rewriting the file.
    EXPECT_EQ(file.readAll(), QByteArray("/app/model/8/8.jpg 600 300\n/app/model/8/8.jpg 0 300\n"));
    // Fails when the list's folder does not exist.
    EXPECT_FALSE(AppendTileSize(dir.filePath(QStringLiteral("missing/title.txt")), tile));

    // A picture of the model root is named from the application's folder, as "./model/...",
    // even where that folder's path holds a blank (whole paths were written, and lost).
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("my app/model")));
    // Because the list lies in the "model" folder, the picture is written as "./model/456/456.jpg"
    // rather than as its full path containing a blank.
    const QString rootList = dir.filePath(QStringLiteral("my app/model/title.txt"));
    tile.m_filePath = dir.filePath(QStringLiteral("my app/model/456/456.jpg"));
    tile.m_length = 600;
    ASSERT_TRUE(AppendTileSize(rootList, tile));
    QFile rootFile(rootList);
    ASSERT_TRUE(rootFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(rootFile.readAll(), QByteArray("./model/456/456.jpg 600 300\n"));
}

// Every description the fuzzer stopped on gives an item or is refused.
TEST(ItemDescriptionTest, FuzzRegressionInputsAreReadOrRefused)
{
    // The inputs come from a folder found relative to this source file.
    const auto inputs = FuzzRegressionInputs(__FILE__, "item-fuzz-regressions");
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name.toStdString());
        const ItemDescription item
            = ParseItemDescription(bytes, QStringLiteral("7"), QStringLiteral("/nonexistent/7"));
        if (item.valid) {
            // The main file is the item's own, whatever the description names.
            EXPECT_TRUE(item.mainFilePath == QLatin1String("/nonexistent/7/7.3DS")
                || item.mainFilePath == QLatin1String("/nonexistent/7/7.jpg"))
                << item.mainFilePath.toStdString();
        } else {
            EXPECT_TRUE(item.categoryWord.isEmpty());
            EXPECT_TRUE(item.info.m_id.isEmpty());
        }
    }
    // Skips after the loop, so a test with no inputs is reported as skipped rather than passed.
    if (inputs.empty())
        GTEST_SKIP() << "no fuzz regression inputs";
}
