// The main window's dialogs, each opened from its button or action: the priced bill of
// materials behind the right pane's price-list button, served by the demo catalogue's service.

#include "shell/MainWindow.h"

#include "billing/AuthorityCheck.h"
#include "billing/MaterialReportDialog.h"
#include "building/DataModel.h"
#include "shell/RightWidget.h"
#include "support/LocalCatalogueService.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int kAnswerWaitMs = 20000;

struct MainWindowDialogsTest : ::testing::Test
{
    QString previousFolder;
    void SetUp() override
    {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        previousFolder = QDir::currentPath();
        QDir::setCurrent(QStringLiteral(WENDMOOR_RESOURCES_DIR));
    }
    void TearDown() override { QDir::setCurrent(previousFolder); }
};

MaterialInfo Bed()
{
    MaterialInfo info;
    info.m_name = QStringLiteral("双人床");
    info.m_customCode = QStringLiteral("WM-1001");
    info.m_categoryName = QStringLiteral("家具/卧室");
    info.m_filePath = QStringLiteral("./model/1001/1001.3ds");
    info.m_price = QStringLiteral("3299.00");
    info.m_unit = QStringLiteral("件");
    info.m_count = 2;
    return info;
}

} // namespace

// The price-list button logs in at the configured service and opens the bill with member prices.
TEST_F(MainWindowDialogsTest, PriceListButtonLogsInAndShowsTheMemberPricedBill)
{
    LocalCatalogueService service(QStringLiteral(WENDMOOR_DEMO_CATALOGUE_DIR));
    ASSERT_TRUE(service.IsListening());
    MainWindow window;
    window.resize(1200, 800);
    window.show();
    g_pDataModel->m_furnitureList.Merge({ Bed() });

    // The service's address comes from the working folder's settings.
    QTemporaryDir work;
    QFile settings(QDir(work.path()).filePath(QStringLiteral("settings.ini")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[services]\npriceService=" + service.Base().toEncoded() + "\n");
    settings.close();
    QDir::setCurrent(work.path());

    window.rightWidget()->exportPriceButton()->click();
    AuthorityCheck* check = window.authorityCheck();
    ASSERT_NE(check, nullptr);
    QLogInDialog* login = check->loginDialog();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(login));
    // A second click brings the same login forward.
    window.rightWidget()->exportPriceButton()->click();
    EXPECT_EQ(window.authorityCheck(), check);

    login->userNameEdit()->setText(QStringLiteral("demo"));
    login->passwordEdit()->setText(QStringLiteral("wendmoor"));
    login->okButton()->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&window] { return window.reportDialog() != nullptr; }, kAnswerWaitMs));
    MaterialReportDialog* bill = window.reportDialog();
    EXPECT_TRUE(bill->isVisible());
    EXPECT_EQ(bill->size(), QSize(800, 600));
    EXPECT_EQ(bill->mode(), QStringLiteral("1"));
    QTableWidget* furniture = bill->furnitureTable();
    EXPECT_EQ(furniture->item(0, 0)->text(), QStringLiteral("双人床"));
    EXPECT_EQ(furniture->item(0, 9)->text(), QStringLiteral("2903.12"));
    EXPECT_EQ(furniture->item(0, 11)->text(), QStringLiteral("5806.24"));
    // The run's checker goes once the bill is shown.
    EXPECT_TRUE(QTest::qWaitFor([&window] { return window.authorityCheck() == nullptr; }));

    bill->close();
    EXPECT_TRUE(QTest::qWaitFor([&window] { return window.reportDialog() == nullptr; }))
        << "a closed bill window stays";
    QDir::setCurrent(QStringLiteral(WENDMOOR_RESOURCES_DIR));
    g_pDataModel->m_furnitureList.Clear();
}
