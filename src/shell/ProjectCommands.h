#pragma once

// The main window's document commands: new, save, save as, the save question when closing or
// replacing the document, opening XML projects (checked for missing files, read by the two loader
// threads behind a busy dialog, committed on the GUI thread, textures made afterwards), opening
// binary projects, and the house templates of "./HouseTmpl". The main window owns one instance
// and forwards its actions, its close event and the template menu to it.

#include "projectfiles/ProjectRefusal.h"

#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class CDataModel;
class CObject;
class FurnitureLoaderThread;
struct ParsedProject;
class QAction;
class QMenu;
class QEventLoop;
class QProgressDialog;
class QWidget;
class Shared3dsTextureMaker;
class WALLLoaderThread;
struct XMLLoadReport;

// A message box the commands want shown. Tests answer it without showing anything.
struct ProjectMessage
{
    enum class Kind { Information, Question, Warning };
    struct Button
    {
        QString text;
        QMessageBox::ButtonRole role;
    };

    Kind kind = Kind::Information;
    bool withParent = false; // parented to the main window, else without parent
    QString title;
    QString text;
    QString informativeText;
    QList<Button> buttons;
    int defaultButton = 0;
};

class ProjectCommands : public QObject
{
    Q_OBJECT

public:
    // Shows the message modally; returns the index of the button chosen, -1 for Escape / close.
    using MessagePresenter = std::function<int(QWidget* parent, const ProjectMessage&)>;
    // Asks for a file name (save: a save dialog, else an open dialog); empty when cancelled.
    using FileNameAsker = std::function<QString(QWidget* parent, const QString& caption,
        const QString& folder, const QString& filter, bool save)>;
    // Writes the whole file or leaves the old one as it was; false on any failure, with the
    // reason in words the user understands.
    using FileWriter
        = std::function<bool(const QString& path, const QByteArray& bytes, QString& reason)>;
    // The main window's document title (the text after "WendmoorDesign") and its window title.
    using TitleSetter = std::function<void(const QString& documentTitle)>;

    ProjectCommands(QWidget* mainWindow, TitleSetter setTitle, QObject* parent = nullptr);
    ~ProjectCommands() override;

    // --- what the window and tests plug in -------------------------------------------------------

    void setMessagePresenter(MessagePresenter presenter) { m_presenter = std::move(presenter); }
    void setFileNameAsker(FileNameAsker asker) { m_asker = std::move(asker); }
    void setFileWriter(FileWriter writer) { m_writer = std::move(writer); }
    // The document (g_pDataModel when none is set).
    void setDocument(CDataModel* model) { m_pModel = model; }
    // Whether the scene holds anything drawable (the scene's object list when none is set).
    void setSceneContentTest(std::function<bool()> test) { m_sceneHasContent = std::move(test); }
    // Makes the 3D view's GL context current for the texture pass; without it the pass is skipped.
    void setGLContextMaker(std::function<bool()> makeCurrent)
    {
        m_makeGLCurrent = std::move(makeCurrent);
    }
    // Fetches the missing models (by base name) when the user agrees; runs modally.
    void setMissingModelDownloader(std::function<void(const QStringList&)> download)
    {
        m_downloadMissing = std::move(download);
    }
    // Called on each loader thread before each element (tests hold a load at a known point).
    void setLoaderElementHook(std::function<void()> hook) { m_elementHook = std::move(hook); }
    // The string table of binary projects (QDir::currentPath() + "/stringTable.txt" by default).
    void setStringTableFile(const QString& file) { m_stringTableFile = file; }
    // Project files larger than this are refused unread (kMaxProjectBytes by default).
    void setMaxProjectBytes(qint64 bytes) { m_maxProjectBytes = bytes; }
    // The house-template folder (QDir::currentPath() + "/HouseTmpl" by default).
    void setHouseTemplateFolder(const QString& folder) { m_templateFolder = folder; }
    QString houseTemplateFolder() const { return m_templateFolder; }

    // --- document state --------------------------------------------------------------------------

    const QString& currentFile() const { return m_currentFile; }
    void setCurrentFile(const QString& file) { m_currentFile = file; }
    // Walls or furniture in the document.
    bool hasDocumentContent() const;
    const QStringList& missingModels() const { return m_missingModels; }
    // The text after the last "/" up to the last "." (the whole remaining text without a ".").
    static QString documentTitleForPath(const QString& path);

    // Fills the menu with one entry per file of the template folder, sorted ignoring case; files
    // that an unfinished unpack was moving (StagedMoves) are left out.
    void buildHouseTemplateMenu(QMenu* menu);
    // The main window's closeEvent: true when the window may close (the texture dialog is then
    // closed); false keeps it open.
    bool closeRequested();
    // Makes the GL textures of every textured model of the scene behind a counted dialog.
    void runTexturePass();

public slots:
    // The save question when the document holds walls or furniture. True: go on.
    bool maybeSave();
    bool newFile();
    bool save();
    void saveAs();
    bool saveToFile(const QString& name);

    void openXML();
    // Checks and loads the project; true when it was loaded. The current file is the file
    // afterwards, or empty when the load failed or was cancelled.
    bool loadXML(const QString& file);
    // Refuses a file beyond the size limit; reads, parses and checks it off the GUI thread behind
    // the busy dialog (kept for the load that follows) and asks about missing files.
    bool checkXML(const QString& file);
    void OnStartLoadThread();
    void OnWallLoaded();
    void OnFurnitureLoaded();
    void showError(const QString& file);
    // Cancels a running load: threads stopped, waited for and deleted; document cleared.
    void OnXMLLoadedExit();

    // Binary projects ("*.VXP"): asks to save unsaved work, asks for the file and loads it.
    void openBinaryProject();
    // The key-to-text map of the string table; empty, after telling the user, when it is missing.
    QMap<QString, QString> readStringTable();
    // Replaces the document by the binary project, which is read and checked whole first: a file
    // that cannot be read or is refused leaves the document as it was. On success the title is
    // the path and there is no current file (saving asks for a name).
    bool loadBinaryProject(const QString& file);

    void loadClassicHouseType();
    void OnOpenHouseTmp(const QString& name);
    // Opens the template file of that title from the template folder.
    bool openHouseTemplate(const QString& title, const QString& fileName);

signals:
    // The 3D view's tab is shown and made current (false: not from a drop).
    void loadXMLtoScreen(bool);
    // The 3D view is shown in the central widget and its action checked.
    void show3DView();
    // After Clear by newFile: the edit controller's background drawing is dropped.
    void documentCleared();
    // The camera took the view centre: the 3D view repaints.
    void viewCentreChanged();
    // True while the texture pass runs (the window disables its File, House type, Help buttons
    // and the right pane's export signals), false afterwards.
    void textureBusy(bool busy);
    // A load ended (the edit controller takes the scene's view mode again).
    void projectLoadFinished(bool loaded);

private:
    enum class LoadState { Idle, Reading, Running, Succeeded, Failed, Cancelled };

    CDataModel& model() const;
    bool sceneHasContent() const;
    int ask(const ProjectMessage& message);
    void inform(const QString& title, const QString& text, const QString& button, bool withParent,
        const QString& informativeText = QString());
    // Stops the loader threads and waits for them.
    void stopLoaders();
    // After a commit: the loader threads stop and delete themselves without being waited for.
    void releaseLoaders();
    // A loader thread's success: marks it done and ends the wait once the other is done too.
    void loaderSucceeded(const QObject* loader, bool& done, bool otherDone);
    void abandonLoad(const QString& file, bool failed, const ProjectRefusal& refusal);
    bool commitLoad(const QString& file);
    // The walk-through cameras stand in the room nearest the view centre (none without rooms).
    void placeWalkerInRoom();
    // The busy dialog of the current load, made on first use; loadXML deletes it at the end.
    QProgressDialog& loadingDialog();
    // The file read, parsed and checked on a pool thread while the busy dialog runs; null when
    // the dialog was cancelled.
    std::shared_ptr<ParsedProject> parseInBackground(const QString& file);
    void reportDropped(const XMLLoadReport& report, bool keptOnSave = false);
    // Asks before a save replaces a file the file dialog did not ask about. True: replace.
    bool confirmReplace(const QString& file);
    // Asks before a save leaves out doors and windows kept without their models (one line each).
    // True: save without them.
    bool confirmLeavingOut(const QStringList& leftOut);
    // After a missing-model download: the files that are still not there, told once.
    void tellStillMissing(const QStringList& missing);
    // A texture maker whose workers start on the pictures of these objects' models at once, with
    // levels for the view's context; one that makes them itself without the view.
    std::unique_ptr<Shared3dsTextureMaker> prepareTextures(
        const std::vector<CObject*>& objects) const;

    QWidget* m_pMainWindow;
    TitleSetter m_setTitle;
    CDataModel* m_pModel = nullptr;
    MessagePresenter m_presenter;
    FileNameAsker m_asker;
    FileWriter m_writer;
    std::function<bool()> m_sceneHasContent;
    std::function<bool()> m_makeGLCurrent;
    std::function<void(const QStringList&)> m_downloadMissing;
    std::function<void()> m_elementHook;
    QString m_templateFolder;
    // The "户型" menu and the template entries buildHouseTemplateMenu put there.
    QPointer<QMenu> m_pTemplateMenu;
    QList<QPointer<QAction>> m_templateActions;
    QString m_stringTableFile;

    QString m_currentFile;
    QStringList m_missingModels;
    bool m_bWallsLoaded = false;
    bool m_bFurnitureLoaded = false;
    LoadState m_loadState = LoadState::Idle;
    // Why the file being opened was refused; emptied when any open starts.
    ProjectRefusal m_loadRefusal;
    qint64 m_maxProjectBytes;
    bool m_bReadCancelled = false;
    // The loop waiting for the thread that reads the file.
    QEventLoop* m_pReadingLoop = nullptr;
    // What checkXML parsed, for the load that follows.
    std::shared_ptr<ParsedProject> m_pParsed;
    WALLLoaderThread* m_pWallLoader = nullptr;
    FurnitureLoaderThread* m_pFurnitureLoader = nullptr;
    QPointer<QProgressDialog> m_pLoadingDialog;
    QPointer<QProgressDialog> m_pTextureDialog;
    // The textures of the load being committed, their pictures made on workers meanwhile.
    std::unique_ptr<Shared3dsTextureMaker> m_pCommittedTextures;
};

// Writes through QSaveFile: the old file stays whole unless the new one was written completely.
// On failure reason says why: a missing folder, no permission, a full disk, or the system's own
// words for anything else.
bool WriteProjectFileAtomically(const QString& path, const QByteArray& bytes, QString& reason);
