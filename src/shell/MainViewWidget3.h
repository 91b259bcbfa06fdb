#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class CFurniture;
class GLWidget;
class IBackgroundDrawing;
class QDXFViewer;
class QResizeEvent;
class QTabWidget;

// The main window's central widget: a tab widget with the 3D view ("三维视图") and the floor-plan
// viewer ("户型图"). Both views are made once and only enter and leave the tabs; at start only the
// 3D view's tab is shown. The pane relays the 3D view's furniture clicks and the end of wall
// drawing, and the tab close requests, to the main window.
class MainViewWidget3 : public QWidget
{
    Q_OBJECT

public:
    static constexpr const char* kTabBarCollapsed = "QTabBar::tab{height:0px;}";
    static constexpr const char* kTabBarNormal = "QTabBar::tab{height:20px;}";

    // Made without a parent (the main window installs it as its central widget). The views are
    // built only when the owner is a QMainWindow; otherwise the pane stays empty.
    explicit MainViewWidget3(QWidget* owner);
    ~MainViewWidget3() override;

    // "3D" makes the 3D view the current tab, "DXF" the floor-plan viewer, when its tab is
    // shown; any other name does nothing.
    void showView(const QString& name);
    GLWidget* GetGLView() const { return m_pGLWidget; }
    QDXFViewer* GetDXFViewer() const { return m_pDXFViewer; }
    QTabWidget* GetTabWidget() const { return m_pTabWidget; }
    // Tab indices of the views, -1 while a view's tab is removed.
    int GetGLViewTabIndex() const;
    int GetDXFViewTabIndex() const;
    // The page area the views fill, in the views' own pixels.
    QRect ViewPageRect() const;
    // Where the page under the tab bar starts, in this pane's pixels: side panes laid over the
    // pane start there and leave the tabs free.
    int PageTop() const;
    // The background drawing the floor-plan viewer and the edit controller share.
    IBackgroundDrawing* GetBackgroundDrawing() const { return m_pBackground.get(); }

    // Tab bar at height 0 (full screen) or at its normal height.
    void setTabBarCollapsed(bool collapsed);
    // The side-tab style sheet of a style folder ("%1/side-png/..."). Not applied: its tab size
    // fits tabs at the side, and this pane keeps its tabs at the top.
    static QString TabBarStyleSheet(const QString& styleFolder);
    // The sheet of the current style folder (g_stylePath).
    QString applyTabBarStyle() const;

signals:
    void ClickSomeFurnitureInMainWidget(CFurniture* pFur);
    void tabCloseRequested(int index);
    void UncheckedDrawWallBtn();

public slots:
    void doWithClickSomeFurnitureInGLWidget(CFurniture* pFur);
    // true removes the view's tab; false shows it (added when absent) and makes it current.
    void change3DViewSLOT(bool remove);
    void changeDXFViewSLOT(bool remove);
    // Removes the tab at index; its view stays alive.
    void closeTheTabSLOT(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ChangeView(QWidget* view, const QString& text, bool remove);

    QTabWidget* m_pTabWidget = nullptr;
    GLWidget* m_pGLWidget = nullptr;
    QDXFViewer* m_pDXFViewer = nullptr;
    std::unique_ptr<IBackgroundDrawing> m_pBackground;
};
