#pragma once

#include "projectfiles/DXFReader.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <functional>

class IBackgroundDrawing;
class LeftFrame;
class MainViewWidget3;
class QAction;
class QToolBar;
class QWidget;

// The main window's commands on the two views: showing and closing the 3D view and the
// floor-plan view, full screen, and loading a DXF drawing or a picture as the background of the
// design. The main window keeps its slots and forwards each to the one of the same name here;
// what belongs to the main window itself (its save question, its document state, the right pane)
// comes in through the hooks.
class ViewCommands : public QObject
{
    Q_OBJECT

public:
    struct Hooks
    {
        // The save question; false when the user cancelled it (or saving failed).
        std::function<bool()> askSaveChanges;
        // Empties the document (g_pDataModel->Clear()) and makes the current file empty.
        std::function<void()> clearDocument;
        // Unchecks the right pane's draw-wall button.
        std::function<void()> uncheckDrawWallButton;
        // The right pane's part of entering (true) or leaving (false) full screen: slide it out or
        // in and set its "总是显示" box.
        std::function<void(bool fullScreen)> rightPaneFullScreen;
        // An open-file dialog (parent, caption, folder, filter); empty when cancelled. Defaults to
        // QFileDialog::getOpenFileName.
        std::function<QString(QWidget*, const QString&, const QString&, const QString&)>
            chooseOpenFile;
        // A warning the user must see (parent, title, text). Defaults to QMessageBox::warning.
        std::function<void(QWidget*, const QString&, const QString&)> warn;
    };

    static constexpr int kLeftPaneTop = 23;

    // The views and the window are not owned. leftPane, toolBar and the actions may be null.
    ViewCommands(MainViewWidget3* views, QWidget* mainWindow, QAction* view3DAction,
        QAction* floorPlanAction, QToolBar* toolBar, LeftFrame* leftPane, Hooks hooks,
        QObject* parent = nullptr);
    ~ViewCommands() override;

    DXFReader& Reader() { return m_reader; }
    // The drawing's extent as last read.
    const DXFBounds& DrawingBounds() const { return m_bounds; }

    // True when the window was full screen and has been brought back.
    bool leaveFullScreen();

    // What the user is told after a drawing was read (read: whether the reading completed), in
    // plain words: that nothing or only part could be shown, and why. Empty when the whole
    // drawing is shown.
    static QString DrawingReadingMessage(const DXFReader& reader, bool read, std::size_t shown);

public slots:
    // The 3D view action after Qt has toggled it: checked shows the view; unchecked asks the save
    // question, then removes the view and empties the document (or checks the action again).
    void show3DViewSLOT();
    // The floor-plan action: shows or removes the floor-plan tab; nothing is asked or cleared.
    void showDXFViewSLOT();
    // The tab at index is to be closed (its close button).
    void updateCheckedState(int index);
    void UncheckedDrawWallBtnSLOT();
    void toggleFullScreen();
    // Lets the user choose a DXF drawing or a picture, then asks the save question, then empties
    // the document and shows the file in the floor-plan view. Cancelling either changes nothing.
    void openDxf();
    void openBgPic();

private:
    // The file dialog, the save question and the clearing shared by the two imports; the path,
    // or empty when the user cancelled.
    QString ChooseBackground(const QString& caption, const QString& folder, const QString& filter);
    void ShowFloorPlanTab();
    void EnterFullScreen(bool enter);
    // Moves a newly laid picture to the right of the catalogue pane while that pane is slid in.
    void KeepPictureClearOfTheCataloguePane(IBackgroundDrawing& background, const QWidget& viewer) const;

    MainViewWidget3* m_pViews;
    QWidget* m_pWindow;
    QAction* m_pView3DAction;
    QAction* m_pFloorPlanAction;
    QToolBar* m_pToolBar;
    LeftFrame* m_pLeftPane;
    Hooks m_hooks;
    DXFReader m_reader;
    DXFBounds m_bounds;
};
