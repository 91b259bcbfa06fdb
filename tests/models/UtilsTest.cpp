/*
 * Tests Utils::Load3ds on good, missing and broken 3DS files, checking the one failure message
 * each bad file emits through Load3dsFail. It also checks that loader threads share one instance,
 * and covers NormalizeSlashes, NextPowerOfTwo and ProductFieldCaptions. FailureRecorder listens
 * only for its own lifetime, so each case sees just its own messages.
 */
#include "models/Utils.h"

#include "core/HomeObject.h"
#include "support/Chunk3dsBuilder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// Collects the failure messages of Utils as the GUI thread receives them.
class FailureRecorder
{
public:
    // The context object lives on the thread that built the recorder, so a signal emitted on
    // another thread is queued and delivered there. receivedOnGuiThread reflects only the latest
    // delivery.
    FailureRecorder()
    {
        m_connection = QObject::connect(
            Utils::GetInstance(), &Utils::Load3dsFail, &m_context, [this](const QString& message) {
                messages.push_back(message);
                receivedOnGuiThread = QThread::currentThread() == qApp->thread();
            });
    }
    // Disconnecting here keeps later signals from writing into a recorder that no longer exists.
    ~FailureRecorder() { QObject::disconnect(m_connection); }

    std::vector<QString> messages;
    bool receivedOnGuiThread = false;

private:
    QObject m_context;
    QMetaObject::Connection m_connection;
};

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.path() + "/" + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// One mesh named Tri, with the three vertices of Build3ds::Triangle and one face.
QByteArray TriangleFile()
{
    return Build3ds::File([](Chunk3dsBuilder& b) {
        Build3ds::Mesh(b, "Tri", Build3ds::Triangle(), { { 0, 1, 2 } });
    });
}

} // namespace

TEST(Utils, Load3dsReadsAGoodFileWithoutComplaint)
{
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "tri.3ds", TriangleFile());
    FailureRecorder recorder;
    CHomeObject object;
    EXPECT_TRUE(Utils::GetInstance()->Load3ds(&object, path));
    // Three vertices of three coordinates each give nine values.
    EXPECT_EQ(object.GetVertices().size(), 9u);
    EXPECT_TRUE(recorder.messages.empty());
}

TEST(Utils, Load3dsReportsMissingAndBrokenFiles)
{
    QTemporaryDir dir;
    const QString broken = WriteFile(dir, "broken.3ds", QByteArray("MM\x01\x00\x00\x00", 6));
    // The first 40 bytes of a good file, so its chunk lengths claim more bytes than are present.
    const QString wrongLength = WriteFile(dir, "short.3ds", TriangleFile().left(40));
    const QString missing = dir.path() + "/missing.3ds";
    struct Case
    {
        const char* name;
        QString path;
        QString message;
    };
    // A missing file gets the not-found message. Anything that exists but does not parse, a folder
    // included, gets the parse message. Both messages end with the path.
    const Case cases[] = {
        { "missing", missing, QStringLiteral("无法找到3DS文件") + missing },
        { "not a 3DS file", broken, QStringLiteral("无法解析3DS") + broken },
        { "cut short", wrongLength, QStringLiteral("无法解析3DS") + wrongLength },
        { "a folder", dir.path(), QStringLiteral("无法解析3DS") + dir.path() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FailureRecorder recorder;
        CHomeObject object;
        EXPECT_FALSE(Utils::GetInstance()->Load3ds(&object, c.path));
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages[0], c.message);
        EXPECT_TRUE(object.GetVertices().empty());
        // A failed load leaves the object with no vertices and no model data.
        EXPECT_EQ(object.GetModelData(), nullptr);
    }
}

TEST(Utils, Load3dsReadsBackslashesAsSlashes)
{
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "tri.3ds", TriangleFile());
    QString windowsPath = path;
    windowsPath.replace('/', '\\');
    CHomeObject object;
    EXPECT_TRUE(Utils::GetInstance()->Load3ds(&object, windowsPath));

    // The recorder starts after the successful load, so only the failing call's message is
    // counted. That message shows forward slashes, so the path is converted before it is reported.
    FailureRecorder recorder;
    EXPECT_FALSE(Utils::GetInstance()->Load3ds(&object, QStringLiteral("\\no\\such.3ds")));
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0], QStringLiteral("无法找到3DS文件/no/such.3ds"));
}

// Regression: the instance was made lazily without a lock, so two loader threads could each make
// one; and a failure on a loader thread must reach the GUI thread's receivers there.
TEST(Utils, LoaderThreadsShareOneInstanceAndReportToTheGuiThread)
{
    // The instance is created on the test's thread before any loader thread starts, so every
    // GetInstance call below must return this object, owned by the GUI thread.
    Utils* const instance = Utils::CreateInstance();
    EXPECT_EQ(instance->thread(), qApp->thread());

    FailureRecorder recorder;
    constexpr int kThreads = 4;
    std::atomic<int> sameInstance { 0 };
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back(QThread::create([&sameInstance, instance] {
            Utils* utils = Utils::GetInstance();
            if (utils == instance)
                ++sameInstance;
            CHomeObject object;
            utils->Load3ds(&object, QStringLiteral("/no/such/model.3ds"));
        }));
        threads.back()->start();
    }
    for (auto& thread : threads)
        thread->wait();
    EXPECT_EQ(sameInstance, kThreads);

    // The signals were queued to this thread; deliver them.
    QElapsedTimer timer;
    timer.start();
    // Processes events in 50 ms slices until all four messages arrive or ten seconds pass.
    while (recorder.messages.size() < kThreads && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(recorder.messages.size(), static_cast<std::size_t>(kThreads));
    EXPECT_TRUE(recorder.receivedOnGuiThread);
}

TEST(Utils, NormalizeSlashes)
{
    EXPECT_EQ(NormalizeSlashes(QStringLiteral("a\\b\\c.3ds")), QStringLiteral("a/b/c.3ds"));
    EXPECT_EQ(NormalizeSlashes(QStringLiteral("/a/b")), QStringLiteral("/a/b"));
}

TEST(Utils, NextPowerOfTwo)
{
    struct Case
    {
        int n;
        int expected;
    };
    const Case cases[] = { { -5, 1 }, { 0, 1 }, { 1, 1 }, { 2, 2 }, { 3, 4 }, { 33, 64 },
        { 64, 64 }, { 1025, 2048 }, { (1 << 30) + 1, 1 << 30 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(NextPowerOfTwo(c.n), c.expected);
    }
}

TEST(Utils, ProductFieldCaptions)
{
    const QMap<QString, QString> captions = ProductFieldCaptions();
    EXPECT_EQ(captions.size(), 20);
    EXPECT_EQ(captions.value("bulks"), QStringLiteral("09大小"));
    EXPECT_EQ(captions.value("name"), QStringLiteral("01名称"));
    EXPECT_EQ(captions.value("position"), QStringLiteral("20位置"));
}
