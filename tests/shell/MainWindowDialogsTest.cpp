// The main window's dialogs, each opened from its button or action: the priced bill of
// materials behind the right pane's price-list button (served by the demo catalogue's service),
// the Help menu's dialogs and the furniture's model setting.

#include "shell/MainWindow.h"

#include "billing/AuthorityCheck.h"
#include "billing/MaterialReportDialog.h"
#include "building/DataModel.h"
#include "building/Furniture.h"
#include "DemoCatalogue.h"
#include "editing/GLWidget.h"
#include "platform/DesktopOpen.h"
#include "shell/AboutSoftware.h"
#include "shell/HelpCenterDialog.h"
#include "shell/MainViewWidget3.h"
#include "shell/ModelSettingDialog.h"
#include "shell/RightWidget.h"
#include "support/LocalCatalogueService.h"
#include "support/XlsxReader.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <iterator>

#include <gtest/gtest.h>

namespace {

// Upper bound in milliseconds for the bill window to appear after login, which needs an answer
// from the local service.
constexpr int kAnswerWaitMs = 20000;
// Enough hashing to check the password, little enough for a sanitizer build on a busy machine.
constexpr int kTestHashIterations = 1000;

// Every test runs from the resources folder, because help pages are looked up under the current
// path; the folder in use before is restored afterwards.
struct MainWindowDialogsTest : ::testing::Test
{
    QString previousFolder;
    void SetUp() override
    {
        // Set before any window is built, so any QtWebEngine process the dialogs start runs
        // without its sandbox.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        previousFolder = QDir::currentPath();
        QDir::setCurrent(QStringLiteral(WENDMOOR_RESOURCES_DIR));
    }
    void TearDown() override { QDir::setCurrent(previousFolder); }
};

// The desktop as the dialogs reach it: every file and page is recorded, none opened.
struct RecordingDesktop
{
    // Each URL handed to the desktop's URL opener, in call order; tests read the first or last
    // one.
    QList<QUrl> opened;
    RecordingDesktop()
    {
        // The first handler accepts any string and only returns true; the second records each URL.
        // Both report success, so the dialogs never see a failed open.
        DesktopOpen::SetDesktop({ [](const QString&) { return true; },
            [this](const QUrl& url) {
                opened.append(url);
                return true;
            } });
    }
    // Resets the desktop to empty, because the recording lambda captures this object and would
    // outlive it otherwise.
    ~RecordingDesktop() { DesktopOpen::SetDesktop({}); }
};

// Two beds at 3299.00 each; the member-priced bill later shows 2903.12 per bed and 5806.24 for
// both.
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

// Ten 600 x 600 tiles laid on a floor: 3.6 square metres.
MaterialInfo Tiles()
{
    MaterialInfo info;
    info.m_name = QStringLiteral("米白大理石砖");
    info.m_customCode = QStringLiteral("WM-3101");
    info.m_categoryName = QStringLiteral("瓷砖/地砖");
    info.m_filePath = QStringLiteral("./model/3101/3101.jpg");
    info.m_price = QStringLiteral("89.00");
    info.m_unit = QStringLiteral("片");
    info.m_length = 600;
    info.m_width = 600;
    info.m_count = 10;
    // With 10 tiles of 600 by 600 the bill shows 3.6 square metres, that is 10 × 0.6 × 0.6.
    info.m_amount = 36000;
    return info;
}

} // namespace

// The price-list button logs in at the configured service and opens the bill with member prices.
TEST_F(MainWindowDialogsTest, PriceListButtonLogsInAndShowsTheMemberPricedBill)
{
    // The demo catalogue's prices and member, the member hashed lightly.
    QTemporaryDir serviceFolder;
    // The service reads prices and members from this folder; the member file uses few hash
    // iterations so login answers quickly.
    ASSERT_TRUE(QFile::copy(QStringLiteral(WENDMOOR_DEMO_CATALOGUE_DIR "/prices.json"),
        serviceFolder.filePath(QStringLiteral("prices.json"))));
    ASSERT_TRUE(WriteMemberFile(serviceFolder.filePath(QStringLiteral("members.json")),
        { DemoCatalogueMember() }, kTestHashIterations));
    // The test stops early if the local service could not start listening.
    LocalCatalogueService service(serviceFolder.path());
    ASSERT_TRUE(service.IsListening());
    MainWindow window;
    window.resize(1200, 800);
    window.show();
    // Merge adds the bed and the tiles to the global model's lists, which the bill is built from;
    // both lists are cleared at the end for later tests.
    g_pDataModel->m_furnitureList.Merge({ Bed() });
    g_pDataModel->m_materialList.Merge({ Tiles() });
    RecordingDesktop desktop;

    // The service's address comes from the working folder's settings.
    QTemporaryDir work;
    QFile settings(QDir(work.path()).filePath(QStringLiteral("settings.ini")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    // The service URL goes into the [services] section of settings.ini; switching to this folder
    // makes the window read it and places the export here.
    settings.write("[services]\npriceService=" + service.Base().toEncoded() + "\n");
    settings.close();
    QDir::setCurrent(work.path());

    // The first click creates the authority check and its login dialog, not yet the bill.
    window.rightWidget()->exportPriceButton()->click();
    AuthorityCheck* check = window.authorityCheck();
    ASSERT_NE(check, nullptr);
    QLogInDialog* login = check->loginDialog();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(login));
    // A second click brings the same login forward.
    window.rightWidget()->exportPriceButton()->click();
    // A second click while the login is open reuses the same checker instead of making another.
    EXPECT_EQ(window.authorityCheck(), check);

    login->userNameEdit()->setText(QStringLiteral("demo"));
    login->passwordEdit()->setText(QStringLiteral("wendmoor"));
    login->okButton()->click();
    // The login is answered asynchronously, so the bill window is awaited for up to kAnswerWaitMs.
    ASSERT_TRUE(
        QTest::qWaitFor([&window] { return window.reportDialog() != nullptr; }, kAnswerWaitMs));
    MaterialReportDialog* bill = window.reportDialog();
    EXPECT_TRUE(bill->isVisible());
    EXPECT_EQ(bill->size(), QSize(800, 600));
    EXPECT_EQ(bill->mode(), QStringLiteral("1"));
    QTableWidget* furniture = bill->furnitureTable();
    EXPECT_EQ(furniture->item(0, 0)->text(), QStringLiteral("双人床"));
    // Column 9 is the unit price and column 11 the line total: 2 × 2903.12 = 5806.24.
    EXPECT_EQ(furniture->item(0, 9)->text(), QStringLiteral("2903.12"));
    EXPECT_EQ(furniture->item(0, 11)->text(), QStringLiteral("5806.24"));
    // Tiles are priced by the square metre at the member price of the demo catalogue.
    QTableWidget* materials = bill->materialTable();
    EXPECT_EQ(materials->item(0, 8)->text(), QStringLiteral("平方米"));
    // Tiles are priced per square metre: 217.56 × 3.6 = 783.216 in column 12.
    EXPECT_EQ(materials->item(0, 9)->text(), QStringLiteral("217.56"));
    EXPECT_EQ(materials->item(0, 11)->text(), QStringLiteral("3.6"));
    EXPECT_EQ(materials->item(0, 12)->text(), QStringLiteral("783.216"));

    // The export lands under Export/ of the working folder and goes to the spreadsheet application.
    bill->exportButton()->click();
    // Exactly one URL is recorded: the exported spreadsheet, handed to the desktop and not
    // actually opened.
    ASSERT_EQ(desktop.opened.size(), 1);
    const QString exported = desktop.opened.front().toLocalFile();
    EXPECT_EQ(
        QFileInfo(exported).absolutePath(), QDir(work.path()).filePath(QStringLiteral("Export")));
    std::vector<XlsxSheet> sheets;
    QString error;
    ASSERT_TRUE(ReadXlsx(exported, &sheets, &error)) << qPrintable(error);
    ASSERT_EQ(sheets.size(), 2u);
    // Sheet 0 holds the tile row (I2 price, L2 total, K3 the summary label) and sheet 1 the beds'
    // total in K2.
    EXPECT_EQ(sheets[0].At(QStringLiteral("I2"))->value, QStringLiteral("217.56"));
    EXPECT_EQ(sheets[0].At(QStringLiteral("L2"))->value.toDouble(), 783.216);
    EXPECT_EQ(sheets[0].At(QStringLiteral("K3"))->value, QStringLiteral("价格统计"));
    EXPECT_EQ(sheets[1].At(QStringLiteral("K2"))->value.toDouble(), 5806.24);

    // The run's checker goes once the bill is shown.
    EXPECT_TRUE(QTest::qWaitFor([&window] { return window.authorityCheck() == nullptr; }));

    // Closing the bill must clear the window's pointer to it; the message explains a failed wait.
    bill->close();
    EXPECT_TRUE(QTest::qWaitFor([&window] { return window.reportDialog() == nullptr; }))
        << "a closed bill window stays";
    // Leaves the temporary work folder before work removes it at the end of scope, and empties the
    // global lists for later tests.
    QDir::setCurrent(QStringLiteral(WENDMOOR_RESOURCES_DIR));
    g_pDataModel->m_furnitureList.Clear();
    g_pDataModel->m_materialList.Clear();
}

namespace {

// Runs the check on the next modal dialog the action opens, then closes it; false when none came.
bool OnModalDialog(const std::function<void()>& action, const std::function<void(QDialog&)>& check)
{
    // A zero-delay timer runs inside the event loop the modal dialog starts within action(), so
    // check sees the open dialog and seen is set before action() returns.
    bool seen = false;
    QTimer::singleShot(0, [&seen, &check] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        check(*dialog);
        // The check may already have closed the dialog; only a still visible one is rejected,
        // which ends its modal loop so action() returns.
        if (dialog->isVisible())
            dialog->reject();
    });
    action();
    return seen;
}

} // namespace

// Every Help action is live; the help centre opens its pages in the browser and stays open.
TEST_F(MainWindowDialogsTest, HelpMenuOpensTheHelpCentreTheAboutBoxAndTheUpdateNote)
{
    MainWindow window;
    window.show();
    // Each Help action must be enabled; its object name identifies the one that is not.
    for (QAction* action :
        { window.helpCentreAction(), window.checkUpdateAction(), window.aboutAction() })
        EXPECT_TRUE(action->isEnabled()) << qPrintable(action->objectName());

    RecordingDesktop desktop;
    window.helpCentreAction()->trigger();
    HelpCenterDialog* help = window.helpCenterDialog();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_FALSE(help->isModal());
    EXPECT_EQ(help->windowTitle(), QStringLiteral("帮助中心"));
    EXPECT_EQ(help->size(), QSize(622, 307));
    // Triggering again while the help centre is open must return the same dialog, not a second
    // one.
    window.helpCentreAction()->trigger();
    EXPECT_EQ(window.helpCenterDialog(), help) << "a second help centre";

    struct Case
    {
        const char* button;
        const char* page;
    };
    const Case cases[] = {
        { "pushB_interface", "softwareInterface.html" },
        { "pushB_flat", "flat.html" },
        { "pushB_panel", "panel.html" },
        { "pushB_functionKey", "functionKey.html" },
        { "pushB_configuration", "configuration.html" },
    };
    // Each button must carry an icon and hand its page's local file to the desktop while the help
    // centre stays visible.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        auto* button = help->findChild<QPushButton*>(QLatin1String(c.button));
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->icon().isNull()) << "its picture is missing";
        button->click();
        ASSERT_FALSE(desktop.opened.isEmpty());
        const QString page = desktop.opened.last().toLocalFile();
        EXPECT_EQ(
            page, QDir::currentPath() + QStringLiteral("/HelpCenter/") + QLatin1String(c.page));
        // More than 500 bytes, so a nearly empty page fails.
        EXPECT_TRUE(QFileInfo(page).size() > 500) << "the page says too little";
        EXPECT_TRUE(help->isVisible());
    }
    EXPECT_EQ(desktop.opened.size(), int(std::size(cases)));
    // Each page names this application's own commands, and every link between pages works.
    for (const QString& name :
        QDir(QStringLiteral("HelpCenter")).entryList({ QStringLiteral("*.html") })) {
        QFile file(QStringLiteral("HelpCenter/") + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        const QRegularExpression link(QStringLiteral("href=\"([^\"]+)\""));
        for (auto it = link.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            EXPECT_TRUE(QFileInfo::exists(QStringLiteral("HelpCenter/") + target))
                << qPrintable(name + " -> " + target);
        }
    }

    // The cancel button closes the help centre, after which the window must no longer hold it.
    help->findChild<QPushButton*>(QStringLiteral("pushB_cancel"))->click();
    EXPECT_TRUE(QTest::qWaitFor([&window] { return window.helpCenterDialog() == nullptr; }))
        << "a closed help centre stays";

    // The about box runs modally, so it is inspected from inside its own event loop through
    // OnModalDialog.
    EXPECT_TRUE(OnModalDialog([&window] { window.aboutAction()->trigger(); },
        [](QDialog& about) {
            EXPECT_EQ(about.windowTitle(), QStringLiteral("关于软件"));
            EXPECT_EQ(about.size(), QSize(271, 122));
            const QString text
                = about.findChild<QTextEdit*>(QStringLiteral("textEdit"))->toPlainText();
            EXPECT_TRUE(text.contains(QStringLiteral("WendmoorDesign虚拟装修软件")));
            EXPECT_TRUE(text.contains(AboutSoftware::Version()));
            // One version: the printed footer says "WendmoorDesignV1.0" (the box said 0.1).
            EXPECT_TRUE(text.contains(QStringLiteral("版本 1.0"))) << text.toStdString();
            // The fourth line was cut off at the box's bottom.
            auto* box = about.findChild<QTextEdit*>(QStringLiteral("textEdit"));
            // Four text blocks that fit the viewport with no vertical scroll range, so the last
            // line is shown in full.
            EXPECT_EQ(box->document()->blockCount(), 4);
            EXPECT_LE(box->document()->size().height(), box->viewport()->height());
            EXPECT_EQ(box->verticalScrollBar()->maximum(), 0);
            about.findChild<QPushButton*>(QStringLiteral("pushButton"))->click();
            EXPECT_FALSE(about.isVisible());
        }));

    // trigger() returns while the note is still open, so it is shown without a blocking loop and
    // can be found as the active modal widget.
    window.checkUpdateAction()->trigger();
    auto* note = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->windowTitle(), QStringLiteral("检查更新"));
    note->close();
}

// The typed real size becomes the furniture's largest measure.
TEST_F(MainWindowDialogsTest, ModelSettingRescalesTheFurnitureToItsLargestTypedSize)
{
    struct Case
    {
        const char* name;
        const char* length;
        const char* width;
        const char* height;
        float scale; // afterwards; 0: the dialog refuses and stays open
    };
    // The scale becomes the largest of the three parsed sizes; text that does not parse counts as
    // 0, and when no size is positive the dialog warns and stays open.
    const Case cases[] = {
        { "length the largest", "200", "120", "80", 200.0f },
        { "height the largest", "50", "60", "90.5", 90.5f },
        { "text that is no number counts as 0", "abc", "", "75", 75.0f },
        { "equal sizes", "100", "100", "100", 100.0f },
        // Empty fields used to shrink the piece to a point (0.1 cm), its size lost.
        { "nothing typed", "", "", "", 0.0f },
        { "negative sizes", "-5", "-1", "0", 0.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFurniture furniture;
        // One vertex at 1 with scale 100; after OK its first coordinate is expected to equal the
        // new scale, showing the mesh was rescaled too.
        furniture.EditVertices() = { 1.0f, 1.0f, 1.0f };
        furniture.SetScale(100.0f);
        ModelSettingDialog dialog;
        dialog.setFurniture(&furniture);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("模型参数设置对话框"));
        dialog.show();
        dialog.findChild<QLineEdit*>(QStringLiteral("lengthEdit"))
            ->setText(QLatin1String(c.length));
        dialog.findChild<QLineEdit*>(QStringLiteral("widthEdit"))->setText(QLatin1String(c.width));
        dialog.findChild<QLineEdit*>(QStringLiteral("heightEdit"))
            ->setText(QLatin1String(c.height));
        auto* ok = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                       ->button(QDialogButtonBox::Ok);
        EXPECT_EQ(ok->text(), QStringLiteral("确定"));
        ok->click();
        // A zero in the table marks the refused cases: a warning is recorded and the old scale of
        // 100 is kept.
        if (c.scale > 0.0f) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_FLOAT_EQ(furniture.GetScaleFactor(), c.scale);
            EXPECT_FLOAT_EQ(furniture.GetVertices().at(0), c.scale) << "the mesh follows";
        } else {
            EXPECT_TRUE(dialog.isVisible());
            ASSERT_NE(dialog.lastWarning(), nullptr);
            EXPECT_FLOAT_EQ(furniture.GetScaleFactor(), 100.0f);
        }
    }
}

// The furniture bar's parameters button reaches the window, which runs the dialog for that piece.
TEST_F(MainWindowDialogsTest, ParametersButtonOpensTheModelSettingForThePiece)
{
    MainWindow window;
    window.show();
    // The GL view inside the central pane emits the request that the window must answer with the
    // model setting dialog.
    GLWidget* view = window.centralView()->GetGLView();
    ASSERT_NE(view, nullptr);
    CFurniture furniture;
    furniture.EditVertices() = { 1.0f, 1.0f, 1.0f };
    furniture.SetScale(100.0f);
    // Emitting the signal runs the dialog modally; typing 150 for length and accepting must leave
    // the piece scaled to 150.
    EXPECT_TRUE(
        OnModalDialog([view, &furniture] { emit view->modelParameterRequested(&furniture); },
            [](QDialog& dialog) {
                EXPECT_EQ(dialog.objectName(), QStringLiteral("ModelSettingDialog"));
                dialog.findChild<QLineEdit*>(QStringLiteral("lengthEdit"))
                    ->setText(QStringLiteral("150"));
                dialog.accept();
            }));
    EXPECT_FLOAT_EQ(furniture.GetScaleFactor(), 150.0f);
}

// LinesOf40 inserts a newline after every 40 characters but none after a final full line, so 80
// characters give two lines, 81 give three, and 41 Chinese characters wrap after the 40th.
TEST(MainWindowDialogs, ErrorDetailsAreCutIntoLinesOf40)
{
    const QString forty(40, u'x');
    struct Case
    {
        const char* name;
        QString message;
        QString expected;
    };
    const Case cases[] = {
        { "empty", QString(), QString() },
        { "exactly 40", forty, forty },
        { "exactly 80", forty + forty, forty + u'\n' + forty },
        { "81", forty + forty + u'y', forty + u'\n' + forty + u'\n' + u'y' },
        { "Chinese characters count one each", QString(41, u'错'),
            QString(40, u'错') + u'\n' + u'错' },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MainWindow::LinesOf40(c.message), c.expected);
    }
}
