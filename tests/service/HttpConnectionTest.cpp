// The catalogue service under misuse by local clients: connections that ask to close, heads and
// bodies too large, idle and slow clients, clients that read nothing, too many connections and
// slow logins. One client must never hold up the others or fill the service's memory.

#include "service/BodyTestBytes.h"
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
#include <QPointer>
#include <QSemaphore>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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
    bool WaitForConnections(int atMost, int timeoutMs = kHangMs)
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
        { "HTTP/1.1 close", "GET /ProductDetail.aspx?id=7 HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n",
            true },
        { "HTTP/1.1 close among others",
            "GET /ProductDetail.aspx?id=7 HTTP/1.1\r\nHost: a\r\nconnection: TE, Close\r\n\r\n", true },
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
        { "a POST announcing 1 GB", "POST /ProductDetail.aspx?id=7 HTTP/1.1\r\nHost: a\r\nContent-Length: 1073741824\r\n\r\nabc",
            405 },
        { "a chunked POST", "POST / HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n", 405 },
        { "a GET with a body", "GET /ProductDetail.aspx?id=7 HTTP/1.1\r\nHost: a\r\nContent-Length: 5000000\r\n\r\n", 413 },
        { "a head without end", "GET /ProductDetail.aspx?id=7 HTTP/1.1\r\nX-Fill: " + QByteArray(40000, 'x'), 431 },
        { "a huge head", "GET /ProductDetail.aspx?id=7 HTTP/1.1\r\nX-Fill: " + QByteArray(40000, 'x') + "\r\n\r\n",
            431 },
        { "no request line", "\x01\x02 garbage\r\n\r\n", 400 },
        { "two lengths", "GET / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", 400 },
        { "not HTTP", "GET / SPDY/3\r\n\r\n", 400 },
        // Answered 200 though HTTP/1.1 asks for a Host.
        { "HTTP/1.1 without Host", "GET /ProductDetail.aspx?id=7 HTTP/1.1\r\nX-A: a\r\n\r\n", 400 },
        // Control characters in a value were taken into it.
        { "a CR in a value", "GET /ProductDetail.aspx?id=7 HTTP/1.1\r\nX-A: a\rb\r\n\r\n", 400 },
        { "a NUL in a value", QByteArray("GET /ProductDetail.aspx?id=7 HTTP/1.1\r\nX-A: a") + '\0' + "b\r\n\r\n",
            400 },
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

// A head with bare LF line ends waited for the head's time limit and was closed unanswered, and
// "//host/path" was served as "/path".
TEST_F(HttpConnectionTest, HeadsAreReadAsHttpReadsThem)
{
    struct Case
    {
        const char* name;
        QByteArray request;
        int status;
    };
    const Case cases[] = {
        { "bare LF line ends", "GET /ProductDetail.aspx?id=7 HTTP/1.1\nHost: a\n\n", 200 },
        { "mixed line ends", "GET /ProductDetail.aspx?id=7 HTTP/1.1\r\nHost: a\n\r\n", 200 },
        { "a path starting with //", "GET //host/ProductDetail.aspx?id=7 HTTP/1.1\r\nHost: a\r\n\r\n", 404 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(m_service->Port());
        ASSERT_TRUE(client.Connected());
        client.SendRaw(c.request);
        EXPECT_EQ(client.Read(false).status, c.status);
    }
}

// A client that shut its sending side after its request lost the answer: the service closed the
// connection when it read the end of the request stream.
TEST_F(HttpConnectionTest, AClientThatHalfClosesAfterItsRequestGetsItsAnswer)
{
    struct Case
    {
        const char* name;
        QByteArray request;
        bool held;
        qsizetype length;
    };
    const Case cases[] = {
        { "a description", "GET /ProductDetail.aspx?id=7 HTTP/1.1\r\nHost: a\r\n\r\n", false, -1 },
        { "two requests",
            "GET /ProductDetail.aspx?id=7 HTTP/1.1\r\nHost: a\r\n\r\n"
            "HEAD /ProductDetail.aspx?id=7 HTTP/1.1\r\nHost: a\r\n\r\n",
            false, -1 },
        { "a slice of a package streamed in pieces",
            "GET /download/downloadmodelfile.aspx?id=7 HTTP/1.1\r\nHost: a\r\nRange: bytes=0-999999\r\n\r\n", false,
            1000000 },
        { "an answer held back", "GET /ProductDetail.aspx?id=7 HTTP/1.1\r\nHost: a\r\n\r\n", true, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceFaults faults;
        faults.hold = c.held;
        m_service->Service().SetFaults(faults);
        m_service->Service().ClearRequestLog();
        RawClient client(m_service->Port());
        ASSERT_TRUE(client.Connected());
        client.SendRaw(c.request);
        ASSERT_EQ(::shutdown(int(client.Socket().socketDescriptor()), SHUT_WR), 0);
        if (c.held) {
            ASSERT_TRUE(m_service->WaitForRequests(1));
            m_service->Service().ReleaseHeld();
        }
        const RawReply reply = client.Read(false);
        EXPECT_EQ(reply.status, c.held || c.length < 0 ? 200 : 206);
        if (c.length >= 0) {
            EXPECT_EQ(reply.body.size(), c.length);
        } else {
            EXPECT_TRUE(QJsonDocument::fromJson(reply.body).isObject());
        }
        if (c.request.count("HTTP/1.1") == 2) {
            EXPECT_EQ(client.Read(true).status, 200);
        }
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
    ASSERT_TRUE(m_service->WaitForRequests(24, kHangMs));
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
        if (!reading) {
            // The three that came first made room, the others are still served.
            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE(quiet[i]->ServerClosed()) << i;
            for (int i = 3; i < 6; ++i) {
                quiet[i]->Send("HEAD", "/ProductDetail.aspx?id=7");
                EXPECT_EQ(quiet[i]->Read(true).status, 200) << i;
            }
        }
        quiet.clear();
        ASSERT_TRUE(WaitForConnections(1));
    }
}

// A flood of new connections closed downloads being read: the one quiet longest went, and a
// client reading at a steady pace can look quieter than connections opened a moment ago.
TEST_F(HttpConnectionTest, BeyondTheCapUnusedThenIdleConnectionsGoBeforeAReadDownload)
{
    HttpLimits limits;
    limits.maxConnections = 2;
    m_service->SetLimits(limits);
    constexpr qint64 kBytes = 8 * 1024 * 1024;
    RawClient reader(m_service->Port());
    ASSERT_TRUE(reader.Connected());
    reader.Send("GET", "/download/downloadmodelfile.aspx?id=7",
        "Range: bytes=0-" + QByteArray::number(kBytes - 1) + "\r\n");
    // Reads until this many bytes of the body came, or nothing more does.
    QByteArray head;
    qint64 received = 0; // of the body
    const auto readUpTo = [&reader, &head, &received](qint64 bytes) {
        while (received < bytes
            && (reader.Socket().bytesAvailable() > 0 || reader.Socket().waitForReadyRead(10000))) {
            QByteArray piece = reader.Socket().readAll();
            if (!head.endsWith("\r\n\r\n")) {
                const qsizetype end = (head + piece).indexOf("\r\n\r\n");
                const qsizetype taken = end < 0 ? piece.size() : end + 4 - head.size();
                head += piece.left(taken);
                piece.remove(0, taken);
            }
            received += piece.size();
        }
    };
    readUpTo(1024 * 1024);
    ASSERT_GE(received, 1024 * 1024);

    RawClient idle(m_service->Port());
    ASSERT_TRUE(idle.Connected());
    idle.Send("GET", "/ProductDetail.aspx?id=7");
    ASSERT_EQ(idle.Read(false).status, 200);
    // At the cap: the idle one goes for a newcomer that has sent nothing yet ...
    RawClient unused(m_service->Port());
    ASSERT_TRUE(unused.Connected());
    EXPECT_TRUE(idle.ServerClosed());
    // ... which goes in turn for the next, the newest though it is.
    RawClient next(m_service->Port());
    ASSERT_TRUE(next.Connected());
    next.Send("GET", "/ProductDetail.aspx?id=7", "Connection: close\r\n");
    EXPECT_EQ(next.Read(false).status, 200);
    EXPECT_TRUE(unused.ServerClosed());

    // The download was never cut.
    readUpTo(kBytes);
    EXPECT_TRUE(head.startsWith("HTTP/1.1 206 ")) << head.constData();
    EXPECT_EQ(received, kBytes);
}

// When the service fell behind a flood, connections whose requests had not been read yet were
// taken for connections that never sent one, and closed.
TEST_F(HttpConnectionTest, ARequestWaitingInAFloodIsNoUnusedConnection)
{
    HttpLimits limits;
    limits.maxConnections = 2;
    m_service->SetLimits(limits);
    // The service's thread is held while the client asks and the flood comes.
    QSemaphore held;
    QSemaphore release;
    m_service->Post([&held, &release](CatalogueService&) {
        held.release();
        release.acquire();
    });
    held.acquire();
    RawClient client(m_service->Port());
    ASSERT_TRUE(client.Connected());
    client.Send("GET", "/ProductDetail.aspx?id=7");
    std::vector<std::unique_ptr<RawClient>> flood;
    for (int i = 0; i < 3; ++i) {
        flood.push_back(std::make_unique<RawClient>(m_service->Port()));
        ASSERT_TRUE(flood.back()->Connected());
    }
    release.release();
    EXPECT_EQ(client.Read(false).status, 200);
    EXPECT_TRUE(flood[0]->ServerClosed());
    EXPECT_TRUE(flood[1]->ServerClosed());
}

// A client that sent requests ahead and read nothing had them answered until the system's
// buffers were full (31 catalogue pages of 40), each built on the service's only thread.
TEST_F(HttpConnectionTest, RequestsSentAheadAreAnsweredOnlyAsTheClientReads)
{
    const QByteArray body = Payload(256 * 1024);
    m_service->Answer(QStringLiteral("/big"), 200, "application/octet-stream", body);
    constexpr int kRequests = 30;
    QByteArray requests;
    for (int i = 0; i < kRequests; ++i)
        requests += "GET /big HTTP/1.1\r\nHost: a\r\n\r\n";
    {
        SCOPED_TRACE("a client that reads");
        RawClient client(m_service->Port());
        ASSERT_TRUE(client.Connected());
        client.SendRaw(requests);
        for (int i = 0; i < kRequests; ++i) {
            const RawReply reply = client.Read(false);
            ASSERT_EQ(reply.status, 200) << i;
            ASSERT_EQ(reply.body, body) << i;
        }
    }
    ASSERT_TRUE(WaitForConnections(0));
    m_service->Service().ClearRequestLog();

    HttpLimits limits;
    limits.stalledMs = 500;
    m_service->SetLimits(limits);
    RawClient client(m_service->Port());
    ASSERT_TRUE(client.Connected());
    client.SendRaw(requests);
    // It is dropped as a client that stopped reading; by then the service answered the request
    // whose reply the client's system took in part, and one more.
    ASSERT_TRUE(WaitForConnections(0));
    EXPECT_LE(m_service->Service().RequestLog().size(), 2);
}

// More than 16 KB of blank lines before a request: the first read took only blank lines and
// dropped them, the rest waited in the socket's buffer with nothing to read it, and the
// connection was closed unanswered after 10 s.
TEST_F(HttpConnectionTest, ARequestBehindManyBlankLinesIsAnswered)
{
    const QByteArray blank = QByteArray("\r\n").repeated(12 * 1024); // 24 KB
    const QByteArray get = "GET /ProductDetail.aspx?id=7 HTTP/1.1\r\nHost: a\r\n\r\n";
    const QByteArray head = "HEAD /ProductDetail.aspx?id=7 HTTP/1.1\r\nHost: a\r\n\r\n";
    struct Case
    {
        const char* name;
        QList<QByteArray> writes;
        QList<bool> heads; // the replies expected, true for a HEAD's
    };
    const Case cases[] = {
        { "then a GET", { blank + get }, { false } },
        { "then a HEAD", { blank + head }, { true } },
        { "requests sent ahead", { blank + get + blank + head + blank + blank + get },
            { false, true, false } },
        { "in two writes", { blank.left(8 * 1024), blank + get }, { false } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(m_service->Port());
        ASSERT_TRUE(client.Connected());
        for (const QByteArray& bytes : c.writes)
            client.SendRaw(bytes);
        for (const bool isHead : c.heads) {
            const RawReply reply = client.Read(isHead);
            EXPECT_EQ(reply.status, 200);
            if (!isHead) {
                EXPECT_TRUE(QJsonDocument::fromJson(reply.body).isObject());
            }
        }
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

    // Long work handed to the service's workers that runs until the test lets it go.
    const auto held = std::make_shared<HeldGate>();
    const HeldGate::LetGoAtEnd letGo { held };
    m_service->Run([held](CatalogueService& service) {
        service.AddRoute(QStringLiteral("/held"), ResourceKind::Other, [held](const ServiceRequest&) {
            ServiceReply reply;
            reply.deferred = [held] {
                held->Pass();
                return ServiceReply::Text(200, QStringLiteral("done"));
            };
            return reply;
        });
    });
    std::vector<std::unique_ptr<RawClient>> holders;
    for (int i = 0; i < kServiceWorkers; ++i) {
        holders.push_back(std::make_unique<RawClient>(m_service->Port()));
        ASSERT_TRUE(holders.back()->Connected());
        holders.back()->Send("GET", "/held");
    }
    ASSERT_TRUE(held->WaitUntilArrived(kServiceWorkers, kHangMs))
        << "the workers never took the held work";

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

namespace {

// Connections of our own accepted from clients of the test, in the test's thread.
class ConnectionsOfTheTest
{
public:
    ConnectionsOfTheTest(const HttpLimits& limits, HttpConnection::RequestHandler handler)
        : m_limits(limits)
        , m_handler(std::move(handler))
    {
        m_listening = m_server.listen(QHostAddress::LocalHost);
    }

    bool Listening() const { return m_listening; }
    quint16 Port() const { return m_server.serverPort(); }

    // Takes the next connection a client made; its socket, or null.
    QTcpSocket* Accept()
    {
        if (!m_server.hasPendingConnections() && !m_server.waitForNewConnection(10000))
            return nullptr;
        QTcpSocket* socket = m_server.nextPendingConnection();
        auto* connection = new HttpConnection(socket, m_limits, m_handler, &m_server);
        QObject::connect(connection, &HttpConnection::closed, [this] { ++m_closed; });
        m_connections.emplace_back(connection);
        return socket;
    }

    // Runs the test's event loop until the condition holds.
    template <typename Condition> static bool WaitUntil(Condition condition)
    {
        const QDeadlineTimer deadline(kHangMs);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return true;
    }

    const std::vector<QPointer<HttpConnection>>& Connections() const { return m_connections; }
    int Closed() const { return m_closed; }

private:
    HttpLimits m_limits;
    HttpConnection::RequestHandler m_handler;
    QTcpServer m_server;
    bool m_listening = false;
    std::vector<QPointer<HttpConnection>> m_connections;
    int m_closed = 0;
};

// Answers every request with the body held in memory.
HttpConnection::RequestHandler AnsweringWith(const QByteArray& body)
{
    return [body](HttpConnection* connection, const HttpRequest&) {
        HttpReply reply;
        reply.body = body;
        connection->Reply(reply);
    };
}

// Answers every request with length bytes of the file from offset.
HttpConnection::RequestHandler AnsweringFromFile(const QString& path, qint64 offset, qint64 length)
{
    return [path, offset, length](HttpConnection* connection, const HttpRequest&) {
        HttpReply reply;
        reply.file = std::make_shared<QFile>(path);
        ASSERT_TRUE(reply.file->open(QIODevice::ReadOnly) && reply.file->seek(offset))
            << path.toStdString();
        reply.fileLength = length;
        connection->Reply(reply);
    };
}

// The descriptors this process has open.
int OpenDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

} // namespace

// A reply body held in memory (the catalogue page) was appended to each connection's head, so
// every client that asked for it and read nothing held a copy: 250 clients of a 0.95 MB page took
// the service from 17 MB to 240 MB. The connections share the body and queue it piece by piece.
TEST(HttpConnectionBody, ABodyHeldInMemoryIsSharedNotCopiedIntoEachConnection)
{
    const QByteArray body = Payload(16 * 1024 * 1024);
    ConnectionsOfTheTest connections(HttpLimits {}, AnsweringWith(body));
    ASSERT_TRUE(connections.Listening());
    const qint64 residentBefore = ResidentKiB();
    constexpr int kClients = 4;
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<RawClient>(connections.Port()));
        ASSERT_TRUE(clients.back()->Connected());
        clients.back()->Socket().setReadBufferSize(1); // takes next to nothing
        clients.back()->Send("GET", "/page");
        ASSERT_NE(connections.Accept(), nullptr);
    }
    // Every reply has been started.
    ASSERT_TRUE(ConnectionsOfTheTest::WaitUntil([&connections] {
        const auto& started = connections.Connections();
        return std::all_of(started.begin(), started.end(), [](const HttpConnection* connection) {
            return connection && connection->Order() == HttpConnection::DropOrder::Writing;
        });
    }));
    // Copies would be most of the body each (the system takes a few MB of it at most).
    EXPECT_LT(ResidentKiB() - residentBefore, 24 * 1024)
        << "resident KiB before " << residentBefore << ", now " << ResidentKiB();
}

namespace {

// A client of our own on a plain socket, so that reading does not need the test's event loop;
// with a receive window of about this many bytes when given.
int ConnectRawClient(quint16 port, int window = 0)
{
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client < 0)
        return -1;
    if (window > 0 && ::setsockopt(client, SOL_SOCKET, SO_RCVBUF, &window, sizeof window) != 0) {
        ::close(client);
        return -1;
    }
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(client);
        return -1;
    }
    return client;
}

// A raw client that asked the connections for a reply, once its connection writes it; -1 when
// that did not come to pass.
int AskedRawClient(ConnectionsOfTheTest& connections)
{
    const int client = ConnectRawClient(connections.Port());
    const QByteArray request = "GET /package HTTP/1.1\r\nHost: a\r\n\r\n";
    const bool writing = client >= 0
        && ::send(client, request.constData(), size_t(request.size()), 0) == request.size()
        && connections.Accept() != nullptr && ConnectionsOfTheTest::WaitUntil([&connections] {
               const HttpConnection* connection = connections.Connections().front();
               return connection && connection->Order() == HttpConnection::DropOrder::Writing;
           });
    if (!writing && client >= 0)
        ::close(client);
    return writing ? client : -1;
}

struct RawReplyBytes
{
    QByteArray head;
    QByteArray body;
};

// Reads a reply on a raw client: its head, then a body of bodySize bytes.
RawReplyBytes ReadRawReply(int client, qsizetype bodySize)
{
    QByteArray received;
    while (!received.contains("\r\n\r\n")) {
        const QByteArray more = ReadRaw(client, 1, kHangMs);
        if (more.isEmpty())
            return { received, QByteArray() };
        received += more;
    }
    const qsizetype bodyStart = received.indexOf("\r\n\r\n") + 4;
    received += ReadRaw(client, bodyStart + bodySize - received.size(), kHangMs);
    return { received.left(bodyStart), received.mid(bodyStart) };
}

} // namespace

// Bodies went out piece by piece from the service's thread, a piece for each turn of its event
// loop: fifty clients reading the page kept it busy, and a download beside them took twice as long
// and more. A body now goes out whole while the connection's thread is busy elsewhere.
TEST(HttpConnectionBody, BodiesGoOutWhileTheConnectionsThreadIsBusy)
{
    const QByteArray body = Payload(4 * 1024 * 1024);
    const PayloadFile file(QByteArray(100, 'x') + body);
    ASSERT_TRUE(file.Written());
    for (const bool fromFile : { false, true }) {
        SCOPED_TRACE(fromFile ? "a range of a file" : "a body held in memory");
        ConnectionsOfTheTest connections(HttpLimits {},
            fromFile ? AnsweringFromFile(file.Path(), 100, body.size()) : AnsweringWith(body));
        ASSERT_TRUE(connections.Listening());
        const int client = AskedRawClient(connections);
        ASSERT_GE(client, 0);
        // The test's thread, the connection's own, reads and runs no event loop from here.
        const RawReplyBytes reply = ReadRawReply(client, body.size());
        const QByteArray length = "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        EXPECT_TRUE(reply.head.contains(length)) << reply.head.constData();
        EXPECT_EQ(reply.body.size(), body.size());
        EXPECT_TRUE(reply.body == body);
        ::close(client);
    }
}

// A client that goes while its body is written frees its connection and every descriptor the
// writing took.
TEST(HttpConnectionBody, AClientThatGoesWhileItsBodyIsWrittenFreesItsConnection)
{
    const QByteArray body = Payload(16 * 1024 * 1024);
    ConnectionsOfTheTest connections(HttpLimits {}, AnsweringWith(body));
    ASSERT_TRUE(connections.Listening());
    const int descriptorsBefore = OpenDescriptors();
    const int client = AskedRawClient(connections);
    ASSERT_GE(client, 0);
    EXPECT_FALSE(ReadRaw(client, 1, kHangMs).isEmpty()); // the body is on its way
    ::close(client); // unread bytes: the client's system resets the connection
    const bool closed
        = ConnectionsOfTheTest::WaitUntil([&connections] { return connections.Closed() == 1; });
    EXPECT_TRUE(closed);
    const bool released = ConnectionsOfTheTest::WaitUntil(
        [descriptorsBefore] { return OpenDescriptors() <= descriptorsBefore; });
    EXPECT_TRUE(released) << OpenDescriptors() << " descriptors open, " << descriptorsBefore
                          << " before the client";
}

// A file streamed by the body sender held three descriptors (the socket, the sender's copy of it
// and its copy of the file) where the connection cap counts two.
TEST(HttpConnectionBody, AStreamedFileHoldsOnlyTheSocketAndTheFileOpen)
{
    const QByteArray body = Payload(16 * 1024 * 1024);
    const PayloadFile file(body);
    ASSERT_TRUE(file.Written());
    ConnectionsOfTheTest connections(HttpLimits {}, AnsweringFromFile(file.Path(), 0, body.size()));
    ASSERT_TRUE(connections.Listening());
    // The sender's own descriptor is there before.
    const std::shared_ptr<BodySender> sender = BodySender::Shared(BodySender::Bodies::Files);
    const int descriptorsBefore = OpenDescriptors();
    const int client = AskedRawClient(connections);
    ASSERT_GE(client, 0);
    // The client's socket, the connection's and the file.
    EXPECT_LE(OpenDescriptors() - descriptorsBefore, 3);
    EXPECT_TRUE(ReadRawReply(client, body.size()).body == body);
    ::close(client);
}

// A reply handed to the system whole made its connection idle while the client was still reading
// it, and a flood's newcomer closed it before one idle all along.
TEST(HttpConnectionBody, AReplyTheClientHasNotTakenKeepsItsConnectionWriting)
{
    ConnectionsOfTheTest connections(HttpLimits {}, AnsweringWith(Payload(100 * 1024)));
    ASSERT_TRUE(connections.Listening());
    // A small window: most of the reply waits with the service's system.
    const int client = ConnectRawClient(connections.Port(), 4096);
    ASSERT_GE(client, 0);
    const QByteArray request = "GET /page HTTP/1.1\r\nHost: a\r\n\r\n";
    ASSERT_EQ(::send(client, request.constData(), size_t(request.size()), 0), request.size());
    ASSERT_NE(connections.Accept(), nullptr);
    const QPointer<HttpConnection> connection = connections.Connections().front();
    // The whole reply lies with the system: the connection waits for the next request.
    ASSERT_TRUE(ConnectionsOfTheTest::WaitUntil([&connection] {
        return connection && connection->IsIdle()
            && connection->Order() != HttpConnection::DropOrder::Unused;
    }));
    EXPECT_EQ(connection->Order(), HttpConnection::DropOrder::Writing);
    // Once the client took it all, the connection is idle between requests.
    EXPECT_GT(ReadRaw(client, 100 * 1024 + 1, kHangMs).size(), 100 * 1024);
    EXPECT_TRUE(ConnectionsOfTheTest::WaitUntil([&connection] {
        return connection && connection->Order() == HttpConnection::DropOrder::Idle;
    }));
    ::close(client);
}

// A client that sent requests ahead and closed its socket while the service waited for it to
// take the earlier replies kept its connection until the stall limit (30 s; 56 descriptors down
// to 6 only then): nothing is read from such a client, so nothing told that it went.
TEST(HttpConnectionPipeline, ClientsThatCloseWhileTheirRepliesWaitAreDropped)
{
    HttpLimits limits;
    limits.stalledMs = 10 * kHangMs; // only noticing the close drops them in time
    const QByteArray body(1000, 'x');
    ConnectionsOfTheTest connections(limits, AnsweringWith(body));
    ASSERT_TRUE(connections.Listening());
    const int descriptorsBefore = OpenDescriptors();
    constexpr int kClients = 50;
    const QByteArray requests = QByteArray("GET /a HTTP/1.1\r\nHost: a\r\n\r\n").repeated(500);
    std::vector<int> clients;
    std::vector<QTcpSocket*> sockets;
    for (int i = 0; i < kClients; ++i) {
        // A small window, soon full: the client reads nothing.
        const int client = ConnectRawClient(connections.Port(), 4096);
        ASSERT_GE(client, 0);
        clients.push_back(client);
        ASSERT_GT(::send(client, requests.constData(), size_t(requests.size()), MSG_DONTWAIT), 0);
        sockets.push_back(connections.Accept());
        ASSERT_NE(sockets.back(), nullptr);
    }
    // Each connection has handed its last reply to the system and waits for the client to take
    // the replies before it.
    ASSERT_TRUE(ConnectionsOfTheTest::WaitUntil([&connections, &sockets] {
        for (std::size_t i = 0; i < sockets.size(); ++i) {
            const HttpConnection* connection = connections.Connections()[i];
            if (!connection || connection->Order() != HttpConnection::DropOrder::Writing
                || sockets[i]->bytesToWrite() > 0)
                return false;
        }
        return true;
    }));
    for (const int client : clients)
        ::close(client); // unread replies: the client's system resets the connection
    const bool dropped = ConnectionsOfTheTest::WaitUntil(
        [&connections] { return connections.Closed() == kClients; });
    EXPECT_TRUE(dropped) << connections.Closed() << " of " << kClients << " connections closed";
    const bool released = ConnectionsOfTheTest::WaitUntil(
        [descriptorsBefore] { return OpenDescriptors() <= descriptorsBefore; });
    EXPECT_TRUE(released) << OpenDescriptors() << " descriptors open, " << descriptorsBefore
                          << " before the clients";
}

// The connection read what came with it inside its constructor, before the service had it in its
// list: a client that sent a bad request and went had its connection closed and freed there, and
// the list kept the freed connection.
TEST(HttpConnectionStart, ReadsWhatCameWithTheConnectionOnlyOnceItsOwnerHasIt)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    {
        RawClient client(server.serverPort());
        ASSERT_TRUE(client.Connected());
        client.SendRaw("\x01 garbage\r\n\r\n");
    }
    ASSERT_TRUE(server.waitForNewConnection(10000));
    QTcpSocket* socket = server.nextPendingConnection();
    // The request waits in the socket's buffer, the client has gone.
    ASSERT_TRUE(socket->waitForReadyRead(10000));
    socket->waitForDisconnected(10000);

    int requests = 0;
    auto* connection = new HttpConnection(
        socket, HttpLimits {}, [&requests](HttpConnection*, const HttpRequest&) { ++requests; },
        nullptr);
    QPointer<HttpConnection> alive(connection);
    int closed = 0;
    QObject::connect(connection, &HttpConnection::closed, [&closed] { ++closed; });
    const QDeadlineTimer deadline(60000);
    while (alive && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(alive);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(requests, 0);
    delete alive.data();
}
