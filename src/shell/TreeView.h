#pragma once

#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTreeView>

class CObject;
class ObjectInfo;
class QStandardItem;
class QStandardItemModel;

// The property tree of the right pane: the catalogue fields of the last clicked furniture, one row
// per field (caption, value). Typing a whole number into a cell rescales that furniture
// (g_pInfoObject) so that its largest measure becomes the number, in centimetres.
class TreeView : public QTreeView
{
    Q_OBJECT

public:
    enum class SizeEdit
    {
        Applied,
        NotAPositiveWholeNumber,
        NoObject,
    };

    explicit TreeView(QWidget* parent = nullptr);

    // Rows in caption order (each caption starts with its two-digit order number, which is not
    // shown); the single row "暂无相应的json信息" when there are none.
    void showJsonFields(QMap<QString, QString> fields);
    // Every pair of the record, key and value.
    void showObjectInfo(const ObjectInfo& record);
    QStandardItemModel* standardModel() const { return m_pModel; }

    // The items of the first column, searched recursively.
    QList<QStandardItem*> findAllItems() const;
    void visitAllItems() const;

    // Rescales the object so that its scale factor becomes the typed size. The text must be a
    // whole number above 0 starting with a digit; anything else changes nothing.
    static SizeEdit ApplySizeText(const QString& text, CObject* object);

    // The warning of the last rejected edit while it is open (non-blocking), for the caller to see.
    QMessageBox* lastWarning() const { return m_pLastWarning; }

signals:
    // A typed size was applied to g_pInfoObject: the views show it anew.
    void objectRescaled();

protected:
    // Every edit the user makes: the typed size is applied to g_pInfoObject, or a warning says
    // why not.
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
        const QList<int>& roles = QList<int>()) override;

private:
    void setNewModel(int rows);
    void fitColumns();
    // A value cell, its whole text also its tool tip.
    static QStandardItem* valueItem(const QString& text);
    void warn(const QString& text);

    QStandardItemModel* m_pModel = nullptr;
    QPointer<QMessageBox> m_pLastWarning;
};
