/*
 * Builds the central tab pane: a GL 3D view and a floor-plan viewer share one QTabWidget. Removing
 * a tab only hides its view, so both views live as long as the pane. A local adapter hands the
 * viewer the background-drawing state of the CTeminator singleton, or keeps that state itself
 * while no controller exists. The constructor also installs a painter that draws the loaded DXF
 * entities under the plan, and the destructor removes it. Every public method checks m_pTabWidget
 * or m_pDXFViewer because a non-QMainWindow owner leaves them null.
 */
#include "shell/MainViewWidget3.h"

#include "building/BasePanel.h"
#include "editing/GLWidget.h"
#include "editing/Teminator.h"
#include "projectfiles/BackgroundDrawing.h"
#include "projectfiles/DXFStore.h"
#include "projectfiles/QDXFViewer.h"
#include "shell/QDisplaySetDialog.h"
#include "shell/StaticObjects.h"

#include <QHBoxLayout>
#include <QMainWindow>
#include <QTabBar>
#include <QTabWidget>

namespace {

// The background drawing as the edit controller keeps it (the ground panel reads it there); a
// state of its own stands in should no edit controller exist.
class TeminatorBackground : public IBackgroundDrawing
{
public:
    // Each accessor looks up the controller on every call, so the adapter follows the controller
    // from the moment it exists and falls back to m_fallback only while it is absent.
    QString GetBackgroundFile() const override
    {
        const CTeminator* t = CTeminator::GetInstance();
        return t ? t->GetBackgroundFile() : m_fallback.GetBackgroundFile();
    }
    void SetBackgroundFile(const QString& path) override
    {
        if (CTeminator* t = CTeminator::GetInstance())
            t->SetBackgroundFile(path);
        else
            m_fallback.SetBackgroundFile(path);
    }
    bool IsUnderlayHidden() const override
    {
        const CTeminator* t = CTeminator::GetInstance();
        return t ? t->IsUnderlayHidden() : m_fallback.IsUnderlayHidden();
    }
    void SetUnderlayHidden(bool hidden) override
    {
        if (CTeminator* t = CTeminator::GetInstance())
            t->SetUnderlayHidden(hidden);
        else
            m_fallback.SetUnderlayHidden(hidden);
    }
    double GetUnderlayScale() const override
    {
        const CTeminator* t = CTeminator::GetInstance();
        return t ? t->GetUnderlayScale() : m_fallback.GetUnderlayScale();
    }
    void SetUnderlayScale(double scale) override
    {
        if (CTeminator* t = CTeminator::GetInstance())
            t->SetUnderlayScale(scale);
        else
            m_fallback.SetUnderlayScale(scale);
    }
    QPoint GetUnderlayOffset() const override
    {
        const CTeminator* t = CTeminator::GetInstance();
        return t ? t->GetUnderlayOffset() : m_fallback.GetUnderlayOffset();
    }
    void SetUnderlayOffset(int x, int z) override
    {
        if (CTeminator* t = CTeminator::GetInstance())
            t->SetUnderlayOffset(x, z);
        else
            m_fallback.SetUnderlayOffset(x, z);
    }
    // Loading the picture has no fallback: without a controller nothing is loaded.
    void LoadUnderlayPicture() override
    {
        if (CTeminator* t = CTeminator::GetInstance())
            t->LoadUnderlayPicture();
    }

private:
    BackgroundDrawingState m_fallback;
};

} // namespace

// The owner is only checked, not kept as parent. When it is not a QMainWindow the constructor
// stops here, every member pointer stays null, and no drawing painter is installed.
MainViewWidget3::MainViewWidget3(QWidget* owner)
    : QWidget(nullptr)
{
    if (!qobject_cast<QMainWindow*>(owner))
        return;

    m_pTabWidget = new QTabWidget(this);
    m_pTabWidget->setTabsClosable(true);
    m_pTabWidget->setMovable(true);

    m_pGLWidget = new GLWidget(this);
    // The view asks for its samples itself; the edit overlays need the stencil buffer.
    QSurfaceFormat format = m_pGLWidget->format();
    // The format must be set before the GL widget is first shown. The stencil size keeps any
    // larger value the widget already asked for, and at least 8 bits.
    format.setSamples(GLWidget::kDefaultSamples);
    format.setStencilBufferSize(std::max(format.stencilBufferSize(), 8));
    m_pGLWidget->setFormat(format);
    // The global sample count is set to match, so later readers (the settings dialog's result
    // handling) see the view's real setting.
    g_nMultiSamples = GLWidget::kDefaultSamples;

    connect(m_pGLWidget, &GLWidget::someFurnitureSelected, this,
        &MainViewWidget3::doWithClickSomeFurnitureInGLWidget);
    connect(m_pTabWidget, &QTabWidget::tabCloseRequested, this,
        &MainViewWidget3::tabCloseRequested);
    connect(m_pGLWidget, &GLWidget::UncheckedDrawWallBtn, this,
        &MainViewWidget3::UncheckedDrawWallBtn);

    // As the first tab added, the 3D view has index 0, which setCurrentIndex(0) below selects.
    m_pTabWidget->addTab(m_pGLWidget, tr("三维视图"));

    // The floor-plan viewer exists from the start but is shown only when asked for.
    m_pBackground = std::make_unique<TeminatorBackground>();
    // The viewer gets the adapter as a raw pointer; m_pBackground owns it.
    m_pDXFViewer = new QDXFViewer(this, m_pBackground.get());
    m_pTabWidget->addTab(m_pDXFViewer, tr("户型图"));
    // Adding and then removing the tab leaves the viewer inside the tab widget's page stack,
    // hidden. That is why ViewPageRect can read the page size from the viewer's parent even while
    // its tab is absent.
    m_pTabWidget->removeTab(m_pTabWidget->indexOf(m_pDXFViewer));
    // The drawing read for the floor-plan viewer is painted under the plan too, in the same
    // place: both views fill the same page of the tab widget.
    CBasePanel::SetDrawingPainter([](QPainter& painter) {
        // The entities are read at each paint, so a newly loaded drawing shows up without another
        // call.
        for (const auto& entity : DXFStore::Instance().GetEntities())
            entity->Paint(painter);
    });

    m_pTabWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pTabWidget->setCurrentIndex(0);

    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(1);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_pTabWidget);
}

// The painter is removed only when the constructor got far enough to install it. The viewer is
// deleted in the body, before the member m_pBackground is destroyed, so the adapter outlives the
// viewer that points at it.
MainViewWidget3::~MainViewWidget3()
{
    if (m_pTabWidget)
        CBasePanel::SetDrawingPainter(nullptr);
    // The viewer holds the background adapter; it goes first.
    delete m_pDXFViewer;
}

// A view whose tab is currently removed has index -1 and is not brought back here; that is the job
// of change3DViewSLOT and changeDXFViewSLOT.
void MainViewWidget3::showView(const QString& name)
{
    if (!m_pTabWidget)
        return;
    QWidget* view = nullptr;
    if (name == QLatin1String("3D"))
        view = m_pGLWidget;
    else if (name == QLatin1String("DXF"))
        view = m_pDXFViewer;
    const int index = view ? m_pTabWidget->indexOf(view) : -1;
    if (index >= 0)
        m_pTabWidget->setCurrentIndex(index);
}

int MainViewWidget3::GetGLViewTabIndex() const
{
    // -1 also when the pane was built empty.
    return m_pTabWidget ? m_pTabWidget->indexOf(m_pGLWidget) : -1;
}

int MainViewWidget3::GetDXFViewTabIndex() const
{
    return m_pTabWidget ? m_pTabWidget->indexOf(m_pDXFViewer) : -1;
}

QRect MainViewWidget3::ViewPageRect() const
{
    if (!m_pDXFViewer)
        return QRect();
    // Both views live in the tab widget's page stack and fill it.
    const QWidget* stack = m_pDXFViewer->parentWidget();
    // Without a parent stack the viewer's own size stands in.
    return QRect(QPoint(0, 0), stack ? stack->size() : m_pDXFViewer->size());
}

int MainViewWidget3::PageTop() const
{
    if (!m_pTabWidget)
        return 0;
    // From the bar's own height, so the answer holds before the tab widget has laid itself out
    // (at start, and right after the bar's style sheet changed).
    const QTabBar* bar = m_pTabWidget->tabBar();
    const int margin = layout() ? layout()->contentsMargins().top() : 0;
    // For example, the layout's top margin of 1 plus a bar hint of 20 gives 21; with the bar
    // hidden the result is just 1.
    return margin + (bar->isVisibleTo(m_pTabWidget) ? bar->sizeHint().height() : 0);
}

void MainViewWidget3::setTabBarCollapsed(bool collapsed)
{
    if (m_pTabWidget) {
        // This replaces the tab widget's whole style sheet with one of the two fixed sheets.
        m_pTabWidget->setStyleSheet(
            QLatin1String(collapsed ? kTabBarCollapsed : kTabBarNormal));
    }
}

QString MainViewWidget3::TabBarStyleSheet(const QString& styleFolder)
{
    // arg fills every %1, so "./style/bluestyle" gives four rules such as
    // "./style/bluestyle/side-png/1-2.png".
    return QStringLiteral(
        "QTabBar::tab:first {background-image:url(%1/side-png/1-2.png);width:32;height:103} "
        "QTabBar::tab:first:selected {background-image:url(%1/side-png/1-1.png);width:32;height:103} "
        "QTabBar::tab:last {background-image:url(%1/side-png/2-2.png);width:32;height:103} "
        "QTabBar::tab:last:selected {background-image:url(%1/side-png/2-1.png);width:32;height:103}")
        .arg(styleFolder);
}

QString MainViewWidget3::applyTabBarStyle() const
{
    return TabBarStyleSheet(g_stylePath);
}

void MainViewWidget3::doWithClickSomeFurnitureInGLWidget(CFurniture* pFur)
{
    // A plain relay of the GL view's furniture click to whoever listens on the pane.
    emit ClickSomeFurnitureInMainWidget(pFur);
}

void MainViewWidget3::ChangeView(QWidget* view, const QString& text, bool remove)
{
    if (!m_pTabWidget || !view)
        return;
    // Removing a tab that is already gone, or showing one that is already there, changes nothing;
    // in the second case the existing tab is not made current either.
    const int index = m_pTabWidget->indexOf(view);
    if (remove) {
        if (index >= 0)
            m_pTabWidget->removeTab(index);
    } else if (index < 0) {
        // addTab returns the new index, which becomes current at once.
        m_pTabWidget->setCurrentIndex(m_pTabWidget->addTab(view, text));
    }
}

void MainViewWidget3::change3DViewSLOT(bool remove)
{
    ChangeView(m_pGLWidget, tr("三维视图"), remove);
}

void MainViewWidget3::changeDXFViewSLOT(bool remove)
{
    ChangeView(m_pDXFViewer, tr("户型图"), remove);
}

void MainViewWidget3::closeTheTabSLOT(int index)
{
    // Indices outside the tab range are ignored; removeTab keeps the view alive.
    if (m_pTabWidget && index >= 0 && index < m_pTabWidget->count())
        m_pTabWidget->removeTab(index);
}

void MainViewWidget3::resizeEvent(QResizeEvent* event)
{
    // Only the base handling runs; the child layout sizes the tab widget.
    QWidget::resizeEvent(event);
}
