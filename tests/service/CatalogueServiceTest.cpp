// The catalogue service over real connections: exact heads, ranges, paths outside its folder,
// the faults tests use, the request log and the catalogue page.

#include "support/LocalCatalogueService.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct RawReply
{
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool closed = false; // the server closed the connection after the reply

    QList<QByteArray> Values(const QByteArray& name) const
    {
        QList<QByteArray> values;
        for (const auto& h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                values.append(h.second);
        }
        return values;
    }
    QByteArray Value(const QByteArray& name) const
    {
        const QList<QByteArray> values = Values(name);
        return values.isEmpty() ? QByteArray() : values.first();
    }
};

// A client that writes requests by hand and reads replies byte for byte.
class RawClient
{
public:
    explicit RawClient(quint16 port) { m_socket.connectToHost(QStringLiteral("127.0.0.1"), port); }

    bool Connected() { return m_socket.waitForConnected(5000); }

    void Send(const QByteArray& method, const QByteArray& target, const QByteArray& extra = {})
    {
        m_socket.write(method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n");
        m_socket.flush();
    }

    // Reads one reply; a HEAD reply has no body whatever its Content-Length says.
    RawReply Read(bool head)
    {
        RawReply reply;
        int end = -1;
        while ((end = m_buffer.indexOf("\r\n\r\n")) < 0) {
            if (!Fill())
                return reply;
        }
        const QList<QByteArray> lines = m_buffer.left(end).split('\n');
        m_buffer.remove(0, end + 4);
        reply.status = lines.value(0).split(' ').value(1).toInt();
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const int colon = line.indexOf(':');
            if (colon > 0)
                reply.headers.append({ line.left(colon).trimmed(), line.mid(colon + 1).trimmed() });
        }
        if (head)
            return reply;
        const QList<QByteArray> lengths = reply.Values("Content-Length");
        if (!lengths.isEmpty()) {
            const qsizetype length = lengths.first().toLongLong();
            while (m_buffer.size() < length && Fill()) { }
            reply.body = m_buffer.left(length);
            m_buffer.remove(0, reply.body.size());
            if (reply.body.size() < length)
                reply.closed = true;
        } else {
            while (Fill()) { }
            reply.body = m_buffer;
            m_buffer.clear();
            reply.closed = true;
        }
        return reply;
    }

    // True when the server has closed the connection (nothing more can arrive).
    bool ServerClosed()
    {
        while (Fill()) { }
        return m_socket.state() != QAbstractSocket::ConnectedState;
    }

private:
    bool Fill()
    {
        if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(10000))
            return false;
        m_buffer += m_socket.readAll();
        return true;
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
};

QByteArray Payload(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

class CatalogueServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.filePath(QStringLiteral("catalogue"));
        m_package = Payload(1000);
        AddItem(QStringLiteral("7"), QStringLiteral("餐椅"), QStringLiteral("家具/餐厅"), m_package);
        AddItem(QStringLiteral("12"), QStringLiteral("<b>实木门</b>"), QStringLiteral("门/室内门"),
            Payload(10));
        AddItem(QStringLiteral("3101"), QStringLiteral("米白砖"), QStringLiteral("瓷砖/地砖"), Payload(5));
        Write(m_dir.filePath(QStringLiteral("secret.txt")), "outside the catalogue");
        // An item file that is a link out of the folder.
        QDir().mkpath(m_root + QStringLiteral("/items/9"));
        QFile::link(m_dir.filePath(QStringLiteral("secret.txt")), m_root + QStringLiteral("/items/9/9.json"));
        QDir().mkpath(m_root + QStringLiteral("/templates"));
        Write(m_root + QStringLiteral("/templates/flat.zip"), "template");
        m_service = std::make_unique<LocalCatalogueService>(m_root);
        ASSERT_TRUE(m_service->IsListening());
    }

    void AddItem(const QString& id, const QString& name, const QString& category, const QByteArray& package)
    {
        const QString folder = m_root + QStringLiteral("/items/") + id;
        QDir().mkpath(folder);
        QJsonObject description;
        description[QStringLiteral("name")] = name;
        description[QStringLiteral("categoryname")] = category;
        description[QStringLiteral("price")] = QStringLiteral("99.00");
        Write(folder + u'/' + id + QStringLiteral(".json"), QJsonDocument(description).toJson());
        Write(folder + u'/' + id + QStringLiteral(".zip"), package);
        Write(folder + QStringLiteral("/preview.png"), "png");
    }

    static void Write(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    RawReply Get(const QByteArray& target, const QByteArray& extra = {})
    {
        RawClient client(m_service->Port());
        EXPECT_TRUE(client.Connected());
        client.Send("GET", target, extra);
        return client.Read(false);
    }

    QTemporaryDir m_dir;
    QString m_root;
    QByteArray m_package;
    std::unique_ptr<LocalCatalogueService> m_service;
};

} // namespace

// A HEAD reply with a body (or a second Content-Length) breaks the next reply on the connection.
TEST_F(CatalogueServiceTest, HeadGivesOneSizeAndTheDateAndKeepsTheConnectionUsable)
{
    RawClient client(m_service->Port());
    ASSERT_TRUE(client.Connected());
    client.Send("HEAD", "/download/downloadmodelfile.aspx?id=7");
    client.Send("GET", "/ProductDetail.aspx?id=7");
    const RawReply head = client.Read(true);
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.Values("Content-Length"), QList<QByteArray> { "1000" });
    const QDateTime modified
        = QFileInfo(m_root + QStringLiteral("/items/7/7.zip")).lastModified();
    EXPECT_EQ(head.Value("Last-Modified"),
        modified.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")).toLatin1());

    const RawReply get = client.Read(false);
    EXPECT_EQ(get.status, 200);
    EXPECT_TRUE(QJsonDocument::fromJson(get.body).isObject()) << get.body.constData();
    EXPECT_EQ(get.Values("Content-Length").size(), 1);
}

TEST_F(CatalogueServiceTest, RangesAreAnsweredWithTheirSliceOnTheWire)
{
    struct Case
    {
        const char* name;
        QByteArray target;
        QByteArray range;
        int status;
        QByteArray contentRange;
        int first;
        int length;
    };
    const Case cases[] = {
        { "first part", "/download/downloadmodelfile.aspx?id=7", "Bytes=0-100", 206,
            "bytes 0-100/1000", 0, 101 },
        { "last part past the end", "/download/downloadmodelfile.aspx?id=7", "Bytes=899-1000",
            206, "bytes 899-999/1000", 899, 101 },
        { "-1-0", "/download/downloadmodelfile.aspx?id=12", "Bytes=-1-0", 206, "bytes 0-0/10", 0,
            1 },
        { "beyond the end", "/download/downloadmodelfile.aspx?id=12", "Bytes=10-20", 416,
            "bytes */10", 0, 0 },
        { "no range", "/download/downloadmodelfile.aspx?id=7", "", 200, "", 0, 1000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RawReply reply = Get(c.target, c.range.isEmpty() ? QByteArray() : "Range: " + c.range + "\r\n");
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.Value("Content-Range"), c.contentRange);
        if (c.status != 416) {
            const QByteArray whole
                = c.target.endsWith("=7") ? m_package : Payload(10);
            EXPECT_EQ(reply.body, whole.mid(c.first, c.length));
        }
    }
}

TEST_F(CatalogueServiceTest, RefusesEverythingOutsideItsFolder)
{
    const QByteArray targets[] = {
        "/ProductDetail.aspx?id=../../secret",
        "/ProductDetail.aspx?id=%2E%2E%2Fsecret",
        "/ProductDetail.aspx?id=9", // a link out of the folder
        "/ProductDetail.aspx?id=",
        "/download/downloadmodelfile.aspx?id=/etc/passwd",
        "/templates/../secret.txt",
        "/templates/%2E%2E%2Fsecret.txt",
        "/wendmoor/previews/..%2F..%2Fsecret.png",
        "/secret.txt",
    };
    for (const QByteArray& target : targets) {
        SCOPED_TRACE(target.constData());
        const RawReply reply = Get(target);
        EXPECT_EQ(reply.status, 404);
        EXPECT_FALSE(reply.body.contains("outside the catalogue"));
    }
    EXPECT_EQ(Get("/templates/flat.zip").body, "template");
}

TEST_F(CatalogueServiceTest, FaultsMisbehaveAsAskedAndOnlyWhereAimed)
{
    ServiceFaults faults;
    faults.kinds = unsigned(ResourceKind::Package);
    faults.status = 500;
    m_service->Service().SetFaults(faults);
    EXPECT_EQ(Get("/download/downloadmodelfile.aspx?id=7").status, 500);
    EXPECT_EQ(Get("/ProductDetail.aspx?id=7").status, 200);

    faults = ServiceFaults {};
    faults.noContentLength = true;
    m_service->Service().SetFaults(faults);
    RawReply reply = Get("/download/downloadmodelfile.aspx?id=7");
    EXPECT_TRUE(reply.Values("Content-Length").isEmpty());
    EXPECT_EQ(reply.body, m_package); // the body ends with the connection
    EXPECT_TRUE(reply.closed);

    faults = ServiceFaults {};
    faults.ignoreRange = true;
    m_service->Service().SetFaults(faults);
    reply = Get("/download/downloadmodelfile.aspx?id=7", "Range: Bytes=99-200\r\n");
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.Value("Content-Range").isEmpty());
    EXPECT_EQ(reply.body, m_package);

    faults = ServiceFaults {};
    faults.cutShortAfter = 10;
    m_service->Service().SetFaults(faults);
    reply = Get("/download/downloadmodelfile.aspx?id=7");
    EXPECT_EQ(reply.Value("Content-Length"), "1000");
    EXPECT_EQ(reply.body, m_package.left(10));
    EXPECT_TRUE(reply.closed);
}

TEST_F(CatalogueServiceTest, HeldAnswersWaitForTheirRelease)
{
    ServiceFaults faults;
    faults.hold = true;
    m_service->Service().SetFaults(faults);
    RawClient client(m_service->Port());
    ASSERT_TRUE(client.Connected());
    client.Send("GET", "/ProductDetail.aspx?id=7");
    ASSERT_TRUE(m_service->WaitForRequests(1));
    EXPECT_EQ(m_service->Service().HeldCount(), 1);
    m_service->Service().SetFaults(ServiceFaults {});
    m_service->Service().ReleaseHeld();
    EXPECT_EQ(client.Read(false).status, 200);
    EXPECT_EQ(m_service->Service().HeldCount(), 0);
}

TEST_F(CatalogueServiceTest, EveryRequestIsLogged)
{
    Get("/download/downloadmodelfile.aspx?id=7", "Range: Bytes=0-100\r\n");
    Get("/nothing");
    const QStringList log = m_service->Service().RequestLog();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0], QStringLiteral("GET /download/downloadmodelfile.aspx?id=7 [Range: Bytes=0-100] -> 206"));
    EXPECT_EQ(log[1], QStringLiteral("GET /nothing -> 404"));
}

TEST_F(CatalogueServiceTest, PageListsEveryItemByCategoryAsDragSources)
{
    const RawReply page = Get("/wendmoor/");
    ASSERT_EQ(page.status, 200);
    const QString html = QString::fromUtf8(page.body);
    for (const char* id : { "7", "12", "3101" })
        EXPECT_TRUE(html.contains(QStringLiteral("data-drag=\"%1\"").arg(QLatin1String(id)))) << id;
    // The item with an unreadable (outside) description is not listed.
    EXPECT_FALSE(html.contains(QStringLiteral("data-drag=\"9\"")));
    // Sections in the store's order, names escaped.
    const qsizetype furniture = html.indexOf(QStringLiteral("<h2>家具</h2>"));
    const qsizetype doors = html.indexOf(QStringLiteral("<h2>门</h2>"));
    const qsizetype tiles = html.indexOf(QStringLiteral("<h2>瓷砖</h2>"));
    EXPECT_TRUE(furniture >= 0 && furniture < doors && doors < tiles);
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;实木门&lt;/b&gt;")));
    EXPECT_TRUE(html.contains(QStringLiteral("previews/7.png")));

    EXPECT_EQ(Get("/wendmoor/previews/7.png").body, "png");
    // A template's card shows the name and picture its folder gives it, else its file name.
    EXPECT_TRUE(html.contains(
        QStringLiteral("<div class=\"nopicture\"></div><div class=\"name\">flat</div>")));
    Write(m_root + QStringLiteral("/templates/flat.json"), R"({"name": "一室一厅"})");
    Write(m_root + QStringLiteral("/templates/flat.png"), "template png");
    const QString named = QString::fromUtf8(Get("/wendmoor/").body);
    EXPECT_TRUE(named.contains(
        QStringLiteral("<img src=\"../templates/flat.png\" alt=\"\" draggable=\"false\">"
                       "<div class=\"name\">一室一厅</div>")));
    const RawReply picture = Get("/templates/flat.png");
    EXPECT_EQ(picture.body, "template png");
    EXPECT_EQ(picture.Value("Content-Type"), "image/png");
    EXPECT_TRUE(Get("/wendmoor/catalogue.js").body.contains("dataTransfer.setData('text/plain'"));
    EXPECT_EQ(Get("/wendmoor/catalogue.css").status, 200);
    const RawReply bare = Get("/wendmoor");
    EXPECT_EQ(bare.status, 301);
    EXPECT_EQ(bare.Value("Location"), "/wendmoor/");
}
