// Bringing downloaded items up to date against the catalogue service started here: which folders
// the check finds outdated, and that an update replaces files only with whole, checked ones.

#include "catalogue/ModelInfoSync.h"

#include "catalogue/ItemPackage.h"
#include "support/LocalCatalogueService.h"
#include "support/TestCatalogue.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The service's files are all of this time.
const QDateTime kServiceTime(QDate(2026, 1, 1), QTime(12, 0, 0));

struct Outcome
{
    int succeeded = 0;
    int failed = 0;
    QString error;
};

class ModelInfoSyncTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_catalogue.IsValid());
        g_modelUpdateMap.clear();
        m_service = std::make_unique<LocalCatalogueService>(m_catalogue.Folder());
        ASSERT_TRUE(m_service->IsListening());
    }
    void TearDown() override { g_modelUpdateMap.clear(); }

    // An item the service serves, its description and package dated kServiceTime; the package
    // holds its model as <id>.3DS, or nested with a texture.
    void Serve(const QString& id, bool nested = false)
    {
        const QJsonObject description = TestCatalogue::Description(QStringLiteral("沙发"), QStringLiteral("家具/客厅"));
        if (nested) {
            m_catalogue.AddItem(id, description,
                { { "models/", {} }, { "models/sofa.3ds", "new model" }, { "models/tex/cloth.jpg", "cloth" } });
        } else {
            m_catalogue.AddItem(id, description, { { (id + QStringLiteral(".3DS")).toUtf8(), "new model" } });
        }
        DateServed(id);
    }
    void DateServed(const QString& id)
    {
        const QString folder = m_catalogue.Folder() + QStringLiteral("/items/") + id + u'/' + id;
        ASSERT_TRUE(TestCatalogue::SetModified(folder + QStringLiteral(".json"), kServiceTime));
        ASSERT_TRUE(TestCatalogue::SetModified(folder + QStringLiteral(".zip"), kServiceTime));
    }
    QString Served(const QString& id, const char* suffix) const
    {
        return m_catalogue.Folder() + QStringLiteral("/items/") + id + u'/' + id + QLatin1String(suffix);
    }
    QString Local(const QString& id, const char* suffix) const
    {
        return m_catalogue.ItemFolder(id) + u'/' + id + QLatin1String(suffix);
    }

    // A downloaded item: an old description, package and model, each file of the given time
    // (invalid: the file is missing).
    void Downloaded(const QString& id, const QDateTime& descriptionTime, const QDateTime& packageTime)
    {
        QDir().mkpath(m_catalogue.ItemFolder(id));
        TestCatalogue::Write(Local(id, ".3DS"), "old model");
        if (descriptionTime.isValid()) {
            TestCatalogue::Write(Local(id, ".json"),
                QJsonDocument(TestCatalogue::Description(QStringLiteral("旧沙发"), QStringLiteral("家具"))).toJson());
            ASSERT_TRUE(TestCatalogue::SetModified(Local(id, ".json"), descriptionTime));
        }
        if (packageTime.isValid()) {
            TestCatalogue::Write(Local(id, ".zip"), m_catalogue.Zip({ { (id + QStringLiteral(".3DS")).toUtf8(), "old model" } }));
            ASSERT_TRUE(TestCatalogue::SetModified(Local(id, ".zip"), packageTime));
        }
    }

    std::unique_ptr<ModelInfoSync> MakeSync()
    {
        auto sync = std::make_unique<ModelInfoSync>();
        sync->SetModelRoot(m_catalogue.ModelRoot());
        sync->SetServiceBase(m_service->Base());
        sync->SetTransferTimeout(10000);
        QObject::connect(sync.get(), &ModelInfoSync::OneModelUpdateSuccess, sync.get(), [this] { ++m_outcome.succeeded; });
        QObject::connect(sync.get(), &ModelInfoSync::OneModelUpdateFailed, sync.get(),
            [this](const QString&, const QString& error) {
                ++m_outcome.failed;
                m_outcome.error = error;
            });
        return sync;
    }

    // Runs the check as the main window does; whether it was announced.
    bool Check(ModelInfoSync& sync)
    {
        bool announced = false;
        QObject::connect(&sync, &ModelInfoSync::InitUpdateDialog, &sync, [&announced] { announced = true; });
        sync.start(QThread::HighestPriority);
        EXPECT_TRUE(sync.wait(20000));
        QCoreApplication::processEvents();
        return announced;
    }

    Outcome Update(ModelInfoSync& sync, const QString& id)
    {
        m_outcome = Outcome {};
        sync.UpdateModel(id, g_modelUpdateMap.value(id));
        EXPECT_TRUE(WaitUntil([this] { return m_outcome.succeeded + m_outcome.failed > 0; }));
        return m_outcome;
    }

    QStringList LeftOvers() const { return m_catalogue.TemporaryFiles(); }

    TestCatalogue m_catalogue;
    std::unique_ptr<LocalCatalogueService> m_service;
    Outcome m_outcome;
};

} // namespace

TEST_F(ModelInfoSyncTest, TheCheckListsWhatIsMissingOrOlderThanTheService)
{
    const QDateTime older = kServiceTime.addSecs(-3600);
    const QDateTime newer = kServiceTime.addSecs(3600);
    // Within the service's second: the same file.
    const QDateTime same = kServiceTime.addMSecs(400);
    struct Case
    {
        const char* id;
        QDateTime description;
        QDateTime package;
    };
    const Case cases[] = {
        { "21", older, older },
        { "22", older, newer },
        { "23", newer, older },
        { "24", same, same },
        { "25", newer, older }, // listed as 0 by an earlier check
        { "26", newer, newer }, // listed as 1 by an earlier check
        { "27", QDateTime(), newer },
    };
    for (const Case& c : cases) {
        Serve(QString::fromLatin1(c.id));
        Downloaded(QString::fromLatin1(c.id), c.description, c.package);
    }
    // Passed over: not a number, or 0; -7 is a number and has no files.
    for (const char* name : { "0", "abc", "12a", "-7" })
        QDir().mkpath(m_catalogue.ItemFolder(QString::fromLatin1(name)));
    TestCatalogue::Write(m_catalogue.ModelRoot() + QStringLiteral("/31"), "a file, not a folder");
    g_modelUpdateMap[QStringLiteral("25")] = 0;
    g_modelUpdateMap[QStringLiteral("26")] = 1;

    std::unique_ptr<ModelInfoSync> sync = MakeSync();
    EXPECT_TRUE(Check(*sync));
    const QMap<QString, int> expected { { QStringLiteral("-7"), 2 }, { QStringLiteral("21"), 2 },
        { QStringLiteral("22"), 0 }, { QStringLiteral("23"), 1 }, { QStringLiteral("25"), 2 },
        { QStringLiteral("26"), 1 }, { QStringLiteral("27"), 0 } };
    EXPECT_EQ(g_modelUpdateMap, expected);
    for (const QString& line : m_service->Service().RequestLog()) {
        EXPECT_TRUE(line.startsWith(QLatin1String("HEAD "))) << line.toStdString();
        for (const char* passed : { "id=0 ", "id=abc", "id=12a", "id=31" })
            EXPECT_FALSE(line.contains(QLatin1String(passed))) << line.toStdString();
    }
    // Folders are looked at in the list's order: the first is the smallest id.
    EXPECT_EQ(sync->NextModel(), QStringLiteral("-7"));
    EXPECT_EQ(sync->GetRemainingCount(), 6);
}

TEST_F(ModelInfoSyncTest, ADateInHttpFormIsNotReadAndOnlyMissingFilesAreOutdated)
{
    Serve(QStringLiteral("41"));
    Serve(QStringLiteral("42"));
    Downloaded(QStringLiteral("41"), kServiceTime.addSecs(-3600), kServiceTime.addSecs(-3600));
    Downloaded(QStringLiteral("42"), kServiceTime.addSecs(-3600), QDateTime());
    ServiceFaults faults;
    faults.httpDates = true;
    m_service->Service().SetFaults(faults);
    std::unique_ptr<ModelInfoSync> sync = MakeSync();
    EXPECT_TRUE(Check(*sync));
    EXPECT_EQ(g_modelUpdateMap, (QMap<QString, int> { { QStringLiteral("42"), 1 } }));
}

TEST_F(ModelInfoSyncTest, NoModelFolderIsAnnouncedAsNothingToUpdate)
{
    ASSERT_TRUE(QDir(m_catalogue.ModelRoot()).removeRecursively());
    std::unique_ptr<ModelInfoSync> sync = MakeSync();
    EXPECT_TRUE(Check(*sync));
    EXPECT_TRUE(g_modelUpdateMap.isEmpty());
}

// A touched item is found, both files fetched, the package unpacked over the old model (its
// nested model taking the main file's place), and the model leaves the list only then; a second
// check finds it up to date.
TEST_F(ModelInfoSyncTest, ATouchedItemIsFetchedAndLeavesTheListWhenUnpacked)
{
    Serve(QStringLiteral("7"), true);
    Downloaded(QStringLiteral("7"), kServiceTime.addSecs(-60), kServiceTime.addSecs(-60));
    std::unique_ptr<ModelInfoSync> sync = MakeSync();
    ASSERT_TRUE(Check(*sync));
    ASSERT_EQ(g_modelUpdateMap.value(QStringLiteral("7"), -1), 2);

    // While the package arrives, the description is in and the model still listed.
    int listedWhilePackageArrives = -1;
    QByteArray descriptionWhilePackageArrives;
    QObject::connect(sync.get(), &ModelInfoSync::UpdateSyncProgressDialog, sync.get(),
        [&](qint64, qint64, const QString& id, qint64 type) {
            if (type == 1 && listedWhilePackageArrives < 0) {
                EXPECT_EQ(id, QStringLiteral("7"));
                listedWhilePackageArrives = g_modelUpdateMap.value(QStringLiteral("7"), -1);
                descriptionWhilePackageArrives = TestCatalogue::Read(Local(QStringLiteral("7"), ".json"));
            }
        });
    QObject::connect(sync.get(), &ModelInfoSync::OneModelUpdateSuccess, sync.get(), [&] {
        EXPECT_EQ(TestCatalogue::Read(Local(QStringLiteral("7"), ".3DS")), "new model") << "listed off before unpacking";
    });
    const Outcome outcome = Update(*sync, QStringLiteral("7"));
    EXPECT_EQ(outcome.succeeded, 1);
    EXPECT_EQ(outcome.failed, 0) << outcome.error.toStdString();
    EXPECT_EQ(listedWhilePackageArrives, 1);
    EXPECT_EQ(descriptionWhilePackageArrives, TestCatalogue::Read(Served(QStringLiteral("7"), ".json")));
    EXPECT_TRUE(g_modelUpdateMap.isEmpty());
    EXPECT_EQ(TestCatalogue::Read(Local(QStringLiteral("7"), ".zip")), TestCatalogue::Read(Served(QStringLiteral("7"), ".zip")));
    EXPECT_TRUE(LeftOvers().isEmpty()) << LeftOvers().join(u' ').toStdString();
    EXPECT_TRUE(sync->NextModel().isEmpty());
    EXPECT_EQ(QDir(m_catalogue.ItemFolder(QStringLiteral("7"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        (QStringList { QStringLiteral("7.3DS"), QStringLiteral("7.json"), QStringLiteral("7.zip"),
            QStringLiteral("cloth.jpg") }));

    // Touching the service's package makes only the package outdated.
    std::unique_ptr<ModelInfoSync> again = MakeSync();
    ASSERT_TRUE(Check(*again));
    EXPECT_TRUE(g_modelUpdateMap.isEmpty());
    ASSERT_TRUE(TestCatalogue::SetModified(Served(QStringLiteral("7"), ".zip"), QDateTime::currentDateTime().addSecs(60)));
    std::unique_ptr<ModelInfoSync> third = MakeSync();
    ASSERT_TRUE(Check(*third));
    EXPECT_EQ(g_modelUpdateMap, (QMap<QString, int> { { QStringLiteral("7"), 1 } }));
}

// An item whose unpack was cut short kept a package newer than the service's, so the check
// never listed it and its half-moved files stayed for good.
TEST_F(ModelInfoSyncTest, AnItemWhoseUnpackWasCutShortIsListedAndUnpackedWhole)
{
    Serve(QStringLiteral("7"), true);
    Downloaded(QStringLiteral("7"), kServiceTime.addSecs(60), kServiceTime.addSecs(60));
    const QString folder = m_catalogue.ItemFolder(QStringLiteral("7"));
    TestCatalogue::Write(folder + QStringLiteral("/7.zip"),
        TestCatalogue::Read(Served(QStringLiteral("7"), ".zip")));
    ASSERT_TRUE(
        TestCatalogue::SetModified(folder + QStringLiteral("/7.zip"), kServiceTime.addSecs(60)));
    // The unpack stops at the texture (a folder stands in its way), as a crash there would.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/cloth.jpg/in-the-way")));
    EXPECT_FALSE(UnpackItemPackage(
        folder + QStringLiteral("/7.zip"), folder, nullptr, QStringLiteral("7.3DS")));
    ASSERT_TRUE(QDir(folder + QStringLiteral("/cloth.jpg")).removeRecursively());

    std::unique_ptr<ModelInfoSync> sync = MakeSync();
    ASSERT_TRUE(Check(*sync));
    ASSERT_EQ(g_modelUpdateMap, (QMap<QString, int> { { QStringLiteral("7"), 1 } }));
    const Outcome outcome = Update(*sync, QStringLiteral("7"));
    EXPECT_EQ(outcome.succeeded, 1);
    EXPECT_EQ(outcome.failed, 0) << outcome.error.toStdString();
    EXPECT_TRUE(IsItemWhole(folder, Local(QStringLiteral("7"), ".3DS")));
    EXPECT_EQ(TestCatalogue::Read(folder + QStringLiteral("/cloth.jpg")), "cloth");
}

// No failure replaces a working file, and the model stays listed with what it still lacks.
TEST_F(ModelInfoSyncTest, AFailedUpdateKeepsTheOldFilesAndTheListEntry)
{
    struct Case
    {
        const char* name;
        QByteArray description; // empty: a good one
        QByteArray package; // empty: a good one
        ServiceFaults faults;
        int listedAfter;
    };
    ServiceFaults packageMissing;
    packageMissing.kinds = unsigned(ResourceKind::Package);
    packageMissing.status = 404;
    ServiceFaults packageCut;
    packageCut.kinds = unsigned(ResourceKind::Package);
    packageCut.cutShortAfter = 5;
    ServiceFaults everythingFails;
    everythingFails.status = 500;
    const Case cases[] = {
        { "error page for the description", "<html>error</html>", {}, {}, 2 },
        { "package missing", {}, {}, packageMissing, 1 },
        { "package cut short", {}, {}, packageCut, 1 },
        { "package is no zip", {}, "PK not really a zip archive", {}, 1 },
        { "service failing", {}, {}, everythingFails, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_modelUpdateMap.clear();
        QDir(m_catalogue.ModelRoot()).removeRecursively();
        const QString id = QStringLiteral("9");
        Serve(id);
        if (!c.description.isEmpty() || !c.package.isEmpty()) {
            const QByteArray description = c.description.isEmpty() ? TestCatalogue::Read(Served(id, ".json")) : c.description;
            const QByteArray package = c.package.isEmpty() ? TestCatalogue::Read(Served(id, ".zip")) : c.package;
            m_catalogue.AddRaw(id, description, package);
            DateServed(id);
        }
        Downloaded(id, kServiceTime.addSecs(-60), kServiceTime.addSecs(-60));
        const QByteArray oldPackage = TestCatalogue::Read(Local(id, ".zip"));
        std::unique_ptr<ModelInfoSync> sync = MakeSync();
        ASSERT_TRUE(Check(*sync));
        m_service->Service().SetFaults(c.faults);
        const Outcome outcome = Update(*sync, id);
        m_service->Service().SetFaults(ServiceFaults {});
        EXPECT_EQ(outcome.failed, 1);
        EXPECT_EQ(outcome.succeeded, 0);
        EXPECT_EQ(g_modelUpdateMap.value(id, -1), c.listedAfter);
        EXPECT_EQ(TestCatalogue::Read(Local(id, ".3DS")), "old model");
        EXPECT_EQ(TestCatalogue::Read(Local(id, ".zip")), oldPackage);
        if (c.listedAfter == 2) {
            EXPECT_NE(TestCatalogue::Read(Local(id, ".json")), TestCatalogue::Read(Served(id, ".json")));
        }
        EXPECT_TRUE(LeftOvers().isEmpty()) << LeftOvers().join(u' ').toStdString();
        // Tried once in this run: the next model is another one.
        EXPECT_TRUE(sync->NextModel().isEmpty());
        EXPECT_EQ(sync->GetFailedCount(), 1);
    }
}

TEST_F(ModelInfoSyncTest, StopDuringThePackageLeavesNoPartialFileAndReportsNothing)
{
    Serve(QStringLiteral("7"));
    Downloaded(QStringLiteral("7"), kServiceTime.addSecs(60), kServiceTime.addSecs(-60));
    std::unique_ptr<ModelInfoSync> sync = MakeSync();
    ASSERT_TRUE(Check(*sync));
    const QByteArray oldPackage = TestCatalogue::Read(Local(QStringLiteral("7"), ".zip"));

    // The package's head goes through; its ten parts wait at the service.
    ServiceFaults hold;
    hold.kinds = unsigned(ResourceKind::Package);
    hold.hold = true;
    m_service->Service().SetFaults(hold);
    m_outcome = Outcome {};
    sync->UpdateModel(QStringLiteral("7"), 1);
    ASSERT_TRUE(WaitUntil([this] { return m_service->Service().HeldCount() >= 1; }));
    m_service->Service().ReleaseHeld();
    ASSERT_TRUE(WaitUntil([this] { return m_service->Service().HeldCount() >= 10; }));
    EXPECT_FALSE(LeftOvers().isEmpty()) << "the package is written under a temporary name";

    sync->Stop();
    EXPECT_TRUE(LeftOvers().isEmpty()) << LeftOvers().join(u' ').toStdString();
    m_service->Service().SetFaults(ServiceFaults {});
    m_service->Service().ReleaseHeld();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(m_outcome.succeeded + m_outcome.failed, 0);
    EXPECT_EQ(TestCatalogue::Read(Local(QStringLiteral("7"), ".zip")), oldPackage);
    EXPECT_EQ(g_modelUpdateMap.value(QStringLiteral("7"), -1), 1);
    EXPECT_TRUE(LeftOvers().isEmpty());
}

// A stop while the check waits for the service ends it soon, and nothing is announced.
TEST_F(ModelInfoSyncTest, StopDuringTheCheckAnnouncesNothing)
{
    Serve(QStringLiteral("7"));
    Downloaded(QStringLiteral("7"), kServiceTime.addSecs(-60), kServiceTime.addSecs(-60));
    ServiceFaults hold;
    hold.hold = true;
    m_service->Service().SetFaults(hold);
    std::unique_ptr<ModelInfoSync> sync = MakeSync();
    bool announced = false;
    QObject::connect(sync.get(), &ModelInfoSync::InitUpdateDialog, sync.get(), [&announced] { announced = true; });
    sync->start();
    ASSERT_TRUE(WaitUntil([this] { return m_service->Service().HeldCount() >= 1; }));
    sync->Stop();
    EXPECT_TRUE(sync->wait(10000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(announced);
    m_service->Service().SetFaults(ServiceFaults {});
    m_service->Service().ReleaseHeld();
}
