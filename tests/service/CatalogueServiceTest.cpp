// The catalogue service over real connections: exact heads, ranges, paths outside its folder,
// the faults tests use, the request log and the catalogue page.

#include "service/RawHttpClient.h"
#include "support/LocalCatalogueService.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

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
        // An item folder that is a link out of the folder, and item files that are no regular
        // files: a pipe (its reader would wait for a writer) and a device.
        QDir().mkpath(m_dir.filePath(QStringLiteral("elsewhere")));
        Write(m_dir.filePath(QStringLiteral("elsewhere/8.json")), "outside the catalogue");
        QDir().mkpath(m_root + QStringLiteral("/items"));
        QFile::link(m_dir.filePath(QStringLiteral("elsewhere")), m_root + QStringLiteral("/items/8"));
        QDir().mkpath(m_root + QStringLiteral("/items/6"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(m_root + QStringLiteral("/items/6/6.zip")).constData(), 0600), 0);
        QFile::link(QStringLiteral("/dev/zero"), m_root + QStringLiteral("/items/6/6.json"));
        // An item folder that is a link to a folder inside.
        QDir().mkpath(m_root + QStringLiteral("/stock/10"));
        Write(m_root + QStringLiteral("/stock/10/10.json"), "outside the catalogue");
        QFile::link(m_root + QStringLiteral("/stock/10"), m_root + QStringLiteral("/items/10"));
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
        // Suffix ranges were answered 200 with the whole file.
        { "last bytes", "/download/downloadmodelfile.aspx?id=7", "bytes=-100", 206,
            "bytes 900-999/1000", 900, 100 },
        { "from the size on", "/download/downloadmodelfile.aspx?id=7", "bytes=1000-", 416,
            "bytes */1000", 0, 0 },
        // An invalid range was clamped into a 206 instead of being ignored.
        { "negative start", "/download/downloadmodelfile.aspx?id=7", "bytes=-5-1", 200, "", 0,
            1000 },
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
        "/ProductDetail.aspx?id=8", // in a folder that links out
        "/ProductDetail.aspx?id=10", // in a folder that links to one inside
        "/download/downloadmodelfile.aspx?id=6", // a pipe
        "/ProductDetail.aspx?id=6", // a device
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

// While an item folder was swapped for a link to a folder outside, the description served was now
// and then the file outside: the path was checked, then opened through the link.
TEST_F(CatalogueServiceTest, AnItemFolderSwappedForALinkNeverServesTheFileOutside)
{
    const QByteArray folder = QFile::encodeName(m_root + QStringLiteral("/items/7"));
    const QByteArray link = QFile::encodeName(m_root + QStringLiteral("/items/7-swap"));
    ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("elsewhere")), QString::fromLocal8Bit(link)));
    Write(m_dir.filePath(QStringLiteral("elsewhere/7.json")), "outside the catalogue");
    for (int i = 0; i < 2; ++i) // the file system swaps, and the folder is back in place
        ASSERT_EQ(::renameat2(AT_FDCWD, folder.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE), 0);
    std::atomic<bool> stop { false };
    std::thread swapper([&] {
        while (!stop.load())
            ::renameat2(AT_FDCWD, folder.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE);
    });
    RawClient client(m_service->Port());
    ASSERT_TRUE(client.Connected());
    int served = 0;
    int outside = 0;
    constexpr int kRequests = 3000;
    for (int i = 0; i < kRequests; ++i) {
        client.Send("GET", "/ProductDetail.aspx?id=7");
        const RawReply reply = client.Read(false);
        served += reply.status == 200 ? 1 : 0;
        outside += reply.body.contains("outside the catalogue") ? 1 : 0;
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(outside, 0) << "of " << kRequests << " requests";
    EXPECT_GT(served, 0);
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

// The page is kept between requests; whatever changes in the folder shows in the next one.
TEST_F(CatalogueServiceTest, PageShowsEveryChangeOfTheFolderInTheNextRequest)
{
    const auto page = [this] { return QString::fromUtf8(Get("/wendmoor/").body); };
    struct Case
    {
        const char* name;
        std::function<void()> change;
        QString shown; // in the page after the change
        QString gone; // no longer in it
    };
    const QString items = m_root + QStringLiteral("/items/");
    const Case cases[] = {
        { "a description edited in place",
            [&] {
                QFile file(items + QStringLiteral("7/7.json"));
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                const QByteArray text = file.readAll();
                file.seek(0);
                file.write(QByteArray(text).replace(
                    "\xe9\xa4\x90\xe6\xa4\x85", "\xe5\x90\xa7\xe6\xa4\x85"));
            },
            QStringLiteral("吧椅"), QStringLiteral("餐椅") },
        { "an item added",
            [&] {
                AddItem(QStringLiteral("55"), QStringLiteral("书柜"), QStringLiteral("家具/书房"),
                    Payload(3));
            },
            QStringLiteral("data-drag=\"55\""), QString() },
        { "an item removed",
            [&] { ASSERT_TRUE(QDir(items + QStringLiteral("3101")).removeRecursively()); },
            QString(), QStringLiteral("data-drag=\"3101\"") },
        { "a preview removed",
            [&] { ASSERT_TRUE(QFile::remove(items + QStringLiteral("12/preview.png"))); },
            QString(), QStringLiteral("previews/12.png") },
        { "a description replaced by a renamed file",
            [&] {
                Write(items + QStringLiteral("12/new.json"),
                    R"({"name": "推拉门", "categoryname": "门"})");
                ASSERT_TRUE(QFile::remove(items + QStringLiteral("12/12.json")));
                ASSERT_TRUE(QFile::rename(
                    items + QStringLiteral("12/new.json"), items + QStringLiteral("12/12.json")));
            },
            QStringLiteral("推拉门"), QStringLiteral("实木门") },
        { "a template added",
            [&] { Write(m_root + QStringLiteral("/templates/loft.zip"), "template"); },
            QStringLiteral("<div class=\"name\">loft</div>"), QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = page();
        EXPECT_EQ(page(), before); // kept
        c.change();
        const QString after = page();
        if (!c.shown.isEmpty()) {
            EXPECT_FALSE(before.contains(c.shown));
            EXPECT_TRUE(after.contains(c.shown));
        }
        if (!c.gone.isEmpty()) {
            EXPECT_TRUE(before.contains(c.gone));
            EXPECT_FALSE(after.contains(c.gone));
        }
    }
}
