// Unpacking of packages built here: folders, repeated extraction, entry search, entries that would
// land outside the destination and damaged entries.

#include "catalogue/ZipUnpack.h"

#include "ZipPack.h"
#include "support/FuzzRegressions.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <minizip/unzip.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each test gets a fresh temporary folder with out/item as its destination. m_zip holds the one
// open archive, which Open replaces and TearDown closes.
class ZipUnpackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_destination = m_dir.filePath(QStringLiteral("out/item"));
        QDir().mkpath(m_destination);
    }
    void TearDown() override
    {
        if (m_zip)
            unzClose(m_zip);
    }

    // Builds an archive with the writer and opens it for reading.
    unzFile Open(const std::function<void(ZipPack&)>& fill)
    {
        const QString path = m_dir.filePath(QStringLiteral("package.zip"));
        {
            // The writer is scoped so the archive file is finished and released before unzOpen64
            // reads it.
            ZipPack zip(path);
            fill(zip);
            EXPECT_TRUE(zip.Close());
        }
        // The refused-name test calls Open once per name, so the earlier handle is closed before a
        // new one is taken.
        if (m_zip)
            unzClose(m_zip);
        m_zip = unzOpen64(QFile::encodeName(path).constData());
        return m_zip;
    }

    QByteArray Read(const QString& relative) const
    {
        QFile file(QDir(m_destination).filePath(relative));
        // A missing file reads as "<missing>", so a failed extraction cannot compare equal to an
        // empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Every file under the temporary folder (the archive aside), relative to it.
    QStringList Files() const
    {
        QStringList files;
        // Walks files only, hidden ones included, through all subfolders, so anything written
        // outside out/item shows up too.
        QDirIterator it(m_dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = QDir(m_dir.path()).relativeFilePath(it.next());
            if (path != QLatin1String("package.zip"))
                files.append(path);
        }
        // Sorting makes the list independent of directory iteration order.
        files.sort();
        return files;
    }

    QTemporaryDir m_dir;
    QString m_destination;
    unzFile m_zip = nullptr;
};

} // namespace

TEST_F(ZipUnpackTest, FoldersWithoutEntriesOfTheirOwnAreCreated)
{
    // The seconds are even because zip timestamps keep two-second resolution; an odd second would
    // not round-trip.
    const QDateTime stamp(QDate(2021, 3, 4), QTime(5, 6, 8));
    unzFile zip = Open([&](ZipPack& z) {
        z.AddFile("models/chair.3ds", "model", true, stamp);
        z.AddFile("models/tex/wood.jpg", "wood", true, stamp);
        z.AddFolder("a/b/");
    });
    ASSERT_NE(zip, nullptr);
    // "models" and "models/tex" exist only inside file names, and extraction must create them;
    // "a/b/" comes from an explicit folder entry.
    EXPECT_EQ(extractZipHere(zip, m_destination), ZipResult::Ok);
    EXPECT_EQ(Read(QStringLiteral("models/chair.3ds")), "model");
    EXPECT_EQ(Read(QStringLiteral("models/tex/wood.jpg")), "wood");
    EXPECT_TRUE(QFileInfo(m_destination + QStringLiteral("/a/b")).isDir());
    EXPECT_EQ(QFileInfo(m_destination + QStringLiteral("/models/chair.3ds")).lastModified(), stamp);
}

TEST_F(ZipUnpackTest, ExtractingAgainOverwritesAndStampsAgain)
{
    unzFile zip = Open([](ZipPack& z) { z.AddFile("plan.xml", "<new/>"); });
    ASSERT_NE(zip, nullptr);
    const QString target = m_destination + QStringLiteral("/plan.xml");
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old content is longer than "<new/>", so the read also checks that the file was
    // truncated, not just written over from the start.
    old.write("<older and longer/>");
    old.close();
    EXPECT_EQ(extractZipHere(zip, m_destination), ZipResult::Ok);
    EXPECT_EQ(Read(QStringLiteral("plan.xml")), "<new/>");
    // Files added without a time carry ZipPack::FixedTime, and the rewritten file must carry that
    // stamp again.
    EXPECT_EQ(QFileInfo(target).lastModified(), ZipPack::FixedTime());
    EXPECT_EQ(Files(), QStringList { QStringLiteral("out/item/plan.xml") });
}

TEST_F(ZipUnpackTest, EntriesAreFoundByTheEndOfTheirName)
{
    unzFile zip = Open([](ZipPack& z) {
        z.AddFile("plan.bmp", "bmp");
        z.AddFile("HOUSE.XML", "upper");
        z.AddFile("house.xml", "<house/>");
    });
    ASSERT_NE(zip, nullptr);
    // ".xml" passes over "HOUSE.XML" and yields "house.xml"; no match, and a suffix longer than
    // every name, both give an empty result.
    EXPECT_EQ(findZipEntryBySuffix(zip, ".xml"), QByteArray("house.xml"));
    EXPECT_EQ(findZipEntryBySuffix(zip, ".dxf"), QByteArray());
    EXPECT_EQ(findZipEntryBySuffix(zip, "a-suffix-longer-than-any-name.xml"), QByteArray());
    // The search leaves the first entry current: an extraction right after starts there.
    EXPECT_EQ(extractCurrentZipEntry(zip, m_destination), ZipResult::Ok);
    EXPECT_EQ(Files(), QStringList { QStringLiteral("out/item/plan.bmp") });
    // extractNamedZipEntry returns 0 when the entry was written and 2 when no entry has that name.
    EXPECT_EQ(extractNamedZipEntry(zip, m_destination, "house.xml"), 0);
    EXPECT_EQ(Read(QStringLiteral("house.xml")), "<house/>");
    EXPECT_EQ(extractNamedZipEntry(zip, m_destination, "missing.xml"), 2);
}

TEST_F(ZipUnpackTest, EntriesThatWouldLeaveTheDestinationAreRefused)
{
    // Parent steps written with either separator, absolute paths and drive-qualified paths.
    const QByteArray names[] = {
        "../evil.txt",
        "models/../../evil.txt",
        "..\\evil.txt",
        "/tmp/evil.txt",
        "\\evil.txt",
        "C:\\evil.txt",
        "C:evil.txt",
    };
    for (const QByteArray& name : names) {
        SCOPED_TRACE(name.constData());
        EXPECT_FALSE(IsSafeZipEntryName(name));
        // "first.txt" comes before the bad entry, so the check shows extraction stops there:
        // first.txt is written and after.txt never is.
        unzFile zip = Open([&](ZipPack& z) {
            z.AddFile("first.txt", "kept");
            z.AddFile(name, "evil");
            z.AddFile("after.txt", "not reached");
        });
        ASSERT_NE(zip, nullptr);
        EXPECT_EQ(extractZipHere(zip, m_destination), ZipResult::RefusedName);
        // Nothing lands outside; the extraction stops at the refused entry.
        EXPECT_EQ(Files(), QStringList { QStringLiteral("out/item/first.txt") });
        // Removing first.txt gives the next name the same starting state for Files().
        QFile::remove(m_destination + QStringLiteral("/first.txt"));
    }
    // Dots that are not a whole path part, and a folder entry, are accepted.
    for (const char* name : { "models/chair.3ds", "a..b.txt", "..hidden", "tex/" })
        EXPECT_TRUE(IsSafeZipEntryName(name)) << name;
}

TEST_F(ZipUnpackTest, ADamagedEntryLeavesNoFileAndStopsTheExtraction)
{
    unzFile zip = Open([](ZipPack& z) {
        z.AddFile("first.jpg", "kept");
        // The stored CRC belongs to other bytes, so the check made after decompressing fails.
        z.AddFileWithCrc("broken.3ds", "model bytes", ZipCrc32("other bytes"));
        z.AddFile("after.jpg", "not reached");
    });
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(extractZipHere(zip, m_destination), ZipResult::CrcMismatch);
    // Neither the damaged file nor a temporary one is left.
    EXPECT_EQ(Files(), QStringList { QStringLiteral("out/item/first.jpg") });
}

TEST_F(ZipUnpackTest, NoArchiveExtractsNothing)
{
    // A null archive gives a non-Ok result, and the suffix search returns empty.
    EXPECT_NE(extractZipHere(nullptr, m_destination), ZipResult::Ok);
    EXPECT_EQ(findZipEntryBySuffix(nullptr, ".xml"), QByteArray());
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(ZipUnpackTest, FolderPathsArePartByPart)
{
    // makeDirectoryPath returns 0 for an empty path and 1 after creating every part. makeDirectory
    // returns -1 when the folder exists or its parent is missing, and 0 once the parent is there.
    EXPECT_EQ(makeDirectoryPath(QString()), 0);
    EXPECT_EQ(makeDirectoryPath(m_dir.filePath(QStringLiteral("x/y/z/"))), 1);
    EXPECT_TRUE(QFileInfo(m_dir.filePath(QStringLiteral("x/y/z"))).isDir());
    EXPECT_EQ(makeDirectory(m_dir.filePath(QStringLiteral("x/y/z"))), -1); // exists
    EXPECT_EQ(makeDirectory(m_dir.filePath(QStringLiteral("p/q"))), -1); // parent missing
    EXPECT_EQ(makeDirectory(m_dir.filePath(QStringLiteral("p"))), 0);
}

// Every package the fuzzer stopped on is unpacked or refused, and nothing lands outside the item
// folder, however many steps an entry climbs: the item folder lies deep in the temporary one.
TEST_F(ZipUnpackTest, FuzzRegressionInputsStayInTheItemFolder)
{
    // The item folder is 16 levels of "d" plus model/7 deep, so an entry climbing many ".." steps
    // still lands under m_dir, where the walk below sees it.
    const QString item = QStringLiteral("d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/model/7");
    const QString destination = m_dir.filePath(item);
    // The fixture's own folders would count as written outside.
    QDir(m_dir.filePath(QStringLiteral("out"))).removeRecursively();
    const auto inputs = FuzzRegressionInputs(__FILE__, "zip-fuzz-regressions");
    // Each input is written as package.zip and unpacked only if minizip opens it. Then every entry
    // under m_dir must be the package, a folder on the way to the item folder, or inside it.
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name.toStdString());
        const QString package = m_dir.filePath(QStringLiteral("package.zip"));
        QFile file(package);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QDir().mkpath(destination);
        if (unzFile zip = unzOpen64(QFile::encodeName(package).constData())) {
            extractZipHere(zip, destination);
            unzClose(zip);
        }
        QDirIterator it(m_dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = QDir(m_dir.path()).relativeFilePath(it.next());
            // The middle test accepts ancestors such as "d/d"; the added slashes keep a name like
            // "d/dx" from passing as the prefix "d/d".
            EXPECT_TRUE(path == QLatin1String("package.zip") || (item + u'/').startsWith(path + u'/')
                || path.startsWith(item + u'/'))
                << path.toStdString();
        }
        // Deleting the whole "d" tree lets the next input start clean.
        QDir(m_dir.filePath(QStringLiteral("d"))).removeRecursively();
    }
    // The skip comes after the loop, so an empty input set is reported as skipped instead of
    // passing silently.
    if (inputs.empty())
        GTEST_SKIP() << "no fuzz regression inputs";
}
