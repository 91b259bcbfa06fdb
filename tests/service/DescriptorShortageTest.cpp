// The catalogue service when file descriptors run short: files that are there are answered "try
// again", never "not found"; a listener that could not accept takes connections again; a low
// open-file limit caps the connections so that their replies have room.

#include "service/RawHttpClient.h"
#include "support/LocalCatalogueService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Waits that only catch a hang: a busy machine makes the waits longer, never wrong.
constexpr int kHangMs = 180000;

// Uses up the test process's file descriptors: its open-file limit is lowered and every number
// below it held, so that the next open or accept fails with EMFILE (descriptors already open above
// the limit stay usable). Gives them and the limit back when it goes.
class DescriptorsUsedUp
{
public:
    DescriptorsUsedUp()
    {
        const int source = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        EXPECT_GE(source, 0);
        m_held.push_back(source);
        EXPECT_EQ(::getrlimit(RLIMIT_NOFILE, &m_saved), 0);
        rlimit lowered = m_saved;
        lowered.rlim_cur = std::min<rlim_t>(m_saved.rlim_cur, kLimit);
        EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
        for (int fd; (fd = ::fcntl(source, F_DUPFD_CLOEXEC, 0)) >= 0;)
            m_held.push_back(fd);
        EXPECT_EQ(errno, EMFILE);
    }
    ~DescriptorsUsedUp()
    {
        for (const int fd : m_held)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    DescriptorsUsedUp(const DescriptorsUsedUp&) = delete;
    DescriptorsUsedUp& operator=(const DescriptorsUsedUp&) = delete;

    // Frees one descriptor: the next open takes it.
    void FreeOne()
    {
        ASSERT_FALSE(m_held.empty());
        ::close(m_held.back());
        m_held.pop_back();
    }

private:
    static constexpr rlim_t kLimit = 256;
    rlimit m_saved {};
    std::vector<int> m_held;
};

// Keeps what the process logs (every thread) while it lives, passing it on as before.
class LogCatcher
{
public:
    LogCatcher()
    {
        s_catcher = this;
        s_previous = qInstallMessageHandler(&LogCatcher::Handle);
    }
    ~LogCatcher()
    {
        qInstallMessageHandler(s_previous);
        s_catcher = nullptr;
    }
    LogCatcher(const LogCatcher&) = delete;
    LogCatcher& operator=(const LogCatcher&) = delete;

    // Lines that contain the text.
    int Count(const QString& text)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return int(std::count_if(m_lines.begin(), m_lines.end(),
            [&text](const QString& line) { return line.contains(text); }));
    }
    bool WaitFor(const QString& text)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_logged.wait_for(lock, std::chrono::milliseconds(kHangMs), [this, &text] {
            return std::any_of(m_lines.begin(), m_lines.end(),
                [&text](const QString& line) { return line.contains(text); });
        });
    }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // Lines from threads that outlive the catcher are only passed on.
        if (LogCatcher* catcher = s_catcher) {
            {
                const std::lock_guard<std::mutex> lock(catcher->m_mutex);
                catcher->m_lines.append(message);
            }
            catcher->m_logged.notify_all();
        }
        s_previous(type, context, message);
    }

    static inline std::atomic<LogCatcher*> s_catcher { nullptr };
    static inline QtMessageHandler s_previous = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_logged;
    QStringList m_lines;
};

class DescriptorShortageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.filePath(QStringLiteral("catalogue"));
        m_package = QByteArray(300 * 1024, 'z');
        Write(QStringLiteral("items/7/7.json"), R"({"name": "餐椅", "categoryname": "家具/餐厅"})");
        Write(QStringLiteral("items/7/7.zip"), m_package);
        Write(QStringLiteral("items/7/preview.png"), "png");
        Write(QStringLiteral("templates/flat.zip"), "template");
        Write(QStringLiteral("templates/flat.png"), "png");
        // A file that is there, reached through a link: the service never serves it.
        QFile::link(m_root + QStringLiteral("/items/7"), m_root + QStringLiteral("/items/9"));
    }

    void Write(const QString& relative, const QByteArray& bytes)
    {
        const QString path = m_root + u'/' + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir m_dir;
    QString m_root;
    QByteArray m_package;
};

const char kShortOfFiles[] = "files are answered 503";

// Hands what the service's threads did with descriptors over to the test's thread through a lock
// before the test takes every free one: the thread sanitizer does not see the system give a closed
// descriptor's number out again.
void TakeOverDescriptors(LocalCatalogueService& service)
{
    service.ConnectionCount();
}

} // namespace

// Files that were there were answered 404 while the service had no descriptor to open them.
TEST_F(DescriptorShortageTest, FilesThereAreAnsweredTryAgainNotMissingWhileDescriptorsRunShort)
{
    LogCatcher log;
    LocalCatalogueService service(m_root);
    ASSERT_TRUE(service.IsListening());
    RawClient client(service.Port());
    ASSERT_TRUE(client.Connected());
    client.Send("HEAD", "/ProductDetail.aspx?id=7");
    ASSERT_EQ(client.Read(true).status, 200);

    struct Case
    {
        const char* name;
        const char* target;
        int status;
    };
    const Case cases[] = {
        { "package", "/download/downloadmodelfile.aspx?id=7", 503 },
        { "description", "/ProductDetail.aspx?id=7", 503 },
        { "template", "/templates/flat.zip", 503 },
        { "template picture", "/templates/flat.png", 503 },
        { "page picture", "/wendmoor/previews/7.png", 503 },
        { "missing package", "/download/downloadmodelfile.aspx?id=8", 404 },
        { "missing page picture", "/wendmoor/previews/8.png", 404 },
        { "package through a link", "/download/downloadmodelfile.aspx?id=9", 404 },
    };
    {
        TakeOverDescriptors(service);
        const DescriptorsUsedUp usedUp;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            client.Send("GET", c.target);
            const RawReply reply = client.Read(false);
            EXPECT_EQ(reply.status, c.status);
            EXPECT_EQ(reply.Value("Retry-After").isEmpty(), c.status != 503);
        }
    }
    // Said once, however many requests met it.
    EXPECT_EQ(log.Count(QString::fromLatin1(kShortOfFiles)), 1);

    client.Send("GET", "/download/downloadmodelfile.aspx?id=7");
    const RawReply served = client.Read(false);
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.body, m_package);
    // The next request is read once the reply let go of its file.
    client.Send("HEAD", "/ProductDetail.aspx?id=7");
    ASSERT_EQ(client.Read(true).status, 200);

    // Running short anew is said anew.
    {
        TakeOverDescriptors(service);
        const DescriptorsUsedUp usedUp;
        client.Send("GET", "/ProductDetail.aspx?id=7");
        EXPECT_EQ(client.Read(false).status, 503);
    }
    EXPECT_EQ(log.Count(QString::fromLatin1(kShortOfFiles)), 2);
    client.Send("HEAD", "/ProductDetail.aspx?id=7");
    EXPECT_EQ(client.Read(true).status, 200);
}

// Qt stops accepting after an accept fails for want of a descriptor, and the service never
// started again: it stayed up, answering nobody. (A listener merely resumed takes every later
// "none waiting" for that failure, and stops again.)
TEST_F(DescriptorShortageTest, AListenerThatCouldNotAcceptTakesConnectionsOnceDescriptorsAreFree)
{
    LogCatcher log;
    LocalCatalogueService service(m_root);
    ASSERT_TRUE(service.IsListening());
    std::unique_ptr<RawClient> client;
    {
        TakeOverDescriptors(service);
        DescriptorsUsedUp usedUp;
        usedUp.FreeOne(); // for the client's end: the service's end finds none
        client = std::make_unique<RawClient>(service.Port());
        ASSERT_TRUE(client->Connected());
        ASSERT_TRUE(log.WaitFor(QStringLiteral("cannot accept connections")));
    }
    client->Send("GET", "/ProductDetail.aspx?id=7");
    EXPECT_EQ(client->Read(false).status, 200);
    EXPECT_TRUE(log.WaitFor(QStringLiteral("accepting connections again")));
    EXPECT_EQ(log.Count(QStringLiteral("cannot accept connections")), 1);
}

// Under a low open-file limit the service took connections until no descriptor was left, and
// answered 404 for the files they asked for.
TEST_F(DescriptorShortageTest, UnderALowOpenFileLimitConnectionsLeaveRoomForTheFilesTheyAskFor)
{
    constexpr rlim_t kLimit = 40;
    QProcess program;
    program.setProgram(QStringLiteral(WENDMOOR_CATALOGUE_SERVICE_PROGRAM));
    program.setArguments({ QStringLiteral("--folder"), m_root, QStringLiteral("--port"), QStringLiteral("0") });
    program.setChildProcessModifier([] {
        const rlimit limit { kLimit, kLimit };
        ::setrlimit(RLIMIT_NOFILE, &limit);
    });
    program.start();
    ASSERT_TRUE(program.waitForStarted(kHangMs));
    QByteArray output;
    const QRegularExpression serving(QStringLiteral("serving .* on http://127\\.0\\.0\\.1:(\\d+)/"));
    QRegularExpressionMatch match;
    while (!(match = serving.match(QString::fromUtf8(output))).hasMatch()) {
        ASSERT_TRUE(program.waitForReadyRead(kHangMs)) << program.readAllStandardError().constData();
        output += program.readAllStandardOutput();
    }
    const quint16 port = quint16(match.captured(1).toUInt());

    // Connections that send nothing, more than the limit has descriptors for.
    std::vector<std::unique_ptr<RawClient>> idle;
    for (rlim_t i = 0; i < kLimit + 20; ++i) {
        idle.push_back(std::make_unique<RawClient>(port));
        ASSERT_TRUE(idle.back()->Connected());
    }
    RawClient download(port);
    ASSERT_TRUE(download.Connected());
    download.Send("GET", "/download/downloadmodelfile.aspx?id=7");
    const RawReply reply = download.Read(false);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, m_package);
    // The service took the connections in turn, this one last: those it let go are closed by
    // now. Each kept may stream a file, which takes a descriptor more than its socket.
    int kept = 0;
    for (const auto& client : idle) {
        pollfd polled { int(client->Socket().socketDescriptor()), POLLIN, 0 };
        if (::poll(&polled, 1, 0) == 0)
            ++kept;
    }
    EXPECT_LE(rlim_t(kept + 1) * 2, kLimit);

    idle.clear();
    RawClient later(port);
    ASSERT_TRUE(later.Connected());
    later.Send("GET", "/ProductDetail.aspx?id=7");
    EXPECT_EQ(later.Read(false).status, 200);

    program.terminate();
    EXPECT_TRUE(program.waitForFinished(kHangMs));
}
