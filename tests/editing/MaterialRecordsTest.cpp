/*
 * Checks the material record helpers. SplitMaterialPathText turns a comma-separated path text into
 * its trimmed, non-empty paths. ReadMaterialRecord builds a MaterialInfo from the JSON description
 * that shares the picture's base name, and can fill a product as it goes. ReadProjectMaterial
 * turns a path list into items, notes which pictures exist and registers products in the global
 * object table. The last test clears that table before and after, so it neither depends on nor
 * leaves state for other tests.
 */
#include "editing/MaterialRecords.h"

#include "building/DataModel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(MaterialRecordsTest, PathTextsSplitIntoTheirFiles)
{
    struct Case
    {
        const char* name;
        const char* text;
        QStringList paths;
    };
    const Case cases[] = {
        { "one picture and its comma", "a.jpg,", { "a.jpg" } },
        { "two pictures", "a.jpg,b.jpg,", { "a.jpg", "b.jpg" } },
        { "a floor without the last comma", "a.jpg", { "a.jpg" } },
        { "blanks around the text", "  a.jpg,b.jpg, \n", { "a.jpg", "b.jpg" } },
        { "an empty part between", "a.jpg,,b.jpg,", { "a.jpg", "b.jpg" } },
        { "nothing", "", {} },
        { "a comma only", ",", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole list is compared, so order matters and empty parts must be dropped:
        // "a.jpg,,b.jpg," gives two paths, not three.
        EXPECT_EQ(SplitMaterialPathText(QString::fromUtf8(c.text)), c.paths);
    }
}

TEST(MaterialRecordsTest, RecordsComeFromTheDescriptionBesideThePicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        const char* name;
        const char* json;
        double length;
        double width;
    };
    // The second case shows each size is read on its own: 20000 is refused and the length stays 0,
    // while 300 still becomes the width.
    const Case cases[] = {
        { "a tile sized by its size text", R"({"categoryname":"瓷砖","spec":"600*300"})", 600.0,
            300.0 },
        { "a size text beyond 10000 is not read",
            R"({"categoryname":"瓷砖","spec":"20000*300"})", 0.0, 300.0 },
        { "own sizes win",
            R"({"categoryname":"瓷砖","spec":"600*300","length":"800","width":"400"})", 800.0,
            400.0 },
        { "paper keeps its sizes", R"({"categoryname":"墙纸","spec":"600*300"})", 0.0, 0.0 },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only n.json is written, never the picture, so the record comes from the description
        // alone. It is found by base name although the picture's suffix is upper case, and the id
        // is that base name: "1", "2", and so on.
        const QString picture = dir.filePath(QStringLiteral("%1.JPG").arg(++n));
        QFile json(dir.filePath(QStringLiteral("%1.json").arg(n)));
        ASSERT_TRUE(json.open(QIODevice::WriteOnly));
        json.write(c.json);
        json.close();
        ObjectInfo product;
        const MaterialInfo item = ReadMaterialRecord(picture, &product);
        EXPECT_EQ(item.m_id, QString::number(n));
        EXPECT_EQ(item.m_filePath, picture);
        EXPECT_DOUBLE_EQ(item.m_length, c.length);
        EXPECT_DOUBLE_EQ(item.m_width, c.width);
        EXPECT_EQ(QString::fromUtf8(product.Value("文件路径")), picture);
    }
    // A picture with no description still yields a record whose id is the base name, with an empty
    // name and zero sizes; the product argument is left out here.
    const MaterialInfo missing = ReadMaterialRecord(dir.filePath("none.jpg"));
    EXPECT_EQ(missing.m_id, QStringLiteral("none"));
    EXPECT_TRUE(missing.m_name.isEmpty());
    EXPECT_EQ(missing.m_length, 0.0);
}

TEST(MaterialRecordsTest, AProjectMaterialKeepsEveryPathAndRegistersThePicturesThatExist)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = dir.filePath("5.jpg");
    QFile file(a);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    ClearObjectInfos();
    // The list names the existing 5.jpg twice and a missing 6.jpg. Every path still becomes an
    // item, and present holds only indices 0 and 2. The missing item also carries count 5, and the
    // passed 1 comes back as its pattern kind.
    const ProjectMaterial material = ReadProjectMaterial({ a, dir.filePath("6.jpg"), a }, 1);
    ASSERT_EQ(material.items.size(), 3);
    EXPECT_EQ(material.present, (QList<int> { 0, 2 }));
    EXPECT_EQ(material.items[0].m_count, 5);
    EXPECT_EQ(material.items[1].m_count, 5);
    EXPECT_EQ(material.items[1].m_nPatternKind, 1);
    // One product per item id, however often it is named.
    EXPECT_EQ(g_objectInfos.Count(), 1);
    ClearObjectInfos();
}
