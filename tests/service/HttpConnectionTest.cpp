// The catalogue service under misuse by local clients: connections that ask to close, heads and
// bodies too large, idle and slow clients, clients that read nothing, too many connections and
// slow logins. One client must never hold up the others or fill the service's memory.

#include "service/RawHttpClient.h"
#include "support/LocalCatalogueService.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPasswordDigestor>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Waits that only catch a hang: a busy machine makes the waits longer, never wrong.
constexpr int kHangMs = 180000;
// The worker threads the service runs long work on.
constexpr int kServiceWorkers = 2;

// The process's resident memory in KiB (the service runs in this process).
qint64 ResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Long work handed to the service's workers that runs until the test lets it go.
class HeldWork
{
public:
    // Lets the work go when the test ends, also when it ends early (the service waits for its
    // workers when it goes).
    struct LetGoAtEnd
    {
        std::shared_ptr<HeldWork> work;
        ~LetGoAtEnd() { work->LetGo(); }
    };

    ServiceReply Run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_running;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_letGo; });
        return ServiceReply::Text(200, QStringLiteral("done"));
    }
    bool WaitUntilRunning(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(kHangMs),
            [this, count] { return m_running >= count; });
    }
    void LetGo()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_letGo = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_running = 0;
    bool m_letGo = false;
};

class HttpConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString item = m_dir.filePath(QStringLiteral("items/7"));
        QDir().mkpath(item);
        Write(item + QStringLiteral("/7.json"), R"({"name":"chair","categoryname":"家具"})");
        // A large package (sparse: nothing is written to the disk).
        QFile package(item + QStringLiteral("/7.zip"));
        ASSERT_TRUE(package.open(QIODevice::WriteOnly));
        ASSERT_TRUE(package.resize(kPackageBytes));
        package.close();
        m_service = std::make_unique<LocalCatalogueService>(m_dir.path());
        ASSERT_TRUE(m_service->IsListening());
    }

    void Write(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    // Waits until the service has at most this many connections open.
    bool WaitForConnections(int atMost, int timeoutMs = 20000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (m_service->ConnectionCount() > atMost) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(10);
        }
        return true;
    }

    static constexpr qint64 kPackageBytes = qint64(48) * 1024 * 1024;
    QTemporaryDir m_dir;
    std::unique_ptr<LocalCatalogueService> m_service;
};

} // namespace

// "Connection: close" was ignored: every connection stayed open until the client went.
TEST_F(HttpConnectionTest, ConnectionsCloseWhenTheRequestAsks)
{
    struct Case
    {
        const char* name;
        QByteArray request;
        bool closes;
    };
    const Case cases[] = {
        { "HTTP/1.1", "GET /ProductDetail.aspx?id=7 HTTP/1.1\r\nHost: a\r\n\r\n", false },
        { "HTTP/1.1 close", "GET /ProductDetail.aspx?id=7 HTTP/1.1\r\nConnection: close\r\n\r\n", true },
        { "HTTP/1.1 close among others",
            "GET /ProductDetail.aspx?id=7 HTTP/1.1\r\nconnection: TE, Close\r\n\r\n", true },
        { "HTTP/1.0", "GET /ProductDetail.aspx?id=7 HTTP/1.0\r\n\r\n", true },
        { "HTTP/1.0 keep-alive", "GET /ProductDetail.aspx?id=7 HTTP/1.0\r\nConnection: keep-alive\r\n\r\n",
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(m_service->Port());
        ASSERT_TRUE(client.Connected());
        client.SendRaw(c.request);
        const RawReply reply = client.Read(false);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.Value("Connection") == "close", c.closes);
        if (c.closes) {
            EXPECT_TRUE(client.ServerClosed());
        } else {
            client.Send("HEAD", "/ProductDetail.aspx?id=7");
            EXPECT_EQ(client.Read(true).status, 200);
        }
    }
}

// A 1 GB POST was read whole before its 405, and a head had no size limit.
TEST_F(HttpConnectionTest, RequestsThatCannotBeReadAreRefusedWithoutReadingThem)
{
    struct Case
    {
        const char* name;
        QByteArray request;
        int status;
    };
    const Case cases[] = {
        { "a POST announcing 1 GB", "POST /ProductDetail.aspx?id=7 HTTP/1.1\r\nContent-Length: 1073741824\r\n\r\nabc",
            405 },
        { "a chunked POST", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n", 405 },
        { "a GET with a body", "GET /ProductDetail.aspx?id=7 HTTP/1.1\r\nContent-Length: 5000000\r\n\r\n", 413 },
        { "a head without end", "GET /ProductDetail.aspx?id=7 HTTP/1.1\r\nX-Fill: " + QByteArray(40000, 'x'), 431 },
        { "a huge head", "GET /ProductDetail.aspx?id=7 HTTP/1.1\r\nX-Fill: " + QByteArray(40000, 'x') + "\r\n\r\n",
            431 },
        { "no request line", "\x01\x02 garbage\r\n\r\n", 400 },
        { "two lengths", "GET / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", 400 },
        { "not HTTP", "GET / SPDY/3\r\n\r\n", 400 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(m_service->Port());
        ASSERT_TRUE(client.Connected());
        client.SendRaw(c.request);
        const RawReply reply = client.Read(false);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.Value("Connection"), "close");
        EXPECT_TRUE(client.ServerClosed());
    }
}

// Idle connections stayed open (130 s seen), so a thousand of them made the service unreachable.
TEST_F(HttpConnectionTest, IdleAndSlowClientsAreClosed)
{
    HttpLimits limits;
    limits.idleMs = 300;
    limits.headMs = 600;
    m_service->SetLimits(limits);

    RawClient silent(m_service->Port());
    ASSERT_TRUE(silent.Connected());
    RawClient slow(m_service->Port());
    ASSERT_TRUE(slow.Connected());
    RawClient kept(m_service->Port());
    ASSERT_TRUE(kept.Connected());
    kept.Send("GET", "/ProductDetail.aspx?id=7");
    EXPECT_EQ(kept.Read(false).status, 200);
    // A head that trickles in never ends: its time counts from its first byte.
    const QDeadlineTimer trickle(3000);
    slow.SendRaw("GET /ProductDetail.aspx?id=7 HTTP/1.1\r\n");
    while (!trickle.hasExpired() && slow.Socket().state() == QAbstractSocket::ConnectedState) {
        slow.SendRaw("X: y\r\n");
        slow.Socket().waitForDisconnected(100);
    }
    EXPECT_TRUE(silent.ServerClosed());
    EXPECT_TRUE(slow.ServerClosed());
    EXPECT_TRUE(kept.ServerClosed());
    EXPECT_TRUE(WaitForConnections(0));
}

// Every answer was held whole in memory until read: 50 clients asking for a 100 MB file and
// reading nothing took the service to 5.2 GB, and a page then took seconds.
TEST_F(HttpConnectionTest, ClientsThatReadNothingHoldLittleMemoryAndNobodyUp)
{
    HttpLimits limits;
    limits.stalledMs = 1500;
    m_service->SetLimits(limits);
    const qint64 before = ResidentKiB();
    std::vector<std::unique_ptr<RawClient>> readers;
    for (int i = 0; i < 24; ++i) {
        readers.push_back(std::make_unique<RawClient>(m_service->Port()));
        ASSERT_TRUE(readers.back()->Connected());
        readers.back()->Socket().setReadBufferSize(1); // takes next to nothing
        readers.back()->Send("GET", "/download/downloadmodelfile.aspx?id=7");
    }
    ASSERT_TRUE(m_service->WaitForRequests(24, 20000));
    RawClient page(m_service->Port());
    ASSERT_TRUE(page.Connected());
    page.Send("GET", "/ProductDetail.aspx?id=7");
    EXPECT_EQ(page.Read(false).status, 200);
    // 24 whole packages would be over a gigabyte.
    EXPECT_LT(ResidentKiB() - before, 200 * 1024) << "resident KiB before " << before << ", now " << ResidentKiB();
    // Replies nobody reads are dropped after a while.
    EXPECT_TRUE(WaitForConnections(1));
}

// Beyond the cap, the connection whose client has been quiet longest (idle, or not reading its
// reply) makes room for a new one.
TEST_F(HttpConnectionTest, ConnectionsBeyondTheCapReplaceTheQuietOnes)
{
    HttpLimits limits;
    limits.maxConnections = 4;
    m_service->SetLimits(limits);
    for (const bool reading : { false, true }) {
        SCOPED_TRACE(reading ? "clients that read nothing" : "idle clients");
        std::vector<std::unique_ptr<RawClient>> quiet;
        for (int i = 0; i < 6; ++i) {
            quiet.push_back(std::make_unique<RawClient>(m_service->Port()));
            ASSERT_TRUE(quiet.back()->Connected());
            if (reading)
                quiet.back()->Send("GET", "/download/downloadmodelfile.aspx?id=7");
        }
        RawClient client(m_service->Port());
        ASSERT_TRUE(client.Connected());
        client.Send("GET", "/ProductDetail.aspx?id=7");
        EXPECT_EQ(client.Read(false).status, 200);
        EXPECT_LE(m_service->ConnectionCount(), 4);
        quiet.clear();
        ASSERT_TRUE(WaitForConnections(1));
    }
}

// Each login ran its password hash on the service's only thread: eight parallel wrong logins
// made other requests wait for seconds. Here the service's two workers are held busy, so every
// hash has to wait for them: a hash on the service's thread would be answered first, or would
// hold the page up until it was done.
TEST_F(HttpConnectionTest, PasswordHashesDoNotHoldUpOtherRequests)
{
    const QByteArray salt = "salt";
    const int iterations = 200000;
    const QByteArray hash
        = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, "right", salt, iterations, 32);
    const QJsonObject member { { "userName", "demo" }, { "algorithm", "pbkdf2-sha256" },
        { "iterations", iterations }, { "salt", QString::fromLatin1(salt.toHex()) },
        { "hash", QString::fromLatin1(hash.toHex()) } };
    Write(m_dir.filePath(QStringLiteral("members.json")),
        QJsonDocument(QJsonObject { { "members", QJsonArray { member } } }).toJson());

    const auto held = std::make_shared<HeldWork>();
    const HeldWork::LetGoAtEnd letGo { held };
    CatalogueService* service = &m_service->Service();
    QMetaObject::invokeMethod(
        service,
        [service, held] {
            service->AddRoute(QStringLiteral("/held"), ResourceKind::Other, [held](const ServiceRequest&) {
                ServiceReply reply;
                reply.deferred = [held] { return held->Run(); };
                return reply;
            });
        },
        Qt::BlockingQueuedConnection);
    std::vector<std::unique_ptr<RawClient>> holders;
    for (int i = 0; i < kServiceWorkers; ++i) {
        holders.push_back(std::make_unique<RawClient>(m_service->Port()));
        ASSERT_TRUE(holders.back()->Connected());
        holders.back()->Send("GET", "/held");
    }
    ASSERT_TRUE(held->WaitUntilRunning(kServiceWorkers)) << "the workers never took the held work";

    const QByteArray signedText = "01demowrong1000";
    const QByteArray sign = QCryptographicHash::hash(signedText, QCryptographicHash::Md5).toHex();
    std::vector<std::unique_ptr<RawClient>> logins;
    for (int i = 0; i < 6; ++i) {
        logins.push_back(std::make_unique<RawClient>(m_service->Port()));
        ASSERT_TRUE(logins.back()->Connected());
        logins.back()->Send("GET",
            "/external/externalAction!login.action?loginVo.platform=01&loginVo.userName=demo"
            "&loginVo.password=wrong&loginVo.requestTime=1000&loginVo.sign="
                + sign);
    }
    RawClient page(m_service->Port());
    ASSERT_TRUE(page.Connected());
    page.Send("GET", "/ProductDetail.aspx?id=7");
    // The page is the first request answered, while every hash still waits.
    ASSERT_TRUE(m_service->WaitForRequests(1, kHangMs));
    EXPECT_TRUE(m_service->Service().RequestLog().value(0).startsWith(
        QStringLiteral("GET /ProductDetail.aspx?id=7 -> 200")))
        << m_service->Service().RequestLog().join(u'\n').toStdString();
    EXPECT_EQ(page.Read(false).status, 200);

    // Let go, the hashes run and every login is refused.
    held->LetGo();
    ASSERT_TRUE(m_service->WaitForRequests(1 + kServiceWorkers + 6, kHangMs));
    for (const auto& login : logins) {
        const RawReply reply = login->Read(false);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(QJsonDocument::fromJson(reply.body).object().value("result").toInt(-1), 0);
    }
}
