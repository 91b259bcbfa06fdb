/*
 * Builds the right-hand pane: a pin check box, a grid of six tool buttons, and an info box showing
 * either a help page or the selected furniture's fields in a tree view. Hovering a tool button
 * sends its help page to DisplayHtml, which swaps in a new help browser; clicking a button
 * unchecks the others and, apart from wall drawing, emits a signal and unchecks itself again. The
 * scene's view mode picks the change-view button's images. A static list of live panes lets
 * OnObjectRemoved clear the furniture view in every pane.
 */
#include "shell/RightWidget.h"

#include "building/Furniture.h"
#include "core/MaterialInfo.h"
#include "models/Utils.h"
#include "projectfiles/JsonUtils.h"
#include "render/AutoMapRenderSystem.h"
#include "render/Scene.h"
#include "shell/StaticObjects.h"
#include "shell/TreeView.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

// Panes alive, so the removal hook can reach them.
std::vector<RightWidget*>& LivePanes()
{
    // The constructor adds each pane and the destructor erases it, so OnObjectRemoved only reaches
    // panes still alive.
    static std::vector<RightWidget*> panes;
    return panes;
}

// Help pages are named relative to the working folder.
QUrl HelpPageUrl(const QString& page)
{
    // A relative page resolves against the process's current folder at the time of the call.
    return QUrl::fromLocalFile(QFileInfo(page).absoluteFilePath());
}

} // namespace

MyPushButton::MyPushButton(QWidget* parent)
    : QPushButton(parent)
{
    // Without WA_Hover the button gets no HoverEnter events, and the filter on itself turns them
    // into help requests.
    setAttribute(Qt::WA_Hover);
    installEventFilter(this);
}

bool MyPushButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::HoverEnter) {
        emit showHtml(m_strHelpPage, true);
        // Consumed once the page is requested, so QPushButton never receives the HoverEnter
        // itself; other events pass on.
        return true;
    }
    return QPushButton::eventFilter(watched, event);
}

RightWidget::RightWidget(QWidget* parent)
    : QFrame(parent)
{
    LivePanes().push_back(this);

    m_pAlwaysShow = new QCheckBox(tr("总是显示"), this);
    m_pAlwaysShow->setCheckable(true);
    // The pane starts pinned, so the hover filter emits nothing until the box is unticked.
    m_pAlwaysShow->setChecked(true);

    auto* toolsBox = new QGroupBox(tr("工具"), this);
    auto* grid = new QGridLayout(toolsBox);
    grid->setContentsMargins(5, 5, 5, 5);
    grid->setHorizontalSpacing(7);
    grid->setVerticalSpacing(7);

    // Only the first three buttons get keyboard shortcuts; an empty string leaves a button without
    // one.
    m_pDrawWallBtn = makeToolButton(QStringLiteral("./HelpInfo/墙体构造.htm"), QStringLiteral("B"));
    m_pFullScreenBtn = makeToolButton(QStringLiteral("./HelpInfo/全屏显示.htm"), QStringLiteral("F"));
    m_pExportPictureBtn = makeToolButton(QStringLiteral("./HelpInfo/导出图片.htm"), QStringLiteral("O"));
    m_pExportModelBtn = makeToolButton(QStringLiteral("./HelpInfo/导出模型.htm"), QString());
    m_pExportPriceBtn = makeToolButton(QStringLiteral("./HelpInfo/报价清单.htm"), QString());
    m_pChangeViewBtn = makeToolButton(QStringLiteral("./HelpInfo/切换视角.htm"), QString());
    // The list that uncheckOtherButtons walks and whose showHtml signals are connected; its order
    // differs from the grid's, where change view comes before export price.
    m_aToolButtons = {m_pDrawWallBtn, m_pFullScreenBtn, m_pExportPictureBtn, m_pExportModelBtn,
        m_pExportPriceBtn, m_pChangeViewBtn};
    grid->addWidget(m_pDrawWallBtn, 0, 0);
    grid->addWidget(m_pFullScreenBtn, 0, 1);
    grid->addWidget(m_pExportPictureBtn, 1, 0);
    grid->addWidget(m_pExportModelBtn, 1, 1);
    grid->addWidget(m_pChangeViewBtn, 2, 0);
    grid->addWidget(m_pExportPriceBtn, 2, 1);

    connect(m_pDrawWallBtn, &QPushButton::clicked, this, &RightWidget::ClickDrawWallBtn);
    connect(m_pFullScreenBtn, &QPushButton::clicked, this, &RightWidget::ClickDrawHoleOnWallBtn);
    connect(m_pExportPictureBtn, &QPushButton::clicked, this, &RightWidget::ClickExportTopViewBtn);
    connect(m_pExportModelBtn, &QPushButton::clicked, this, &RightWidget::ClickExport3dsSceneBtn);
    connect(m_pExportPriceBtn, &QPushButton::clicked, this, &RightWidget::ClickExportPriceBtn);
    connect(m_pChangeViewBtn, &QPushButton::clicked, this, &RightWidget::ClickChangeViewBtn);
    for (MyPushButton* button : m_aToolButtons)
        connect(button, &MyPushButton::showHtml, this, &RightWidget::DisplayHtml);

    m_pInfoBox = new QGroupBox(tr("基本信息"), this);
    m_pInfoBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pInfoLayout = new QVBoxLayout(m_pInfoBox);
    m_pTreeView = new TreeView(this);
    m_pInfoLayout->addWidget(m_pTreeView);
    m_pHelpBrowser = new QTextBrowser(this);
    m_pInfoLayout->addWidget(m_pHelpBrowser);

    auto* outerBox = new QGroupBox(this);
    auto* outerLayout = new QVBoxLayout(outerBox);
    outerLayout->addWidget(toolsBox);
    outerLayout->addWidget(m_pInfoBox);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pAlwaysShow);
    layout->addWidget(outerBox);

    // No furniture is shown at the start: the shared info object is cleared and the help browser,
    // not the tree view, is visible.
    g_pInfoObject = nullptr;
    m_pHelpBrowser->setSource(HelpPageUrl(tr("./HelpInfo/墙体构造.htm")));
    m_pTreeView->hide();
    m_pHelpBrowser->show();
    setAttribute(Qt::WA_Hover);
    installEventFilter(this);
    applyButtonStyles();
}

RightWidget::~RightWidget()
{
    auto& panes = LivePanes();
    panes.erase(std::remove(panes.begin(), panes.end(), this), panes.end());
}

MyPushButton* RightWidget::makeToolButton(const QString& helpPage, const QString& shortcut)
{
    auto* button = new MyPushButton(this);
    button->setHelpPage(helpPage);
    button->setCheckable(true);
    button->setFlat(true);
    button->setFixedSize(60, 60);
    if (!shortcut.isEmpty())
        button->setShortcut(QKeySequence(shortcut));
    return button;
}

// Three images per state set: normal, hover and open use the numbers first, first+1 and first+2,
// e.g. group 9 with first 4 gives 9-4.png, 9-5.png and 9-6.png under styleFolder/nine-png/modify.
QString RightWidget::ButtonStyleSheet(const QString& styleFolder, int group, int first)
{
    return QStringLiteral("QPushButton{background-image:url(%1/nine-png/modify/%2-%3.png)}"
                          "QPushButton:hover{background-image:url(%1/nine-png/modify/%2-%4.png)}"
                          "QPushButton:open{background-image:url(%1/nine-png/modify/%2-%5.png)}")
        .arg(styleFolder)
        .arg(group)
        .arg(first)
        .arg(first + 1)
        .arg(first + 2);
}

// Each view mode owns three consecutive images, so the bases step by three: mode 1 gives 4, mode 2
// gives 7, and 0 or any other value gives 1.
int RightWidget::ChangeViewImageBase(int viewMode)
{
    switch (viewMode) {
    case 1:
        return 4;
    case 2:
        return 7;
    default:
        return 1;
    }
}

void RightWidget::applyButtonStyles()
{
    m_pDrawWallBtn->setStyleSheet(ButtonStyleSheet(g_stylePath, 1, 1));
    m_pFullScreenBtn->setStyleSheet(ButtonStyleSheet(g_stylePath, 2, 1));
    m_pExportPictureBtn->setStyleSheet(ButtonStyleSheet(g_stylePath, 4, 1));
    m_pExportModelBtn->setStyleSheet(ButtonStyleSheet(g_stylePath, 5, 1));
    m_pExportPriceBtn->setStyleSheet(ButtonStyleSheet(g_stylePath, 6, 1));
    CScene* scene = CScene::GetInstance();
    setChangeViewImages(scene ? scene->GetViewMode() : 0);
}

void RightWidget::setChangeViewImages(int viewMode)
{
    // Kept for ClickChangeViewBtn, which cycles from it when there is no scene.
    m_nChangeViewMode = viewMode;
    m_pChangeViewBtn->setStyleSheet(ButtonStyleSheet(g_stylePath, 9, ChangeViewImageBase(viewMode)));
}

bool RightWidget::isAlwaysShow() const
{
    return m_pAlwaysShow->isChecked();
}

void RightWidget::setAlwaysShow(bool on)
{
    m_pAlwaysShow->setChecked(on);
}

void RightWidget::uncheckDrawWallButton()
{
    m_pDrawWallBtn->setChecked(false);
}

void RightWidget::uncheckOtherButtons(MyPushButton* button)
{
    for (MyPushButton* other : m_aToolButtons) {
        if (other != button)
            other->setChecked(false);
    }
}

bool RightWidget::drawWallEnabled() const
{
    // This and enableDrawWall each use their edit-control callback when set, and otherwise the
    // local flag m_bOwnDrawWall.
    return m_editControl.isDrawWallEnabled ? m_editControl.isDrawWallEnabled() : m_bOwnDrawWall;
}

void RightWidget::enableDrawWall(bool on)
{
    if (m_editControl.enableDrawWall)
        m_editControl.enableDrawWall(on);
    else
        m_bOwnDrawWall = on;
}

void RightWidget::ClickDrawWallBtn()
{
    uncheckOtherButtons(m_pDrawWallBtn);
    // A click while drawing is on only turns it off and leaves the view mode as it is; otherwise
    // the scene and the edit controller are both put in plan view before drawing is turned on.
    if (drawWallEnabled()) {
        enableDrawWall(false);
        return;
    }
    if (CScene* scene = CScene::GetInstance())
        scene->SetViewMode(CScene::kPlanView);
    if (m_editControl.setMode)
        m_editControl.setMode(CScene::kPlanView);
    enableDrawWall(true);
    setChangeViewImages(CScene::kPlanView);
}

void RightWidget::ClickDrawHoleOnWallBtn()
{
    uncheckOtherButtons(m_pFullScreenBtn);
    // These buttons act as momentary: checked only while their signal is handled, then unchecked
    // again.
    emit DrawHoleOnWallBtnClicked();
    m_pFullScreenBtn->setChecked(false);
}

void RightWidget::ClickExportTopViewBtn()
{
    uncheckOtherButtons(m_pExportPictureBtn);
    emit ExportTopViewBtnClicked();
    m_pExportPictureBtn->setChecked(false);
}

void RightWidget::ClickExport3dsSceneBtn()
{
    uncheckOtherButtons(m_pExportModelBtn);
    emit Export3dsSceneBtnClicked();
    m_pExportModelBtn->setChecked(false);
}

void RightWidget::ClickExportPriceBtn()
{
    uncheckOtherButtons(m_pExportPriceBtn);
    emit ExportPriceBtnClicked();
    m_pExportPriceBtn->setChecked(false);
}

void RightWidget::ClickChangeViewBtn()
{
    uncheckOtherButtons(m_pChangeViewBtn);
    // Modes cycle 0, 1, 2, 0; a scene's own mode wins over the remembered one, e.g. scene mode 2
    // gives (2+1)%3 = 0.
    int mode = (m_nChangeViewMode + 1) % 3;
    if (CScene* scene = CScene::GetInstance()) {
        mode = (scene->GetViewMode() + 1) % 3;
        scene->SetViewMode(mode);
        // The edit controller gets the mode read back from the scene after the set.
        if (m_editControl.setMode)
            m_editControl.setMode(scene->GetViewMode());
    }
    setChangeViewImages(mode);
    emit ChangeViewBtnClicked();
    m_pChangeViewBtn->setChecked(false);
}

void RightWidget::followViewMode(int viewMode)
{
    setChangeViewImages(viewMode);
    // Drawing that is off unchecks the wall button; drawing that is on never checks it here.
    if (!drawWallEnabled())
        m_pDrawWallBtn->setChecked(false);
}

void RightWidget::DisplayHtml(QString page, bool on)
{
    if (on) {
        showHelpPage(page);
        return;
    }
    // The browser is only taken out of the layout, not hidden or deleted, and m_pHelpBrowser still
    // points at it.
    if (m_pHelpBrowser)
        m_pInfoLayout->removeWidget(m_pHelpBrowser);
    m_pInfoLayout->addWidget(m_pTreeView);
}

void RightWidget::showHelpPage(const QString& page)
{
    // Taking the old page away sends enter events of its own, and a button they reach asks for
    // its page from inside this call: the request being served is the one shown.
    if (m_bReplacingHelpPage)
        return;
    // The flag is set only around the removal, so just the nested requests it causes are dropped.
    m_bReplacingHelpPage = true;
    removeHelpPage();
    m_bReplacingHelpPage = false;
    // A fresh browser is made for each page instead of loading into the old one, which
    // removeHelpPage has handed to deleteLater.
    m_pHelpBrowser = new QTextBrowser(this);
    m_pInfoLayout->addWidget(m_pHelpBrowser);
    m_pHelpBrowser->setSource(HelpPageUrl(page));
    m_pTreeView->hide();
    m_pHelpBrowser->show();
}

void RightWidget::removeHelpPage()
{
    // The page may be the widget the mouse event being delivered came from (the mouse left it
    // for a button): it goes once that event is done, and nothing here points at it meanwhile.
    QTextBrowser* browser = m_pHelpBrowser;
    if (!browser)
        return;
    // Cleared before the removal, so a nested call made meanwhile finds no browser to touch.
    m_pHelpBrowser = nullptr;
    m_pInfoLayout->removeWidget(browser);
    browser->hide();
    browser->deleteLater();
}

void RightWidget::DisplayFurnitureInfo(CFurniture* pFur)
{
    if (!pFur) {
        m_pTreeView->hide();
        if (m_pHelpBrowser)
            m_pHelpBrowser->show();
        return;
    }
    // The tree view replaces the help page and the furniture becomes the shared info object that
    // OnObjectRemoved compares against.
    m_pTreeView->show();
    if (m_pHelpBrowser)
        m_pHelpBrowser->hide();
    g_pInfoObject = pFur;

    QMap<QString, QString> description;
    const QString modelName = pFur->GetModelName();
    // An empty model name leaves the description empty, so the tree view is shown with no fields.
    if (!modelName.isEmpty()) {
        JsonUtils json;
        json.loadFile(modelFilePath(modelName));
        description = json.getValueMap();
    }
    const QMap<QString, QString> captions = ProductFieldCaptions();
    QMap<QString, QString> fields;
    // Keys without a caption are dropped and the rest are keyed by caption, e.g. {a: x, b: y} with
    // captions {a: A} gives {A: x}; two keys sharing a caption keep the later key's value.
    for (auto it = description.cbegin(); it != description.cend(); ++it) {
        const auto caption = captions.constFind(it.key());
        if (caption != captions.cend())
            fields.insert(caption.value(), it.value());
    }
    m_pTreeView->showJsonFields(fields);
    m_pTreeView->setEditTriggers(QAbstractItemView::DoubleClicked);
}

void RightWidget::forgetInfoObject()
{
    g_pInfoObject = nullptr;
    DisplayFurnitureInfo(nullptr);
}

void RightWidget::OnObjectRemoved(CObject* removed)
{
    // Only removal of the object currently shown matters, and then every live pane is reset
    // because they share that one info object.
    if (!removed || static_cast<CObject*>(g_pInfoObject) != removed)
        return;
    g_pInfoObject = nullptr;
    for (RightWidget* pane : LivePanes())
        pane->DisplayFurnitureInfo(nullptr);
}

bool RightWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The pin state is pushed to the auto-map render system on every event that passes the filter,
    // not only on hover.
    const bool pinned = m_pAlwaysShow && m_pAlwaysShow->isChecked();
    if (CAutoMapRenderSystem* map = CAutoMapRenderSystem::GetInstance())
        map->SetPanelPinned(pinned);
    if (watched == this) {
        // Hover enter and leave on the pane are consumed whether pinned or not; only an unpinned
        // pane announces them.
        if (event->type() == QEvent::HoverEnter) {
            if (!pinned)
                emit mouseOverRightWidget();
            return true;
        }
        if (event->type() == QEvent::HoverLeave) {
            if (!pinned)
                emit mouseOutRightWidget();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
