#pragma once

#include "projectfiles/DXFReader.h"

#include <QList>
#include <QMap>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class AuthorityCheck;
class CFurniture;
class ExportCommands;
class HelpCenterDialog;
class MaterialReportDialog;
class LeftFrame;
class ModelInfoSync;
class MainViewWidget3;
class ModelMissingDownload;
class ProjectCommands;
class ViewCommands;
class QAction;
class QCloseEvent;
class QDownloadProgressDialog;
class QKeyEvent;
class QMenu;
class QPrinter;
class QProgressDialog;
class QResizeEvent;
class QToolBar;
class QToolButton;
class RightWidget;

// The catalogue tree file: categories, their groups (each with a second text) and the groups'
// items, every name one word.
struct CatalogueTree
{
    QStringList categories;
    QList<QStringList> groups; // per category
    QList<QStringList> groupTexts; // per category
    QList<QList<QStringList>> items; // per category and group
};

// The application shell: it makes the process-wide managers (document, texture cache, GL context
// registry, model cache) and deletes them, builds the actions, menus and tool bar, the central
// view and the right pane, applies the two colour styles and keeps the window title.
//
// Commands that later parts of the shell carry out (project files, drawings, downloads, bill of
// materials, export, printing, dialogs) exist as disabled actions; whoever implements one connects
// the action's triggered() and enables it.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    MainWindow();
    ~MainWindow() override;

    // Told of every manager made and deleted ("create data model", "delete texture cache", ...).
    using ManagerTrace = std::function<void(const QString& step)>;
    static void SetManagerTrace(ManagerTrace trace);

    void updateWindowTitle();
    void setDocumentTitle(const QString& title) { m_strDocumentTitle = title; }
    QString documentTitle() const { return m_strDocumentTitle; }
    QString currentFile() const { return m_strCurrentFile; }
    // The file of the document: its title follows from the name ("新户型" for none).
    void setCurrentFile(const QString& path);

    // Asked before the window closes; false keeps it open. Without one the window just closes.
    using CloseGuard = std::function<bool()>;
    void setCloseGuard(CloseGuard guard) { m_closeGuard = std::move(guard); }

    static CatalogueTree ReadCatalogueTree(const QString& path);
    // A message cut into lines of 40 characters (the 3DS error's details).
    static QString LinesOf40(const QString& message);

    // Binary projects (the document commands do the work): the string table's key-to-text map,
    // and replacing the document by a file; false when the file is refused.
    QMap<QString, QString> readStringTable();
    bool loadBinaryProject(const QString& path);

    // Leaves full screen when the window is in it; whether it was.
    bool leaveFullScreen();

    RightWidget* rightWidget() const { return m_pRightWidget; }
    ProjectCommands* projectCommands() const { return m_pProjectCommands; }
    ExportCommands* exportCommands() const { return m_pExportCommands; }
    LeftFrame* leftFrame() const { return m_pLeftFrame; }
    MainViewWidget3* centralView() const { return m_pCentralWidget; }
    QToolBar* toolBar() const { return m_pToolBar; }
    const CatalogueTree& catalogueTree() const { return m_catalogue; }

    QAction* newAction() const { return m_pNewAct; }
    QAction* openDxfAction() const { return m_pOpenDxfAct; }
    QAction* openXmlAction() const { return m_pOpenXmlAct; }
    QAction* importPictureAction() const { return m_pImportPictureAct; }
    QAction* saveAction() const { return m_pSaveAct; }
    QAction* saveAsAction() const { return m_pSaveAsAct; }
    QAction* printAction() const { return m_pPrintAct; }
    QAction* printPreviewAction() const { return m_pPrintPreviewAct; }
    QAction* exitAction() const { return m_pExitAct; }
    QAction* view3DAction() const { return m_pView3DAct; }
    QAction* floorPlanAction() const { return m_pFloorPlanAct; }
    QAction* blueStyleAction() const { return m_pBlueStyleAct; }
    QAction* greenStyleAction() const { return m_pGreenStyleAct; }
    QAction* helpCentreAction() const { return m_pHelpCentreAct; }
    QAction* checkUpdateAction() const { return m_pCheckUpdateAct; }
    QAction* modelInfoUpdateAction() const { return m_pModelInfoUpdateAct; }
    QAction* aboutAction() const { return m_pAboutAct; }
    QToolButton* settingsButton() const { return m_pSettingsButton; }
    // The member login of the price-list button while it runs, the last bill window and help
    // centre while they are open.
    AuthorityCheck* authorityCheck() const;
    MaterialReportDialog* reportDialog() const;
    HelpCenterDialog* helpCenterDialog() const;
    // The model-information update while it runs: its thread object and its two dialogs.
    ModelInfoSync* modelSync() const;
    QProgressDialog* updateCheckDialog() const;
    QDownloadProgressDialog* modelUpdateDialog() const;
    QList<QMenu*> menus() const;
    // No menu: the tool bar has no context menu.
    QMenu* createPopupMenu() override;

signals:
    void change3DView(bool);
    void changeDXFView(bool);
    void loadXMLtoScreen(bool);
    void loadDXFtoScreen(bool);
    void removeTheTab(int);

public slots:
    void show3DViewSLOT();
    void showDXFViewSLOT();
    void updateCheckedState(int index);
    void openDxf();
    // Opens a binary project ("*.VXP"); the File menu's open dialog offers them too.
    void open();
    void openBgPic();
    void print();
    void printPre();
    void printPreview(QPrinter* printer);
    void ExportRendScene();
    void ExportModels();
    void toggleFullScreen();
    void UncheckedDrawWallBtnSLOT();
    void setMofifyStyle();
    void setVistaStyle();
    void MouseOverRightTab();
    void MouseOutRightTab();
    // The display settings (the Settings tool button): modal, 300 x 200, "设置"; what is
    // confirmed shows in the 3D view's next frame.
    void showSettingDialog();

    // The Help menu: the help centre (not modal), the about box (modal), the update check.
    void showHelpCenter();
    void showAboutSoftware();
    void VersionUpdate();
    // The price-list button: the member login, whose priced bill opens MaterialExportToTable.
    void ExportPriceBtnClicked();
    // The bill of materials window, not modal, in the mode ("1" member prices).
    void MaterialExportToTable(QString& mode);
    // The furniture bar's parameters button: the model-setting dialog for the furniture.
    void showModelSetting(CFurniture* furniture);
    // A 3DS file could not be read: the message in lines of 40 characters.
    void show3DSError(QString message);
    // The window and the 3D view are drawn again.
    void RedrawMainWindow();
    // A project was read by a loader other than the project commands' threads: the loading
    // dialog goes and the textures are made.
    void OnXMLLoaded();

    // The model-information update ("模型信息更新"): the check behind "检查模型更新", then the
    // outdated models one after the other behind the update dialog; every way out ends the sync
    // thread and deletes it.
    void UpdateModelInfo();
    void OnInitUpdateDialog();
    void OnStartUpdateModel();
    void OnOneModelUpdateSuccess();
    void OnOneModelUpdateFailed(QString modelId, QString error);
    void OnUpdateSyncProgressDialog(qint64 bytesRead, qint64 totalBytes, QString modelId, qint64 downloadType);
    void OnModelInfoSyncSucceed();
    void OnModelInfoSyncFailed();
    void OnmodelInfoSyncExit();
    // One file of a model: 0 its description, anything else its package.
    void OnStartProgressDownload(QString modelId, qint64 kind);

    // The models a project lacks (by item id), fetched one after another behind the window-modal
    // download dialog; returns when every one has ended or the user cancelled.
    bool downloadMissingModel();
    void OnOneModelDownloadSuccess();
    void OnDownloadSyncProgressDialog(qint64 received, qint64 total, QString name, qint64 kind);
    // The dialog was closed or cancelled: the download stops (its partial files go) and is freed.
    void OnmodelDownloadExit();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Lays the catalogue pane's top at the page under the tab bar.
    void placeLeftFrame();
    void closeEvent(QCloseEvent* event) override;

private:
    void createManagers();
    void connectDocument();
    void createActions();
    void createMenus();
    void createToolBar();
    void applyStyleSheets();
    void applyStyle(const QString& folder, bool blue);
    void readCatalogueTree(const QString& path);
    void buildCatalogueLists();
    MainViewWidget3* createCentralView();
    void connectProjectCommands();
    void connectViewCommands();
    void connectExportCommands();
    void connectDialogs();
    void connectModelUpdate();
    // Ends the sync thread (stopping what runs), deletes it (later, or now when the window goes)
    // and closes its dialogs.
    void endModelSync(bool deleteNow = false);
    void deleteManagers();
    void animateRightPane(const QRect& target, int milliseconds, bool elastic);
    void startNextMissingModel();

    DXFReader m_dxfReader;
    double m_aDrawingBounds[4] = {0.0, 0.0, 0.0, 0.0};
    QProgressDialog* m_pLoadingDialog = nullptr;
    QProgressDialog* m_pTextureDialog = nullptr;
    QPointer<QProgressDialog> m_pUpdateCheckDialog;
    QDownloadProgressDialog* m_pDownloadDialog = nullptr;

    QMenu* m_pFileMenu = nullptr;
    QMenu* m_pHouseTypeMenu = nullptr;
    QMenu* m_pAppearanceMenu = nullptr;
    QMenu* m_pViewMenu = nullptr;
    QMenu* m_pCameraMenu = nullptr;
    QMenu* m_pUserMenu = nullptr;
    QMenu* m_pHelpMenu = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QToolButton* m_pFileButton = nullptr;
    QToolButton* m_pHouseTypeButton = nullptr;
    QToolButton* m_pViewButton = nullptr;
    QToolButton* m_pAppearanceButton = nullptr;
    QToolButton* m_pSettingsButton = nullptr;
    QToolButton* m_pHelpButton = nullptr;

    QAction* m_pNewAct = nullptr;
    QAction* m_pOpenDxfAct = nullptr;
    QAction* m_pOpenXmlAct = nullptr;
    QAction* m_pImportPictureAct = nullptr;
    QAction* m_pSaveAct = nullptr;
    QAction* m_pSaveAsAct = nullptr;
    QAction* m_pPrintAct = nullptr;
    QAction* m_pPrintPreviewAct = nullptr;
    QAction* m_pExitAct = nullptr;
    QAction* m_pView3DAct = nullptr;
    QAction* m_pFloorPlanAct = nullptr;
    QAction* m_pBlueStyleAct = nullptr;
    QAction* m_pGreenStyleAct = nullptr;
    QAction* m_pHelpCentreAct = nullptr;
    QAction* m_pCheckUpdateAct = nullptr;
    QAction* m_pModelInfoUpdateAct = nullptr;
    QAction* m_pAboutAct = nullptr;

    MainViewWidget3* m_pCentralWidget = nullptr;
    LeftFrame* m_pLeftFrame = nullptr;
    RightWidget* m_pRightWidget = nullptr;
    QString m_strCurrentFile;
    QString m_strDocumentTitle;
    QWidget* m_pLogo = nullptr;
    QWidget* m_pBrandLogo = nullptr;
    QStringList m_missingModels;
    QPointer<ModelMissingDownload> m_pModelMissingDownload;
    QPointer<QDownloadProgressDialog> m_pMissingModelDialog;

    CatalogueTree m_catalogue;
    // The lists the central view is built with.
    QStringList m_categoryNames;
    QList<QStringList> m_groupNames;
    QList<QStringList> m_groupTexts;
    QList<QList<QStringList>> m_itemNames;
    QList<QList<QStringList>> m_itemNames2;

    CloseGuard m_closeGuard;
    ProjectCommands* m_pProjectCommands = nullptr;
    ViewCommands* m_pViewCommands = nullptr;
    ExportCommands* m_pExportCommands = nullptr;
    QPointer<AuthorityCheck> m_pAuthorityCheck;
    QPointer<MaterialReportDialog> m_pReportDialog;
    QPointer<HelpCenterDialog> m_pHelpCenter;
    QPointer<ModelInfoSync> m_pModelSync;
    QPointer<QDownloadProgressDialog> m_pModelUpdateDialog;
};
