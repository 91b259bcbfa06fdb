#include "shell/TreeView.h"

#include "building/Furniture.h"
#include "catalogue/ProductRecords.h"
#include "core/FrameRequest.h"
#include "core/HomeObject.h"
#include "shell/StaticObjects.h"

#include <QHeaderView>
#include <QMessageBox>
#include <QStandardItemModel>

#include <cstdio>

TreeView::TreeView(QWidget* parent)
    : QTreeView(parent)
{
    // The pane is narrow and the rows have no children: captions take what they need and the
    // values the rest of the width, with no sideways scroll bar to hide them behind (values were
    // cut at "1800*2"); a value longer than its cell shows its two ends, and the whole of it in
    // its tool tip.
    setRootIsDecorated(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideMiddle);
    setNewModel(6);
}

void TreeView::fitColumns()
{
    // A stretched last section keeps at least the default size (100), wider than the pane has.
    header()->setStretchLastSection(false);
    header()->setMinimumSectionSize(fontMetrics().averageCharWidth() * 4);
    header()->setDefaultSectionSize(header()->minimumSectionSize());
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header()->setSectionResizeMode(1, QHeaderView::Stretch);
}

QStandardItem* TreeView::valueItem(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setToolTip(text);
    return item;
}

void TreeView::setNewModel(int rows)
{
    QStandardItemModel* old = m_pModel;
    m_pModel = new QStandardItemModel(rows, 2, this);
    m_pModel->setHeaderData(0, Qt::Horizontal, tr("属性"), Qt::EditRole);
    m_pModel->setHeaderData(1, Qt::Horizontal, tr("值"), Qt::EditRole);
    setModel(m_pModel);
    fitColumns();
    delete old;
}

void TreeView::showJsonFields(QMap<QString, QString> fields)
{
    QStandardItemModel* old = m_pModel;
    // Filled before the view sees it, so filling is not taken for an edit.
    auto* model = new QStandardItemModel(qMax(1, int(fields.size())), 2, this);
    model->setHeaderData(0, Qt::Horizontal, tr("属性"), Qt::EditRole);
    model->setHeaderData(1, Qt::Horizontal, tr("值"), Qt::EditRole);
    if (fields.isEmpty()) {
        model->setItem(0, 0, new QStandardItem(tr("暂无相应的json信息")));
    } else {
        int row = 0;
        for (auto it = fields.cbegin(); it != fields.cend(); ++it, ++row) {
            model->setItem(row, 0, new QStandardItem(it.key().mid(2)));
            model->setItem(row, 1, valueItem(it.value()));
        }
    }
    m_pModel = model;
    setModel(m_pModel);
    fitColumns();
    delete old;
}

void TreeView::showObjectInfo(const ObjectInfo& record)
{
    const std::vector<ObjectInfo::Field> fields = record.GetAllFields();
    QStandardItemModel* old = m_pModel;
    auto* model = new QStandardItemModel(int(fields.size()), 2, this);
    model->setHeaderData(0, Qt::Horizontal, tr("属性"), Qt::EditRole);
    model->setHeaderData(1, Qt::Horizontal, tr("值"), Qt::EditRole);
    int row = 0;
    for (const ObjectInfo::Field& field : fields) {
        model->setItem(row, 0, new QStandardItem(QString::fromUtf8(field.first)));
        model->setItem(row, 1, valueItem(QString::fromUtf8(field.second)));
        ++row;
    }
    m_pModel = model;
    setModel(m_pModel);
    fitColumns();
    delete old;
}

QList<QStandardItem*> TreeView::findAllItems() const
{
    return m_pModel->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive, 0);
}

void TreeView::visitAllItems() const
{
    // Walks the items without changing any.
    const QList<QStandardItem*> items = findAllItems();
    for (const QStandardItem* item : items)
        (void)item->text();
}

TreeView::SizeEdit TreeView::ApplySizeText(const QString& text, CObject* object)
{
    if (!object)
        return SizeEdit::NoObject;
    if (text.trimmed().isEmpty() || !text.at(0).isDigit())
        return SizeEdit::NotAPositiveWholeNumber;
    bool ok = false;
    const int size = text.toInt(&ok, 10);
    // 0 would scale the object to nothing and leave a factor the next edit divides by.
    if (!ok || size <= 0)
        return SizeEdit::NotAPositiveWholeNumber;
    // A furniture's sizes and placement follow, so what is saved is what is seen.
    if (auto* furniture = dynamic_cast<CFurniture*>(object)) {
        furniture->Rescale(float(size));
        return SizeEdit::Applied;
    }
    // SetScale multiplies the mesh and records its argument as the scale factor: back to the
    // model's own size first, then up to the new one, so the factor ends up as the typed size.
    const float current = object->GetScaleFactor();
    if (current > 0.0f)
        object->SetScale(1.0f / current);
    object->SetScale(float(size));
    RequestFrame();
    return SizeEdit::Applied;
}

void TreeView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    QTreeView::dataChanged(topLeft, bottomRight, roles);
    const QString text = topLeft.data(Qt::DisplayRole).toString();
    switch (ApplySizeText(text, g_pInfoObject)) {
    case SizeEdit::Applied:
        emit objectRescaled();
        break;
    case SizeEdit::NotAPositiveWholeNumber:
        warn(tr("请输入有效的整数缩放值"));
        break;
    case SizeEdit::NoObject:
        std::fprintf(stderr, "property tree: no furniture to rescale to %s\n", qPrintable(text));
        warn(tr("没有可以缩放的家具"));
        break;
    }
}

void TreeView::warn(const QString& text)
{
    // Not blocking: the edit has ended already, and the box must not stall the 3D view.
    auto* box = new QMessageBox(QMessageBox::Warning, tr("错误"), text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    m_pLastWarning = box;
}
