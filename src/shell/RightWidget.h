#pragma once

// Signals and slots pass furniture pointers; the meta-type system needs the whole type.
#include "building/Furniture.h"

#include <QFrame>
#include <QList>
#include <QPushButton>
#include <QString>

#include <functional>

class CObject;
class QCheckBox;
class QGroupBox;
class QTextBrowser;
class QVBoxLayout;
class TreeView;

// A tool button that announces its help page when the mouse enters it.
class MyPushButton : public QPushButton
{
    Q_OBJECT

public:
    explicit MyPushButton(QWidget* parent = nullptr);

    void setHelpPage(const QString& page) { m_strHelpPage = page; }
    QString helpPage() const { return m_strHelpPage; }

signals:
    void showHtml(QString page, bool on = false);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_strHelpPage;
};

// The pane over the right edge of the central view: six tool buttons, the help page of the tool
// under the mouse and the property tree of the last clicked furniture. It reports the mouse
// entering and leaving so the main window can slide it in and out; "总是显示" pins it.
class RightWidget : public QFrame
{
    Q_OBJECT

public:
    // The edit controller's wall-drawing switch and view-mode copy, as the pane drives them. The
    // main window supplies them; without them the pane keeps its own wall-drawing flag.
    struct EditControl
    {
        std::function<bool()> isDrawWallEnabled;
        std::function<void(bool)> enableDrawWall;
        std::function<void(int)> setMode;
    };

    explicit RightWidget(QWidget* parent = nullptr);
    ~RightWidget() override;

    void setEditControl(EditControl control) { m_editControl = std::move(control); }

    // Sets the six buttons' style sheets from the current style folder.
    void applyButtonStyles();
    bool isAlwaysShow() const;
    void setAlwaysShow(bool on);
    void uncheckDrawWallButton();
    void removeHelpPage();

    // The first picture number of the change-view button for a view mode: 1 plan, 4 3D, 7 walk.
    static int ChangeViewImageBase(int viewMode);
    // The three-rule style sheet of a tool button showing pictures first, first + 1, first + 2 of
    // picture group `group` under the style folder.
    static QString ButtonStyleSheet(const QString& styleFolder, int group, int first);

    MyPushButton* drawWallButton() const { return m_pDrawWallBtn; }
    MyPushButton* fullScreenButton() const { return m_pFullScreenBtn; }
    MyPushButton* exportPictureButton() const { return m_pExportPictureBtn; }
    MyPushButton* exportModelButton() const { return m_pExportModelBtn; }
    MyPushButton* exportPriceButton() const { return m_pExportPriceBtn; }
    MyPushButton* changeViewButton() const { return m_pChangeViewBtn; }
    const QList<MyPushButton*>& toolButtons() const { return m_aToolButtons; }
    TreeView* treeView() const { return m_pTreeView; }
    QTextBrowser* helpBrowser() const { return m_pHelpBrowser; }
    QCheckBox* alwaysShowBox() const { return m_pAlwaysShow; }

    // Scene removal hook: a pane showing the removed furniture forgets it and hides the tree.
    static void OnObjectRemoved(CObject* removed);
    // The document was cleared: nothing is shown any more.
    void forgetInfoObject();

signals:
    void mouseOverRightWidget();
    void mouseOutRightWidget();
    void DrawHoleOnWallBtnClicked();
    void ExportTopViewBtnClicked();
    void Export3dsSceneBtnClicked();
    void ExportPriceBtnClicked();
    void ChangeViewBtnClicked();
    void DrawWallBtnClicked();
    void SplitterTooBtnClicked();
    void UndoBtnClicked();
    void ReDoBtnClicked();

public slots:
    void ClickDrawWallBtn();
    void ClickDrawHoleOnWallBtn();
    void ClickExportTopViewBtn();
    void ClickExport3dsSceneBtn();
    void ClickExportPriceBtn();
    void ClickChangeViewBtn();
    void ClickSplitterTooBtn() { }
    void ClickUndoBtn() { }
    void ClickReDoBtn() { }
    void DisplayFurnitureInfo(CFurniture* pFur);
    void DisplayHtml(QString page, bool on = false);
    // The view mode was switched elsewhere (the corner map): the view button's pictures follow,
    // and the draw-wall button lets go as wall drawing has ended.
    void followViewMode(int viewMode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MyPushButton* makeToolButton(const QString& helpPage, const QString& shortcut);
    void uncheckOtherButtons(MyPushButton* button);
    void setChangeViewImages(int viewMode);
    void showHelpPage(const QString& page);
    bool drawWallEnabled() const;
    void enableDrawWall(bool on);

    QTextBrowser* m_pHelpBrowser = nullptr;
    bool m_bReplacingHelpPage = false;
    TreeView* m_pTreeView = nullptr;
    QGroupBox* m_pInfoBox = nullptr;
    QVBoxLayout* m_pInfoLayout = nullptr;
    QCheckBox* m_pAlwaysShow = nullptr;
    MyPushButton* m_pDrawWallBtn = nullptr;
    MyPushButton* m_pFullScreenBtn = nullptr;
    MyPushButton* m_pExportPictureBtn = nullptr;
    MyPushButton* m_pExportModelBtn = nullptr;
    MyPushButton* m_pExportPriceBtn = nullptr;
    MyPushButton* m_pChangeViewBtn = nullptr;
    QList<MyPushButton*> m_aToolButtons;
    EditControl m_editControl;
    bool m_bOwnDrawWall = false;
    int m_nChangeViewMode = 0;
};
