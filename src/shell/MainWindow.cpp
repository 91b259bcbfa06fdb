/*
 * Implements the program's main window, which creates the global managers (data model, texture
 * cache, context registry, model cache) and ties them to the document before any widget exists. It
 * then builds actions, menus and the tool bar, reads the catalogue tree, and lays the central tab
 * pane with its left and right side panes. File, view and export work goes to ProjectCommands,
 * ViewCommands and ExportCommands through hooks; the window's slots only forward to them.
 * Destruction stops model updates, makes the GL context current, and frees the managers in a set
 * order after unhooking every callback that could reach the document.
 */
#include "shell/MainWindow.h"

#include "building/DataModel.h"
#include "building/ModelMan.h"
#include "building/Wall.h"
#include "catalogue/CatalogueAddress.h"
#include "catalogue/DownloadControl.h"
#include "catalogue/ItemPackage.h"
#include "catalogue/ProductRecords.h"
#include "core/Globals.h"
#include "core/SceneHooks.h"
#include "models/Utils.h"
#include "render/ContextManager.h"
#include "render/ImidientlyRS.h"
#include "render/RenderResources.h"
#include "render/TextureMan.h"
#include "shell/PlainKeyScope.h"
#include "shell/QDisplaySetDialog.h"
#include "shell/RightWidget.h"
#include "shell/ServiceSettings.h"
#include "shell/StaticObjects.h"
#include "shell/TreeView.h"
#include "shell/WindowTitle.h"

#include "editing/FloatBarStyle.h"
#include "editing/GLWidget.h"
#include "editing/QDownloadProgressDialog.h"
#include "editing/Teminator.h"
#include "render/Scene.h"
#include "shell/ExportCommands.h"
#include "shell/ProjectCommands.h"
#include "shell/ViewCommands.h"
#include "shell/LeftFrame.h"
#include "shell/MainViewWidget3.h"

#pragma push_macro("__GLEW_H__")
#undef __GLEW_H__
#include <QOpenGLWidget>
#pragma pop_macro("__GLEW_H__")

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTextStream>
#include <QToolBar>
#include <QToolButton>

#include <cstdio>

namespace {

// A function-local static, made on first use and shared by every window; it starts empty.
MainWindow::ManagerTrace& Trace()
{
    static MainWindow::ManagerTrace trace;
    return trace;
}

void TraceStep(const char* step)
{
    // Does nothing while no trace is set, so the manager steps cost nothing by default.
    if (Trace())
        Trace()(QString::fromLatin1(step));
}

int NextWallIdOfDocument()
{
    // Gives kNoWallId while no document exists, so the wall-id source stays callable before and
    // after the data model.
    return g_pDataModel ? g_pDataModel->NextWallId() : CWall::kNoWallId;
}

// Both side panes use this same sheet: a vertical gradient with no margin or padding.
const QString kPaneFrameStyle = QStringLiteral(
    "QFrame{background-color:qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, stop:0 #eeefee, "
    "stop:1 #f2f8dd);margin:0ex;padding:0ex;border:2px}");

// Counts and names read from the catalogue tree file are bounded: a damaged file must not make
// the reader allocate without end.
constexpr int kMaxCatalogueCount = 10000;

} // namespace

void MainWindow::SetManagerTrace(ManagerTrace trace)
{
    // It affects only steps traced after this call, so it must be set before a window is
    // constructed to see the create steps.
    Trace() = std::move(trace);
}

MainWindow::MainWindow()
    : QMainWindow(nullptr)
{
    // The managers must exist before connectDocument, which uses g_pTextureMan and
    // g_szCurrentPath, and before any widget is built.
    createManagers();
    connectDocument();
    m_strCurrentFile.clear();
    m_strDocumentTitle = NewDocumentTitle();

    // Actions come first because menus hold them, and tool buttons hold the menus.
    createActions();
    createMenus();
    createToolBar();

    // The path is relative to the working folder; a missing file leaves an empty catalogue.
    readCatalogueTree(QStringLiteral("./config20120515.txt"));
    buildCatalogueLists();

    // The view's floating bars read their pictures when they are built.
    SetFloatBarStyleFolder(g_stylePath);
    // The central pane exists before the side panes because both are its children and lie over it.
    m_pCentralWidget = createCentralView();
    setCentralWidget(m_pCentralWidget);

    m_pLeftFrame = new LeftFrame(m_pCentralWidget);
    m_pLeftFrame->setStyleSheet(kPaneFrameStyle);
    // The left pane starts below the tab bar, not over the tabs.
    m_pLeftFrame->move(0, m_pCentralWidget->PageTop());

    m_pRightWidget = new RightWidget(m_pCentralWidget);
    m_pRightWidget->setStyleSheet(kPaneFrameStyle);
    connect(m_pRightWidget, &RightWidget::mouseOverRightWidget, this, &MainWindow::MouseOverRightTab);
    connect(m_pRightWidget, &RightWidget::mouseOutRightWidget, this, &MainWindow::MouseOutRightTab);
    connect(m_pRightWidget, &RightWidget::DrawHoleOnWallBtnClicked, this, &MainWindow::toggleFullScreen);
    RightWidget::EditControl control;
    // Each hook looks up the edit controller at call time; without one, draw-wall reads false and
    // the setters do nothing.
    control.isDrawWallEnabled = [] {
        CTeminator* teminator = CTeminator::GetInstance();
        return teminator && teminator->IsDrawWallEnabled();
    };
    control.enableDrawWall = [](bool on) {
        if (CTeminator* teminator = CTeminator::GetInstance())
            teminator->EnableDrawWall(on);
    };
    control.setMode = [](int mode) {
        if (CTeminator* teminator = CTeminator::GetInstance())
            teminator->SetMode(mode);
    };
    m_pRightWidget->setEditControl(std::move(control));
    connect(m_pCentralWidget, &MainViewWidget3::ClickSomeFurnitureInMainWidget,
        m_pRightWidget, &RightWidget::DisplayFurnitureInfo);
    // A null view is skipped, so these connections simply do not exist when the pane was built
    // empty.
    if (GLWidget* view = m_pCentralWidget->GetGLView()) {
        connect(m_pRightWidget->treeView(), &TreeView::objectRescaled, view,
            [view] { view->ScheduleFrame(); });
        connect(view, &GLWidget::viewModeChanged, m_pRightWidget, &RightWidget::followViewMode);
    }

    // Project commands are made first because the view commands' save hook calls
    // m_pProjectCommands. Export commands need m_pRightWidget for their button connections.
    connectProjectCommands();
    connectViewCommands();
    connectExportCommands();
    connectDialogs();
    connectModelUpdate();
    // The right pane's B, F and O act on this window only.
    new PlainKeyScope(this);

    // Starts in the blue style, which checks the blue action and clears the green one that
    // createActions checked.
    setMofifyStyle();
    applyStyleSheets();
}

void MainWindow::connectViewCommands()
{
    ViewCommands::Hooks hooks;
    // Asks through the project commands whether unsaved changes may go; its result decides whether
    // the view command goes on.
    hooks.askSaveChanges = [this] { return m_pProjectCommands->maybeSave(); };
    // Empties the document and drops the file name in both places that keep it, so the title goes
    // back to a new document.
    hooks.clearDocument = [this] {
        if (g_pDataModel)
            g_pDataModel->Clear();
        m_pProjectCommands->setCurrentFile(QString());
        setCurrentFile(QString());
    };
    hooks.uncheckDrawWallButton = [this] { UncheckedDrawWallBtnSLOT(); };
    // Full screen slides the right pane out and stops it staying shown; leaving full screen does
    // the opposite.
    hooks.rightPaneFullScreen = [this](bool fullScreen) {
        if (fullScreen)
            MouseOutRightTab();
        else
            MouseOverRightTab();
        if (m_pRightWidget)
            m_pRightWidget->setAlwaysShow(!fullScreen);
    };
    m_pViewCommands = new ViewCommands(m_pCentralWidget, this, m_pView3DAct, m_pFloorPlanAct,
        m_pToolBar, m_pLeftFrame, std::move(hooks), this);

    connect(m_pView3DAct, &QAction::triggered, this, &MainWindow::show3DViewSLOT);
    connect(m_pFloorPlanAct, &QAction::triggered, this, &MainWindow::showDXFViewSLOT);
    connect(m_pOpenDxfAct, &QAction::triggered, this, &MainWindow::openDxf);
    connect(m_pImportPictureAct, &QAction::triggered, this, &MainWindow::openBgPic);
    connect(m_pCentralWidget, &MainViewWidget3::tabCloseRequested, this,
        &MainWindow::updateCheckedState);
    // These four were disabled in createActions and become usable only now that their handlers are
    // connected.
    for (QAction* action : { m_pView3DAct, m_pFloorPlanAct, m_pOpenDxfAct, m_pImportPictureAct })
        action->setEnabled(true);
}

// This slot and the ones below keep the window's slot names and forward to the command objects.
// They need the matching connect method to have run in the constructor.
void MainWindow::show3DViewSLOT()
{
    m_pViewCommands->show3DViewSLOT();
}

void MainWindow::showDXFViewSLOT()
{
    m_pViewCommands->showDXFViewSLOT();
}

void MainWindow::updateCheckedState(int index)
{
    m_pViewCommands->updateCheckedState(index);
}

void MainWindow::openDxf()
{
    m_pViewCommands->openDxf();
}

void MainWindow::openBgPic()
{
    m_pViewCommands->openBgPic();
}

void MainWindow::connectExportCommands()
{
    ExportCommands::Hooks hooks;
    GLWidget* view = m_pCentralWidget->GetGLView();
    // The conversion to RGB32 drops alpha, as the grab hook promises. A missing view gives a null
    // image.
    hooks.grabView = [view] {
        return view ? view->grabFramebuffer().convertToFormat(QImage::Format_RGB32) : QImage();
    };
    // Only the grab hook is set here; the others are left unset.
    m_pExportCommands = new ExportCommands(this, std::move(hooks), this);

    connect(m_pPrintAct, &QAction::triggered, this, &MainWindow::print);
    connect(m_pPrintPreviewAct, &QAction::triggered, this, &MainWindow::printPre);
    connect(m_pRightWidget, &RightWidget::ExportTopViewBtnClicked, this, &MainWindow::ExportRendScene);
    connect(m_pRightWidget, &RightWidget::Export3dsSceneBtnClicked, this, &MainWindow::ExportModels);
    // Enabled only after their handlers exist.
    for (QAction* action : { m_pPrintAct, m_pPrintPreviewAct })
        action->setEnabled(true);
}

void MainWindow::print()
{
    m_pExportCommands->print();
}

void MainWindow::printPre()
{
    m_pExportCommands->printPre();
}

void MainWindow::printPreview(QPrinter* printer)
{
    m_pExportCommands->printPreview(printer);
}

void MainWindow::ExportRendScene()
{
    m_pExportCommands->ExportRendScene();
}

void MainWindow::ExportModels()
{
    m_pExportCommands->ExportModels();
}

void MainWindow::open()
{
    // Opens a binary project through the project commands, which also read the string table and
    // load the file.
    m_pProjectCommands->openBinaryProject();
}

QMap<QString, QString> MainWindow::readStringTable()
{
    return m_pProjectCommands->readStringTable();
}

bool MainWindow::loadBinaryProject(const QString& path)
{
    return m_pProjectCommands->loadBinaryProject(path);
}

void MainWindow::connectProjectCommands()
{
    // Every title change from the project commands updates both the document title and the window
    // title.
    m_pProjectCommands = new ProjectCommands(
        this,
        [this](const QString& title) {
            setDocumentTitle(title);
            updateWindowTitle();
        },
        this);
    ProjectCommands* commands = m_pProjectCommands;
    GLWidget* view = m_pCentralWidget->GetGLView();
    if (view) {
        // The texture pass after a load needs the view's context.
        commands->setGLContextMaker([view] {
            if (!view->context())
                return false;
            view->makeCurrent();
            return true;
        });
        connect(view, &GLWidget::openHouseTmp, commands, &ProjectCommands::OnOpenHouseTmp);
        // A moved view centre only schedules a new frame; drawing happens later.
        connect(commands, &ProjectCommands::viewCentreChanged, view, [view] { view->ScheduleFrame(); });
    }

    connect(m_pNewAct, &QAction::triggered, commands, &ProjectCommands::newFile);
    connect(m_pSaveAct, &QAction::triggered, commands, &ProjectCommands::save);
    connect(m_pSaveAsAct, &QAction::triggered, commands, &ProjectCommands::saveAs);
    connect(m_pOpenXmlAct, &QAction::triggered, commands, &ProjectCommands::openXML);
    for (QAction* action : { m_pNewAct, m_pSaveAct, m_pSaveAsAct, m_pOpenXmlAct })
        action->setEnabled(true);
    // The house-type menu is filled here, after createMenus made it empty.
    commands->buildHouseTemplateMenu(m_pHouseTypeMenu);
    // closeEvent asks this guard; a false answer keeps the window open.
    setCloseGuard([commands] { return commands->closeRequested(); });
    // The list is kept on the window before the download starts.
    commands->setMissingModelDownloader([this](const QStringList& models) {
        m_missingModels = models;
        downloadMissingModel();
    });

    connect(commands, &ProjectCommands::loadXMLtoScreen, this, &MainWindow::loadXMLtoScreen);
    // Loading a project shows the 3D view tab and checks its action so the menu agrees.
    connect(commands, &ProjectCommands::show3DView, this, [this] {
        m_pCentralWidget->showView(QStringLiteral("3D"));
        m_pView3DAct->setChecked(true);
    });
    // A cleared document also drops the controller's background file.
    connect(commands, &ProjectCommands::documentCleared, this, [] {
        if (CTeminator* teminator = CTeminator::GetInstance())
            teminator->SetBackgroundFile(QString());
    });
    // While textures are made, the commands that would change or export the document wait.
    connect(commands, &ProjectCommands::textureBusy, this, [this](bool busy) {
        // The casts give the initializer list one element type; a button not built yet is skipped.
        for (QWidget* button : { static_cast<QWidget*>(m_pFileButton),
                 static_cast<QWidget*>(m_pHouseTypeButton), static_cast<QWidget*>(m_pHelpButton) }) {
            if (button)
                button->setEnabled(!busy);
        }
        if (m_pRightWidget)
            m_pRightWidget->setEnabled(!busy);
    });
    connect(commands, &ProjectCommands::projectLoadFinished, this, [this](bool) {
        CTeminator* teminator = CTeminator::GetInstance();
        CScene* scene = CScene::GetInstance();
        if (teminator && scene) {
            // Passing through mode 0 means the controller switches even when the loaded view mode
            // equals its current one. For example, a scene in mode 2 goes 0, then 2.
            teminator->SetMode(0);
            teminator->SetMode(scene->GetViewMode());
            // The mode switch ends wall drawing: the draw-wall button follows.
            if (m_pRightWidget)
                m_pRightWidget->followViewMode(scene->GetViewMode());
        }
    });
}

// Model updates stop before anything is freed. findChild takes the first QOpenGLWidget below the
// window, the 3D view. Without a context the managers are freed with none current.
MainWindow::~MainWindow()
{
    // A model update still running stops with the window.
    endModelSync(true);
    // Textures are freed in a GL context: the view's context is current while the managers go.
    QOpenGLWidget* view = findChild<QOpenGLWidget*>();
    const bool contextMade = view && view->context();
    if (contextMade)
        view->makeCurrent();
    deleteManagers();
    if (contextMade)
        view->doneCurrent();
}

void MainWindow::createManagers()
{
    // The data model is created first and told its window before anything else.
    g_pDataModel = new CDataModel;
    g_pDataModel->SetMainWindow(this);
    TraceStep("create data model");
    // The working folder is recorded here because the staging cleanup and the render resource root
    // below are both built from it.
    g_szCurrentPath = QDir::currentPath();
    TraceStep("record working directory");
    // Unpacks a crash ended leave their staging folders behind (tens of megabytes each).
    RemoveStaleStagingFolders(DownloadControl::DefaultModelRoot());
    RemoveStaleStagingFolders(g_szCurrentPath + QStringLiteral("/HouseTmpl"));
    // Item downloads ask the catalogue service named in the settings.
    SetCatalogueServiceBase(ServiceSettings::Load().catalogueService);
    g_pTextureMan = new CTextureMan;
    TraceStep("create texture cache");
    g_pContextManager = new CContextManager;
    TraceStep("create context registry");
    g_pModelMan = new CModelMan;
    TraceStep("create model cache");
}

void MainWindow::connectDocument()
{
    Utils::CreateInstance();
    // Wall ids come from the document through a plain function pointer, which is cleared again in
    // deleteManagers.
    SetWallIdSource(&NextWallIdOfDocument);
    if (CImidientlyRS* renderer = CImidientlyRS::GetSingletonPtr())
        renderer->SetWalkThroughFlagSource([] { return g_pDataModel && g_pDataModel->IsWalkThrough(); });
    g_pTextureMan->SetCurrentItemProvider(
        [] { return g_pDataModel ? g_pDataModel->GetCurrentItem() : MaterialInfo(); });
    SetRenderResourceRoot(g_szCurrentPath);

    // The property tree must not keep pointing at furniture that is gone.
    AddSceneRemovalHook(&RightWidget::OnObjectRemoved);
    // On clear, the object infos go, and the pane forgets its info object. With no pane the global
    // is cleared directly, which is the case while the document is deleted.
    g_pDataModel->AddClearListener([this] {
        ClearObjectInfos();
        if (m_pRightWidget)
            m_pRightWidget->forgetInfoObject();
        else
            g_pInfoObject = nullptr;
    });
}

void MainWindow::deleteManagers()
{
    // Nothing may reach the document while or after it goes.
    RemoveSceneRemovalHook(&RightWidget::OnObjectRemoved);
    SetWallIdSource(nullptr);
    if (CImidientlyRS* renderer = CImidientlyRS::GetSingletonPtr())
        renderer->SetWalkThroughFlagSource(nullptr);
    if (g_pTextureMan)
        g_pTextureMan->SetCurrentItemProvider(nullptr);
    g_pInfoObject = nullptr;

    if (g_pDataModel) {
        CDataModel* model = g_pDataModel;
        // Nulling the pane sends the clear listener to its else branch, which only clears
        // g_pInfoObject.
        m_pRightWidget = nullptr; // the clear listener runs while the document goes
        delete model;
        g_pDataModel = nullptr;
        // The scene lists only the document's objects, which are gone now.
        ClearSceneObjects();
        TraceStep("delete data model");
    }
    // Texture cache, context registry and model cache go in that order, each pointer nulled so
    // later checks see it gone.
    if (g_pTextureMan) {
        delete g_pTextureMan;
        g_pTextureMan = nullptr;
        TraceStep("delete texture cache");
    }
    if (g_pContextManager) {
        delete g_pContextManager;
        g_pContextManager = nullptr;
        TraceStep("delete context registry");
    }
    if (g_pModelMan) {
        delete g_pModelMan;
        g_pModelMan = nullptr;
        TraceStep("delete model cache");
    }
}

void MainWindow::createActions()
{
    // A null icon or an empty status tip leaves that property unset. The object name lets the
    // action be found with findChild. Icon paths are relative to the working folder.
    auto make = [this](const QString& text, const char* icon, const QString& statusTip, const char* name) {
        auto* action = new QAction(text, this);
        if (icon)
            action->setIcon(QIcon(QString::fromLatin1(icon)));
        if (!statusTip.isEmpty())
            action->setStatusTip(statusTip);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };

    m_pNewAct = make(tr("&新建"), "./tmpimages/ui-5.png", tr("Create a new file"), "newAction");
    m_pNewAct->setShortcuts(QKeySequence::New);
    m_pOpenDxfAct = make(tr("打开Dxf"), "./tmpimages/open.png", tr("打开DXF房型图"), "openDxfAction");
    m_pOpenXmlAct = make(tr("打开xml"), "./tmpimages/open.png", tr("打开XML项目"), "openXmlAction");
    m_pOpenXmlAct->setShortcut(QKeySequence::Open);
    m_pImportPictureAct = make(tr("导入图片文件"), "./tmpimages/open.png", tr("导入图片文件"), "importPictureAction");
    m_pSaveAct = make(tr("&保存"), "./tmpimages/save.png", tr("Save a file"), "saveAction");
    m_pSaveAct->setShortcuts(QKeySequence::Save);
    m_pSaveAsAct = make(tr("&另存为"), nullptr, tr("Save as a file"), "saveAsAction");
    m_pSaveAsAct->setShortcuts(QKeySequence::SaveAs);
    m_pPrintAct = make(tr("&打印"), "./tmpimages/print.png", tr("Print a file"), "printAction");
    m_pPrintAct->setShortcuts(QKeySequence::Print);
    m_pPrintPreviewAct = make(tr("&打印预览"), "./tmpimages/print.png", QString(), "printPreviewAction");
    m_pExitAct = make(tr("&退出"), nullptr, tr("Quit"), "exitAction");
    m_pExitAct->setShortcuts(QKeySequence::Quit);
    // Exit goes through close(), so closeEvent's guard can still stop it.
    connect(m_pExitAct, &QAction::triggered, this, &QWidget::close);

    m_pView3DAct = make(tr("三维视图"), nullptr, tr("Show 3D View"), "view3DAction");
    // The view actions are checkable, with 3D checked to match the initial tab.
    m_pView3DAct->setCheckable(true);
    m_pView3DAct->setChecked(true);
    m_pFloorPlanAct = make(tr("户型图"), nullptr, tr("Show DXF View"), "floorPlanAction");
    m_pFloorPlanAct->setCheckable(true);
    m_pFloorPlanAct->setChecked(false);

    m_pBlueStyleAct = make(tr("&蓝色风格"), nullptr, tr("Motify"), "blueStyleAction");
    m_pBlueStyleAct->setCheckable(true);
    connect(m_pBlueStyleAct, &QAction::triggered, this, &MainWindow::setMofifyStyle);
    m_pGreenStyleAct = make(tr("&绿色风格"), nullptr, tr("Vista"), "greenStyleAction");
    m_pGreenStyleAct->setCheckable(true);
    m_pGreenStyleAct->setChecked(true);
    connect(m_pGreenStyleAct, &QAction::triggered, this, &MainWindow::setVistaStyle);

    m_pHelpCentreAct = make(tr("&帮助中心"), nullptr, tr("帮助中心"), "helpCentreAction");
    m_pHelpCentreAct->setShortcut(QKeySequence::HelpContents);
    m_pCheckUpdateAct = make(tr("&检查更新"), nullptr, tr("检查更新"), "checkUpdateAction");
    m_pModelInfoUpdateAct = make(tr("&模型信息更新"), nullptr, tr("模型信息更新"), "modelInfoUpdateAction");
    m_pAboutAct = make(tr("&关于WendmoorDesign"), nullptr, tr("关于WendmoorDesign"), "aboutAction");

    // Carried out by other parts of the shell, which connect and enable them.
    for (QAction* pending : {m_pNewAct, m_pOpenDxfAct, m_pOpenXmlAct, m_pImportPictureAct, m_pSaveAct,
             m_pSaveAsAct, m_pPrintAct, m_pPrintPreviewAct, m_pView3DAct, m_pFloorPlanAct,
             m_pHelpCentreAct, m_pCheckUpdateAct, m_pModelInfoUpdateAct, m_pAboutAct})
        pending->setEnabled(false);
}

void MainWindow::createMenus()
{
    m_pFileMenu = menuBar()->addMenu(QIcon(QStringLiteral("./tmpimages/bed.jpg")), tr("文件"));
    m_pFileMenu->addAction(m_pNewAct);
    m_pFileMenu->addAction(m_pOpenDxfAct);
    m_pFileMenu->addAction(m_pOpenXmlAct);
    m_pFileMenu->addAction(m_pImportPictureAct);
    m_pFileMenu->addAction(m_pSaveAct);
    m_pFileMenu->addAction(m_pSaveAsAct);
    m_pFileMenu->addAction(m_pPrintAct);
    m_pFileMenu->addAction(m_pPrintPreviewAct);
    m_pFileMenu->addSeparator();
    m_pFileMenu->addAction(m_pExitAct);

    // Filled with the house templates by the project commands.
    m_pHouseTypeMenu = menuBar()->addMenu(tr("户型"));
    m_pHouseTypeMenu->setObjectName(QStringLiteral("houseTypeMenu"));

    m_pViewMenu = menuBar()->addMenu(tr("视图"));
    m_pViewMenu->addAction(m_pView3DAct);
    m_pViewMenu->addAction(m_pFloorPlanAct);

    m_pCameraMenu = menuBar()->addMenu(tr("摄像机"));

    m_pAppearanceMenu = menuBar()->addMenu(tr("外观"));
    m_pAppearanceMenu->addAction(m_pBlueStyleAct);
    m_pAppearanceMenu->addAction(m_pGreenStyleAct);

    m_pUserMenu = menuBar()->addMenu(tr("用户"));

    m_pHelpMenu = menuBar()->addMenu(tr("帮助"));
    m_pHelpMenu->addAction(m_pHelpCentreAct);
    m_pHelpMenu->addAction(m_pCheckUpdateAct);
    m_pHelpMenu->addAction(m_pModelInfoUpdateAct);
    m_pHelpMenu->addAction(m_pAboutAct);

    // The menu bar is hidden: the menus open from the tool bar's buttons.
    menuBar()->hide();
}

QList<QMenu*> MainWindow::menus() const
{
    // Lists the seven menus in menu-bar order; the camera and user menus stay empty here.
    return {m_pFileMenu, m_pHouseTypeMenu, m_pViewMenu, m_pCameraMenu, m_pAppearanceMenu, m_pUserMenu,
        m_pHelpMenu};
}

void MainWindow::createToolBar()
{
    // A fixed, unmovable 80-pixel bar whose context menu is off.
    m_pToolBar = addToolBar(tr("新建"));
    m_pToolBar->setContextMenuPolicy(Qt::NoContextMenu);
    m_pToolBar->setMovable(false);
    m_pToolBar->setFixedHeight(80);
    m_pToolBar->setIconSize(QSize(80, 80));
    m_pToolBar->setStyleSheet(QStringLiteral("QToolBar{background-color:rgba(230, 231, 236, 255)}"));

    // An empty widget that only shows the logo picture from its style sheet.
    m_pLogo = new QWidget(this);
    m_pLogo->setFixedSize(297, 80);
    m_pToolBar->addWidget(m_pLogo);

    // MenuButtonPopup splits the button; connecting released to showMenu lets the main part open
    // the menu as well.
    auto menuButton = [this](QMenu* menu, const char* name) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setFocusPolicy(Qt::NoFocus);
        button->setMenu(menu);
        button->setPopupMode(QToolButton::MenuButtonPopup);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // The pictures carry the caption; the button is as large as its picture.
        button->setFixedSize(80, 80);
        connect(button, &QToolButton::released, button, &QToolButton::showMenu);
        return button;
    };
    m_pFileButton = menuButton(m_pFileMenu, "fileButton");
    m_pHouseTypeButton = menuButton(m_pHouseTypeMenu, "houseTypeButton");
    m_pViewButton = menuButton(m_pViewMenu, "viewButton");
    m_pAppearanceButton = menuButton(m_pAppearanceMenu, "appearanceButton");
    m_pToolBar->addWidget(m_pFileButton);
    m_pToolBar->addWidget(m_pHouseTypeButton);
    m_pToolBar->addWidget(m_pViewButton);
    m_pToolBar->addWidget(m_pAppearanceButton);

    // The settings button opens a dialog instead of a menu, and takes the platform's preferences
    // shortcut.
    m_pSettingsButton = new QToolButton(this);
    m_pSettingsButton->setObjectName(QStringLiteral("settingsButton"));
    m_pSettingsButton->setFocusPolicy(Qt::NoFocus);
    m_pSettingsButton->setShortcut(QKeySequence::Preferences);
    m_pSettingsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_pSettingsButton->setFixedSize(80, 80);
    connect(m_pSettingsButton, &QToolButton::clicked, this, &MainWindow::showSettingDialog);
    m_pToolBar->addWidget(m_pSettingsButton);

    m_pHelpButton = menuButton(m_pHelpMenu, "helpButton");
    m_pToolBar->addWidget(m_pHelpButton);

    // The expanding spacer pushes the brand logo to the bar's right end.
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pToolBar->addWidget(spacer);

    m_pBrandLogo = new QWidget(this);
    m_pBrandLogo->setFixedSize(177, 80);
    m_pToolBar->addWidget(m_pBrandLogo);
}

void MainWindow::applyStyleSheets()
{
    // Sets the window's minimum size sheet, replacing the window's whole style sheet.
    setStyleSheet(QStringLiteral("QMainWindow{min-width:1000px;min-height:700px}"));
    auto buttonSheet = [](const char* picture) {
        // The same picture is used normal, hovered and pressed. For example, "./style/bluestyle"
        // and "1-1.png" give "./style/bluestyle/toolbar-png/1-1.png".
        return QStringLiteral("QToolButton{background-image: url(%1/toolbar-png/%2);}"
                              "QToolButton:hover{border: 0px solid blue;background-image: "
                              "url(%1/toolbar-png/%2);}"
                              "QToolButton:pressed{background-image: url(%1/toolbar-png/%2);}")
            .arg(g_stylePath, QString::fromLatin1(picture));
    };
    m_pFileButton->setStyleSheet(buttonSheet("1-1.png"));
    m_pHouseTypeButton->setStyleSheet(buttonSheet("2-1.png"));
    m_pViewButton->setStyleSheet(buttonSheet("7-1.png"));
    m_pAppearanceButton->setStyleSheet(buttonSheet("4-1.png"));
    m_pHelpButton->setStyleSheet(buttonSheet("6-1.png"));
    m_pSettingsButton->setStyleSheet(buttonSheet("5-1.png"));
    m_pLogo->setStyleSheet(QStringLiteral("QWidget{background-image:url(%1/logo.png);}").arg(g_stylePath));
    m_pBrandLogo->setStyleSheet(
        QStringLiteral("QWidget{background-image:url(%1/brackwelllogo.png);background-repeat:no-repeat;}")
            .arg(g_stylePath));
}

void MainWindow::applyStyle(const QString& folder, bool blue)
{
    // The global folder is set first because the floating bars, the right pane and the sheets
    // below all read it.
    g_stylePath = folder;
    SetFloatBarStyleFolder(g_stylePath);
    RefreshFloatBarButtons(this);
    if (m_pRightWidget)
        m_pRightWidget->applyButtonStyles();
    applyStyleSheets();
    // The style file keeps the minimum size itself, so switching styles does not drop it.
    setStyleSheet(ReadStyleSheet(g_stylePath));
    m_pBlueStyleAct->setChecked(blue);
    m_pGreenStyleAct->setChecked(!blue);
}

void MainWindow::setMofifyStyle()
{
    applyStyle(QStringLiteral("./style/bluestyle"), true);
}

void MainWindow::setVistaStyle()
{
    applyStyle(QStringLiteral("./style/greenstyle"), false);
}

// Reads a space-separated text file. The first non-blank line holds the category count. Each
// category line is "name groupCount", each group line "name itemCount text", then one line per
// item whose first word is kept. Blank lines are skipped. An unreadable file or bad category count
// gives an empty tree. A bad category or group line, or an early end of file, returns what was
// read so far.
CatalogueTree MainWindow::ReadCatalogueTree(const QString& path)
{
    CatalogueTree tree;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return tree;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    // Gives an empty list only at the end of the file.
    auto nextWords = [&in]() -> QStringList {
        while (!in.atEnd()) {
            const QStringList words = in.readLine().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (!words.isEmpty())
                return words;
        }
        return {};
    };
    auto count = [](const QStringList& words, int index, bool* ok) {
        // A missing word reads as an empty string, which fails toInt; negative counts and counts
        // above the bound are refused too.
        const int value = words.value(index).trimmed().toInt(ok);
        *ok = *ok && value >= 0 && value <= kMaxCatalogueCount;
        return value;
    };
    auto fail = [&path](const char* what) {
        std::fprintf(stderr, "catalogue tree %s: %s\n", qPrintable(path), what);
    };

    bool ok = false;
    const int categoryCount = count(nextWords(), 0, &ok);
    if (!ok) {
        fail("no valid category count");
        return CatalogueTree();
    }
    for (int c = 0; c < categoryCount; ++c) {
        const QStringList category = nextWords();
        const int groupCount = count(category, 1, &ok);
        // Fewer than two words is refused, even when the count word was found.
        if (category.size() < 2 || !ok) {
            fail("a category line lacks its name or group count");
            return tree;
        }
        // Four parallel lists each grow by one entry, so index c means the same category in all of
        // them.
        tree.categories << category.at(0).trimmed();
        tree.groups << QStringList();
        tree.groupTexts << QStringList();
        tree.items << QList<QStringList>();
        for (int g = 0; g < groupCount; ++g) {
            const QStringList group = nextWords();
            const int itemCount = count(group, 1, &ok);
            if (group.size() < 3 || !ok) {
                fail("a group line lacks its name, item count or second text");
                return tree;
            }
            tree.groups.last() << group.at(0).trimmed();
            tree.groupTexts.last() << group.at(2).trimmed();
            QStringList items;
            for (int i = 0; i < itemCount; ++i) {
                const QStringList item = nextWords();
                if (item.isEmpty()) {
                    fail("the file ends inside a group");
                    // Items read before the end are kept in the partial tree.
                    tree.items.last() << items;
                    return tree;
                }
                items << item.at(0).trimmed();
            }
            tree.items.last() << items;
        }
    }
    return tree;
}

void MainWindow::readCatalogueTree(const QString& path)
{
    m_catalogue = ReadCatalogueTree(path);
}

void MainWindow::buildCatalogueLists()
{
    // Each text goes through tr() as its UTF-8 source; a text with no translation comes back
    // unchanged.
    auto translated = [this](const QStringList& texts) {
        QStringList result;
        for (const QString& text : texts)
            result << tr(text.toUtf8().constData());
        return result;
    };
    m_categoryNames = translated(m_catalogue.categories);
    m_groupNames.clear();
    m_groupTexts.clear();
    m_itemNames.clear();
    for (int c = 0; c < m_catalogue.categories.size(); ++c) {
        // value(c) gives an empty list for any index that is missing.
        m_groupNames << translated(m_catalogue.groups.value(c));
        m_groupTexts << translated(m_catalogue.groupTexts.value(c));
        QList<QStringList> items;
        for (const QStringList& group : m_catalogue.items.value(c))
            items << translated(group);
        m_itemNames << items;
    }
    // The second list starts as a copy of the first.
    m_itemNames2 = m_itemNames;
}

MainViewWidget3* MainWindow::createCentralView()
{
    // Passing the window as owner makes the pane build its views.
    auto* central = new MainViewWidget3(this);
    connect(this, &MainWindow::change3DView, central, &MainViewWidget3::change3DViewSLOT);
    connect(this, &MainWindow::changeDXFView, central, &MainViewWidget3::changeDXFViewSLOT);
    connect(this, &MainWindow::loadXMLtoScreen, central, &MainViewWidget3::change3DViewSLOT);
    connect(this, &MainWindow::loadDXFtoScreen, central, &MainViewWidget3::changeDXFViewSLOT);
    connect(this, &MainWindow::removeTheTab, central, &MainViewWidget3::closeTheTabSLOT);
    connect(central, &MainViewWidget3::UncheckedDrawWallBtn, this, &MainWindow::UncheckedDrawWallBtnSLOT);
    return central;
}

void MainWindow::setCurrentFile(const QString& path)
{
    m_strCurrentFile = path;
    // The document title is derived from the path and the window title rebuilt.
    setDocumentTitle(DocumentTitleForPath(path));
    updateWindowTitle();
}

void MainWindow::updateWindowTitle()
{
    // The title depends on the window's width as well, so resizeEvent rebuilds it.
    setWindowTitle(MakeWindowTitle(width(), m_strDocumentTitle));
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    if (m_pRightWidget && m_pCentralWidget) {
        const QSize size = m_pCentralWidget->size();
        // The right pane sits flush with the central pane's right edge, 200 pixels wide and full
        // height.
        m_pRightWidget->setGeometry(size.width() - 200, 0, 200, size.height());
    }
    placeLeftFrame();
    QMainWindow::resizeEvent(event);
    updateWindowTitle();
}

void MainWindow::showSettingDialog()
{
    QDisplaySetDialog dialog(this);
    dialog.resize(300, 200);
    dialog.setWindowTitle(tr("设置"));
    // A cancelled dialog changes nothing.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The render mode, shadows and time of day are read by the render system on every frame;
    // the sample count is the view's own.
    if (GLWidget* view = m_pCentralWidget ? m_pCentralWidget->GetGLView() : nullptr)
        view->SetAntiAliasing(g_nMultiSamples > 1);
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    // Only Escape is handled; other keys are not passed on to QMainWindow here.
    if (event->key() == Qt::Key_Escape)
        leaveFullScreen();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Without a guard the window always closes.
    if (m_closeGuard && !m_closeGuard()) {
        event->ignore();
        return;
    }
    // An open texture dialog is closed along with the window.
    if (m_pTextureDialog)
        m_pTextureDialog->close();
    event->accept();
}

QMenu* MainWindow::createPopupMenu()
{
    // Returning null turns off the context menu over tool bars.
    return nullptr;
}

bool MainWindow::leaveFullScreen()
{
    // Returns whether full screen was left, which toggleFullScreen uses to choose a direction.
    if (!isFullScreen())
        return false;
    // Leaving goes back to maximised, not to the window's earlier size.
    showMaximized();
    m_pToolBar->show();
    MouseOverRightTab();
    if (m_pRightWidget)
        m_pRightWidget->setAlwaysShow(true);
    m_pCentralWidget->setTabBarCollapsed(false);
    placeLeftFrame();
    return true;
}

void MainWindow::toggleFullScreen()
{
    if (leaveFullScreen())
        return;
    showFullScreen();
    m_pToolBar->hide();
    // The pointer goes to the screen's centre, away from the side panes at the edges.
    if (QScreen* screen = this->screen())
        QCursor::setPos(screen, screen->geometry().center());
    MouseOutRightTab();
    if (m_pRightWidget)
        m_pRightWidget->setAlwaysShow(false);
    // Collapsing the tab bar changes PageTop, so the left pane is placed again after it.
    m_pCentralWidget->setTabBarCollapsed(true);
    placeLeftFrame();
}

void MainWindow::placeLeftFrame()
{
    // Under the tab bar, whatever its height: the pane covered the lower half of the tabs.
    if (m_pLeftFrame && m_pCentralWidget)
        m_pLeftFrame->move(m_pLeftFrame->x(), m_pCentralWidget->PageTop());
}

void MainWindow::UncheckedDrawWallBtnSLOT()
{
    if (m_pRightWidget)
        m_pRightWidget->uncheckDrawWallButton();
}

void MainWindow::animateRightPane(const QRect& target, int milliseconds, bool elastic)
{
    if (!m_pRightWidget || !m_pCentralWidget)
        return;
    // The animation has no parent; delete-when-stopped frees it once it ends.
    auto* animation = new QPropertyAnimation(m_pRightWidget, "geometry");
    animation->setDuration(milliseconds);
    animation->setStartValue(m_pRightWidget->geometry());
    animation->setEndValue(target);
    if (elastic)
        animation->setEasingCurve(QEasingCurve::OutElastic);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void MainWindow::MouseOverRightTab()
{
    if (!m_pCentralWidget)
        return;
    const QSize size = m_pCentralWidget->size();
    // Slides in over 300 ms to full width at the right edge.
    animateRightPane(QRect(size.width() - 200, 0, 200, size.height()), 300, false);
}

void MainWindow::MouseOutRightTab()
{
    if (!m_pCentralWidget)
        return;
    const QSize size = m_pCentralWidget->size();
    // Only 10 pixels stay in sight, with an elastic 1000 ms slide. For example, a 1200-wide pane
    // puts x at 1190.
    animateRightPane(QRect(size.width() - 10, 0, 200, size.height()), 1000, true);
}
