#include "shell/MainWindow.h"

#include "building/DataModel.h"
#include "building/Furniture.h"
#include "building/ModelMan.h"
#include "building/Wall.h"
#include "building/WallJoining.h"
#include "catalogue/ProductRecords.h"
#include "core/Globals.h"
#include "editing/GLWidget.h"
#include "editing/MyFloatUI2.h"
#include "editing/Teminator.h"
#include "projectfiles/XMLTestSupport.h"
#include "render/AutoMapRenderSystem.h"
#include "render/Camera.h"
#include "render/ContextManager.h"
#include "render/ImidientlyRS.h"
#include "render/RenderPath.h"
#include "render/RenderTestSupport.h"
#include "render/Scene.h"
#include "render/ShadowTestSupport.h"
#include "render/TextureMan.h"
#include "shell/ExportCommands.h"
#include "shell/LeftFrame.h"
#include "shell/MainViewWidget3.h"
#include "shell/PlainKeyScope.h"
#include "shell/ProjectCommands.h"
#include "shell/QDisplaySetDialog.h"
#include "shell/RightWidget.h"
#include "shell/StaticObjects.h"
#include "shell/WebView.h"
#include "shell/WindowTitle.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// The window reads its styles and catalogue tree from the working folder: the resources folder
// is laid out as the application's.
struct MainWindowTest : ::testing::Test
{
    QString previousFolder;
    void SetUp() override
    {
        // The catalogue page's engine refuses to start as root inside its sandbox.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        previousFolder = QDir::currentPath();
        QDir::setCurrent(QStringLiteral(WENDMOOR_RESOURCES_DIR));
    }
    void TearDown() override
    {
        MainWindow::SetManagerTrace(nullptr);
        g_stylePath = QStringLiteral("./style/bluestyle");
        QDir::setCurrent(previousFolder);
    }
    // Shows the window as the active one, with its 3D view; false when either fails.
    static bool ShowActive(MainWindow& window)
    {
        window.resize(1200, 800);
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window) && window.centralView()->GetGLView();
    }
    // The plan view with the right pane's wall tool taken, as a user starts drawing walls.
    static void StartDrawingWalls(MainWindow& window)
    {
        CTeminator* editor = CTeminator::GetInstance();
        CScene::GetInstance()->SetViewMode(CScene::kPlanView);
        editor->SetMode(CScene::kPlanView);
        QTest::mouseClick(window.rightWidget()->drawWallButton(), Qt::LeftButton);
        ASSERT_TRUE(editor->IsDrawWallEnabled());
        ASSERT_TRUE(window.rightWidget()->drawWallButton()->isChecked());
    }
};

} // namespace

TEST_F(MainWindowTest, ManagersAreMadeAndDeletedInOrder)
{
    QStringList steps;
    MainWindow::SetManagerTrace([&steps](const QString& step) { steps << step; });
    auto window = std::make_unique<MainWindow>();
    EXPECT_EQ(steps, QStringList({"create data model", "record working directory", "create texture cache",
                          "create context registry", "create model cache"}));
    EXPECT_NE(g_pDataModel, nullptr);
    EXPECT_EQ(g_pDataModel->GetMainWindow(), window.get());
    EXPECT_EQ(g_szCurrentPath, QDir::currentPath());
    EXPECT_NE(g_pTextureMan, nullptr);
    EXPECT_NE(g_pContextManager, nullptr);
    EXPECT_NE(g_pModelMan, nullptr);

    steps.clear();
    window.reset();
    EXPECT_EQ(steps, QStringList({"delete data model", "delete texture cache", "delete context registry",
                          "delete model cache"}));
    EXPECT_EQ(g_pDataModel, nullptr);
    EXPECT_EQ(g_pTextureMan, nullptr);
    EXPECT_EQ(g_pContextManager, nullptr);
    EXPECT_EQ(g_pModelMan, nullptr);
}

TEST_F(MainWindowTest, TitleFollowsWidthAndDocument)
{
    MainWindow window;
    window.resize(1200, 800);
    window.updateWindowTitle();
    EXPECT_EQ(window.windowTitle(), MakeWindowTitle(window.width(), QStringLiteral("新户型")));
    window.setCurrentFile(QStringLiteral("/tmp/house.plan.xml"));
    EXPECT_TRUE(window.windowTitle().endsWith(QStringLiteral(" house.plan")));
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("WendmoorDesign ")));
}

TEST_F(MainWindowTest, ClearingTheDocumentForgetsShownFurnitureAndRecords)
{
    MainWindow window;
    ObjectInfo record;
    record.Set("id", "12");
    AddObjectInfo(record, QStringLiteral("12"));
    CFurniture furniture;
    g_pInfoObject = &furniture;
    g_pDataModel->Clear();
    EXPECT_EQ(g_pInfoObject, nullptr);
    EXPECT_TRUE(g_objectInfos.IsEmpty());
}

TEST_F(MainWindowTest, StylesSwitchFolderSheetAndCheckState)
{
    MainWindow window;
    EXPECT_EQ(window.styleSheet(), QStringLiteral("QMainWindow{min-width:1000px;min-height:700px}"));
    EXPECT_TRUE(window.blueStyleAction()->isChecked());
    EXPECT_FALSE(window.greenStyleAction()->isChecked());

    window.greenStyleAction()->trigger();
    EXPECT_EQ(g_stylePath, QStringLiteral("./style/greenstyle"));
    EXPECT_FALSE(window.styleSheet().isEmpty());
    EXPECT_EQ(window.styleSheet(), ReadStyleSheet(QStringLiteral("./style/greenstyle")));
    // The style file keeps the minimum window size.
    EXPECT_TRUE(window.styleSheet().contains(QStringLiteral("min-width: 1000px")));
    EXPECT_TRUE(window.greenStyleAction()->isChecked());
    EXPECT_FALSE(window.blueStyleAction()->isChecked());

    // Choosing the checked style again keeps it checked.
    window.blueStyleAction()->trigger();
    window.blueStyleAction()->trigger();
    EXPECT_TRUE(window.blueStyleAction()->isChecked());
    EXPECT_EQ(g_stylePath, QStringLiteral("./style/bluestyle"));
}

// The catalogue pane covered the lower half of the "三维视图" tab, and slid out it left a sliver
// of the page beside its own strip. It was 1500 pixels high, reaching below the window.
TEST_F(MainWindowTest, TheCataloguePaneLeavesTheTabsFreeAndSlidesOutToItsStrip)
{
    MainWindow window;
    ASSERT_TRUE(ShowActive(window));
    MainViewWidget3* pane = window.centralView();
    LeftFrame* frame = window.leftFrame();
    const auto barBottom = [pane] {
        const QTabBar* bar = pane->GetTabWidget()->tabBar();
        return bar->mapTo(pane, QPoint(0, bar->height())).y();
    };
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->GetTabWidget()->tabText(0), QStringLiteral("三维视图"));
    EXPECT_GE(frame->y(), barBottom());
    EXPECT_LE(frame->y(), barBottom() + 2);
    EXPECT_EQ(frame->geometry().bottom(), pane->height() - 1);

    QEvent leave(QEvent::HoverLeave);
    QCoreApplication::sendEvent(frame, &leave);
    ASSERT_TRUE(QTest::qWaitFor(
        [frame] { return frame->geometry().right() == LeftFrame::kVisibleStrip - 1; }));
    const QWidget* page = frame->GetScrollArea() ? static_cast<QWidget*>(frame->GetScrollArea())
                                                 : frame->GetWebView();
    EXPECT_LE(page->mapTo(pane, QPoint(page->width(), 0)).x(), 0) << "the page shows in the strip";

    // Full screen hides the tabs: the pane moves up with them, and back down after.
    window.toggleFullScreen();
    QCoreApplication::processEvents();
    EXPECT_LE(frame->y(), barBottom() + 2);
    EXPECT_EQ(frame->geometry().bottom(), pane->height() - 1);
    window.toggleFullScreen();
    QCoreApplication::processEvents();
    EXPECT_GE(frame->y(), barBottom());
    EXPECT_EQ(frame->geometry().bottom(), pane->height() - 1);
}

TEST_F(MainWindowTest, MenusHoldEveryCommandAndItsActionIsLive)
{
    MainWindow window;
    const QList<QMenu*> menus = window.menus();
    ASSERT_EQ(menus.size(), 7);
    const QString titles[] = {QStringLiteral("文件"), QStringLiteral("户型"), QStringLiteral("视图"), QStringLiteral("摄像机"),
        QStringLiteral("外观"), QStringLiteral("用户"), QStringLiteral("帮助")};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(menus[i]->title(), titles[i]);
    EXPECT_EQ(menus[0]->actions().size(), 10);
    EXPECT_EQ(menus[0]->actions().at(2)->text(), QStringLiteral("打开xml"));
    EXPECT_TRUE(window.exitAction()->isEnabled());
    EXPECT_TRUE(window.blueStyleAction()->isEnabled());
    // The document commands, printing and the model update are connected.
    for (QAction* connected : {window.newAction(), window.openXmlAction(), window.saveAction(), window.saveAsAction(),
             window.printAction(), window.printPreviewAction(), window.modelInfoUpdateAction()})
        EXPECT_TRUE(connected->isEnabled()) << qPrintable(connected->objectName());
    EXPECT_EQ(window.createPopupMenu(), nullptr);
}

TEST_F(MainWindowTest, CatalogueTreeIsReadWithItsCounts)
{
    const CatalogueTree shipped = MainWindow::ReadCatalogueTree(QStringLiteral("./config20120515.txt"));
    ASSERT_EQ(shipped.categories.size(), 5);
    EXPECT_EQ(shipped.categories.at(0), QStringLiteral("卧室"));
    EXPECT_EQ(shipped.groups.at(0), QStringList({QStringLiteral("床"), QStringLiteral("衣柜")}));
    EXPECT_EQ(shipped.groupTexts.at(0).at(0), QStringLiteral("bed"));
    EXPECT_EQ(shipped.items.at(0).at(0).size(), 3);

    QTemporaryDir dir;
    struct Case { const char* name; const char* text; int categories; };
    const Case cases[] = {
        {"missing count", "", 0},
        {"absurd count", "99999999\n", 0},
        {"truncated group", "1\nA 1\nG 5 g\nitem1\n", 1},
        {"negative item count", "1\nA 1\nG -3 g\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.text);
        file.close();
        EXPECT_EQ(MainWindow::ReadCatalogueTree(path).categories.size(), c.categories);
    }
    EXPECT_TRUE(MainWindow::ReadCatalogueTree(dir.filePath(QStringLiteral("absent"))).categories.isEmpty());
}

TEST_F(MainWindowTest, RightPaneButtonsAndPrintingTakeTheDesignOut)
{
    MainWindow window;
    window.resize(1200, 800);
    window.show();
    GLWidget* view = window.centralView()->GetGLView();
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < 200 && !view->isValid(); ++i)
        QApplication::processEvents();
    ASSERT_TRUE(view->isValid());

    auto* wall = new CWall();
    wall->SetEndpoints(CPlanPoint(0, 0), CPlanPoint(400, 0), CWall::kSquareBoth);
    g_pDataModel->AddWall(wall);
    wall->CreateModelData();
    UpdateWallCorners(g_pDataModel->GetWalls(), wall);
    wall->BuildMesh(0, 10000.0, 1000.0);

    // The exports write beside the working folder; the application's resources stay clean.
    QTemporaryDir out;
    QDir::setCurrent(out.path());
    QStringList reports;
    ExportCommands::Hooks& hooks = window.exportCommands()->hooks();
    hooks.chooseSaveFile = [&out](QWidget* parent, const QString& caption, const QString&, const QStringList&) {
        EXPECT_NE(parent, nullptr);
        return out.filePath(caption == QStringLiteral("Export Models") ? QStringLiteral("design.3ds")
                                                                        : QStringLiteral("view.bmp"));
    };
    hooks.report = [&reports](const QString& title, const QString&, const QString& detail) {
        reports << title + detail;
    };

    window.rightWidget()->exportModelButton()->click();
    QDir::setCurrent(QStringLiteral(WENDMOOR_RESOURCES_DIR));
    EXPECT_EQ(reports, QStringList({QStringLiteral("保存完成")}));
    EXPECT_GT(QFileInfo(out.filePath(QStringLiteral("design/design.3ds"))).size(), 100);

    window.rightWidget()->exportPictureButton()->click();
    const QImage picture(out.filePath(QStringLiteral("view.bmp")));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), view->size() * view->devicePixelRatio());
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 7) {
        for (int x = 0; x < picture.width(); x += 7)
            colours.insert(picture.pixel(x, y));
    }
    EXPECT_GT(colours.size(), 1) << "the picture of the view is blank";

    // The File menu's preview shows the view at the preview's own size.
    QSize previewSize;
    hooks.runPreviewDialog = [&previewSize](QPrintPreviewDialog& dialog) {
        dialog.show();
        QApplication::processEvents();
        previewSize = dialog.size();
        dialog.close();
    };
    window.printPreviewAction()->trigger();
    EXPECT_EQ(previewSize, QSize(800, 600));

    const QString pdf = out.filePath(QStringLiteral("preview.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    window.printPreview(&printer);
    EXPECT_EQ(window.exportCommands()->picture().size(), picture.size());
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    EXPECT_EQ(reports.size(), 1);
}

namespace {

// A text field as the catalogue page's search box is one: it takes typed text (its input method
// is on) but does not claim plain keys before the window's shortcuts are tried.
class PageTextField : public QWidget
{
public:
    explicit PageTextField(QWidget* parent)
        : QWidget(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_InputMethodEnabled);
    }
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override
    {
        return query == Qt::ImEnabled ? QVariant(true) : QWidget::inputMethodQuery(query);
    }
    QString typed;

protected:
    void keyPressEvent(QKeyEvent* event) override { typed += event->text(); }
};

// Mean colour of a band of rows of a frame.
QColor MeanColour(const QImage& frame, int firstRow, int rows)
{
    double sum[3] = {};
    int count = 0;
    for (int y = firstRow; y < firstRow + rows && y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); x += 2) {
            const QColor c = frame.pixelColor(x, y);
            sum[0] += c.red();
            sum[1] += c.green();
            sum[2] += c.blue();
            ++count;
        }
    }
    return count ? QColor(int(sum[0] / count), int(sum[1] / count), int(sum[2] / count)) : QColor();
}

int Distance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Pixels of the frame that differ between a and b.
int DifferingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y);
    }
    return differing;
}

} // namespace

// Regression: the Settings button was disabled and nothing opened the display settings.
TEST_F(MainWindowTest, SettingsButtonOpensTheDisplaySettingsAndTheViewShowsThem)
{
    MainWindow window;
    ASSERT_TRUE(ShowActive(window));
    GLWidget* view = window.centralView()->GetGLView();
    CImidientlyRS* renderer = CImidientlyRS::GetSingletonPtr();
    ASSERT_NE(renderer, nullptr);
    // The orbit view, where the sky shows above the ground.
    CScene::GetInstance()->SetViewMode(1);
    CTeminator::GetInstance()->SetMode(1);
    renderer->SetTimeOfDay(RenderSetting::kNoon);
    renderer->SetRenderMode(RenderSetting::kSpeed);
    const QImage noon = view->grabFramebuffer();
    ASSERT_EQ(view->grabFramebuffer(), noon) << "frames of a still design differ";
    ASSERT_TRUE(window.settingsButton()->isEnabled());

    // Chooses the settings in the dialog the button opens, then confirms them.
    const auto choose = [&window](int renderIndex, int timeIndex, int samples) {
        bool seen = false;
        QTimer::singleShot(0, &window, [&] {
            auto* dialog = qobject_cast<QDisplaySetDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr) << "no modal settings dialog";
            seen = true;
            EXPECT_EQ(dialog->parentWidget(), &window);
            EXPECT_EQ(dialog->size(), QSize(300, 200));
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("设置"));
            EXPECT_TRUE(dialog->isModal());
            dialog->RenderCombo()->setCurrentIndex(renderIndex);
            dialog->TimeCombo()->setCurrentIndex(timeIndex);
            dialog->AntiAliasSpin()->setValue(samples);
            dialog->OkButton()->click();
        });
        window.settingsButton()->click();
        EXPECT_TRUE(seen);
    };

    choose(1, 2, 0); // quality, evening, no anti-aliasing
    EXPECT_EQ(renderer->GetRenderMode(), RenderSetting::kQuality);
    EXPECT_EQ(renderer->GetTimeOfDay(), RenderSetting::kEvening);
    EXPECT_EQ(g_nMultiSamples, 0);
    EXPECT_FALSE(view->IsAntiAliasing());
    const QImage evening = view->grabFramebuffer();
    EXPECT_EQ(renderer->GetLastPath(), SelectRenderPath(RenderSetting::kQuality, 1));
    // The evening sky is another picture than the noon one.
    EXPECT_GT(Distance(MeanColour(evening, 0, 40), MeanColour(noon, 0, 40)), 30);

    choose(0, 1, 8); // speed, noon, anti-aliasing: the first picture again
    EXPECT_TRUE(view->IsAntiAliasing());
    EXPECT_EQ(DifferingPixels(view->grabFramebuffer(), noon), 0);

    choose(0, 1, 0); // only anti-aliasing off: edges alone change
    const QImage aliased = view->grabFramebuffer();
    const int changed = DifferingPixels(aliased, noon);
    EXPECT_GT(changed, 0);
    EXPECT_LT(changed, noon.width() * noon.height() / 10);

    choose(0, 1, 8);
    CScene::GetInstance()->SetViewMode(0);
    CTeminator::GetInstance()->SetMode(0);
}

// A furniture raised above a grey ground, lit from straight above at noon: the settings dialog's
// shadows (speed mode) and quality mode each darken the ground under it in the window's own view,
// with the view's multisampling on, while the open ground keeps its colour.
TEST_F(MainWindowTest, ShadowsAndQualityChosenInTheSettingsShowUnderTheFurniture)
{
    MainWindow window;
    ASSERT_TRUE(ShowActive(window));
    GLWidget* view = window.centralView()->GetGLView();
    CImidientlyRS* renderer = CImidientlyRS::GetSingletonPtr();
    CScene* scene = CScene::GetInstance();
    ASSERT_NE(renderer, nullptr);
    scene->SetViewMode(CScene::kOrbitView);
    CTeminator::GetInstance()->SetMode(CScene::kOrbitView);
    scene->GetCurrentCamera()->SetEyeLookAt(CVector3(0, 400, 900), CVector3(0, 0, 0));

    using namespace RenderTest;
    auto ground = MakeObject(ObjectType::kBuilding, ObjectType::kFloor);
    AddRect(*ground, Material("ground", 0.4f, 0.4f, 0.4f), -3000, -3000, 3000, 3000, 0, false);
    scene->AddObject(ground.get());
    auto* furniture = new CFurniture();
    AddBox(*furniture, Material("wood", 0.7f, 0.5f, 0.3f), 100, 10, 100);
    auto model = std::make_unique<tModelData>();
    model->objects.push_back(ShadowTest::BoxRecord(100, 10, 100));
    model->objectCount = 1;
    furniture->SetModelData(std::move(model));
    furniture->SetPosition(CVector3(0, 150, 0));
    g_pDataModel->AddFurniture(furniture);

    const auto choose = [&window](int renderIndex, bool shadows) {
        QTimer::singleShot(0, &window, [&] {
            auto* dialog = qobject_cast<QDisplaySetDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->RenderCombo()->setCurrentIndex(renderIndex);
            dialog->TimeCombo()->setCurrentIndex(1); // noon
            dialog->AntiAliasSpin()->setValue(8);
            if (dialog->ShadowCheck()->isCheckable())
                dialog->ShadowCheck()->setChecked(shadows);
            dialog->OkButton()->click();
        });
        window.settingsButton()->click();
    };
    // A frame after the shadow workers have reported, and the colours under the furniture and
    // on the open ground in front of it.
    struct Seen
    {
        QColor under, open;
    };
    const auto look = [&]() {
        view->grabFramebuffer();
        for (int i = 0; i < 3000 && renderer->GetShadowThreadCount() > 0; ++i) {
            QApplication::processEvents();
            QThread::msleep(1);
        }
        EXPECT_EQ(renderer->GetShadowThreadCount(), 0);
        QApplication::processEvents();
        const QImage frame = view->grabFramebuffer();
        const auto at = [&](const CVector3& p) {
            const QPoint s = Project(*scene->GetCurrentCamera(), p, frame.width(), frame.height());
            return frame.pixelColor(s.x(), frame.height() - 1 - s.y());
        };
        return Seen { at(CVector3(0, 0, 0)), at(CVector3(0, 0, 400)) };
    };

    choose(0, false);
    const Seen bare = look();
    EXPECT_LT(Distance(bare.under, bare.open), 12) << "without shadows the ground is even";
    ASSERT_GT(bare.open.red(), 40);

    struct Case
    {
        const char* name;
        int renderIndex;
        bool shadows;
        RenderPath path;
    };
    const Case cases[] = {
        { "speed with shadows", 0, true, RenderPath::Forward },
        { "quality", 1, false, RenderPath::Deferred },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        choose(c.renderIndex, c.shadows);
        const Seen seen = look();
        EXPECT_EQ(renderer->GetLastPath(), c.path) << renderer->GetQualityProblem().toStdString();
        EXPECT_LT(seen.under.red(), seen.open.red() * 3 / 4);
        EXPECT_LT(Distance(seen.open, bare.open), 60) << "the open ground changed its colour";
    }

    choose(0, false);
    g_pDataModel->DeleteFurniture(furniture);
    scene->RemoveObject(ground.get(), false);
    scene->SetViewMode(CScene::kPlanView);
    CTeminator::GetInstance()->SetMode(CScene::kPlanView);
}

// Regression: B, F and O acted while the user typed elsewhere (a path typed into a text field
// threw the window into full screen). They keep working in the window itself.
TEST_F(MainWindowTest, SingleKeysActOnTheWindowOnly)
{
    MainWindow window;
    ASSERT_TRUE(ShowActive(window));
    GLWidget* view = window.centralView()->GetGLView();
    auto* pageField = new PageTextField(&window);
    auto* lineEdit = new QLineEdit(&window);
    pageField->show();
    lineEdit->show();
    RightWidget* pane = window.rightWidget();

    struct Case
    {
        const char* situation;
        QWidget* focus;
        Qt::Key key;
        QPushButton* button;
        bool fires;
    };
    const Case cases[] = {
        { "page text field, F", pageField, Qt::Key_F, pane->fullScreenButton(), false },
        { "page text field, B", pageField, Qt::Key_B, pane->drawWallButton(), false },
        { "page text field, O", pageField, Qt::Key_O, pane->exportPictureButton(), false },
        { "line edit, F", lineEdit, Qt::Key_F, pane->fullScreenButton(), false },
        { "3D view, B", view, Qt::Key_B, pane->drawWallButton(), true },
        { "read-only help page, B", pane->helpBrowser(), Qt::Key_B, pane->drawWallButton(), true },
        { "3D view, F", view, Qt::Key_F, pane->fullScreenButton(), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        c.focus->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), c.focus);
        int pressed = 0;
        int clicked = 0;
        const QMetaObject::Connection onPress
            = QObject::connect(c.button, &QPushButton::pressed, [&pressed] { ++pressed; });
        const QMetaObject::Connection onClick
            = QObject::connect(c.button, &QPushButton::clicked, [&clicked] { ++clicked; });
        QTest::keyClick(c.focus, c.key);
        // A shortcut presses its button at once and clicks it a moment later.
        EXPECT_EQ(pressed, c.fires ? 1 : 0);
        if (c.fires) {
            EXPECT_TRUE(QTest::qWaitFor([&clicked] { return clicked == 1; }, 5000));
        }
        QObject::disconnect(onPress);
        QObject::disconnect(onClick);
    }
    EXPECT_EQ(pageField->typed, QStringLiteral("fbo"));
    EXPECT_EQ(lineEdit->text(), QStringLiteral("f"));
    EXPECT_TRUE(window.isFullScreen());
    window.leaveFullScreen();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // A dialog opening over the window takes the keys even before it is active.
    QDialog dialog(&window);
    dialog.setModal(true);
    dialog.show();
    EXPECT_FALSE(PlainKeyScope::KeysAllowed(&window));
    view->setFocus();
    int pressed = 0;
    QObject::connect(pane->fullScreenButton(), &QPushButton::pressed, [&pressed] { ++pressed; });
    QTest::keyClick(view, Qt::Key_F);
    EXPECT_EQ(pressed, 0);
    dialog.close();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(PlainKeyScope::KeysAllowed(&window));

    // So does an open menu.
    QMenu menu(&window);
    menu.addAction(QStringLiteral("x"));
    menu.popup(window.geometry().center());
    EXPECT_FALSE(PlainKeyScope::KeysAllowed(&window));
    menu.close();
}

// Fault: a click in the corner map jumped the scene to the walk-through but left the edit
// controller in plan mode (no ground, wall drawing still on, walk-through flag false) and the
// view button with the plan view's pictures.
TEST_F(MainWindowTest, CornerMapJumpTakesTheEditorAndPaneIntoTheWalkThrough)
{
    MainWindow window;
    ASSERT_TRUE(ShowActive(window));
    GLWidget* view = window.centralView()->GetGLView();
    RightWidget* pane = window.rightWidget();
    CTeminator* editor = CTeminator::GetInstance();
    CScene* scene = CScene::GetInstance();
    ASSERT_NO_FATAL_FAILURE(StartDrawingWalls(window));
    (void)view->grabFramebuffer();

    // The map's viewport is in GL pixels from the bottom; the press is in widget points.
    const CAutoMapRenderSystem& map = g_autoMapRenderSystem;
    ASSERT_GT(map.GetViewportWidth(), 0);
    const qreal ratio = view->devicePixelRatioF();
    const QPoint inMap(int((map.GetViewportX() + map.GetViewportWidth() / 2) / ratio),
        view->height() - int((map.GetViewportY() + map.GetViewportHeight() / 2) / ratio));
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, inMap);
    (void)view->grabFramebuffer();
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, inMap);

    ASSERT_EQ(scene->GetViewMode(), CScene::kWalkThroughView);
    EXPECT_EQ(editor->GetMode(), CScene::kWalkThroughView);
    EXPECT_TRUE(g_pDataModel->IsWalkThrough());
    EXPECT_TRUE(editor->IsGroundShown());
    EXPECT_FALSE(editor->IsDrawWallEnabled());
    EXPECT_FALSE(pane->drawWallButton()->isChecked());
    EXPECT_EQ(pane->changeViewButton()->styleSheet().toStdString(),
        RightWidget::ButtonStyleSheet(g_stylePath, 9, 7).toStdString());

    scene->SetViewMode(CScene::kPlanView);
    editor->SetMode(CScene::kPlanView);
}

// Fault: opening a project put the edit controller back into plan view, which switched wall
// drawing off, but the right pane's draw-wall button stayed pressed; its next click turned drawing
// on and showed the button released.
TEST_F(MainWindowTest, DrawWallButtonFollowsTheToolAfterAnOpen)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("one.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(XMLTest::OneWallProject({}));
    file.close();
    MainWindow window;
    ASSERT_TRUE(ShowActive(window));
    RightWidget* pane = window.rightWidget();
    CTeminator* editor = CTeminator::GetInstance();
    ASSERT_NO_FATAL_FAILURE(StartDrawingWalls(window));

    ASSERT_TRUE(window.projectCommands()->loadXML(path));
    EXPECT_EQ(pane->drawWallButton()->isChecked(), editor->IsDrawWallEnabled());
    QTest::mouseClick(pane->drawWallButton(), Qt::LeftButton);
    EXPECT_EQ(pane->drawWallButton()->isChecked(), editor->IsDrawWallEnabled());
    editor->EnableDrawWall(false);
    g_pDataModel->Clear();
}

// Fault pinned: after 新建 the wall bar of the drawing before stayed on screen, its cancel aimed at
// the cleared drawing's walls and its finish at the old drawing.
TEST_F(MainWindowTest, NewHidesTheWallBarOfTheDrawingBefore)
{
    MainWindow window;
    ASSERT_TRUE(ShowActive(window));
    GLWidget* view = window.centralView()->GetGLView();
    CTeminator* editor = CTeminator::GetInstance();
    ASSERT_NO_FATAL_FAILURE(StartDrawingWalls(window));
    const auto mouse = [view](QEvent::Type type, QPoint at, Qt::MouseButton button,
                           Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, view->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
        (void)view->grabFramebuffer();
    };
    const QPoint from = view->rect().center() - QPoint(100, 0);
    const QPoint to = view->rect().center() + QPoint(100, 0);
    mouse(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(g_pDataModel->GetWalls().size(), 1u);
    ASSERT_TRUE(view->GetFloatUI2()->isVisible());

    // The document is given up without saving.
    window.projectCommands()->setMessagePresenter([](QWidget*, const ProjectMessage&) { return 2; });
    window.newAction()->trigger();
    ASSERT_TRUE(g_pDataModel->GetWalls().empty());
    EXPECT_FALSE(view->GetFloatUI2()->isVisible());
    editor->EnableDrawWall(false);
}

// Fault: after the right pane's view button the keys went to the button, so the walk-through did
// not move until the user clicked into the view.
TEST_F(MainWindowTest, WalkThroughKeysReachTheViewAfterTheViewButton)
{
    MainWindow window;
    ASSERT_TRUE(ShowActive(window));
    GLWidget* view = window.centralView()->GetGLView();
    QPushButton* button = window.rightWidget()->changeViewButton();
    CScene* scene = CScene::GetInstance();
    scene->SetViewMode(CScene::kPlanView);
    CTeminator::GetInstance()->SetMode(CScene::kPlanView);
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(QApplication::focusWidget(), view) << "after click " << click + 1;
    }
    ASSERT_EQ(scene->GetViewMode(), CScene::kWalkThroughView);

    // The key goes where the keyboard's keys go.
    const CVector3 before = scene->GetCurrentCamera()->GetEye();
    QWidget* keys = QApplication::focusWidget();
    ASSERT_NE(keys, nullptr);
    QTest::keyPress(keys, Qt::Key_W);
    const bool moved = QTest::qWaitFor(
        [&] {
            (void)view->grabFramebuffer();
            const CVector3 eye = scene->GetCurrentCamera()->GetEye();
            return eye.x != before.x || eye.z != before.z;
        },
        5000);
    QTest::keyRelease(keys, Qt::Key_W);
    EXPECT_TRUE(moved);

    scene->SetViewMode(CScene::kPlanView);
    CTeminator::GetInstance()->SetMode(CScene::kPlanView);
}
