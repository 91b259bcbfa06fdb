// The catalogue service when file descriptors run short: files that are there are answered "try
// again", never "not found"; a listener that could not accept takes connections again; a low
// open-file limit caps the connections so that their replies have room.

#include "service/DescriptorDrought.h"
#include "service/LogCatcher.h"
#include "service/RawHttpClient.h"
#include "support/LocalCatalogueService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Waits that only catch a hang: a busy machine makes the waits longer, never wrong.
constexpr int kHangMs = 180000;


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
        const DescriptorDrought drought(0);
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
        const DescriptorDrought drought(0);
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
        const DescriptorDrought drought(1); // for the client's end: the service's end finds none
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
