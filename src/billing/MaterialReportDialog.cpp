#include "billing/MaterialReportDialog.h"

#include "billing/BillRows.h"
#include "billing/BillSpreadsheet.h"
#include "building/DataModel.h"
#include "platform/DesktopOpen.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QImageReader>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kRowHeight = 30;
// The picture column of the tables; the spreadsheet has none.
constexpr int kPictureColumn = 2;
constexpr int kThumbnailSide = 64;
// The table column of "计价单位"; it and the columns after it are the bill's numbers.
constexpr int kFirstPricingColumn = 8;

const QString kSpreadsheetType
    = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");

QList<MaterialInfo> DocumentList(bool materials)
{
    if (!g_pDataModel)
        return {};
    return (materials ? g_pDataModel->m_materialList : g_pDataModel->m_furnitureList).GetItems();
}

// The table column of a spreadsheet column (both from 0): the picture comes in at 2.
int TableColumn(int sheetColumn)
{
    return sheetColumn < kPictureColumn ? sheetColumn : sheetColumn + 1;
}

// The picture of a line, read small (textures can be large); a file that is no picture (a model)
// gives an empty icon.
QIcon Thumbnail(const QString& path)
{
    QImageReader reader(path);
    if (!reader.canRead())
        return QIcon();
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kThumbnailSide || size.height() > kThumbnailSide))
        reader.setScaledSize(size.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

// Quantities, prices and the total are what a user comes for: those columns and the picture take
// the width their contents need, the catalogue texts share the rest (cut short, with the whole
// text as a tool tip), so the bill fits its window without a horizontal scroll bar. Columns
// beyond the bill's hold nothing and take no room.
void FitColumns(QTableWidget& table, int usedColumns)
{
    QHeaderView* header = table.horizontalHeader();
    header->setMinimumSectionSize(24);
    table.setTextElideMode(Qt::ElideRight);
    table.setWordWrap(false);
    for (int column = 0; column < table.columnCount(); ++column) {
        if (column >= usedColumns) {
            table.setColumnHidden(column, true);
            continue;
        }
        const bool catalogueText = column < kFirstPricingColumn && column != kPictureColumn;
        header->setSectionResizeMode(
            column, catalogueText ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    }
}

} // namespace

MaterialReportDialog::MaterialReportDialog(QWidget* parent, const QByteArray& mode)
    : QDialog(parent)
    , m_mode(QString::fromUtf8(mode))
{
    m_pTabWidget = new QTabWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(m_pTabWidget);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(10);
    buttonRow->addStretch();
    m_pExportButton = new QPushButton(tr("导出EXCEL"), this);
    m_pExportButton->setFixedSize(100, 50);
    buttonRow->addWidget(m_pExportButton);
    layout->addLayout(buttonRow);
    connect(m_pExportButton, &QPushButton::clicked, this, &MaterialReportDialog::ExportExcel);

    setWindowTitle(tr("报价清单"));
    resize(500, 500);

    m_materials = DocumentList(true);
    m_pMaterialTable = makeTable(MakeBill(Bill::Kind::Materials, m_materials, m_mode));
    m_furniture = DocumentList(false);
    m_pFurnitureTable = makeTable(MakeBill(Bill::Kind::Furniture, m_furniture, m_mode));
    m_pTabWidget->addTab(m_pMaterialTable, tr("材料清单"));
    m_pTabWidget->addTab(m_pFurnitureTable, tr("家具清单"));
}

MaterialReportDialog::~MaterialReportDialog() = default;

QTableWidget* MaterialReportDialog::makeTable(const Bill& bill)
{
    // Every line is shown, however many; short bills keep the usual empty rows below.
    const int rows = std::max(kMinRows, int(bill.lines.size()) + 1);
    auto* table = new QTableWidget(rows, kColumns, this);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);

    QStringList headers = bill.Headers();
    headers.insert(kPictureColumn, tr("图片"));
    for (int column = 0; column < headers.size(); ++column)
        table->setHorizontalHeaderItem(column, new QTableWidgetItem(headers[column]));

    int row = 0;
    for (const BillLine& line : bill.lines) {
        table->setRowHeight(row, kRowHeight);
        const QList<BillCell> cells = bill.Cells(line);
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells[column].text);
            // Narrow columns cut long texts; the whole text is a hover away.
            if (cells[column].kind == BillCell::Kind::Text && !cells[column].text.isEmpty())
                item->setToolTip(cells[column].text);
            table->setItem(row, TableColumn(column), item);
        }
        table->setItem(
            row, kPictureColumn, new QTableWidgetItem(Thumbnail(line.picturePath), QString()));
        ++row;
    }
    if (bill.HasTotalRow()) {
        const QList<BillCell> total = bill.TotalCells();
        for (int i = 0; i < total.size(); ++i)
            table->setItem(
                row, TableColumn(bill.TotalLabelColumn() + i), new QTableWidgetItem(total[i].text));
    }
    FitColumns(*table, int(headers.size()));
    return table;
}

void MaterialReportDialog::ExportExcel()
{
    // The lists as they are now, which may differ from the tables made with the window.
    m_materials = DocumentList(true);
    m_furniture = DocumentList(false);
    const SpreadsheetBook book
        = MakeBillSpreadsheet(MakeBill(Bill::Kind::Materials, m_materials, m_mode),
            MakeBill(Bill::Kind::Furniture, m_furniture, m_mode));
    const QString folder = m_strExportFolder.isEmpty()
        ? QDir::current().filePath(QStringLiteral("Export"))
        : m_strExportFolder;
    QString error;
    const QString path = book.SaveNew(folder, BillSpreadsheetStem(), &error);
    if (path.isEmpty()) {
        tell(QMessageBox::Warning, tr("导出失败"), tr("报价清单没有导出：%1").arg(error));
        return;
    }
    m_strLastExport = path;
    if (!DesktopOpen::Open(QUrl::fromLocalFile(path), kSpreadsheetType)) {
        tell(QMessageBox::Information, tr("导出EXCEL"),
            tr("报价清单已导出到：\n%1").arg(QDir::toNativeSeparators(path)));
    }
}

void MaterialReportDialog::tell(int icon, const QString& title, const QString& text)
{
    // Not blocking: the window stays usable, and the message goes with it.
    auto* box = new QMessageBox(QMessageBox::Icon(icon), title, text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    m_pLastMessage = box;
}
