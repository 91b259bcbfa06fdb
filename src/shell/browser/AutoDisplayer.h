#pragma once

// The paged catalogue browser: pages of thumbnails in a stacked widget with previous and next
// buttons under them, and a detail panel for the item under the mouse (looked up by name among
// the project's product records, g_objectInfos). Pictures of the buttons come from a folder:
// 1.png normally, 3.png when hovered or pressed.

#include "catalogue/ProductRecords.h"

#include <QList>
#include <QString>
#include <QWidget>

class Page;
class QGroupBox;
class QPushButton;
class QStackedWidget;

class PageDivider : public QWidget
{
    Q_OBJECT

public:
    explicit PageDivider(const QString& pictureFolder, QWidget* parent = nullptr);
    QPushButton* previousButton() const { return m_previous; }
    QPushButton* nextButton() const { return m_next; }

signals:
    void btnPreClicked();
    void btnNextClicked();

public slots:
    void clickBtnPre();
    void clickBtnNext();

private:
    QPushButton* m_previous;
    QPushButton* m_next;
};

// The item's fields, one label each, on a pink background.
class DetailInfoDisplay : public QWidget
{
    Q_OBJECT

public:
    explicit DetailInfoDisplay(const ObjectInfo& item, QWidget* parent = nullptr);
};

class AutoDisplayer : public QWidget
{
    Q_OBJECT

public:
    AutoDisplayer(
        int itemsPerPage, int itemsPerRow, const QString& pictureFolder, QWidget* parent = nullptr);

    // Replaces the pages: the items in pages of itemsPerPage, rows of itemsPerRow; the first page
    // shown, next enabled only when there is more than one page.
    void setItems(const QList<ObjectInfo>& items);

    int pageCount() const;
    int currentPage() const;
    Page* page(int index) const;
    PageDivider* divider() const { return m_divider; }
    QGroupBox* detailBox() const { return m_detailBox; }
    DetailInfoDisplay* detail() const { return m_detail; }

signals:
    void ImageLabelInADClicked(QString id);
    void LeaveTheAutoDisplayer();

public slots:
    void clickPre();
    void clickNext();
    void doWithIndexChanged(int index);
    // The item under the mouse: its record from g_objectInfos (by "名称") in the detail panel.
    void clickPageImageLabel(QString name, bool hovered, QString id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clearDetail();

    int m_itemsPerPage;
    int m_itemsPerRow;
    QStackedWidget* m_pages;
    PageDivider* m_divider;
    QGroupBox* m_detailBox;
    DetailInfoDisplay* m_detail = nullptr;
};
