// The catalogue service over real connections: exact heads, ranges, paths outside its folder,
// the faults tests use, the request log and the catalogue page.

#include "service/DescriptorDrought.h"
#include "service/LogCatcher.h"
#include "service/RawHttpClient.h"
#include "service/WholeSecondFolder.h"
#include "support/LocalCatalogueService.h"

#include <QDateTime>
#include <QDeadlineTimer>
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
#include <ctime>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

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

    // Changes the folder in every way the page shows and checks each in the next page.
    void CheckEveryChangeShows();

    QTemporaryDir m_dir;
    QString m_root;
    QByteArray m_package;
    std::unique_ptr<LocalCatalogueService> m_service;
};

// Rewrites the file where it lies (the same inode; the same size when the words are), replacing
// from by to; false when it cannot be opened.
bool RewriteInPlace(const QString& path, const QByteArray& from, const QByteArray& to)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray text = file.readAll().replace(from, to);
    return file.seek(0) && file.write(text) == text.size();
}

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

// The page is kept between requests; whatever changes in the folder shows in the next one, its
// folders watched or not.
TEST_F(CatalogueServiceTest, PageShowsEveryChangeOfTheFolderInTheNextRequest)
{
    CheckEveryChangeShows();
}

TEST_F(CatalogueServiceTest, PageShowsEveryChangeOfAnUnwatchedFolderInTheNextRequest)
{
    ServiceFaults faults;
    faults.watchLimit = 0;
    m_service->Service().SetFaults(faults);
    CheckEveryChangeShows();
}

void CatalogueServiceTest::CheckEveryChangeShows()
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

// The service refuses every link in its folder, yet the page offered a template that is a link and
// an item whose package is a link: cards whose drop then failed.
TEST_F(CatalogueServiceTest, PageListsOnlyWhatTheServiceServes)
{
    const QString items = m_root + QStringLiteral("/items/");
    AddItem(QStringLiteral("13"), QStringLiteral("沙发"), QStringLiteral("家具/客厅"), Payload(4));
    ASSERT_TRUE(QFile::remove(items + QStringLiteral("13/13.zip")));
    ASSERT_TRUE(
        QFile::link(items + QStringLiteral("7/7.zip"), items + QStringLiteral("13/13.zip")));
    AddItem(QStringLiteral("14"), QStringLiteral("茶几"), QStringLiteral("家具/客厅"), Payload(4));
    ASSERT_TRUE(QFile::remove(items + QStringLiteral("14/14.zip")));
    const QString templates = m_root + QStringLiteral("/templates/");
    ASSERT_TRUE(QFile::link(
        templates + QStringLiteral("flat.zip"), templates + QStringLiteral("inside.zip")));
    Write(m_dir.filePath(QStringLiteral("villa.zip")), "template");
    ASSERT_TRUE(QFile::link(
        m_dir.filePath(QStringLiteral("villa.zip")), templates + QStringLiteral("villa.zip")));

    const QString html = QString::fromUtf8(Get("/wendmoor/").body);
    struct Case
    {
        const char* name;
        QString card; // in the page when listed
        QList<QByteArray> targets; // what a drop of the card fetches
        bool listed;
    };
    const Case cases[] = {
        { "an item", QStringLiteral("data-drag=\"7\""),
            { "/ProductDetail.aspx?id=7", "/download/downloadmodelfile.aspx?id=7" }, true },
        { "an item whose package is a link", QStringLiteral("data-drag=\"13\""),
            { "/ProductDetail.aspx?id=13", "/download/downloadmodelfile.aspx?id=13" }, false },
        { "an item without a package", QStringLiteral("data-drag=\"14\""),
            { "/ProductDetail.aspx?id=14", "/download/downloadmodelfile.aspx?id=14" }, false },
        { "a template", QStringLiteral("data-template=\"../templates/flat.zip\""),
            { "/templates/flat.zip" }, true },
        { "a template linked inside", QStringLiteral("inside.zip"), { "/templates/inside.zip" },
            false },
        { "a template linked outside", QStringLiteral("villa.zip"), { "/templates/villa.zip" },
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(html.contains(c.card), c.listed);
        bool served = true;
        for (const QByteArray& target : c.targets)
            served = Get(target).status == 200 && served;
        EXPECT_EQ(served, c.listed);
    }
}

// The page was kept until a watch reported a change, but no watch sees a description rewritten
// through a hard link from outside the folder, nor a change made on a network share elsewhere.
TEST_F(CatalogueServiceTest, PageShowsAChangeNoWatchReports)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("other")));
    const QString outside = m_dir.filePath(QStringLiteral("other/7.json"));
    ASSERT_EQ(::link(QFile::encodeName(m_root + QStringLiteral("/items/7/7.json")).constData(),
                  QFile::encodeName(outside).constData()),
        0);
    EXPECT_TRUE(Get("/wendmoor/").body.contains("餐椅"));
    EXPECT_TRUE(Get("/wendmoor/").body.contains("餐椅")); // kept
    ASSERT_TRUE(RewriteInPlace(outside, "餐椅", "吧椅")); // the same size
    ASSERT_TRUE(Get("/ProductDetail.aspx?id=7").body.contains("吧椅"));
    const QByteArray page = Get("/wendmoor/").body;
    EXPECT_TRUE(page.contains("吧椅"));
    EXPECT_FALSE(page.contains("餐椅"));
}

// On a file system whose times keep whole seconds (ext3 with 128-byte inodes), a same-size rewrite
// of a watched description within the second of the one before left the old name in the page for
// good, while the description route served the new one.
TEST_F(CatalogueServiceTest, PageShowsEverySameSizeRewriteWhereTimesKeepWholeSeconds)
{
    WholeSecondFolder ext3;
    if (!ext3.IsMounted())
        GTEST_SKIP() << ext3.Reason().toStdString();
    m_service.reset();
    m_root = ext3.Path() + QStringLiteral("/catalogue");
    const auto name = [](int rewrite) {
        return QStringLiteral("餐椅 %1").arg(rewrite, 3, 10, QLatin1Char('0'));
    };
    AddItem(QStringLiteral("7"), name(0), QStringLiteral("家具/餐厅"), Payload(10));
    m_service = std::make_unique<LocalCatalogueService>(m_root);
    ASSERT_TRUE(Get("/wendmoor/").body.contains(name(0).toUtf8()));
    const QString description = m_root + QStringLiteral("/items/7/7.json");
    int withinOneSecond = 0;
    qint64 lastChange = -1;
    for (int rewrite = 1; withinOneSecond < 5; ++rewrite) {
        SCOPED_TRACE(rewrite);
        ASSERT_LT(rewrite, 1000) << "no two rewrites fell within one second";
        ASSERT_TRUE(
            RewriteInPlace(description, name(rewrite - 1).toUtf8(), name(rewrite).toUtf8()));
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(description).constData(), &status), 0);
        const qint64 change = qint64(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec;
        withinOneSecond += change == lastChange;
        lastChange = change;
        ASSERT_TRUE(Get("/ProductDetail.aspx?id=7").body.contains(name(rewrite).toUtf8()));
        EXPECT_TRUE(Get("/wendmoor/").body.contains(name(rewrite).toUtf8()));
    }
    // The folder is let go of before its mount ends.
    m_service.reset();
}

namespace {

// The inodes this process's folder watches hold, as the system lists them.
std::set<qulonglong> WatchedInodes()
{
    std::set<qulonglong> inodes;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const ssize_t length = ::readlink(
            QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target - 1);
        if (length <= 0 || QByteArray(target, length) != "anon_inode:inotify")
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        if (!info.open(QIODevice::ReadOnly))
            continue;
        static const QRegularExpression watch(QStringLiteral("^inotify wd:\\S+ ino:([0-9a-f]+) "));
        for (const QByteArray& line : info.readAll().split('\n')) {
            const QRegularExpressionMatch match = watch.match(QString::fromLatin1(line));
            if (match.hasMatch())
                inodes.insert(match.captured(1).toULongLong(nullptr, 16));
        }
    }
    return inodes;
}

qulonglong Inode(const QString& path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

} // namespace

// Watches of item folders moved out of the catalogue were held for good (408 after one session),
// and links were followed to watch their targets.
TEST_F(CatalogueServiceTest, PageWatchesOnlyTheFoldersItReadsWithoutLinks)
{
    Get("/wendmoor/");
    const std::set<qulonglong> before = WatchedInodes();
    const QString items = m_root + QStringLiteral("/items/");
    EXPECT_EQ(before.count(Inode(items + QStringLiteral("7"))), 1u);
    EXPECT_EQ(before.count(Inode(m_dir.filePath(QStringLiteral("elsewhere")))), 0u);
    EXPECT_EQ(before.count(Inode(m_root + QStringLiteral("/stock/10"))), 0u);
    EXPECT_EQ(before.count(Inode(m_dir.filePath(QStringLiteral("secret.txt")))), 0u);

    const qulonglong moved = Inode(items + QStringLiteral("12"));
    ASSERT_TRUE(QDir().rename(items + QStringLiteral("12"), m_dir.filePath(QStringLiteral("12"))));
    EXPECT_FALSE(Get("/wendmoor/").body.contains("data-drag=\"12\""));
    const std::set<qulonglong> after = WatchedInodes();
    EXPECT_EQ(after.count(moved), 0u);
    EXPECT_EQ(after.count(Inode(items + QStringLiteral("7"))), 1u);
    // The watches of the moved folder and of its files are let go, the others kept.
    std::set<qulonglong> kept = before;
    for (const char* name : { "", "/12.json", "/12.zip", "/preview.png" })
        EXPECT_EQ(kept.erase(Inode(m_dir.filePath(QStringLiteral("12")) + QLatin1String(name))), 1u)
            << name;
    EXPECT_EQ(after, kept);
}

// Where folders could not be watched (the system's watch limit used up by other programs, or a
// catalogue larger than it), the page was built anew for every request: 50 clients fetching it
// pushed each answer past 1.6 s.
TEST_F(CatalogueServiceTest, PageIsKeptWithoutWatchesAndStillShowsChanges)
{
    ServiceFaults faults;
    faults.kinds = unsigned(ResourceKind::Page);
    faults.watchLimit = 0;
    m_service->Service().SetFaults(faults);
    // Building the page opens every item's picture; serving the kept page opens none.
    const int opens = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(opens, 0);
    ASSERT_GE(::inotify_add_watch(opens,
                  QFile::encodeName(m_root + QStringLiteral("/items/7")).constData(), IN_OPEN),
        0);
    const auto pictureOpened = [opens] {
        bool opened = false;
        alignas(inotify_event) char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(opens, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                opened = opened || (event->len > 0 && QByteArray(event->name) == "preview.png");
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
        return opened;
    };
    EXPECT_TRUE(Get("/wendmoor/").body.contains("data-drag=\"7\""));
    EXPECT_TRUE(pictureOpened());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Get("/wendmoor/").body.contains("data-drag=\"7\""));
        EXPECT_FALSE(pictureOpened()) << "request " << i;
    }
    AddItem(QStringLiteral("55"), QStringLiteral("书柜"), QStringLiteral("家具/书房"), Payload(3));
    EXPECT_TRUE(Get("/wendmoor/").body.contains("data-drag=\"55\""));
    ::close(opens);
}

namespace {

// Counts the opens of one file of a folder, as the system reports them.
class OpenCount
{
public:
    OpenCount(const QString& folder, const QByteArray& name)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
        , m_name(name)
    {
        EXPECT_GE(::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN), 0);
    }
    ~OpenCount() { ::close(m_fd); }

    // Opens since the last call.
    int Take()
    {
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && QByteArray(event->name) == m_name)
                    ++opens;
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
        return opens;
    }

private:
    int m_fd;
    QByteArray m_name;
};

} // namespace

// Descriptions dated ahead (a share whose clock runs ahead, an unpacked archive) counted as
// changed a moment ago at every look, and each look read them again.
TEST_F(CatalogueServiceTest, ADescriptionDatedAheadIsReadOncePerChange)
{
    const QString item = m_root + QStringLiteral("/items/7");
    const QString description = item + QStringLiteral("/7.json");
    struct Case
    {
        const char* name;
        int watchLimit;
    };
    const Case cases[] = { { "watched", -1 }, { "not watched", 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_service.reset();
        ServiceFaults faults;
        faults.kinds = unsigned(ResourceKind::Page);
        faults.watchLimit = c.watchLimit;
        const timespec ahead[2]
            = { { std::time(nullptr) + 3600, 0 }, { std::time(nullptr) + 3600, 0 } };
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(description).constData(), ahead, 0), 0);
        m_service = std::make_unique<LocalCatalogueService>(m_root);
        m_service->Service().SetFaults(faults);
        OpenCount opens(item, "7.json");
        EXPECT_TRUE(Get("/wendmoor/").body.contains("餐椅"));
        // Read again while its times may not tell a rewrite apart (a moment), then no more.
        const QDeadlineTimer deadline(120000);
        while (opens.Take() > 0 && !deadline.hasExpired())
            Get("/wendmoor/");
        ASSERT_FALSE(deadline.hasExpired());
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(Get("/wendmoor/").body.contains("餐椅"));
        EXPECT_EQ(opens.Take(), 0);
        // A change still shows in the next page.
        ASSERT_TRUE(RewriteInPlace(description, "餐椅", "吧椅"));
        EXPECT_TRUE(Get("/wendmoor/").body.contains("吧椅"));
        EXPECT_GT(opens.Take(), 0);
        ASSERT_TRUE(RewriteInPlace(description, "吧椅", "餐椅"));
    }
}

// Under a low open-file limit the page's look could open nothing and built an empty page ("no
// products"), or with a few descriptors left a page without items, and kept it; nothing was
// logged.
TEST_F(CatalogueServiceTest, PageIsNeverBuiltFromAFolderItCouldNotRead)
{
    // A sanitizer checking a type for the first time may need descriptors: every step is taken
    // once beforehand, on a service of its own.
    ASSERT_EQ(Get("/wendmoor/").status, 200);
    m_service = std::make_unique<LocalCatalogueService>(m_root);
    LogCatcher log;
    // Connected before descriptors run short: the service could not take a new connection then.
    RawClient client(m_service->Port());
    ASSERT_TRUE(client.Connected());
    client.Send("GET", "/wendmoor/catalogue.css");
    ASSERT_EQ(client.Read(false).status, 200);
    const auto page = [&client] {
        client.Send("GET", "/wendmoor/");
        return client.Read(false);
    };
    // Checked once descriptors are back, as gtest's messages are made then.
    std::vector<RawReply> unavailable;
    {
        const DescriptorDrought drought(0);
        for (int request = 0; request < 3; ++request)
            unavailable.push_back(page());
    }
    for (const RawReply& reply : unavailable) {
        EXPECT_EQ(reply.status, 503);
        EXPECT_EQ(reply.Value("Retry-After"), "1");
    }
    EXPECT_EQ(log.Count(QStringLiteral("ran short")), 1);
    const QByteArray before = page().body;
    ASSERT_TRUE(before.contains("data-drag=\"7\""));
    AddItem(QStringLiteral("55"), QStringLiteral("书柜"), QStringLiteral("家具/书房"), Payload(3));
    // From none to more than a look and a build hold at once: each runs short at another open.
    std::vector<RawReply> answered;
    for (int more = 0; more < 10; ++more) {
        const DescriptorDrought drought(more);
        answered.push_back(page());
    }
    const QByteArray after = page().body;
    ASSERT_TRUE(after.contains("data-drag=\"55\""));
    EXPECT_EQ(answered.front().body, before);
    // The page as it was or as it is: never one that lacks what could not be read.
    for (const RawReply& reply : answered) {
        EXPECT_EQ(reply.status, 200);
        EXPECT_TRUE(reply.body == before || reply.body == after) << reply.body.toStdString();
    }
}

// A page request held every download while the page looked at its folder (a tenth of a second for
// 4,000 items, at each request).
TEST_F(CatalogueServiceTest, DownloadsGoOnWhileThePageLooksAtItsFolder)
{
    ServiceFaults faults;
    faults.kinds = unsigned(ResourceKind::Page);
    faults.lookDelayMs = 10 * 60 * 1000;
    m_service->Service().SetFaults(faults);
    RawClient page(m_service->Port());
    ASSERT_TRUE(page.Connected());
    page.Send("GET", "/wendmoor/");
    RawClient download(m_service->Port());
    ASSERT_TRUE(download.Connected());
    download.Send("HEAD", "/download/downloadmodelfile.aspx?id=7");
    EXPECT_EQ(download.Read(true).Value("Content-Length"), "1000");
    download.Send("GET", "/download/downloadmodelfile.aspx?id=7", "Range: Bytes=0-100\r\n");
    const RawReply range = download.Read(false);
    EXPECT_EQ(range.status, 206);
    EXPECT_EQ(range.body, m_package.left(101));
    EXPECT_EQ(Get("/ProductDetail.aspx?id=7").status, 200);
    // The look is still going on; the service stops all the same (see the fixture's end).
    EXPECT_EQ(page.Socket().bytesAvailable(), 0);
}
