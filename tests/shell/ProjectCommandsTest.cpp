#include "shell/ProjectCommands.h"

#include "building/WallWindow.h"
#include "catalogue/HouseTmplDownload.h"
#include "catalogue/ProductRecords.h"
#include "catalogue/StagedMoves.h"
#include "shell/support/ProjectCommandsFixture.h"
#include "support/LocalCatalogueService.h"
#include "support/TestCatalogue.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QProgressDialog>
#include <QSemaphore>
#include <QStorageInfo>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <set>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace XMLTest;

namespace {

// A number for the calling thread, never given to another thread (ids of ended threads are
// handed out again).
int ThreadSerial()
{
    static std::atomic<int> next { 0 };
    thread_local const int serial = ++next;
    return serial;
}

class ProjectCommandsTest : public ProjectCommandsFixture
{
protected:
    void SetUp() override
    {
        m_space.WriteModel(kDoorModel);
        m_space.WriteModel(kChairModel);
        MakeCommands();
        m_commands->setHouseTemplateFolder(m_space.Path(QStringLiteral("HouseTmpl")));
        m_commands->setFileNameAsker(
            [this](QWidget*, const QString&, const QString&, const QString&, bool) {
                ++m_asked;
                return m_fileAnswer;
            });
    }
    void TearDown() override { ClearObjectInfos(); }

    QStringList Titles() const
    {
        QStringList titles;
        for (const ProjectMessage& m : m_messages)
            titles.append(m.title.isEmpty() ? m.text : m.title);
        return titles;
    }
    // A saved fixture design as a project file in the working folder.
    QString SavedFixture(const QString& name)
    {
        Document source;
        BuildFixtureDesign(source.model());
        m_space.Write(name, WriteXMLProject(source.model()));
        return m_space.Path(name);
    }

    // The one box of a failed save: "保存失败", its reason holding every part and no English
    // stand-in for an error without a text.
    void ExpectSaveFailedSaying(const QStringList& parts)
    {
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0].text, QStringLiteral("保存失败"));
        const QString reason = m_messages[0].informativeText;
        for (const QString& part : parts)
            EXPECT_TRUE(reason.contains(part)) << reason.toStdString();
        EXPECT_FALSE(reason.contains(QStringLiteral("Unknown error"))) << reason.toStdString();
    }

    int m_asked = 0;
};

} // namespace

TEST_F(ProjectCommandsTest, EmptyDocumentClosesWithoutTheQuestion)
{
    EXPECT_TRUE(m_commands->closeRequested());
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(ProjectCommandsTest, SaveQuestionAnswers)
{
    BuildFixtureDesign(m_document.model());
    m_answers = { kCancel };
    EXPECT_FALSE(m_commands->closeRequested());
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, QStringLiteral("文档非空，需要保存信息吗？"));
    ASSERT_EQ(m_messages[0].buttons.size(), 3);
    EXPECT_EQ(m_messages[0].buttons[0].text, QStringLiteral("保存"));
    EXPECT_EQ(m_messages[0].buttons[1].text, QStringLiteral("取消"));
    EXPECT_EQ(m_messages[0].buttons[2].text, QStringLiteral("放弃保存"));
    EXPECT_EQ(m_messages[0].defaultButton, 1);

    m_answers = { -1 }; // Escape
    EXPECT_FALSE(m_commands->closeRequested());
    m_answers = { kDiscard };
    EXPECT_TRUE(m_commands->closeRequested());
    EXPECT_EQ(m_asked, 0);
}

// Regression: "保存" with a save that fails must not close the window.
TEST_F(ProjectCommandsTest, FailedSaveRefusesToClose)
{
    BuildFixtureDesign(m_document.model());
    m_space.Write(QStringLiteral("plain"), "a file, not a folder");
    m_commands->setCurrentFile(m_space.Path(QStringLiteral("plain/house.xml")));
    m_answers = { kSave };
    EXPECT_FALSE(m_commands->closeRequested());
    EXPECT_EQ(Titles(),
        (QStringList { QStringLiteral("文档非空，需要保存信息吗？"), QStringLiteral("保存失败") }));
}

// Regression: a failed save said only "保存失败" (the reason went to the console), and a file
// limit hit while writing was reported as "Unknown error".
TEST_F(ProjectCommandsTest, FailedSaveSaysWhy)
{
    BuildFixtureDesign(m_document.model());
    m_space.Write(QStringLiteral("plain"), "a file, not a folder");
    struct Case
    {
        const char* name;
        QString file;
        rlim_t sizeLimit; // 0: none
        QStringList parts;
    };
    const Case cases[] = {
        { "folder missing", m_space.Path(QStringLiteral("gone/house.xml")), 0,
            { QStringLiteral("文件夹不存在"), QStringLiteral("gone") } },
        { "folder is a file", m_space.Path(QStringLiteral("plain/house.xml")), 0,
            { QStringLiteral("不是文件夹"), QStringLiteral("plain") } },
        { "file limit while writing", m_space.Path(QStringLiteral("house.xml")), 512,
            { QStringLiteral("写入文件时出错"), QStringLiteral("File too large") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.clear();
        m_commands->setCurrentFile(c.file);
        rlimit previous {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
        auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (c.sizeLimit > 0) {
            rlimit small = previous;
            small.rlim_cur = c.sizeLimit;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        const bool saved = m_commands->save();
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);

        EXPECT_FALSE(saved);
        ExpectSaveFailedSaying(c.parts);
    }
}

// As above, for a folder the user may not write in.
TEST_F(ProjectCommandsTest, FailedSaveSaysTheFolderIsNotWritable)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "run as root, who may write in any folder: a folder without write "
                        "permission cannot be made";
    BuildFixtureDesign(m_document.model());
    const QString locked = m_space.Path(QStringLiteral("locked"));
    QDir().mkpath(locked);
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    m_commands->setCurrentFile(locked + QStringLiteral("/house.xml"));
    EXPECT_FALSE(m_commands->save());
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ExpectSaveFailedSaying(
        { QStringLiteral("没有在此文件夹中写入的权限"), QStringLiteral("locked") });
}

// Regression: newFile went on and cleared the document after the save failed.
TEST_F(ProjectCommandsTest, NewFileStopsWhenTheSaveFails)
{
    BuildFixtureDesign(m_document.model());
    m_space.Write(QStringLiteral("plain"), "a file, not a folder");
    m_commands->setCurrentFile(m_space.Path(QStringLiteral("plain/house.xml")));
    m_answers = { kSave };
    EXPECT_FALSE(m_commands->newFile());
    EXPECT_EQ(m_document.model().GetWalls().size(), 2u);
    EXPECT_EQ(m_commands->currentFile(), m_space.Path(QStringLiteral("plain/house.xml")));

    m_answers = { kDiscard };
    EXPECT_TRUE(m_commands->newFile());
    EXPECT_TRUE(m_document.model().GetWalls().empty());
    EXPECT_TRUE(m_commands->currentFile().isEmpty());
    EXPECT_EQ(m_title, QStringLiteral("新户型"));
}

TEST_F(ProjectCommandsTest, SavingSetsTheTitleFromTheFileName)
{
    BuildFixtureDesign(m_document.model());
    struct Case
    {
        const char* file;
        const char* title;
    };
    const Case cases[] = { { "house.plan.xml", "house.plan" }, { "plain", "plain" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        m_messages.clear();
        const QString path = m_space.Path(QString::fromUtf8(c.file));
        EXPECT_TRUE(m_commands->saveToFile(path));
        EXPECT_EQ(m_title, QString::fromUtf8(c.title));
        EXPECT_EQ(m_commands->currentFile(), path);
        EXPECT_EQ(Titles(), QStringList { QStringLiteral("保存成功") });
        EXPECT_EQ(m_space.Read(QString::fromUtf8(c.file)), WriteXMLProject(m_document.model()));
    }
}

TEST_F(ProjectCommandsTest, SaveOfAnEmptyDocumentWritesNothing)
{
    EXPECT_FALSE(m_commands->save());
    EXPECT_EQ(Titles(), QStringList { QStringLiteral("当前文档是空的") });
    EXPECT_EQ(m_asked, 0);
}

TEST_F(ProjectCommandsTest, CancelledSaveAsLeavesNoCurrentFile)
{
    BuildFixtureDesign(m_document.model());
    m_commands->setCurrentFile(m_space.Path(QStringLiteral("old.xml")));
    m_commands->saveAs();
    EXPECT_EQ(m_asked, 1);
    EXPECT_TRUE(m_commands->currentFile().isEmpty());
    EXPECT_TRUE(m_messages.empty());
}

// Regression: "proj1" typed in the save dialog wrote a file "proj1", which the open dialog's
// filter never lists: the project seemed lost.
TEST_F(ProjectCommandsTest, SaveAsGivesANameWithoutSuffixTheProjectSuffix)
{
    BuildFixtureDesign(m_document.model());
    struct Case
    {
        const char* typed;
        const char* written;
        const char* title;
    };
    const Case cases[] = { { "proj1", "proj1.xml", "proj1" }, { "proj2.", "proj2.xml", "proj2" },
        { "house.plan", "house.plan", "house" }, { "proj3.XML", "proj3.XML", "proj3" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        m_messages.clear();
        m_fileAnswer = m_space.Path(QString::fromUtf8(c.typed));
        m_commands->saveAs();
        const QString written = m_space.Path(QString::fromUtf8(c.written));
        EXPECT_EQ(m_commands->currentFile(), written);
        EXPECT_EQ(m_title, QString::fromUtf8(c.title));
        EXPECT_EQ(Titles(), QStringList { QStringLiteral("保存成功") });
        EXPECT_EQ(m_space.Read(QString::fromUtf8(c.written)), WriteXMLProject(m_document.model()));
    }
    EXPECT_EQ(QDir(m_space.Path(QString())).entryList({ QStringLiteral("proj*") }, QDir::Files),
        (QStringList { QStringLiteral("proj1.xml"), QStringLiteral("proj2.xml"), QStringLiteral("proj3.XML") }));
}

// The dialog asks before replacing the name as typed; "proj1.xml" is the file written, so the
// user is asked about that one.
TEST_F(ProjectCommandsTest, SaveAsAsksBeforeReplacingTheSuffixedFile)
{
    BuildFixtureDesign(m_document.model());
    const QByteArray old = "<old project that must survive/>";
    m_space.Write(QStringLiteral("proj1.xml"), old);
    m_commands->setCurrentFile(m_space.Path(QStringLiteral("other.xml")));
    m_fileAnswer = m_space.Path(QStringLiteral("proj1"));

    m_answers = { 1 }; // 否
    m_commands->saveAs();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_TRUE(m_messages[0].text.contains(QStringLiteral("proj1.xml"))) << qPrintable(m_messages[0].text);
    ASSERT_EQ(m_messages[0].buttons.size(), 2);
    EXPECT_EQ(m_messages[0].buttons[0].text, QStringLiteral("是"));
    EXPECT_EQ(m_messages[0].buttons[1].text, QStringLiteral("否"));
    EXPECT_EQ(m_messages[0].defaultButton, 1);
    EXPECT_EQ(m_space.Read(QStringLiteral("proj1.xml")), old);
    EXPECT_TRUE(m_commands->currentFile().isEmpty()) << "as a cancelled dialog";

    m_messages.clear();
    m_answers = { 0 }; // 是
    m_commands->saveAs();
    EXPECT_EQ(Titles().last(), QStringLiteral("保存成功"));
    EXPECT_EQ(m_space.Read(QStringLiteral("proj1.xml")), WriteXMLProject(m_document.model()));
    EXPECT_EQ(m_commands->currentFile(), m_space.Path(QStringLiteral("proj1.xml")));
}

// Regression: a full disk was told as "需要 N 字节" with N the bytes still missing, not the file's
// size. A small file system filled up but for one page stands for the full disk.
TEST_F(ProjectCommandsTest, AFullDiskSaysTheSizeTheFileNeeds)
{
    for (int i = 0; i < 40; ++i)
        BuildFixtureDesign(m_document.model());
    const QByteArray bytes = WriteXMLProject(m_document.model());
    ASSERT_GT(bytes.size(), 3 * 4096);
    const QString disk = m_space.Path(QStringLiteral("small"));
    QDir().mkpath(disk);
    const QByteArray options = "size=" + QByteArray::number(2 * bytes.size());
    if (geteuid() != 0)
        GTEST_SKIP()
            << "not run as root: no small file system can be mounted to stand for a full disk";
    if (mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, options.constData()) != 0)
        GTEST_SKIP() << "no small file system can be mounted here to stand for a full disk (mount: "
                     << std::strerror(errno) << ")";
    struct Unmount
    {
        QByteArray path;
        ~Unmount() { umount(path.constData()); }
    } unmount { QFile::encodeName(disk) };
    // Filled to the last byte, then one page freed.
    {
        QFile filler(disk + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        filler.close();
        ASSERT_TRUE(QFile::resize(filler.fileName(), filler.size() - 4096));
    }
    const qint64 free = QStorageInfo(disk).bytesAvailable();
    ASSERT_GT(free, 0);
    ASSERT_LT(free, bytes.size());

    m_commands->setCurrentFile(disk + QStringLiteral("/house.xml"));
    EXPECT_FALSE(m_commands->save());
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, QStringLiteral("保存失败"));
    const QString reason = m_messages[0].informativeText;
    EXPECT_TRUE(reason.contains(QStringLiteral("需要 %1 字节").arg(bytes.size()))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QStringLiteral("只剩 %1 字节").arg(free))) << reason.toStdString();
}

// Regression: the file was written in place and "保存成功" shown over a truncated file when the
// disk filled up. The size limit below makes every write past 512 bytes fail, as a full disk does.
TEST_F(ProjectCommandsTest, WriteFailureKeepsTheOldFileAndSaysSo)
{
    BuildFixtureDesign(m_document.model());
    const QByteArray old = "<old project that must survive/>";
    m_space.Write(QStringLiteral("house.xml"), old);
    const QString path = m_space.Path(QStringLiteral("house.xml"));
    m_commands->setCurrentFile(path);

    rlimit previous {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 512;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = m_commands->save();
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(Titles(), QStringList { QStringLiteral("保存失败") });
    EXPECT_EQ(m_space.Read(QStringLiteral("house.xml")), old);
    EXPECT_EQ(m_commands->currentFile(), path);
    EXPECT_EQ(QDir(m_space.Path(QString())).entryList(QDir::Files), QStringList { "house.xml" });
}

TEST_F(ProjectCommandsTest, LoadsAProjectAndCountsSharedModelsOnce)
{
    m_space.Write(QStringLiteral("./model/d1/door.json"), R"({"id": "d1", "name": "木门"})");
    Document source;
    BuildFixtureDesign(source.model());
    QByteArray text = WriteXMLProject(source.model());
    text.replace("<doorOrWindowInWall points=\"0 300 \"/>",
        "<doorOrWindowInWall points=\"0 300 \"/><WallDoor><position>150</position><width>70"
        "</width><bottom>0</bottom><height>200</height><filePath>./model/d1/door.3ds</filePath>"
        "</WallDoor>");
    m_space.Write(QStringLiteral("two.xml"), text);
    const QString path = m_space.Path(QStringLiteral("two.xml"));
    ASSERT_TRUE(m_commands->loadXML(path));
    EXPECT_EQ(m_commands->currentFile(), path);
    EXPECT_EQ(m_document.model().GetWalls().size(), 2u);
    EXPECT_EQ(m_document.model().GetFurniture().size(), 1u);
    EXPECT_EQ(g_objectInfos.Count(), 1);
    ASSERT_EQ(m_document.model().m_furnitureList.GetItems().size(), 1);
    EXPECT_EQ(m_document.model().m_furnitureList.GetItems()[0].m_count, 2);
    EXPECT_TRUE(m_messages.empty());
}

// Regression: every open read and loaded the file on new threads; glibc gives a new thread the
// heap of one that ended, so the reading and each loader took each other's heaps in turn, every
// heap grew to the largest of them and the process grew on each reopen of one project. A reopen
// reads and loads on the threads the first open used.
TEST_F(ProjectCommandsTest, AReopenReadsAndLoadsOnTheThreadsOfTheFirstOpen)
{
    const QString path = SavedFixture(QStringLiteral("house.xml"));
    std::mutex mutex;
    std::set<int> seen[2];
    int open = 0;
    const auto record = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        seen[open].insert(ThreadSerial());
    };
    SetProjectParseObserver([&](const QString&) { record(); });
    m_commands->setLoaderElementHook(record);
    ASSERT_TRUE(m_commands->loadXML(path));
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = 1;
    }
    ASSERT_TRUE(m_commands->loadXML(path));
    SetProjectParseObserver(nullptr);
    m_commands->setLoaderElementHook(nullptr);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_GE(seen[0].size(), 2u); // the reading and at least one loader
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_EQ(seen[0].count(ThreadSerial()), 0u);
}

// Regression: a refused file left a partial design behind with the current file still set.
TEST_F(ProjectCommandsTest, MalformedFilesAreRefusedWithAnEmptyDocument)
{
    const QString good = SavedFixture(QStringLiteral("good.xml"));
    const QByteArray text = m_space.Read(QStringLiteral("good.xml"));
    struct Case
    {
        const char* name;
        const char* from;
        const char* to;
        const char* reason;
        const char* value; // the refused value, named with its line in the file
    };
    const Case cases[] = {
        { "non-numeric height", "<height>300</height>", "<height>tall</height>", "墙 1",
            "<height>tall" },
        { "room without rooms", "</WendmoorProject>",
            "<Room><Floor texWidth=\"1\" texHeight=\"1\"/></Room></WendmoorProject>", "房间",
            "<Room>" },
        { "not XML", "</WendmoorProject>", "", "无法解析", nullptr },
        { "furniture size text", "<height>80</height>", "<height>x</height>", "家具 1",
            "<height>x" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.clear();
        QByteArray broken = text;
        broken.replace(c.from, c.to);
        // Large enough to be read in two halves (walls, furniture), with lines before both.
        broken.insert(broken.indexOf("<Wall>"), "<!--" + QByteArray("a comment line\n").repeated(10000) + "-->\n");
        m_space.Write(QStringLiteral("bad.xml"), broken);
        const QString path = m_space.Path(QStringLiteral("bad.xml"));
        m_title.clear();
        EXPECT_FALSE(m_commands->loadXML(path));
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0].title, QStringLiteral("失败!"));
        EXPECT_EQ(m_messages[0].text, path + QStringLiteral(" 无法成功加载."));
        // Regression: what was refused, and where, went to the console only.
        EXPECT_TRUE(m_messages[0].informativeText.contains(QString::fromUtf8(c.reason)))
            << m_messages[0].informativeText.toStdString();
        if (c.value) {
            const int line = int(broken.left(broken.indexOf(c.value)).count('\n')) + 1;
            EXPECT_TRUE(
                m_messages[0].informativeText.contains(QStringLiteral("第 %1 行").arg(line)))
                << m_messages[0].informativeText.toStdString() << " expected line " << line;
        }
        EXPECT_TRUE(m_document.model().GetWalls().empty());
        EXPECT_TRUE(m_document.model().GetFurniture().empty());
        EXPECT_TRUE(m_commands->currentFile().isEmpty());
    }
    EXPECT_TRUE(m_commands->loadXML(good));
}

// Regression: a cancelled load left what the threads had added, with the current file set.
TEST_F(ProjectCommandsTest, CancelledLoadLeavesAnEmptyDocument)
{
    const QString path = SavedFixture(QStringLiteral("house.xml"));
    std::atomic<bool> held { false };
    QSemaphore release;
    m_commands->setLoaderElementHook([&] {
        if (!held.exchange(true))
            release.acquire();
    });
    QTimer::singleShot(50, m_commands.get(), [&] {
        m_commands->OnXMLLoadedExit();
        release.release();
    });
    EXPECT_FALSE(m_commands->loadXML(path));
    EXPECT_TRUE(m_document.model().GetWalls().empty());
    EXPECT_TRUE(m_document.model().GetFurniture().empty());
    EXPECT_TRUE(m_commands->currentFile().isEmpty());
    EXPECT_EQ(m_title, QStringLiteral("新户型"));
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(ProjectCommandsTest, MissingModelsAreAskedAboutAndDroppedOnesReported)
{
    const QString path = SavedFixture(QStringLiteral("house.xml"));
    QFile::remove(m_space.Path(kDoorModel));
    m_answers = { 2 }; // 取消
    EXPECT_FALSE(m_commands->loadXML(path));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].title, QStringLiteral("模型文件缺失"));
    EXPECT_TRUE(m_messages[0].informativeText.startsWith(QStringLiteral("./model/d1/door.3ds\n")));
    EXPECT_EQ(m_commands->missingModels(), QStringList { QStringLiteral("door") });
    EXPECT_TRUE(m_commands->currentFile().isEmpty());

    m_messages.clear();
    m_answers = { 1, 0 }; // 否, then acknowledge the report
    EXPECT_TRUE(m_commands->loadXML(path));
    EXPECT_EQ(Titles(), (QStringList { QStringLiteral("模型文件缺失"), QStringLiteral("警告") }));
    EXPECT_TRUE(m_messages[1].informativeText.contains(kDoorModel));
    EXPECT_TRUE(m_messages[1].text.contains(QStringLiteral("保存时原样保留"))) << qPrintable(m_messages[1].text);
    // Regression: its one button read "Yes", the only English in the box.
    EXPECT_EQ(m_messages[1].buttons.size(), 1);
    EXPECT_EQ(m_messages[1].buttons.value(0).text, QStringLiteral("确定"));
    EXPECT_EQ(m_document.model().GetWalls()[0]->GetOpeningCount(), 0);
    // Regression: the door skipped with "否" was gone from the next save.
    m_messages.clear();
    m_answers = { 0 };
    ASSERT_TRUE(m_commands->saveToFile(m_space.Path(QStringLiteral("again.xml"))));
    EXPECT_TRUE(m_space.Read(QStringLiteral("again.xml")).contains("<filePath>./model/d1/door.3ds</filePath>"));
}

// Regression: two windows of a missing model over each other opened with "保存时原样保留", and
// the save said "保存成功" over a file holding one of them. Such a file is refused as it is with
// the model there; a kept window that fits is saved as read; and a save that would leave a kept
// one out (a window placed over it since) asks first.
TEST_F(ProjectCommandsTest, WindowsKeptWithoutTheirModelAreSavedOrRefusedAtOpen)
{
    const QString missing = QStringLiteral("./model/w9/window.3ds");
    m_space.Write(QStringLiteral("two.xml"),
        OneWallProject({ { false, 150, 60, missing }, { false, 170, 60, missing } }));
    m_answers = { 1 }; // 否: open without the model
    EXPECT_FALSE(m_commands->loadXML(m_space.Path(QStringLiteral("two.xml"))));
    EXPECT_EQ(Titles(), (QStringList { QStringLiteral("模型文件缺失"), QStringLiteral("失败!") }));
    EXPECT_TRUE(m_messages.back().informativeText.contains(QStringLiteral("与同一面墙上的另一门窗重叠")))
        << qPrintable(m_messages.back().informativeText);
    EXPECT_TRUE(m_document.model().GetWalls().empty());
    EXPECT_TRUE(m_commands->currentFile().isEmpty());

    const QByteArray one = OneWallProject({ { false, 150, 60, missing } });
    m_space.Write(QStringLiteral("one.xml"), one);
    m_messages.clear();
    m_answers = { 1, 0 }; // 否, then acknowledge what is shown without its model
    ASSERT_TRUE(m_commands->loadXML(m_space.Path(QStringLiteral("one.xml"))));
    EXPECT_EQ(Titles(), (QStringList { QStringLiteral("模型文件缺失"), QStringLiteral("警告") }));
    m_messages.clear();
    const QString again = m_space.Path(QStringLiteral("again.xml"));
    ASSERT_TRUE(m_commands->saveToFile(again));
    EXPECT_EQ(Titles(), QStringList { QStringLiteral("保存成功") });
    EXPECT_EQ(m_space.Read(QStringLiteral("again.xml")), one);

    // A window placed over the kept one: the save asks; "取消" writes nothing.
    m_document.model().GetWalls()[0]->CreateWindow(150.0, 40.0)->SetModelPath(kDoorModel);
    m_messages.clear();
    m_answers = { 1 }; // 取消
    EXPECT_FALSE(m_commands->save());
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].title, QStringLiteral("保存项目文档"));
    EXPECT_TRUE(m_messages[0].text.contains(QStringLiteral("仍要保存吗")))
        << qPrintable(m_messages[0].text);
    EXPECT_EQ(m_messages[0].informativeText, QStringLiteral("墙 1 的窗：./model/w9/window.3ds"));
    ASSERT_EQ(m_messages[0].buttons.size(), 2);
    EXPECT_EQ(m_messages[0].buttons[0].text, QStringLiteral("保存"));
    EXPECT_EQ(m_messages[0].buttons[1].text, QStringLiteral("取消"));
    EXPECT_EQ(m_messages[0].defaultButton, 1);
    EXPECT_EQ(m_space.Read(QStringLiteral("again.xml")), one);
    EXPECT_EQ(m_commands->currentFile(), again);
    // Closing asks to save; the save's "取消" keeps the window open.
    m_messages.clear();
    m_answers = { kSave, 1 };
    EXPECT_FALSE(m_commands->closeRequested());
    EXPECT_EQ(m_space.Read(QStringLiteral("again.xml")), one);

    // "保存": written without it, and said so as any save.
    m_messages.clear();
    m_answers = { 0 };
    EXPECT_TRUE(m_commands->save());
    EXPECT_EQ(
        Titles(), (QStringList { QStringLiteral("保存项目文档"), QStringLiteral("保存成功") }));
    EXPECT_FALSE(m_space.Read(QStringLiteral("again.xml")).contains(missing.toUtf8()));
}

// A model whose item was left half unpacked was there as far as the project went: it loaded
// without its textures and was never offered for download.
TEST_F(ProjectCommandsTest, AModelOfAnItemLeftHalfUnpackedCountsAsMissing)
{
    const QString path = SavedFixture(QStringLiteral("house.xml"));
    m_space.Write(QStringLiteral("./model/c1/.unpacking"), "");
    QStringList asked;
    m_commands->setMissingModelDownloader([&asked](const QStringList& models) { asked = models; });
    m_answers = { 0, 0 }; // 是, then acknowledge what is still missing
    EXPECT_TRUE(m_commands->loadXML(path));
    EXPECT_EQ(asked, QStringList { QStringLiteral("chair") });
    EXPECT_EQ(Titles(), (QStringList { QStringLiteral("模型文件缺失"), QStringLiteral("模型文件缺失") }));
    EXPECT_TRUE(m_messages[0].informativeText.startsWith(kChairModel + u'\n'));
    EXPECT_EQ(m_messages[1].informativeText, kChairModel);
    EXPECT_EQ(m_messages[1].buttons.value(0).text, QStringLiteral("确定"));
}

// Whether an item is half unpacked is looked at once per item folder and open, however many
// pieces name its model: each open still sees the marks as they are then, whichever item has one.
TEST_F(ProjectCommandsTest, EachOpenRefusesTheModelsOfItemsHalfUnpackedThen)
{
    Document source;
    BuildFixtureDesign(source.model());
    for (int i = 0; i < 2; ++i) {
        auto* chair = new CFurniture();
        chair->SetLength(120.0);
        chair->SetWidth(60.0);
        chair->SetHeight(80.0);
        chair->SetElevation(0.0);
        chair->SetCentre(200.0 + 50.0 * i, 40.0, 150.0);
        chair->SetModelName(kChairModel);
        chair->UpdateTransform();
        source.model().AddFurniture(chair);
    }
    m_space.Write(QStringLiteral("house.xml"), WriteXMLProject(source.model()));
    const QString path = m_space.Path(QStringLiteral("house.xml"));

    const struct
    {
        QStringList marked; // item folders under model/ left half unpacked before the open
        QStringList missing; // what the open then asks to fetch
    } opens[] = {
        { { "c1" }, { kChairModel } },
        { {}, {} },
        { { "d1" }, { kDoorModel } },
        { { "d1", "c1" }, { kDoorModel, kChairModel } },
        { { "c1" }, { kChairModel } },
    };
    for (const auto& open : opens) {
        SCOPED_TRACE(qPrintable(open.marked.join(u',')));
        for (const QString& item : { QStringLiteral("c1"), QStringLiteral("d1") }) {
            const QString mark = QStringLiteral("model/%1/.unpacking").arg(item);
            if (open.marked.contains(item))
                m_space.Write(mark, "");
            else
                QFile::remove(m_space.Path(mark));
        }
        m_messages.clear();
        m_answers = { 2 }; // 取消: not loaded
        const bool loaded = m_commands->loadXML(path);
        if (open.missing.isEmpty()) {
            EXPECT_TRUE(loaded);
            EXPECT_TRUE(m_messages.empty()) << qPrintable(m_messages.front().informativeText);
            continue;
        }
        EXPECT_FALSE(loaded);
        ASSERT_EQ(Titles(), QStringList { QStringLiteral("模型文件缺失") });
        EXPECT_TRUE(m_messages[0].informativeText.startsWith(open.missing.join(u'\n') + u'\n'))
            << qPrintable(m_messages[0].informativeText);
    }
}

TEST_F(ProjectCommandsTest, TemplateMenuListsEveryFileSortedIgnoringCase)
{
    m_space.Write(QStringLiteral("HouseTmpl/B.XML"), "x");
    m_space.Write(QStringLiteral("HouseTmpl/a.xml"), "x");
    m_space.Write(QStringLiteral("HouseTmpl/test.zip"), "x");
    QMenu menu;
    m_commands->buildHouseTemplateMenu(&menu);
    QStringList entries;
    for (QAction* action : menu.actions())
        entries.append(action->text());
    EXPECT_EQ(entries, (QStringList { "a", "B", "test" }));

    menu.actions().last()->trigger();
    EXPECT_EQ(Titles(), QStringList { QStringLiteral("警告") });
    EXPECT_EQ(m_messages[0].text, QStringLiteral("找不到指定的房型文件"));
}

TEST_F(ProjectCommandsTest, DownloadedTemplateJoinsTheMenuAndOpensAndAFailedOneIsTold)
{
    m_space.Write(QStringLiteral("HouseTmpl/a.xml"), "x");
    QMenu menu;
    m_commands->buildHouseTemplateMenu(&menu);
    ASSERT_EQ(menu.actions().size(), 1);

    // A download that failed names nothing: told, the menu as it was.
    m_commands->OnOpenHouseTmp(QString());
    EXPECT_EQ(Titles(), QStringList { QStringLiteral("警告") });
    EXPECT_EQ(menu.actions().size(), 1);

    m_messages.clear();
    SavedFixture(QStringLiteral("HouseTmpl/villa.xml"));
    m_commands->OnOpenHouseTmp(QStringLiteral("villa.xml"));
    QStringList entries;
    for (QAction* action : menu.actions())
        entries.append(action->text());
    EXPECT_EQ(entries, (QStringList { "a", "villa" }));
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(m_title, QStringLiteral("villa"));
    EXPECT_EQ(m_document.model().GetWalls().size(), 2u);
}

// A template download killed among its unpack's moves left the project in the "户型" menu with
// its pictures missing, and the next drop gave the package's files free names beside the half one.
TEST_F(ProjectCommandsTest, ATemplateKilledInsideItsUnpackIsNotListedAndTheNextDropMakesItWhole)
{
    TestCatalogue catalogue;
    ASSERT_TRUE(catalogue.IsValid());
    Document villa;
    BuildFixtureDesign(villa.model());
    const std::vector<ZipEntry> entries = {
        { "villa.xml", WriteXMLProject(villa.model()) },
        { "villa/plan.png", "plan pixels" },
        { "villa/wall.jpg", "wall pixels" },
        { "villa/floor.jpg", "floor pixels" },
    };
    QDir().mkpath(catalogue.Folder() + QStringLiteral("/templates"));
    TestCatalogue::Write(
        catalogue.Folder() + QStringLiteral("/templates/villa.zip"), catalogue.Zip(entries));
    LocalCatalogueService service(catalogue.Folder());
    ASSERT_TRUE(service.IsListening());
    const QString address
        = service.Base().resolved(QUrl(QStringLiteral("templates/villa.zip"))).toString();
    const QString folder = m_commands->houseTemplateFolder();
    m_space.Write(QStringLiteral("HouseTmpl/a.xml"), "x");
    QMenu menu;
    const auto entriesOf = [&menu] {
        QStringList texts;
        for (QAction* action : menu.actions())
            texts.append(action->text());
        return texts;
    };

    QProcess killed;
    killed.start(QStringLiteral(WENDMOOR_TEMPLATE_DOWNLOAD_KILLED), { address, folder });
    ASSERT_TRUE(killed.waitForFinished(120000));
    ASSERT_EQ(killed.exitStatus(), QProcess::CrashExit)
        << killed.readAllStandardError().toStdString();
    ASSERT_TRUE(QFileInfo(folder + QStringLiteral("/villa.xml")).isFile())
        << "killed after its project was moved";
    // The application starts again.
    RemoveStaleStagingFolders(folder);
    m_commands->buildHouseTemplateMenu(&menu);
    EXPECT_EQ(entriesOf(), QStringList { QStringLiteral("a") });

    // The next drop, as the view and the main window handle it.
    HouseTmplDownload download;
    download.SetUrl(address);
    download.SetTemplateFolder(folder);
    QStringList announced;
    // Received in this thread (the download object's), which polls the list meanwhile.
    QObject::connect(&download, &HouseTmplDownload::openHouseTmp, &download,
        [&announced](const QString& name) { announced.append(name); });
    download.start();
    ASSERT_TRUE(WaitUntil([&announced] { return !announced.isEmpty(); }));
    download.wait();
    EXPECT_EQ(announced, QStringList { QStringLiteral("villa.xml") });
    m_commands->OnOpenHouseTmp(announced.value(0));
    EXPECT_EQ(entriesOf(), (QStringList { QStringLiteral("a"), QStringLiteral("villa") }));
    EXPECT_TRUE(m_messages.empty()) << Titles().join(u',').toStdString();
    EXPECT_EQ(m_document.model().GetWalls().size(), 2u);
    for (const ZipEntry& entry : entries)
        EXPECT_EQ(
            m_space.Read(QStringLiteral("HouseTmpl/") + QString::fromUtf8(entry.name)), entry.data)
            << entry.name.toStdString();
    QStringList left
        = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left,
        (QStringList {
            QStringLiteral("a.xml"), QStringLiteral("villa"), QStringLiteral("villa.xml") }));
}

// Regression: an opened template became the current file, so Save overwrote the template.
TEST_F(ProjectCommandsTest, OpenedTemplateIsNotTheCurrentFile)
{
    const QString path = SavedFixture(QStringLiteral("HouseTmpl/三室.xml"));
    const QByteArray original = m_space.Read(QStringLiteral("HouseTmpl/三室.xml"));
    ASSERT_TRUE(m_commands->openHouseTemplate(QStringLiteral("三室"), QStringLiteral("三室.xml")));
    EXPECT_EQ(m_title, QStringLiteral("三室"));
    EXPECT_TRUE(m_commands->currentFile().isEmpty());
    EXPECT_EQ(m_document.model().GetWalls().size(), 2u);

    m_fileAnswer.clear(); // the user cancels the file dialog
    EXPECT_FALSE(m_commands->save());
    EXPECT_EQ(m_asked, 1);
    EXPECT_EQ(m_space.Read(QStringLiteral("HouseTmpl/三室.xml")), original);
    (void)path;
}

// Regression: opening a project parsed the whole file on the GUI thread for the missing-file check
// and again for the loader threads, before any busy dialog showed; a large file froze the window.
// The file is now parsed once, off the GUI thread, while the busy dialog is up.
TEST_F(ProjectCommandsTest, TheFileIsParsedOnceOffTheGuiThreadBehindTheBusyDialog)
{
    const QString path = SavedFixture(QStringLiteral("house.xml"));
    QThread* const gui = QThread::currentThread();
    std::atomic<bool> dialogUp { false };
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&dialogUp] {
        const auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible())
            dialogUp = true;
    });
    watch.start(2);
    std::atomic<int> parses { 0 };
    std::atomic<int> parsesOnGui { 0 };
    std::atomic<bool> dialogUpWhileParsing { false };
    SetProjectParseObserver([&](const QString&) {
        ++parses;
        if (QThread::currentThread() == gui) {
            ++parsesOnGui;
            return;
        }
        // The parse waits for the GUI thread to bring the dialog up: it can only if it is free.
        QElapsedTimer waited;
        waited.start();
        while (!dialogUp && waited.elapsed() < 10000)
            QThread::msleep(1);
        dialogUpWhileParsing = dialogUp.load();
    });
    const bool loaded = m_commands->loadXML(path);
    SetProjectParseObserver(nullptr);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(parses.load(), 1);
    EXPECT_EQ(parsesOnGui.load(), 0);
    EXPECT_TRUE(dialogUpWhileParsing.load());
    EXPECT_EQ(m_document.model().GetWalls().size(), 2u);
    EXPECT_EQ(m_document.model().GetFurniture().size(), 1u);
    EXPECT_TRUE(m_messages.empty());
}

// A file beyond the size limit is refused before it is read, saying why.
TEST_F(ProjectCommandsTest, FilesBeyondTheSizeLimitAreRefusedUnread)
{
    const QString path = SavedFixture(QStringLiteral("house.xml"));
    const qint64 size = QFileInfo(path).size();
    std::atomic<int> parses { 0 };
    SetProjectParseObserver([&parses](const QString&) { ++parses; });
    m_commands->setMaxProjectBytes(size - 1);
    EXPECT_FALSE(m_commands->loadXML(path));
    m_commands->setMaxProjectBytes(size);
    const bool atTheLimit = m_commands->loadXML(path);
    SetProjectParseObserver(nullptr);
    EXPECT_TRUE(atTheLimit);
    EXPECT_EQ(parses.load(), 1);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].title, QStringLiteral("失败!"));
    EXPECT_EQ(m_messages[0].text, path + QStringLiteral(" 无法成功加载."));
    EXPECT_TRUE(m_messages[0].informativeText.contains(QStringLiteral("上限"))) << qPrintable(m_messages[0].informativeText);
}

// Cancelling the busy dialog while the file is still read ends the load with nothing loaded.
TEST_F(ProjectCommandsTest, CancelWhileTheFileIsReadLoadsNothing)
{
    const QString path = SavedFixture(QStringLiteral("house.xml"));
    QSemaphore release;
    QThread* const gui = QThread::currentThread();
    // The parse is held until the load was cancelled (never on the GUI thread, which cancels).
    SetProjectParseObserver([&release, gui](const QString&) {
        if (QThread::currentThread() != gui)
            release.acquire();
    });
    QTimer::singleShot(50, m_commands.get(), [&] { m_commands->OnXMLLoadedExit(); });
    EXPECT_FALSE(m_commands->loadXML(path));
    release.release();
    SetProjectParseObserver(nullptr);
    EXPECT_TRUE(m_document.model().GetWalls().empty());
    EXPECT_TRUE(m_commands->currentFile().isEmpty());
    EXPECT_EQ(m_title, QStringLiteral("新户型"));
    EXPECT_TRUE(m_messages.empty());
}
