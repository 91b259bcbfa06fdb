/*
 * Tests the MaterialInfo record and its free helpers. A default record is empty, with zero
 * numbers. The four category predicates accept only exact matches of the catalogue texts, and
 * MaterialCategory constants hold those texts. modelFilePath maps a model or texture path to a
 * JSON file name next to it. The predicate and path cases are table-driven, and SCOPED_TRACE names
 * the failing row.
 */
#include "core/MaterialInfo.h"

#include <gtest/gtest.h>

#include <ostream>

// Readable failure messages for texts (file-local so other test files may define their own).
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

TEST(MaterialInfoTest, DefaultRecordHasEmptyTextsAndZeroNumbers)
{
    const MaterialInfo info;
    EXPECT_TRUE(info.m_id.isEmpty());
    EXPECT_TRUE(info.m_filePath.isEmpty());
    EXPECT_TRUE(info.m_memberUnit.isEmpty());
    EXPECT_EQ(info.m_amount, 0.0);
    EXPECT_EQ(info.m_count, 0);
    EXPECT_EQ(info.m_width, 0.0);
    EXPECT_EQ(info.m_height, 0.0);
    EXPECT_EQ(info.m_length, 0.0);
    EXPECT_EQ(info.m_nPatternKind, 0);
}

TEST(MaterialInfoTest, CategoryTestsCompareExactly)
{
    struct Case
    {
        const char* name;
        QString category;
        bool surface;
        bool window;
        bool door;
        bool furniture;
    };
    // Matching is whole-string equality. A blank at either end, a category inside a longer text,
    // an empty string or another category all give false for all four predicates. Each recognised
    // category satisfies exactly one predicate, and floor, tile and wall paper all count as
    // surface materials.
    const Case cases[] = {
        { "floor", QStringLiteral("地板"), true, false, false, false },
        { "tile", QStringLiteral("瓷砖"), true, false, false, false },
        { "wall paper", QStringLiteral("墙纸"), true, false, false, false },
        { "window", QStringLiteral("窗"), false, true, false, false },
        { "door", QStringLiteral("门"), false, false, true, false },
        { "furniture", QStringLiteral("家具"), false, false, false, true },
        { "floor with trailing blank", QStringLiteral("地板 "), false, false, false, false },
        { "floor with leading blank", QStringLiteral(" 地板"), false, false, false, false },
        { "door inside a longer name", QStringLiteral("门窗"), false, false, false, false },
        { "empty", QString(), false, false, false, false },
        { "other category", QStringLiteral("灯具"), false, false, false, false },
        // The same characters read as Latin-1 must not pass: only properly decoded names match.
        { "mis-decoded floor", QString::fromLatin1("地板"), false, false, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isSurfaceMaterialCategory(c.category), c.surface);
        EXPECT_EQ(isWindowCategory(c.category), c.window);
        EXPECT_EQ(isDoorCategory(c.category), c.door);
        EXPECT_EQ(isFurnitureCategory(c.category), c.furniture);
    }
}

TEST(MaterialInfoTest, CategoryConstantsHoldTheCatalogueTexts)
{
    // Comparing with fromUtf8 of the source text shows the constants hold properly decoded text,
    // which the predicates above compare against.
    EXPECT_EQ(MaterialCategory::Floor.toString(), QString::fromUtf8("地板"));
    EXPECT_EQ(MaterialCategory::Tile.toString(), QString::fromUtf8("瓷砖"));
    EXPECT_EQ(MaterialCategory::WallPaper.toString(), QString::fromUtf8("墙纸"));
    EXPECT_EQ(MaterialCategory::Window.toString(), QString::fromUtf8("窗"));
    EXPECT_EQ(MaterialCategory::Door.toString(), QString::fromUtf8("门"));
    EXPECT_EQ(MaterialCategory::Furniture.toString(), QString::fromUtf8("家具"));
}

TEST(MaterialInfoTest, ModelFilePathPointsAtJsonBesideTheFile)
{
    struct Case
    {
        const char* name;
        QString path;
        QString expected;
    };
    // Backslashes become '/'. Only the file name part is lower-cased, and folder case is kept. A
    // final .3ds or .jpg suffix in any case becomes .json, and a suffix earlier in the name or in
    // a folder is left alone. For example, "a\\b/c\\Sofa.3ds" gives "a/b/c/sofa.json". Other
    // suffixes are only lower-cased, and an empty path stays empty.
    const Case cases[] = {
        { "backslash path, upper-case 3ds", QStringLiteral("D:\\Models\\Living Room\\Chair.3DS"),
            QStringLiteral("D:/Models/Living Room/chair.json") },
        { "forward slashes, jpg", QStringLiteral("textures/Floor/Oak.JPG"),
            QStringLiteral("textures/Floor/oak.json") },
        { "mixed separators", QStringLiteral("a\\b/c\\Sofa.3ds"),
            QStringLiteral("a/b/c/sofa.json") },
        // Regression: a bare file name used to become "a.jpg/a.json".
        { "bare name", QStringLiteral("a.jpg"), QStringLiteral("a.json") },
        { "folder with .jpg in its name", QStringLiteral("x.jpg\\pics.JPG\\b.3ds"),
            QStringLiteral("x.jpg/pics.JPG/b.json") },
        { ".jpg inside the file name", QStringLiteral("dir/x.jpg.png"),
            QStringLiteral("dir/x.jpg.png") },
        { ".3ds inside the file name", QStringLiteral("dir/x.3ds.bak"),
            QStringLiteral("dir/x.3ds.bak") },
        { "other suffix is only lower-cased", QStringLiteral("Dir\\Lamp.PNG"),
            QStringLiteral("Dir/lamp.png") },
        { "folder case kept", QStringLiteral("/Data/Cat/Bed.jpg"),
            QStringLiteral("/Data/Cat/bed.json") },
        { "chinese file name", QStringLiteral("模型\\沙发.3DS"), QStringLiteral("模型/沙发.json") },
        { "empty", QString(), QString() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(modelFilePath(c.path), c.expected);
    }
}
