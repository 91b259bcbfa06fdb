// The download of a dropped item against the catalogue service started here: the requests it
// makes, what it leaves in the item folder, and that every failure and a cancel leave no half item.

#include "catalogue/DownloadControl.h"
#include "catalogue/CatalogueAddress.h"
#include "catalogue/ItemPackage.h"
#include "catalogue/ProductRecords.h"
#include "catalogue/ZipUnpack.h"

#include "building/DataModel.h"
#include "support/LocalCatalogueService.h"
#include "support/TestCatalogue.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <set>

namespace {

// What one drop's signals left behind. The error text and user reason are copied at report time,
// so they outlive the control.
struct Result
{
    // Number of FileDownloadFinished signals received. Tests expect exactly 1, or 0 after a
    // cancel.
    int reports = 0;
    // In the failure cases, a failed description step gives "0" and a failed package step gives
    // "-1". A success gives the item's category word.
    QString code;
    QString path;
    MaterialInfo info;
    QString error;
    QString userReason;
    std::vector<std::pair<qint64, qint64>> packageProgress; // (done, total) of kind 2
};

// Each test gets a fresh catalogue holding item 7, a chair whose model sits two folders deep
// beside a texture folder, and item 8, a tile whose package is only its picture. The catalogue is
// served over a local service, with the global data model and product list pointing at this
// fixture.
class DownloadControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_catalogue.IsValid());
        g_pDataModel = &m_model;
        // Empties the global product list, so the record checks and the final count of zero see
        // only what this test's drops added.
        ClearObjectInfos();
        QJsonObject chair = TestCatalogue::Description(QStringLiteral("餐椅"), QStringLiteral("家具/餐厅"));
        chair[QStringLiteral("width")] = 450;
        chair[QStringLiteral("height")] = 900;
        // Entries ending in "/" are folders. The model and its texture sit in models/ and
        // models/tex/, and a success must flatten them into the item folder.
        m_catalogue.AddItem(QStringLiteral("7"), chair,
            { { "models/", {} }, { "models/tex/", {} }, { "models/chair.3ds", "3DS model bytes" },
                { "models/tex/wood.jpg", "wood pixels" } });
        QJsonObject tile = TestCatalogue::Description(QStringLiteral("米白砖"), QStringLiteral("瓷砖/地砖"));
        // The size comes from "spec" here rather than from length and width keys. The tile test
        // expects length 600 and width 300 from it.
        tile[QStringLiteral("spec")] = QStringLiteral("600*300");
        m_catalogue.AddItem(QStringLiteral("8"), tile, { { "8.jpg", "tile pixels" } });
        // The service serves the catalogue folder. Its base is what every control talks to unless
        // a test passes another.
        m_service = std::make_unique<LocalCatalogueService>(m_catalogue.Folder());
        ASSERT_TRUE(m_service->IsListening());
    }
    void TearDown() override
    {
        ClearObjectInfos();
        // m_model dies with the fixture, so the global is reset here to avoid a dangling pointer.
        g_pDataModel = nullptr;
    }

    // Builds a control for one drop, wired to record into m_result. An empty base means the
    // fixture's service.
    std::unique_ptr<DownloadControl> MakeControl(const QString& id, const QUrl& base = QUrl())
    {
        auto control = std::make_unique<DownloadControl>();
        control->SetId(id);
        control->SetModelRoot(m_catalogue.ModelRoot());
        control->SetServiceBase(base.isEmpty() ? m_service->Base() : base);
        control->SetTransferTimeout(10000);
        // The control pointer is captured so the error text and user reason can be read while the
        // report is handled, before the control is destroyed.
        QObject::connect(control.get(), &DownloadControl::FileDownloadFinished,
            [this, c = control.get()](const QString& code, const QString& path, MaterialInfo* info) {
                ++m_result.reports;
                m_result.code = code;
                m_result.path = path;
                m_result.info = *info;
                m_result.error = c->GetErrorText();
                m_result.userReason = c->GetUserReason();
            });
        // Only progress of kind 2 is kept, which these tests treat as the package bar. Other kinds
        // are dropped.
        QObject::connect(control.get(), &DownloadControl::UpdateProgressDialog,
            [this](qint64 kind, qint64 done, qint64 total) {
                if (kind == 2)
                    m_result.packageProgress.emplace_back(done, total);
            });
        return control;
    }

    // Drops the id and waits for its result, as the view does: start, result, quit, wait.
    Result Run(const QString& id, const QUrl& base = QUrl())
    {
        // Reset, so the report count covers this drop only.
        m_result = Result {};
        std::unique_ptr<DownloadControl> control = MakeControl(id, base);
        control->start(QThread::HighestPriority);
        // If no report comes, the test fails, but quit and wait still run so no thread is left
        // behind.
        EXPECT_TRUE(WaitUntil([this] { return m_result.reports > 0; }));
        control->quit();
        // The thread must have finished before the control goes out of scope on return.
        control->wait();
        // Tests that expect reports == 1 would see a duplicate report counted here.
        QCoreApplication::processEvents(); // a second report would come now
        return m_result;
    }

    // Paths under the model root, folders included as their own entries. An empty list means the
    // drop left nothing behind.
    QStringList ModelFiles() const { return m_catalogue.ModelFiles(); }

    QStringList RequestLog() const { return m_service->Service().RequestLog(); }

    TestCatalogue m_catalogue;
    CDataModel m_model;
    std::unique_ptr<LocalCatalogueService> m_service;
    Result m_result;
};

} // namespace

TEST_F(DownloadControlTest, AFurnitureItemIsFetchedUnpackedAndGathered)
{
    const Result result = Run(QStringLiteral("7"));
    EXPECT_EQ(result.reports, 1);
    EXPECT_EQ(result.code, QStringLiteral("家具"));
    // The main file takes the id plus ".3DS" at the top of the item folder, though the package
    // named it chair.3ds two folders down.
    EXPECT_EQ(result.path, m_catalogue.ItemFolder(QStringLiteral("7")) + QStringLiteral("/7.3DS"));
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_DOUBLE_EQ(result.info.m_width, 450.0);
    // The nested model became the main file; its folders are gone.
    // The item's file list, written last, tells it is whole.
    EXPECT_EQ(ModelFiles(), (QStringList { QStringLiteral("7"), QStringLiteral("7/.unpacked"),
                                QStringLiteral("7/7.3DS"), QStringLiteral("7/7.json"),
                                QStringLiteral("7/7.zip"), QStringLiteral("7/wood.jpg") }));
    QFile model(result.path);
    ASSERT_TRUE(model.open(QIODevice::ReadOnly));
    // The bytes are those of models/chair.3ds: the file was moved, not rewritten.
    EXPECT_EQ(model.readAll(), "3DS model bytes");

    // Requests in order: the description's size and body, the package's size, its ten parts.
    const QStringList log = RequestLog();
    // 13 requests: HEAD and GET for the description, HEAD for the package, then kPackageParts (10)
    // part GETs.
    ASSERT_EQ(log.size(), 13);
    const qint64 descriptionSize
        = QFileInfo(m_catalogue.Folder() + QStringLiteral("/items/7/7.json")).size();
    EXPECT_EQ(log[0], QStringLiteral("HEAD /ProductDetail.aspx?id=7 -> 200"));
    // The description comes in one range from 0 to its size, answered 206.
    EXPECT_EQ(log[1], QStringLiteral("GET /ProductDetail.aspx?id=7 [Range: Bytes=0-%1] -> 206").arg(descriptionSize));
    EXPECT_EQ(log[2], QStringLiteral("HEAD /download/downloadmodelfile.aspx?id=7 -> 200"));
    const qint64 packageSize = QFileInfo(m_catalogue.Folder() + QStringLiteral("/items/7/7.zip")).size();
    // Compared as a set because the order of the part requests is not pinned.
    std::set<QString> parts;
    for (int i = 0; i < kPackageParts; ++i) {
        const PackageRange r = PackagePartRange(packageSize, i);
        parts.insert(QStringLiteral("GET /download/downloadmodelfile.aspx?id=7 [Range: %1] -> 206")
                         .arg(QString::fromLatin1(RangeHeaderValue(r.start, r.end))));
    }
    EXPECT_EQ(std::set<QString>(log.begin() + 3, log.end()), parts);

    // The product list and the document's current item know the item.
    ObjectInfo record;
    ASSERT_TRUE(g_objectInfos.FindByValue("id", "7", &record));
    EXPECT_EQ(record.Value("name"), QByteArray("餐椅"));
    EXPECT_EQ(m_model.GetCurrentItem().m_name, QStringLiteral("餐椅"));
    // The bar ends full.
    ASSERT_FALSE(result.packageProgress.empty());
    // Full means the last package update has done equal to total.
    EXPECT_EQ(result.packageProgress.back().first, result.packageProgress.back().second);
}

TEST_F(DownloadControlTest, AnItemOnDiskMakesNoRequest)
{
    ASSERT_EQ(Run(QStringLiteral("7")).code, QStringLiteral("家具"));
    m_service->Service().ClearRequestLog();
    const Result again = Run(QStringLiteral("7"));
    EXPECT_EQ(again.reports, 1);
    EXPECT_EQ(again.code, QStringLiteral("家具"));
    // Not even a HEAD is sent for an item that is whole on disk.
    EXPECT_TRUE(RequestLog().isEmpty()) << RequestLog().join(u'\n').toStdString();
}

// A drop skipped the download whenever the main file existed: after a crash among the unpack's
// moves the restart reported success in milliseconds and the textures never came.
TEST_F(DownloadControlTest, AnItemNotWholeOnDiskIsFetchedAgain)
{
    const QString folder = m_catalogue.ItemFolder(QStringLiteral("7"));
    struct Case
    {
        const char* name;
        std::function<void()> damage;
    };
    // Both cases keep the main file in place, so having the main file alone must not count as
    // whole.
    const Case cases[] = {
        { "a crash among the moves: a texture missing and no file list",
            [&] {
                QFile::remove(folder + QStringLiteral("/wood.jpg"));
                QFile::remove(folder + QStringLiteral("/.unpacked"));
            } },
        { "a texture cut short", [&] { QFile::resize(folder + QStringLiteral("/wood.jpg"), 2); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a freshly fetched item.
        ASSERT_EQ(Run(QStringLiteral("7")).code, QStringLiteral("家具"));
        c.damage();
        m_service->Service().ClearRequestLog();
        const Result again = Run(QStringLiteral("7"));
        EXPECT_EQ(again.code, QStringLiteral("家具"));
        EXPECT_TRUE(again.error.isEmpty()) << again.error.toStdString();
        EXPECT_FALSE(RequestLog().filter(QStringLiteral("downloadmodelfile")).isEmpty());
        QFile texture(folder + QStringLiteral("/wood.jpg"));
        ASSERT_TRUE(texture.open(QIODevice::ReadOnly));
        // The texture comes back with its full bytes from the package.
        EXPECT_EQ(texture.readAll(), "wood pixels");
    }
}

// Items unpacked before there were file lists have none: they are fetched again, and when the
// service cannot be reached they are used as they are, as before.
TEST_F(DownloadControlTest, AnOlderItemWithoutAFileListIsKeptWhenItsPackageCannotBeHad)
{
    const QString folder = m_catalogue.ItemFolder(QStringLiteral("7"));
    ASSERT_EQ(Run(QStringLiteral("7")).code, QStringLiteral("家具"));
    // Without its file list, the folder looks like an item from before file lists existed.
    QFile::remove(folder + QStringLiteral("/.unpacked"));
    ServiceFaults packageError;
    packageError.kinds = unsigned(ResourceKind::Package);
    packageError.status = 500;
    m_service->Service().SetFaults(packageError);
    const Result result = Run(QStringLiteral("7"));
    EXPECT_EQ(result.code, QStringLiteral("家具"));
    EXPECT_EQ(result.path, folder + QStringLiteral("/7.3DS"));
    // After the failure, no file list is written and no file is removed.
    EXPECT_EQ(ModelFiles(), (QStringList { QStringLiteral("7"), QStringLiteral("7/7.3DS"),
                                QStringLiteral("7/7.json"), QStringLiteral("7/7.zip"),
                                QStringLiteral("7/wood.jpg") }));
}

// An item whose unpack was cut short among its moves had no file list, like an item of an older
// version, and was used as it was when its package could not be fetched: placed without its
// textures, reported as a success.
TEST_F(DownloadControlTest, AnItemWhoseUnpackWasCutShortIsNeverUsedAsItIs)
{
    const QString folder = m_catalogue.ItemFolder(QStringLiteral("7"));
    ASSERT_EQ(Run(QStringLiteral("7")).code, QStringLiteral("家具"));
    // The unpack stops at its texture (a folder stands in its way), as a crash there would.
    QFile::remove(folder + QStringLiteral("/wood.jpg"));
    // A folder takes the texture's name, so the direct unpack below cannot place it.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/wood.jpg/in-the-way")));
    // The direct unpack must fail. Unlike merely removing the file list, it must leave the folder
    // in a state that drops refuse to use as it is.
    EXPECT_FALSE(UnpackItemPackage(
        folder + QStringLiteral("/7.zip"), folder, nullptr, QStringLiteral("7.3DS")));
    ASSERT_TRUE(QDir(folder + QStringLiteral("/wood.jpg")).removeRecursively());
    // The main file is still there, yet the drops below must not accept it.
    ASSERT_TRUE(QFileInfo(folder + QStringLiteral("/7.3DS")).isFile());

    ServiceFaults packageError;
    packageError.kinds = unsigned(ResourceKind::Package);
    packageError.status = 500;
    m_service->Service().SetFaults(packageError);
    // Two drops show the refusal holds: a failed drop does not turn the folder into one a later
    // drop accepts.
    for (int drop = 1; drop <= 2; ++drop) {
        SCOPED_TRACE(drop);
        const Result result = Run(QStringLiteral("7"));
        EXPECT_EQ(result.code, QLatin1String(DownloadControl::kPackageFailed));
        EXPECT_FALSE(result.error.isEmpty());
    }

    // With the service up the next drop fetches it whole.
    m_service->Service().SetFaults(ServiceFaults {});
    const Result result = Run(QStringLiteral("7"));
    EXPECT_EQ(result.code, QStringLiteral("家具"));
    EXPECT_TRUE(IsItemWhole(folder, folder + QStringLiteral("/7.3DS")));
    EXPECT_EQ(ModelFiles(),
        (QStringList { QStringLiteral("7"), QStringLiteral("7/.unpacked"),
            QStringLiteral("7/7.3DS"), QStringLiteral("7/7.json"), QStringLiteral("7/7.zip"),
            QStringLiteral("7/wood.jpg") }));
}

// A package over the unpack cap was told as any unpack failure; the user is now told it is too
// large.
TEST_F(DownloadControlTest, APackageTooLargeToUnpackSaysSo)
{
    // Each filler is half the cap plus 1024 bytes. Each alone fits under kMaxZipTotalBytes, but
    // together they exceed it by 2048 bytes.
    const QByteArray zeros(int(kMaxZipTotalBytes / 2 + 1024), '\0');
    m_catalogue.AddItem(QStringLiteral("30"),
        TestCatalogue::Description(QStringLiteral("大柜"), QStringLiteral("家具")),
        { { "30.3DS", "model" }, { "a.jpg", zeros }, { "b.jpg", zeros } });
    const Result result = Run(QStringLiteral("30"));
    EXPECT_EQ(result.code, QLatin1String(DownloadControl::kPackageFailed));
    // The reason text must say the package is too large and name the limit.
    EXPECT_TRUE(result.userReason.contains(QStringLiteral("过大")))
        << result.userReason.toStdString();
    EXPECT_TRUE(result.userReason.contains(QStringLiteral("256 MB")))
        << result.userReason.toStdString();
    // The package was downloaded, but neither it nor any unpacked file may remain.
    EXPECT_TRUE(ModelFiles().isEmpty()) << ModelFiles().join(u' ').toStdString();
}

TEST_F(DownloadControlTest, ADescriptionOnDiskFetchesOnlyThePackage)
{
    QDir().mkpath(m_catalogue.ItemFolder(QStringLiteral("7")));
    QFile::copy(m_catalogue.Folder() + QStringLiteral("/items/7/7.json"),
        m_catalogue.ItemFolder(QStringLiteral("7")) + QStringLiteral("/7.json"));
    EXPECT_EQ(Run(QStringLiteral("7")).code, QStringLiteral("家具"));
    // Every logged request, HEAD included, is for the package. The description on disk is reused.
    for (const QString& line : RequestLog())
        EXPECT_TRUE(line.contains(QLatin1String("downloadmodelfile"))) << line.toStdString();
}

TEST_F(DownloadControlTest, ATileListsItsSizeOnceWhenFirstFetched)
{
    const Result first = Run(QStringLiteral("8"));
    EXPECT_EQ(first.code, QStringLiteral("瓷砖"));
    EXPECT_DOUBLE_EQ(first.info.m_length, 600.0);
    // A second drop of the same tile must not add a second line.
    Run(QStringLiteral("8"));
    QFile list(m_catalogue.ModelRoot() + QStringLiteral("/title.txt"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    // One line: the picture's path relative to the model root, then its length and width.
    EXPECT_EQ(list.readAll(), QByteArray("./model/8/8.jpg 600 300\n"));
}

TEST_F(DownloadControlTest, EveryFailureReportsOnceAndLeavesNoItemFolder)
{
    // A description with a name and no category fails the description step.
    QJsonObject noCategory;
    noCategory[QStringLiteral("name")] = QStringLiteral("无类别");
    m_catalogue.AddItem(QStringLiteral("20"), noCategory, { { "20.3DS", "m" } });
    // A description that is HTML, not JSON, with a package that is not an archive.
    m_catalogue.AddRaw(QStringLiteral("21"), "<html>not found</html>", "x");
    const QJsonObject chair = TestCatalogue::Description(QStringLiteral("椅"), QStringLiteral("家具"));
    // An entry climbing out of the item folder. The check after each case makes sure nothing was
    // written outside it.
    m_catalogue.AddItem(QStringLiteral("22"), chair, { { "22.3DS", "m" }, { "../../../evil.txt", "evil" } });
    {
        // A package whose second entry is damaged.
        const QString path = m_catalogue.AppFolder() + QStringLiteral("/damaged.zip");
        ZipPack zip(path);
        zip.AddFile("23.3DS", "model");
        // The stored CRC is that of other bytes, so extracting this entry fails its check.
        zip.AddFileWithCrc("wood.jpg", "pixels", ZipCrc32("other"));
        zip.Close();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        m_catalogue.AddRaw(QStringLiteral("23"), QJsonDocument(chair).toJson(), file.readAll());
    }
    m_catalogue.AddRaw(QStringLiteral("24"), QJsonDocument(chair).toJson(), "this is no zip archive");
    // A picture item whose package lacks its picture.
    m_catalogue.AddItem(QStringLiteral("25"),
        TestCatalogue::Description(QStringLiteral("砖"), QStringLiteral("瓷砖")), { { "other.jpg", "p" } });

    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QUrl refused(QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort()));
    // The port was just in use and is now closed, so connections to it are refused.
    closed.close();

    struct Case
    {
        const char* name;
        QString id;
        ServiceFaults faults;
        QUrl base;
        const char* code;
    };
    ServiceFaults descriptionError;
    descriptionError.kinds = unsigned(ResourceKind::Description);
    descriptionError.status = 500;
    ServiceFaults packageError;
    packageError.kinds = unsigned(ResourceKind::Package);
    packageError.status = 500;
    ServiceFaults noLength;
    noLength.noContentLength = true;
    ServiceFaults packageCut;
    packageCut.kinds = unsigned(ResourceKind::Package);
    packageCut.cutShortAfter = 20;
    // Every case except the last reports "0" when the description step fails or "-1" when the
    // package step fails. A tile whose picture is missing reports its category word but still
    // carries an error.
    const Case cases[] = {
        { "description 500", QStringLiteral("7"), descriptionError, QUrl(), "0" },
        { "no Content-Length", QStringLiteral("7"), noLength, QUrl(), "0" },
        { "connection refused", QStringLiteral("7"), ServiceFaults {}, refused, "0" },
        { "no such item", QStringLiteral("404"), ServiceFaults {}, QUrl(), "0" },
        { "description without category", QStringLiteral("20"), ServiceFaults {}, QUrl(), "0" },
        { "description not JSON", QStringLiteral("21"), ServiceFaults {}, QUrl(), "0" },
        { "package 500", QStringLiteral("7"), packageError, QUrl(), "-1" },
        { "package cut short", QStringLiteral("7"), packageCut, QUrl(), "-1" },
        { "entry outside the folder", QStringLiteral("22"), ServiceFaults {}, QUrl(), "-1" },
        { "damaged entry", QStringLiteral("23"), ServiceFaults {}, QUrl(), "-1" },
        { "not a zip archive", QStringLiteral("24"), ServiceFaults {}, QUrl(), "-1" },
        { "package without its picture", QStringLiteral("25"), ServiceFaults {}, QUrl(), "瓷砖" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces the faults of the one before.
        m_service->Service().SetFaults(c.faults);
        const Result result = Run(c.id, c.base);
        EXPECT_EQ(result.reports, 1);
        EXPECT_EQ(result.code, QString::fromUtf8(c.code));
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_TRUE(ModelFiles().isEmpty()) << ModelFiles().join(u' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(m_catalogue.AppFolder() + QStringLiteral("/evil.txt")));
    }
    // No failure may add a product record.
    EXPECT_EQ(g_objectInfos.Count(), 0);

    // With the faults gone the same item comes whole: nothing half-done stood in its way.
    m_service->Service().SetFaults(ServiceFaults {});
    EXPECT_EQ(Run(QStringLiteral("7")).code, QStringLiteral("家具"));
}

TEST_F(DownloadControlTest, AFailedPackageKeepsADescriptionThatWasThere)
{
    const QString folder = m_catalogue.ItemFolder(QStringLiteral("7"));
    QDir().mkpath(folder);
    QFile::copy(m_catalogue.Folder() + QStringLiteral("/items/7/7.json"), folder + QStringLiteral("/7.json"));
    ServiceFaults packageError;
    packageError.kinds = unsigned(ResourceKind::Package);
    packageError.status = 500;
    m_service->Service().SetFaults(packageError);
    // The package step failed, so the report is "-1".
    EXPECT_EQ(Run(QStringLiteral("7")).code, QStringLiteral("-1"));
    // The description found on disk is kept. Nothing else is left.
    EXPECT_EQ(ModelFiles(), (QStringList { QStringLiteral("7"), QStringLiteral("7/7.json") }));
}

TEST_F(DownloadControlTest, ADamagedDescriptionOnDiskIsFetchedAgain)
{
    const QString folder = m_catalogue.ItemFolder(QStringLiteral("7"));
    QDir().mkpath(folder);
    // A description on disk that does not parse is fetched again rather than used.
    TestCatalogue::Write(folder + QStringLiteral("/7.json"), "{ broken");
    EXPECT_EQ(Run(QStringLiteral("7")).code, QStringLiteral("家具"));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/7.3DS")));
}

TEST_F(DownloadControlTest, AServiceIgnoringRangeStillDelivers)
{
    ServiceFaults faults;
    faults.ignoreRange = true;
    m_service->Service().SetFaults(faults);
    const Result result = Run(QStringLiteral("7"));
    EXPECT_EQ(result.code, QStringLiteral("家具"));
    QFile package(m_catalogue.ItemFolder(QStringLiteral("7")) + QStringLiteral("/7.zip"));
    // With every part answered by the whole body, the saved package still has exactly the original
    // size, with no bytes repeated.
    EXPECT_EQ(package.size(), QFileInfo(m_catalogue.Folder() + QStringLiteral("/items/7/7.zip")).size());
}

TEST_F(DownloadControlTest, CancelMidDownloadLeavesNothingAndReportsNothing)
{
    ServiceFaults hold;
    hold.kinds = unsigned(ResourceKind::Package);
    hold.hold = true;
    m_service->Service().SetFaults(hold);
    m_result = Result {};
    // Built by hand rather than through Run, so the test can cancel while requests are held.
    std::unique_ptr<DownloadControl> control = MakeControl(QStringLiteral("7"));
    control->start();
    // The description is in; the package's head and parts wait at the service.
    ASSERT_TRUE(WaitUntil([this] { return m_service->Service().HeldCount() >= 1; }));
    control->Cancel();
    control->wait();
    // The test removes the item folder through the control. Afterwards nothing from the cancelled
    // drop may remain.
    control->DeleteDownloadedFiles(QFileInfo(control->GetItemFolder()));
    EXPECT_TRUE(ModelFiles().isEmpty()) << ModelFiles().join(u' ').toStdString();
    // Answers released now reach nobody.
    m_service->Service().SetFaults(ServiceFaults {});
    m_service->Service().ReleaseHeld();
    // Events are processed for up to 20 × 5 ms, so any late report would be delivered and counted.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(m_result.reports, 0);
    EXPECT_TRUE(ModelFiles().isEmpty());
}

TEST_F(DownloadControlTest, AResultOnItsWayWhenCancelledIsDropped)
{
    // The first drop puts the item on disk, so the next one finishes without any request.
    ASSERT_EQ(Run(QStringLiteral("7")).code, QStringLiteral("家具"));
    m_result = Result {};
    std::unique_ptr<DownloadControl> control = MakeControl(QStringLiteral("7"));
    control->start();
    control->wait(); // the item on disk: the result is posted and the thread has ended
    // The thread has finished but its queued report is not yet delivered. The cancel must stop
    // that report from reaching the handler.
    control->Cancel();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_result.reports, 0);
}

TEST_F(DownloadControlTest, OnlyDigitIdsAreFetched)
{
    // A path, a trailing space and an empty id: none of them are digits only.
    for (const char* id : { "../7", "7 ", "" }) {
        SCOPED_TRACE(id);
        const Result result = Run(QString::fromLatin1(id));
        // Refused with "0" before any request, and nothing is written.
        EXPECT_EQ(result.code, QStringLiteral("0"));
        EXPECT_TRUE(RequestLog().isEmpty());
        EXPECT_TRUE(ModelFiles().isEmpty());
    }
}

// What a download's preparation step saw: the view reads a dropped model there, so it must run on
// the download thread for successes only, with the item's files in place, before the report.
TEST_F(DownloadControlTest, ThePreparationStepRunsOnTheDownloadThreadBeforeASuccessIsReported)
{
    struct Call
    {
        QString category;
        QString mainFile;
        bool onDownloadThread = false;
        bool mainFileThere = false;
        // The report count seen when the step ran. Zero proves the step came before the report.
        int reportsBefore = -1;
    };
    std::vector<Call> calls;
    const auto run = [&](const QString& id) {
        m_result = Result {};
        calls.clear();
        std::unique_ptr<DownloadControl> control = MakeControl(id);
        control->SetItemPreparation(
            [&](const QString& category, const QString& mainFile, const std::function<bool()>&) {
                // The step counts as on the download thread when it runs on any thread other than
                // the application's main thread.
                calls.push_back({ category, mainFile, QThread::currentThread() != qApp->thread(),
                    QFileInfo(mainFile).isFile(), m_result.reports });
            });
        control->start();
        EXPECT_TRUE(WaitUntil([this] { return m_result.reports > 0; }));
        control->quit();
        control->wait();
    };
    const QString mainFile = m_catalogue.ItemFolder(QStringLiteral("7")) + QStringLiteral("/7.3DS");
    // The first pass fetches the item and the second finds it whole on disk. The step must run
    // once in each.
    for (const char* when : { "fetched", "on disk" }) {
        SCOPED_TRACE(when);
        run(QStringLiteral("7"));
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].category, QStringLiteral("家具"));
        EXPECT_EQ(calls[0].mainFile, mainFile);
        EXPECT_TRUE(calls[0].onDownloadThread);
        EXPECT_TRUE(calls[0].mainFileThere);
        EXPECT_EQ(calls[0].reportsBefore, 0);
    }

    ServiceFaults packageError;
    packageError.kinds = unsigned(ResourceKind::Package);
    packageError.status = 500;
    m_service->Service().SetFaults(packageError);
    run(QStringLiteral("8"));
    EXPECT_EQ(m_result.code, QStringLiteral("-1"));
    // Item 8's package fails, so the step is never called for a failure.
    EXPECT_TRUE(calls.empty());
}

// A cancel while the preparation runs: the step hears of it, nothing is reported, nothing is left.
TEST_F(DownloadControlTest, ACancelDuringThePreparationReportsNothingAndLeavesNothing)
{
    m_result = Result {};
    // Atomics, because the step writes them on the download thread while the test thread reads
    // them.
    std::atomic<bool> entered { false };
    std::atomic<bool> sawCancel { false };
    std::unique_ptr<DownloadControl> control = MakeControl(QStringLiteral("7"));
    control->SetItemPreparation([&](const QString&, const QString&, const std::function<bool()>& cancelled) {
        entered = true;
        // The deadline ends the loop after 10000 ms if the cancel never shows, so a fault fails
        // the test instead of hanging it.
        QDeadlineTimer deadline(10000);
        while (!cancelled() && !deadline.hasExpired())
            QThread::msleep(1);
        sawCancel = cancelled();
    });
    control->start();
    // The cancel is sent only once the step is running, so it lands during the step.
    ASSERT_TRUE(WaitUntil([&entered] { return entered.load(); }));
    control->Cancel();
    control->wait();
    EXPECT_TRUE(sawCancel);
    control->DeleteDownloadedFiles(QFileInfo(control->GetItemFolder()));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(m_result.reports, 0);
    EXPECT_TRUE(ModelFiles().isEmpty()) << ModelFiles().join(u' ').toStdString();
}
