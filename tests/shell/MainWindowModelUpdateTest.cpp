// The main window's 模型信息更新 against the catalogue service started here: the check dialog,
// the update dialog's texts model by model, the message when nothing is newer, and that every
// way out (the last "确定", a cancel, closing the window) ends and deletes the sync thread.

#include "shell/MainWindow.h"

#include "catalogue/CatalogueAddress.h"
#include "catalogue/ModelInfoSync.h"
#include "core/Globals.h"
#include "editing/QDownloadProgressDialog.h"
#include "support/LocalCatalogueService.h"
#include "support/TestCatalogue.h"

#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QDateTime kServiceTime(QDate(2026, 1, 1), QTime(12, 0, 0));

struct MainWindowModelUpdateTest : ::testing::Test
{
    QString previousFolder;
    QString previousCurrentPath;
    QUrl previousBase;
    TestCatalogue catalogue;
    std::unique_ptr<LocalCatalogueService> service;

    void SetUp() override
    {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        previousFolder = QDir::currentPath();
        QDir::setCurrent(QStringLiteral(WENDMOOR_RESOURCES_DIR));
        g_modelUpdateMap.clear();
        service = std::make_unique<LocalCatalogueService>(catalogue.Folder());
        ASSERT_TRUE(service->IsListening());
    }
    void TearDown() override
    {
        g_modelUpdateMap.clear();
        QDir::setCurrent(previousFolder);
    }

    // The window's downloads go to this test's service and model folder.
    void PointAtTheService()
    {
        SetCatalogueServiceBase(service->Base());
        g_szCurrentPath = catalogue.AppFolder();
    }

    // An item served and downloaded; an outdated download is a minute older than the service.
    void Item(const QString& id, bool outdated)
    {
        catalogue.AddItem(id, TestCatalogue::Description(QStringLiteral("书桌"), QStringLiteral("家具/书房")),
            { { (id + QStringLiteral(".3DS")).toUtf8(), "new model" } });
        const QString served = catalogue.Folder() + QStringLiteral("/items/") + id + u'/' + id;
        const QString local = catalogue.ItemFolder(id) + u'/' + id;
        QDir().mkpath(catalogue.ItemFolder(id));
        for (const char* suffix : { ".json", ".zip" }) {
            ASSERT_TRUE(TestCatalogue::SetModified(served + QLatin1String(suffix), kServiceTime));
            ASSERT_TRUE(QFile::copy(served + QLatin1String(suffix), local + QLatin1String(suffix)));
            ASSERT_TRUE(TestCatalogue::SetModified(
                local + QLatin1String(suffix), outdated ? kServiceTime.addSecs(-60) : kServiceTime));
        }
        TestCatalogue::Write(local + QStringLiteral(".3DS"), "old model");
    }

    QStringList PartialFiles() const { return catalogue.TemporaryFiles(); }

    // The update dialog's status line as each step of the window's sync leaves it (the window's
    // own handlers run first).
    static void RecordStatuses(MainWindow& window, QStringList& statuses)
    {
        auto status = [&window, &statuses] {
            if (QDownloadProgressDialog* dialog = window.modelUpdateDialog())
                statuses.append(dialog->m_pStatusLabel->text());
        };
        ModelInfoSync* sync = window.modelSync();
        QObject::connect(sync, &ModelInfoSync::InitUpdateDialog, &window, status);
        QObject::connect(sync, &ModelInfoSync::OneModelUpdateSuccess, &window, status);
        QObject::connect(sync, &ModelInfoSync::OneModelUpdateFailed, &window, status);
    }

    // Starts the update with the service's answers held, so that nothing the sync sends can
    // pass before the test listens; the caller releases them.
    QPointer<ModelInfoSync> StartHeldUpdate(MainWindow& window)
    {
        ServiceFaults hold;
        hold.hold = true;
        service->Service().SetFaults(hold);
        return StartUpdate(window);
    }

    void ReleaseAnswers()
    {
        service->Service().SetFaults(ServiceFaults {});
        service->Service().ReleaseHeld();
    }

    // Waits until the sync has set count statuses. A busy machine may take long over all of them,
    // so the wait is for each step: a status or data of a transfer within a minute of the last.
    static bool WaitForStatuses(MainWindow& window, const QStringList& statuses, int count)
    {
        QObject scope;
        int progress = 0;
        QObject::connect(window.modelSync(), &ModelInfoSync::UpdateSyncProgressDialog, &scope,
            [&progress] { ++progress; });
        while (statuses.size() < count) {
            const qsizetype seen = statuses.size();
            const int seenProgress = progress;
            if (!QTest::qWaitFor([&] { return statuses.size() != seen || progress != seenProgress; }, 60000))
                return false;
        }
        return true;
    }

    // Shows the window, points it at the service and starts the update; the sync it made.
    QPointer<ModelInfoSync> StartUpdate(MainWindow& window)
    {
        window.resize(1200, 800);
        window.show();
        PointAtTheService();
        window.modelInfoUpdateAction()->trigger();
        return window.modelSync();
    }
};

} // namespace

TEST_F(MainWindowModelUpdateTest, OutdatedModelsAreUpdatedOneAfterTheOtherBehindTheUpdateDialog)
{
    Item(QStringLiteral("7"), true);
    Item(QStringLiteral("8"), true);
    Item(QStringLiteral("9"), false);
    MainWindow window;
    ASSERT_TRUE(window.modelInfoUpdateAction()->isEnabled());
    // The sync's first status could come before the test listened, and a fixed 20 s for the
    // whole update ran out on a busy machine.
    QPointer<ModelInfoSync> sync = StartHeldUpdate(window);
    ASSERT_NE(sync, nullptr);
    QProgressDialog* check = window.updateCheckDialog();
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->labelText(), QStringLiteral("检查模型更新"));
    EXPECT_EQ(check->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(check->isVisible());

    QStringList statuses;
    RecordStatuses(window, statuses);
    ReleaseAnswers();

    ASSERT_TRUE(WaitForStatuses(window, statuses, 3)) << statuses.join(u'\n').toStdString();
    EXPECT_EQ(statuses, (QStringList { QStringLiteral("当前更新7,还剩余1个模型待更新"),
                            QStringLiteral("当前更新8,还剩余0个模型待更新"), QStringLiteral("模型更新完毕") }));
    EXPECT_EQ(window.updateCheckDialog(), nullptr);
    QDownloadProgressDialog* dialog = window.modelUpdateDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->m_pProgressBar->value(), 300);
    EXPECT_EQ(dialog->m_pProgressBar->maximum(), 300);
    EXPECT_TRUE(dialog->m_pCloseButton->isVisible());
    EXPECT_TRUE(g_modelUpdateMap.isEmpty());
    for (const char* id : { "7", "8" })
        EXPECT_EQ(TestCatalogue::Read(catalogue.ItemFolder(QLatin1String(id)) + u'/' + QLatin1String(id) + QStringLiteral(".3DS")), "new model");
    EXPECT_EQ(TestCatalogue::Read(catalogue.ItemFolder(QStringLiteral("9")) + QStringLiteral("/9.3DS")), "old model");

    // "确定" closes the dialog and the sync goes with it.
    dialog->m_pCloseButton->click();
    EXPECT_EQ(window.modelSync(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&sync] { return sync.isNull(); })) << "the sync thread is not deleted";
}

// A model whose package is no zip is passed over: the next one is updated, the end says how many
// were not, and the failed one stays listed with its package.
TEST_F(MainWindowModelUpdateTest, AModelThatCannotBeUpdatedIsCountedAtTheEndAndStaysListed)
{
    Item(QStringLiteral("6"), true);
    Item(QStringLiteral("7"), true);
    const QString servedPackage = catalogue.Folder() + QStringLiteral("/items/6/6.zip");
    TestCatalogue::Write(servedPackage, "not a zip archive");
    ASSERT_TRUE(TestCatalogue::SetModified(servedPackage, kServiceTime));
    MainWindow window;
    QPointer<ModelInfoSync> sync = StartHeldUpdate(window);
    ASSERT_NE(sync, nullptr);
    QStringList statuses;
    RecordStatuses(window, statuses);
    ReleaseAnswers();

    ASSERT_TRUE(WaitForStatuses(window, statuses, 3)) << statuses.join(u'\n').toStdString();
    EXPECT_EQ(statuses, (QStringList { QStringLiteral("当前更新6,还剩余1个模型待更新"),
                            QStringLiteral("当前更新7,还剩余0个模型待更新"),
                            QStringLiteral("模型更新完毕，1个模型未能更新，下次检查时再更新") }));
    EXPECT_EQ(g_modelUpdateMap, (QMap<QString, int> { { QStringLiteral("6"), 1 } }));
    EXPECT_EQ(TestCatalogue::Read(catalogue.ItemFolder(QStringLiteral("6")) + QStringLiteral("/6.3DS")), "old model");
    EXPECT_EQ(TestCatalogue::Read(catalogue.ItemFolder(QStringLiteral("7")) + QStringLiteral("/7.3DS")), "new model");
    ASSERT_NE(window.modelUpdateDialog(), nullptr);
    EXPECT_TRUE(window.modelUpdateDialog()->m_pCloseButton->isVisible());
}

TEST_F(MainWindowModelUpdateTest, NothingNewerSaysSoAndEndsTheSync)
{
    Item(QStringLiteral("7"), false);
    MainWindow window;
    QPointer<ModelInfoSync> sync = StartUpdate(window);
    ASSERT_NE(sync, nullptr);
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        box = window.findChild<QMessageBox*>();
        return box && box->isVisible();
    }, 20000));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("模型更新"));
    EXPECT_EQ(box->text(), QStringLiteral("没有需要更新的模型"));
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(window.updateCheckDialog(), nullptr);
    EXPECT_EQ(window.modelUpdateDialog(), nullptr);
    // The thread does not idle until the program ends.
    EXPECT_TRUE(QTest::qWaitFor([&sync] { return sync.isNull(); }));
    box->button(QMessageBox::Ok)->click();

    // The action starts a new check afterwards.
    window.modelInfoUpdateAction()->trigger();
    EXPECT_NE(window.modelSync(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&window] { return window.modelSync() == nullptr; }, 20000));
}

TEST_F(MainWindowModelUpdateTest, CancellingTheUpdateRemovesItsPartialFilesAndClosingTheWindowEndsTheCheck)
{
    Item(QStringLiteral("7"), true);
    {
        // The package's requests wait at the service from the start: a hold set when the list
        // is announced could come after the check thread had already announced it.
        ServiceFaults packageHold;
        packageHold.kinds = unsigned(ResourceKind::Package);
        packageHold.hold = true;
        service->Service().SetFaults(packageHold);
        MainWindow window;
        QPointer<ModelInfoSync> sync = StartUpdate(window);
        ASSERT_NE(sync, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([this] { return service->Service().HeldCount() >= 1; }, 20000));
        service->Service().ReleaseHeld(); // the check's look at the package
        ASSERT_TRUE(QTest::qWaitFor([this, &window] {
            return window.modelUpdateDialog() != nullptr && service->Service().HeldCount() >= 1;
        }, 20000));
        service->Service().ReleaseHeld(); // the package's size
        ASSERT_TRUE(QTest::qWaitFor([this] { return service->Service().HeldCount() >= 10; }, 20000));
        EXPECT_FALSE(PartialFiles().isEmpty());
        ASSERT_NE(window.modelUpdateDialog(), nullptr);
        window.modelUpdateDialog()->reject();
        EXPECT_EQ(window.modelSync(), nullptr);
        EXPECT_TRUE(PartialFiles().isEmpty()) << PartialFiles().join(u' ').toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&sync] { return sync.isNull(); }));
        EXPECT_EQ(g_modelUpdateMap.value(QStringLiteral("7"), -1), 1) << "the description was updated";
        EXPECT_EQ(TestCatalogue::Read(catalogue.ItemFolder(QStringLiteral("7")) + QStringLiteral("/7.3DS")), "old model");
    }
    service->Service().SetFaults(ServiceFaults {});
    service->Service().ReleaseHeld();

    // The check waits for the service when Esc closes its dialog, or the window closes: it is
    // stopped and deleted either way.
    ServiceFaults hold;
    hold.hold = true;
    service->Service().SetFaults(hold);
    QPointer<ModelInfoSync> sync;
    {
        MainWindow window;
        sync = StartUpdate(window);
        ASSERT_TRUE(QTest::qWaitFor([this] { return service->Service().HeldCount() >= 1; }, 20000));
        ASSERT_NE(window.updateCheckDialog(), nullptr);
        QTest::keyClick(window.updateCheckDialog(), Qt::Key_Escape);
        EXPECT_EQ(window.modelSync(), nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&sync] { return sync.isNull(); }));

        sync = StartUpdate(window);
        ASSERT_TRUE(QTest::qWaitFor([this] { return service->Service().HeldCount() >= 2; }, 20000));
    }
    EXPECT_TRUE(sync.isNull());
    service->Service().SetFaults(ServiceFaults {});
    service->Service().ReleaseHeld();
}
