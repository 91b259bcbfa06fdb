/*
 * Builds a two-sheet spreadsheet book from two bills and names the export file. FillSheet adds one
 * sheet per bill, writes the headers in row 1, one row per line from row 2 and, when the bill has
 * one, the total cells after the last line. SetCell picks the book's typed setter by each cell's
 * kind. Sheet rows and columns count from 1, bill columns from 0, hence each +1.
 */
#include "billing/BillSpreadsheet.h"

#include <QCoreApplication>
#include <QDateTime>

namespace {

void SetCell(SpreadsheetBook& book, int sheet, int row, int column, const BillCell& cell)
{
    switch (cell.kind) {
    case BillCell::Kind::Text:
        book.SetText(sheet, row, column, cell.text);
        break;
    case BillCell::Kind::Integer:
        // Integer cells carry their value in the double field; the cast drops any fraction, so 3.0
        // is written as 3.
        book.SetInteger(sheet, row, column, qint64(cell.number));
        break;
    case BillCell::Kind::Real:
        book.SetReal(sheet, row, column, cell.number);
        break;
    }
}

void FillSheet(SpreadsheetBook& book, const QString& name, const Bill& bill)
{
    const int sheet = book.AddSheet(name);
    const QStringList headers = bill.Headers();
    for (int column = 0; column < headers.size(); ++column)
        book.SetText(sheet, 1, column + 1, headers[column]);
    int row = 2;
    for (const BillLine& line : bill.lines) {
        const QList<BillCell> cells = bill.Cells(line);
        for (int column = 0; column < cells.size(); ++column)
            SetCell(book, sheet, row, column + 1, cells[column]);
        ++row;
    }
    if (!bill.HasTotalRow())
        return;
    const QList<BillCell> total = bill.TotalCells();
    for (int i = 0; i < total.size(); ++i)
        SetCell(book, sheet, row, bill.TotalLabelColumn() + 1 + i, total[i]);
}

} // namespace

SpreadsheetBook MakeBillSpreadsheet(const Bill& materials, const Bill& furniture)
{
    SpreadsheetBook book;
    FillSheet(book, QCoreApplication::translate("MaterialReportDialog", "材料清单"), materials);
    FillSheet(book, QCoreApplication::translate("MaterialReportDialog", "家具清单"), furniture);
    return book;
}

QString BillSpreadsheetStem()
{
    return QCoreApplication::translate("MaterialReportDialog", "报价清单")
        + QDateTime::currentDateTime().toString(QStringLiteral("-yyyyMMdd-hhmmss"));
}
