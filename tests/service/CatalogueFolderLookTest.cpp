// The look at the catalogue folder the page is kept by: what it reads again at each look, and what
// it sees without reading.

#include "service/CatalogueFolderLook.h"
#include "service/DescriptorDrought.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class CatalogueFolderLookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.filePath(QStringLiteral("catalogue"));
        for (const char* id : { "1", "2", "3" }) {
            const QString folder = m_root + QStringLiteral("/items/") + QLatin1String(id);
            ASSERT_TRUE(QDir().mkpath(folder));
            Write(
                folder + u'/' + QLatin1String(id) + QStringLiteral(".json"), R"({"name": "椅子"})");
            Write(folder + u'/' + QLatin1String(id) + QStringLiteral(".zip"), "zip");
        }
        ASSERT_TRUE(QDir().mkpath(m_root + QStringLiteral("/templates")));
        Write(m_root + QStringLiteral("/templates/flat.zip"), "template");
    }

    static void Write(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    // Rewrites the file in place with text of the same size, through the path given.
    static void Rewrite(const QString& path, const QByteArray& from, const QByteArray& to)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray text = file.readAll();
        ASSERT_TRUE(text.contains(from));
        file.seek(0);
        file.write(QByteArray(text).replace(from, to));
    }

    QTemporaryDir m_dir;
    QString m_root;
};

} // namespace

// Every look listed every folder and stat'ed every file (24,000 system calls for 4,000 items),
// whether or not the watches had reported anything.
TEST_F(CatalogueFolderLookTest, AWatchedFolderIsListedAgainOnlyWhereAWatchReported)
{
    CatalogueFolderLook look(m_root);
    const QByteArray first = look.Look();
    ASSERT_GT(look.LastWork().watched, 0) << "no watches here: nothing to check";
    EXPECT_EQ(look.LastWork().foldersListed, 5); // items/, templates/, three item folders
    EXPECT_EQ(look.Look(), first);
    EXPECT_EQ(look.LastWork().foldersListed, 0);
    EXPECT_EQ(look.LastWork().contentsRead, 0);

    Rewrite(m_root + QStringLiteral("/items/2/2.json"), "椅子", "桌子");
    const QByteArray changed = look.Look();
    EXPECT_NE(changed, first);
    EXPECT_EQ(look.LastWork().foldersListed, 1);
    EXPECT_EQ(look.Look(), changed);
    EXPECT_EQ(look.LastWork().foldersListed, 0);
}

// Where nothing can be watched, each look looks at everything, as the watches would miss changes.
TEST_F(CatalogueFolderLookTest, AnUnwatchedFolderIsListedWholeAtEveryLook)
{
    CatalogueFolderLook look(m_root);
    look.SetWatchLimit(0);
    const QByteArray first = look.Look();
    EXPECT_EQ(look.LastWork().watched, 0);
    EXPECT_EQ(look.Look(), first);
    EXPECT_EQ(look.LastWork().foldersListed, 5);
    Rewrite(m_root + QStringLiteral("/items/2/2.json"), "椅子", "桌子");
    EXPECT_NE(look.Look(), first);
}

// A watch on a folder hears nothing of a file written through a hard link made elsewhere, nor of
// the link being made: the files themselves must be watched.
TEST_F(CatalogueFolderLookTest, AWriteThroughAHardLinkMadeLaterIsSeen)
{
    CatalogueFolderLook look(m_root);
    const QByteArray first = look.Look();
    const QString outside = m_dir.filePath(QStringLiteral("2.json"));
    ASSERT_EQ(::link(QFile::encodeName(m_root + QStringLiteral("/items/2/2.json")).constData(),
                  QFile::encodeName(outside).constData()),
        0);
    const QByteArray linked = look.Look();
    EXPECT_NE(linked, first); // its link count
    Rewrite(outside, "椅子", "桌子");
    EXPECT_NE(look.Look(), linked);
}

namespace {

// The file's change time in whole seconds, as a file system keeping no more stamps it.
qint64 ChangeSecond(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    return qint64(status.st_ctim.tv_sec);
}

} // namespace

// Where times keep whole seconds, a watched description rewritten with text of the same size
// within the second of the write before left the look unchanged, and the page kept the old text.
TEST_F(CatalogueFolderLookTest, ASameSizeRewriteWithinOneSecondIsSeen)
{
    Write(m_root + QStringLiteral("/templates/flat.json"), R"({"name": "一室"})");
    struct Case
    {
        const char* name;
        const char* file;
        int watchLimit;
        QByteArray from;
        QByteArray to;
    };
    const Case cases[] = {
        { "a watched description", "/items/2/2.json", -1, "椅子", "桌子" },
        { "a watched template name", "/templates/flat.json", -1, "一室", "二室" },
        { "an unwatched description", "/items/2/2.json", 0, "椅子", "桌子" },
        { "an unwatched template name", "/templates/flat.json", 0, "一室", "二室" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = m_root + QLatin1String(c.file);
        CatalogueFolderLook look(m_root);
        look.SetWatchLimit(c.watchLimit);
        look.SetWholeSecondTimes(true);
        look.Look();
        EXPECT_EQ(look.LastWork().watched > 0, c.watchLimit != 0);
        // Two writes fall within one second but where a second begins between them: try again.
        for (;;) {
            Rewrite(path, c.from, c.to);
            const qint64 first = ChangeSecond(path);
            const QByteArray before = look.Look();
            Rewrite(path, c.to, c.from);
            const qint64 second = ChangeSecond(path);
            const QByteArray after = look.Look();
            if (first != second)
                continue;
            EXPECT_TRUE(after != before) << "the rewrite went unseen";
            EXPECT_TRUE(look.Look() == after) << "the look changed with nothing changed";
            break;
        }
    }
}

// A look that could not open what it had to for want of descriptors kept what it saw as if it
// were whole: items/ listed empty and watched, so that no later change of an item showed.
TEST_F(CatalogueFolderLookTest, ALookThatRanShortSaysSoAndLeavesNothingBehind)
{
    const QString description = m_root + QStringLiteral("/items/2/2.json");
    // A sanitizer checking a type for the first time may need descriptors: one look beforehand.
    CatalogueFolderLook(m_root).Look();
    // From none to more than a look holds at once: each fails at another open, or not at all.
    for (int more = 0; more < 10; ++more) {
        SCOPED_TRACE(more);
        CatalogueFolderLook look(m_root);
        QByteArray seen;
        int shortOf = 0;
        {
            DescriptorDrought drought(more);
            seen = look.Look();
            shortOf = look.LastWork().shortOf;
        }
        EXPECT_EQ(seen.isEmpty(), shortOf != 0);
        EXPECT_TRUE(shortOf == 0 || shortOf == EMFILE) << shortOf;
        EXPECT_TRUE(more > 0 || shortOf == EMFILE);
        const QByteArray now = look.Look();
        EXPECT_EQ(look.LastWork().shortOf, 0);
        Rewrite(description, "椅子", "桌子");
        EXPECT_TRUE(look.Look() != now) << "a rewrite went unseen";
        Rewrite(description, "桌子", "椅子");
    }
}
