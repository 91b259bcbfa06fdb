// Single transfers against the catalogue service started here: ranges, whole bodies, failures.

#include "catalogue/CatalogueAddress.h"
#include "catalogue/Download.h"

#include "support/LocalCatalogueService.h"
#include "support/TestCatalogue.h"

#include <QFile>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Builds bytes whose value depends on their index, so a piece written at the wrong offset shows up
// as a mismatch: index 0 gives 7 and index 1 gives 31+7 = 38.
QByteArray Payload(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + i / 256 + 7) & 0xff);
    return bytes;
}

// One record per TransferEnded signal; Start always fills every field, so the defaults are never
// compared.
struct Ended
{
    int part = -1;
    Download::Outcome outcome = Download::Outcome::Failed;
    QString error;
};

class DownloadTest : public ::testing::Test
{
protected:
    // Each catalogue item is named by its size as text (1000, 1003, 10, 5, 0), with an empty JSON
    // description and Payload of that size. The target file is only named here; FetchPackage or
    // the test itself opens it.
    void SetUp() override
    {
        ASSERT_TRUE(m_catalogue.IsValid());
        for (int size : { 1000, 1003, 10, 5, 0 })
            m_catalogue.AddRaw(QString::number(size), "{}", Payload(size));
        m_service = std::make_unique<LocalCatalogueService>(m_catalogue.Folder());
        ASSERT_TRUE(m_service->IsListening());
        m_file.setFileName(m_catalogue.AppFolder() + QStringLiteral("/target"));
    }

    // The item id is the size as text, so PackageUrl(1000) asks for item "1000".
    QUrl PackageUrl(int size) const { return ItemPackageUrl(m_service->Base(), QString::number(size)); }

    // Starts one transfer and records its ends.
    Download* Start(int part, const QUrl& url, qint64 start, qint64 end)
    {
        // The part given here is the one TransferEnded reports back, which lets a record be
        // matched to its range.
        auto* download = new Download(part);
        // Ends and finishes are counted separately so a test can check that one transfer reports
        // each of them exactly once.
        QObject::connect(download, &Download::TransferEnded,
            [this](int p, Download::Outcome outcome, const QString& error) {
                m_ended.push_back({ p, outcome, error });
            });
        QObject::connect(download, &Download::DownloadFinished, [this] { ++m_finished; });
        // The end is inclusive: in EachPieceLandsAtItsOwnPlace, start 99 and end 200 write 102
        // bytes at offset 99.
        download->StartDownload(url, &m_file, start, end);
        return download;
    }

    // The ten parts of a package into a fresh file; waits for all of them.
    void FetchPackage(qint64 size)
    {
        // Closing and reopening with Truncate gives each fetch an empty file, because
        // TenPartsRebuildEachPackageExactly reuses m_file across sizes.
        m_file.close();
        ASSERT_TRUE(m_file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        for (int i = 0; i < kPackageParts; ++i) {
            const PackageRange range = PackagePartRange(size, i);
            Start(i + 1, PackageUrl(int(size)), range.start, range.end);
        }
        // Waits on the finished count rather than on m_ended, so every part has reported before
        // the file is read.
        ASSERT_TRUE(WaitUntil([this] { return m_finished == kPackageParts; }));
    }

    QByteArray FileContent()
    {
        // Flushes before seeking so that bytes written through this QFile are read back.
        m_file.flush();
        m_file.seek(0);
        return m_file.readAll();
    }

    TestCatalogue m_catalogue;
    std::unique_ptr<LocalCatalogueService> m_service;
    QFile m_file;
    std::vector<Ended> m_ended;
    int m_finished = 0;
};

} // namespace

TEST_F(DownloadTest, TenPartsRebuildEachPackageExactly)
{
    // Size 0 is left out here because AnEmptyPackageIsNoPackage covers it.
    for (int size : { 1000, 1003, 10, 5 }) {
        SCOPED_TRACE(size);
        m_ended.clear();
        m_finished = 0;
        // Clearing the log keeps only this size's requests, so the count check below can hold.
        m_service->Service().ClearRequestLog();
        FetchPackage(size);
        EXPECT_EQ(FileContent(), Payload(size));
        for (const Ended& e : m_ended)
            EXPECT_EQ(e.outcome, Download::Outcome::Partial) << e.part << " " << e.error.toStdString();
        // What the service answered for each range.
        const QStringList log = m_service->Service().RequestLog();
        // Expects exactly one request per part, each answered 206 with its own Range header;
        // contains() accepts any arrival order.
        ASSERT_EQ(log.size(), kPackageParts);
        for (int i = 0; i < kPackageParts; ++i) {
            const PackageRange range = PackagePartRange(size, i);
            const QString line = QStringLiteral("GET /download/downloadmodelfile.aspx?id=%1 [Range: %2] -> 206")
                                     .arg(size)
                                     .arg(QString::fromLatin1(RangeHeaderValue(range.start, range.end)));
            EXPECT_TRUE(log.contains(line)) << line.toStdString();
        }
    }
}

TEST_F(DownloadTest, AnEmptyPackageIsNoPackage)
{
    // Every range of a 0-byte package is answered 416, so each part ends Failed and nothing is
    // written.
    FetchPackage(0);
    ASSERT_EQ(m_ended.size(), size_t(kPackageParts));
    for (const Ended& e : m_ended)
        EXPECT_EQ(e.outcome, Download::Outcome::Failed);
    for (const QString& line : m_service->Service().RequestLog())
        EXPECT_TRUE(line.endsWith(QLatin1String("-> 416"))) << line.toStdString();
    EXPECT_TRUE(FileContent().isEmpty());
}

TEST_F(DownloadTest, AServiceIgnoringRangeStillGivesTheWholePackageOnce)
{
    // With ignoreRange the service sends the whole body to every ranged request, so the file must
    // still hold one payload and each transfer reports Whole.
    ServiceFaults faults;
    faults.ignoreRange = true;
    m_service->Service().SetFaults(faults);
    FetchPackage(1000);
    EXPECT_EQ(FileContent(), Payload(1000)); // not ten copies one after another
    for (const Ended& e : m_ended)
        EXPECT_EQ(e.outcome, Download::Outcome::Whole);
}

TEST_F(DownloadTest, EachPieceLandsAtItsOwnPlace)
{
    ASSERT_TRUE(m_file.open(QIODevice::ReadWrite | QIODevice::Truncate));
    m_file.write(QByteArray(1000, 'x'));
    Start(2, PackageUrl(1000), 99, 200);
    ASSERT_TRUE(WaitUntil([this] { return m_finished == 1; }));
    // Worked out: 99 'x' for offsets 0–98, then 102 payload bytes for 99–200, then 799 'x' for
    // 201–999, making 1000 bytes in all.
    const QByteArray expected
        = QByteArray(99, 'x') + Payload(1000).mid(99, 102) + QByteArray(1000 - 201, 'x');
    EXPECT_EQ(FileContent(), expected);
}

TEST_F(DownloadTest, EveryFailureEndsTheTransferOnceAsFailed)
{
    // Listening and then closing finds a local port that nobody serves, so the connection is
    // refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QUrl refused(QStringLiteral("http://127.0.0.1:%1/download/downloadmodelfile.aspx?id=1000")
                           .arg(closed.serverPort()));
    closed.close();

    struct Case
    {
        const char* name;
        ServiceFaults faults;
        QUrl url;
    };
    ServiceFaults error500;
    error500.status = 500;
    ServiceFaults cut;
    cut.cutShortAfter = 10;
    const Case cases[] = {
        { "status 500", error500, PackageUrl(1000) },
        { "no such item", ServiceFaults {}, ItemPackageUrl(m_service->Base(), QStringLiteral("4")) },
        { "body cut short", cut, PackageUrl(1000) },
        { "connection refused", ServiceFaults {}, refused },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_ended.clear();
        m_finished = 0;
        m_service->Service().SetFaults(c.faults);
        m_file.close();
        ASSERT_TRUE(m_file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        Start(1, c.url, 0, 1000);
        // Waits for at least one finish, so a second finish would still be caught by the check
        // below.
        ASSERT_TRUE(WaitUntil([this] { return m_finished >= 1; }));
        QCoreApplication::processEvents(); // a second report would come now
        ASSERT_EQ(m_ended.size(), 1u);
        EXPECT_EQ(m_finished, 1);
        EXPECT_EQ(m_ended[0].outcome, Download::Outcome::Failed);
        EXPECT_FALSE(m_ended[0].error.isEmpty());
    }
}

TEST_F(DownloadTest, ANullFileMakesNoRequest)
{
    // No signals are connected, so the download can be deleted straight after the events run.
    auto* download = new Download(0);
    download->StartDownload(PackageUrl(1000), nullptr, 0, 1000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_service->Service().RequestLog().isEmpty());
    delete download;
}
