/*
 * Carries out the main window's view commands against MainViewWidget3: opening and closing the 3D
 * and floor-plan tabs, full screen, and importing a DXF drawing or a picture as the design's
 * background. Whatever belongs to the main window goes through the Hooks. The constructor gives
 * four of them defaults, so only uncheckDrawWallButton and rightPaneFullScreen are tested before
 * use. Both imports go through ChooseBackground, which fixes the order: file choice, save
 * question, clearing, showing the floor-plan tab. The DXF import then parses into m_reader,
 * reports through DrawingReadingMessage and fits the viewer to m_bounds, which both keep the last
 * drawing between calls.
 */
#include "shell/ViewCommands.h"

#include "projectfiles/BackgroundDrawing.h"
#include "projectfiles/DXFStore.h"
#include "projectfiles/QDXFViewer.h"
#include "shell/LeftFrame.h"
#include "shell/MainViewWidget3.h"

#include <QAction>
#include <QCursor>
#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>
#include <QToolBar>

ViewCommands::ViewCommands(MainViewWidget3* views, QWidget* mainWindow, QAction* view3DAction,
    QAction* floorPlanAction, QToolBar* toolBar, LeftFrame* leftPane, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_pViews(views)
    , m_pWindow(mainWindow)
    , m_pView3DAction(view3DAction)
    , m_pFloorPlanAction(floorPlanAction)
    , m_pToolBar(toolBar)
    , m_pLeftPane(leftPane)
    , m_hooks(std::move(hooks))
{
    // Calling an empty std::function throws std::bad_function_call, so these defaults let every
    // command call the four hooks unconditionally: go on as if the user agreed, clear nothing, the
    // standard open dialog, the standard warning box.
    if (!m_hooks.askSaveChanges)
        m_hooks.askSaveChanges = [] { return true; };
    if (!m_hooks.clearDocument)
        m_hooks.clearDocument = [] {};
    if (!m_hooks.chooseOpenFile) {
        m_hooks.chooseOpenFile = [](QWidget* parent, const QString& caption, const QString& folder,
                                     const QString& filter) {
            return QFileDialog::getOpenFileName(parent, caption, folder, filter);
        };
    }
    if (!m_hooks.warn) {
        m_hooks.warn = [](QWidget* parent, const QString& title, const QString& text) {
            QMessageBox::warning(parent, title, text);
        };
    }
}

ViewCommands::~ViewCommands() = default;

void ViewCommands::show3DViewSLOT()
{
    if (!m_pView3DAction)
        return;
    // Qt has already toggled the action, so a checked action goes straight to
    // change3DViewSLOT(false) with no question and nothing cleared.
    if (m_pView3DAction->isChecked()) {
        m_pViews->change3DViewSLOT(false);
        return;
    }
    // A cancelled save question checks the action again so its mark matches the view that stays;
    // the document is cleared only after change3DViewSLOT(true).
    if (!m_hooks.askSaveChanges()) {
        m_pView3DAction->setChecked(true);
        return;
    }
    m_pViews->change3DViewSLOT(true);
    m_hooks.clearDocument();
}

void ViewCommands::showDXFViewSLOT()
{
    // The argument is the inverse of the checked state: a just-checked action passes false, the
    // same value ShowFloorPlanTab passes before showing the "DXF" view.
    if (m_pFloorPlanAction)
        m_pViews->changeDXFViewSLOT(!m_pFloorPlanAction->isChecked());
}

void ViewCommands::updateCheckedState(int index)
{
    // Closing the floor-plan tab only hides the reference drawing, as its action does; only
    // closing the 3D view gives up the design.
    if (index == m_pViews->GetGLViewTabIndex()) {
        // Cancelling returns before closeTheTabSLOT, so the 3D tab stays open and neither the
        // document nor the action changes.
        if (!m_hooks.askSaveChanges())
            return;
        m_hooks.clearDocument();
        // The background file is set to an empty path together with the document, so no background
        // is left from the abandoned design.
        if (IBackgroundDrawing* background = m_pViews->GetBackgroundDrawing())
            background->SetBackgroundFile(QString());
        if (m_pView3DAction)
            m_pView3DAction->setChecked(false);
    } else if (m_pFloorPlanAction) {
        // Any index other than the 3D tab's is taken as the floor-plan tab; only its action is
        // unchecked.
        m_pFloorPlanAction->setChecked(false);
    }
    m_pViews->closeTheTabSLOT(index);
}

void ViewCommands::UncheckedDrawWallBtnSLOT()
{
    if (m_hooks.uncheckDrawWallButton)
        m_hooks.uncheckDrawWallButton();
}

void ViewCommands::EnterFullScreen(bool enter)
{
    // Entering shows full screen, hides the toolbar and centres the cursor on the window's screen;
    // leaving shows the window maximized, not at its earlier geometry. The left pane goes to y 0
    // while full screen and back to kLeftPaneTop (23) afterwards.
    if (enter) {
        m_pWindow->showFullScreen();
        if (m_pToolBar)
            m_pToolBar->hide();
        if (QScreen* screen = m_pWindow->screen())
            QCursor::setPos(screen, screen->geometry().center());
    } else {
        m_pWindow->showMaximized();
        if (m_pToolBar)
            m_pToolBar->show();
    }
    if (m_hooks.rightPaneFullScreen)
        m_hooks.rightPaneFullScreen(enter);
    m_pViews->setTabBarCollapsed(enter);
    if (m_pLeftPane)
        m_pLeftPane->move(m_pLeftPane->x(), enter ? 0 : kLeftPaneTop);
}

bool ViewCommands::leaveFullScreen()
{
    // Outside full screen nothing is touched and false is returned, so a window in normal mode is
    // never forced to maximized.
    if (!m_pWindow->isFullScreen())
        return false;
    EnterFullScreen(false);
    return true;
}

void ViewCommands::toggleFullScreen()
{
    EnterFullScreen(!m_pWindow->isFullScreen());
}

QString ViewCommands::ChooseBackground(
    const QString& caption, const QString& folder, const QString& filter)
{
    // The file first: cancelling the dialog must not cost the design.
    const QString path = m_hooks.chooseOpenFile(m_pWindow, caption, folder, filter);
    if (path.isEmpty())
        return QString();
    // A cancelled save question also yields an empty path, so callers treat both cancellations
    // alike; the document is cleared and the tab shown only once both were passed.
    if (!m_hooks.askSaveChanges())
        return QString();
    m_hooks.clearDocument();
    ShowFloorPlanTab();
    return path;
}

void ViewCommands::ShowFloorPlanTab()
{
    m_pViews->changeDXFViewSLOT(false);
    m_pViews->showView(QStringLiteral("DXF"));
    if (m_pFloorPlanAction)
        m_pFloorPlanAction->setChecked(true);
}

void ViewCommands::openDxf()
{
    const QString path
        = ChooseBackground(tr("打开DXF"), QStringLiteral("."), tr("DXF房型工程图 (*.dxf *.DXF)"));
    if (path.isEmpty())
        return;
    QDXFViewer* viewer = m_pViews->GetDXFViewer();
    if (IBackgroundDrawing* background = m_pViews->GetBackgroundDrawing())
        background->SetBackgroundFile(path);
    // The parse result and DXFStore's entity count choose the message: for example read false with
    // 120 entities stored gives the message that only the first 120 are shown.
    const bool read = m_reader.Parse(path);
    // What was read before a fault is still shown.
    const QString message = DrawingReadingMessage(m_reader, read, DXFStore::Instance().Size());
    if (!message.isEmpty())
        m_hooks.warn(m_pWindow, tr("打开DXF"), message);
    // The bounds are taken even after a failed parse, so the viewer fits whatever part was read.
    m_bounds = m_reader.GetBounds();
    if (viewer)
        viewer->FitDrawing(m_pViews->ViewPageRect(), m_bounds);
    m_pWindow->update();
}

namespace {

QString FailureReason(DXFReader::Failure failure)
{
    // Malformed, None and any value not listed fall out of the switch to the generic message that
    // the content is faulty or incomplete. For TooLarge, shifting by 20 divides by 1048576, so a
    // limit of 8388608 bytes reads as 8 MB.
    switch (failure) {
    case DXFReader::Failure::CannotOpen:
        return ViewCommands::tr("文件无法打开。");
    case DXFReader::Failure::TooLarge:
        return ViewCommands::tr("文件太大（超过 %1 MB）。").arg(DXFReader::kMaxFileBytes >> 20);
    case DXFReader::Failure::Binary:
        return ViewCommands::tr("这是二进制格式的DXF文件，只能读取文本（ASCII）格式的DXF文件。");
    case DXFReader::Failure::NotDxf:
        return ViewCommands::tr("这不是DXF文本文件。");
    case DXFReader::Failure::LineTooLong:
        return ViewCommands::tr("文件中有一行超过 %1 个字符，不像是DXF文件。")
            .arg(DXFReader::kMaxLineLength);
    case DXFReader::Failure::TooManyEntities:
        return ViewCommands::tr("图元太多，只读取了前面的部分。");
    case DXFReader::Failure::ReadError:
        return ViewCommands::tr("读取文件时出错。");
    case DXFReader::Failure::Malformed:
    case DXFReader::Failure::None:
        break;
    }
    return ViewCommands::tr("文件内容有误或不完整。");
}

// Why a drawing read to its end shows nothing.
QString EmptyDrawingReason(const DXFReader& reader)
{
    // A missing ENTITIES section decides alone. Otherwise the count of invalid lines, circles and
    // arcs and the counts of unsupported entity types are both listed, one reason per line;
    // neither means the section held nothing.
    if (!reader.SawEntitiesSection())
        return ViewCommands::tr("文件中没有图元段（ENTITIES）。");
    QStringList reasons;
    if (reader.SkippedEntityCount() > 0) {
        reasons << ViewCommands::tr("%1 个直线、圆或圆弧的数值无效，已略去。")
                       .arg(reader.SkippedEntityCount());
    }
    QStringList others;
    // Each type name goes through reader.Decode before it is shown, e.g. "3 个 TEXT" for three
    // ignored entities of that type.
    for (const auto& [name, count] : reader.IgnoredEntityCounts())
        others << ViewCommands::tr("%1 个 %2").arg(count).arg(reader.Decode(name));
    if (!others.isEmpty()) {
        reasons << ViewCommands::tr("文件中只有不能显示的图元：%1。").arg(others.join(QStringLiteral("、")));
    }
    if (reasons.isEmpty())
        return ViewCommands::tr("文件的图元段是空的。");
    return reasons.join(QLatin1Char('\n'));
}

} // namespace

QString ViewCommands::DrawingReadingMessage(const DXFReader& reader, bool read, std::size_t shown)
{
    // Four outcomes: read with entities shown gives an empty message (no warning); read with none
    // shown gives the empty-drawing reasons and the supported-types line; a failed read with none
    // shown gives the failure reason and the reader's detail; a failed read with some shown also
    // gives their count.
    const QString only = tr("只能显示直线（LINE）、圆（CIRCLE）和圆弧（ARC）。");
    if (read) {
        if (shown > 0)
            return QString();
        return tr("DXF文件中没有可以显示的图形。\n%1\n%2").arg(EmptyDrawingReason(reader), only);
    }
    // The reader's own words carry the line and the value; it never quotes unprintable bytes.
    const QString detail = tr("详情：%1").arg(reader.LastError());
    if (shown == 0)
        return tr("DXF文件无法显示。\n%1\n%2").arg(FailureReason(reader.LastFailure()), detail);
    return tr("DXF文件未能完整读取，只显示了前面的 %1 个图元。\n%2\n%3")
        .arg(shown)
        .arg(FailureReason(reader.LastFailure()), detail);
}

void ViewCommands::openBgPic()
{
    const QString path = ChooseBackground(tr("导入图片文件"), QStringLiteral("."),
        tr("Image Files (*.jpg *.png *.bmp *.JPG *.PNG *.BMP)"));
    if (path.isEmpty())
        return;
    // A picture is not parsed: the background takes the file and loads it as the underlay, which
    // is then moved clear of the catalogue pane before both the viewer and the window repaint.
    IBackgroundDrawing* background = m_pViews->GetBackgroundDrawing();
    if (background) {
        background->SetBackgroundFile(path);
        background->LoadUnderlayPicture();
    }
    if (QDXFViewer* viewer = m_pViews->GetDXFViewer()) {
        if (background)
            KeepPictureClearOfTheCataloguePane(*background, *viewer);
        viewer->update();
    }
    m_pWindow->update();
}

void ViewCommands::KeepPictureClearOfTheCataloguePane(
    IBackgroundDrawing& background, const QWidget& viewer) const
{
    // The catalogue pane lies over the page's left side while it is slid in; a picture laid
    // under it would leave the page looking empty.
    if (!m_pLeftPane || !m_pLeftPane->isVisible())
        return;
    // A resting x below 0 is taken as the pane lying off the page, so no shift is made.
    const QRect resting = m_pLeftPane->SlideTarget();
    if (resting.x() < 0)
        return;
    const QWidget* parent = m_pLeftPane->parentWidget();
    // The pane's right edge, in its parent's coordinates, goes through global coordinates into the
    // viewer's, so clearX is the first viewer column the pane does not cover; for example a pane
    // resting at x 0, 300 wide, in a parent aligned with the viewer gives clearX 300.
    const QPoint paneRight(resting.x() + resting.width(), resting.y());
    const QPoint global = parent ? parent->mapToGlobal(paneRight) : paneRight;
    const int clearX = viewer.mapFromGlobal(global).x();
    const QPoint offset = background.GetUnderlayOffset();
    // The picture only moves right and keeps its y; one already to the right of the pane keeps its
    // offset.
    if (offset.x() < clearX)
        background.SetUnderlayOffset(clearX, offset.y());
}
