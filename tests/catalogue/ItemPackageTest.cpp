// An item package unpacked into its item folder: the file list that tells a whole item from one a
// crash cut short, the cap on what a package may unpack to, and the staging folders a crash
// leaves behind.

#include "catalogue/ItemPackage.h"
#include "catalogue/ZipUnpack.h"

#include "ZipPack.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

class ItemPackageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_item = m_dir.filePath(QStringLiteral("model/7"));
        QDir().mkpath(m_item);
        m_package = m_dir.filePath(QStringLiteral("7.zip"));
    }

    void Pack(const std::function<void(ZipPack&)>& fill)
    {
        ZipPack zip(m_package);
        fill(zip);
        ASSERT_TRUE(zip.Close());
    }

    static void Write(const QString& path, const QByteArray& data)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    // Every file under the item folder, relative to it.
    QStringList ItemFiles() const
    {
        QStringList files;
        QDirIterator it(m_item, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(m_item).relativeFilePath(it.next()));
        files.sort();
        return files;
    }

    QString Main() const { return m_item + QStringLiteral("/7.3DS"); }

    QTemporaryDir m_dir;
    QString m_item;
    QString m_package;
};

} // namespace

// The unpack moves files one by one, and a later drop took the item as there whenever its main
// file was: a crash among the moves left it without its textures for good.
TEST_F(ItemPackageTest, AnItemIsWholeOnlyWithEveryListedFileAtItsSize)
{
    struct Case
    {
        const char* name;
        std::function<void(const QString& item)> damage;
        bool whole;
    };
    const Case cases[] = {
        { "as unpacked", [](const QString&) {}, true },
        { "a texture missing",
            [](const QString& item) { QFile::remove(item + QStringLiteral("/wood.jpg")); }, false },
        { "a texture cut short",
            [](const QString& item) { QFile::resize(item + QStringLiteral("/wood.jpg"), 3); },
            false },
        { "the main file missing",
            [](const QString& item) { QFile::remove(item + QStringLiteral("/7.3DS")); }, false },
        { "no file list (a crash among the moves)",
            [](const QString& item) { QFile::remove(item + u'/' + QLatin1String(kItemFilesName)); },
            false },
        { "a list naming a file outside",
            [](const QString& item) {
                Write(item + u'/' + QLatin1String(kItemFilesName), "0 ../other/7.3DS\n");
            },
            false },
        { "an unpack cut short after its list was written",
            [](const QString& item) { Write(item + u'/' + QLatin1String(kUnpackMarkName), ""); },
            false },
        { "an unreadable list",
            [](const QString& item) {
                Write(item + u'/' + QLatin1String(kItemFilesName), "many wood.jpg\n");
            },
            false },
    };
    Pack([](ZipPack& z) {
        z.AddFile("models/chair.3ds", "3DS model bytes");
        z.AddFile("models/tex/wood.jpg", "wood pixels");
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_item).removeRecursively();
        QDir().mkpath(m_item);
        QString error;
        ASSERT_TRUE(UnpackItemPackage(m_package, m_item, &error, QStringLiteral("7.3DS"))) << error.toStdString();
        c.damage(m_item);
        EXPECT_EQ(IsItemWhole(m_item, Main()), c.whole);
    }
}

// An unpack that stops among its moves (here a file cannot be replaced) leaves no file list and
// its mark, so the item is fetched again rather than used half-replaced.
TEST_F(ItemPackageTest, AnUnpackStoppedAmongItsMovesLeavesTheItemNotWhole)
{
    Pack([](ZipPack& z) {
        z.AddFile("7.3DS", "model");
        z.AddFile("z/wood.jpg", "new pixels");
    });
    ASSERT_TRUE(UnpackItemPackage(m_package, m_item));
    ASSERT_TRUE(IsItemWhole(m_item, Main()));
    // A folder stands where the texture goes: its move fails.
    QFile::remove(m_item + QStringLiteral("/z/wood.jpg"));
    Write(m_item + QStringLiteral("/z/wood.jpg/in-the-way"), "");
    EXPECT_FALSE(UnpackItemPackage(m_package, m_item));
    EXPECT_FALSE(IsItemWhole(m_item, Main()));
    // Without its list the item looks like one of an older version; the mark tells them apart.
    EXPECT_TRUE(IsItemUnpackUnfinished(m_item));

    QDir(m_item + QStringLiteral("/z/wood.jpg")).removeRecursively();
    ASSERT_TRUE(UnpackItemPackage(m_package, m_item));
    EXPECT_TRUE(IsItemWhole(m_item, Main()));
    EXPECT_FALSE(IsItemUnpackUnfinished(m_item));
    EXPECT_EQ(ItemFiles(),
        (QStringList {
            QStringLiteral(".unpacked"), QStringLiteral("7.3DS"), QStringLiteral("z/wood.jpg") }));
}

// The list and the mark are the unpack's own: a package cannot bring them, nor does the list
// name them.
TEST_F(ItemPackageTest, APackageCannotBringTheItemsListOrMark)
{
    Pack([](ZipPack& z) {
        z.AddFile("7.3DS", "model");
        z.AddFile(".unpacked/x.jpg", "");
        z.AddFile(".unpacking", "");
    });
    ASSERT_TRUE(UnpackItemPackage(m_package, m_item));
    EXPECT_TRUE(IsItemWhole(m_item, Main()));
    EXPECT_FALSE(IsItemUnpackUnfinished(m_item));
    EXPECT_EQ(ItemFiles(), (QStringList { QStringLiteral(".unpacked"), QStringLiteral("7.3DS") }));
    QFile list(m_item + u'/' + QLatin1String(kItemFilesName));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(list.readAll(), "5 7.3DS\n");
}

TEST_F(ItemPackageTest, TheFolderOfAnItemIsFoundUnderTheModelRoot)
{
    const QString root = m_dir.filePath(QStringLiteral("model"));
    EXPECT_EQ(ItemFolderOf(root + QStringLiteral("/7/7.3DS"), root), m_item);
    EXPECT_EQ(ItemFolderOf(root + QStringLiteral("/7/tex/wood.jpg"), root + u'/'), m_item);
    EXPECT_EQ(ItemFolderOf(root + QStringLiteral("/title.txt"), root), QString());
    EXPECT_EQ(ItemFolderOf(m_dir.filePath(QStringLiteral("other/7/7.3DS")), root), QString());
}

// A 3.1 MB package unpacked to 3 GiB: each entry stayed under the cap of one file.
TEST_F(ItemPackageTest, APackageThatWouldUnpackTooLargeIsRefusedBeforeAnythingIsWritten)
{
    const QByteArray zeros(int(kMaxZipTotalBytes / 3 + 1024), '\0');
    Pack([&](ZipPack& z) {
        z.AddFile("7.3DS", "model");
        z.AddFile("a.jpg", zeros);
        z.AddFile("b.jpg", zeros);
        z.AddFile("c.jpg", zeros);
    });
    ASSERT_LT(QFileInfo(m_package).size(), 2 * 1024 * 1024) << "zeros pack small";
    QString error;
    QString userReason;
    EXPECT_FALSE(UnpackItemPackage(m_package, m_item, &error, QString(), &userReason));
    EXPECT_TRUE(error.contains(QStringLiteral("256 MB"))) << error.toStdString();
    EXPECT_TRUE(userReason.contains(QStringLiteral("256 MB"))) << userReason.toStdString();
    EXPECT_TRUE(ItemFiles().isEmpty()) << ItemFiles().join(u' ').toStdString();
    EXPECT_FALSE(IsItemWhole(m_item, Main()));
}

// Staging folders (50 to 100 MB each) left by a crash stayed for good.
TEST_F(ItemPackageTest, StagingFoldersLeftByACrashAreRemoved)
{
    const QString root = m_dir.filePath(QStringLiteral("model"));
    Write(root + QStringLiteral("/7/.incoming-a1b2c3/models/tex/wood.jpg"), "pixels");
    Write(root + QStringLiteral("/8/.incoming-zzzzzz/8.jpg"), "pixels");
    Write(root + QStringLiteral("/.incoming-top/x.xml"), "<x/>");
    Write(root + QStringLiteral("/7/7.3DS"), "model");
    Write(root + QStringLiteral("/7/incoming-not-staging/keep.txt"), "kept");
    Write(root + QStringLiteral("/7/.incoming-file"), "a file, not a staging folder");
    EXPECT_EQ(RemoveStaleStagingFolders(root), 3);
    QStringList left;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        left.append(QDir(root).relativeFilePath(it.next()));
    left.sort();
    EXPECT_EQ(left,
        (QStringList { QStringLiteral("7/.incoming-file"), QStringLiteral("7/7.3DS"),
            QStringLiteral("7/incoming-not-staging/keep.txt") }));
    EXPECT_EQ(RemoveStaleStagingFolders(m_dir.filePath(QStringLiteral("nowhere"))), 0);
}
