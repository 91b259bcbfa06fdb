#pragma once

#include <QString>

#include <map>
#include <utility>
#include <vector>

// Our stand-in for driving a spreadsheet application: a workbook of named worksheets whose cells
// are set one at a time, addressed as the application's Cells(row, column) are (both from 1), and
// then written as an Office Open XML spreadsheet (.xlsx) through libxlsxwriter.
//
// The book is a plain value kept in memory until it is saved; it belongs to whoever fills it and
// is used on one thread. Saving writes a new file whole or not at all: the workbook is written
// under a hidden name in the target folder and only then renamed to a name no file has, so no
// earlier file is replaced and a failure leaves nothing behind. Every call into the library is
// checked, and a failure names the step and the library's reason.
class SpreadsheetBook
{
public:
    enum class CellKind { Text, Integer, Real };
    struct Cell
    {
        CellKind kind = CellKind::Text;
        QString text;
        double number = 0.0;
    };

    // The largest row and column a worksheet has.
    static constexpr int kMaxRow = 1048576;
    static constexpr int kMaxColumn = 16384;

    // Appends a worksheet and returns its index (from 0).
    int AddSheet(const QString& name);
    int SheetCount() const { return int(m_sheets.size()); }
    QString SheetName(int sheet) const;

    // Sets one cell; a later value of the same cell replaces the earlier one. False, with nothing
    // set, for a sheet, row or column out of range, and for a real that is not finite.
    bool SetText(int sheet, int row, int column, const QString& text);
    bool SetInteger(int sheet, int row, int column, qint64 value);
    bool SetReal(int sheet, int row, int column, double value);

    // The cell as set; null when it was never set.
    const Cell* CellAt(int sheet, int row, int column) const;

    // Writes the book into the folder (made when missing) as stem + ".xlsx", or as
    // stem + " (2).xlsx" and so on when that name is taken. Returns the path written, or an empty
    // text with the reason in *error.
    QString SaveNew(const QString& folder, const QString& stem, QString* error) const;

private:
    struct Sheet
    {
        QString name;
        std::map<std::pair<int, int>, Cell> cells; // (row, column) -> cell
    };

    bool Set(int sheet, int row, int column, Cell cell);
    // Writes the workbook to the file; false with the reason.
    bool WriteWorkbook(const QString& path, QString* error) const;

    std::vector<Sheet> m_sheets;
};
