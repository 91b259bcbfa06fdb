#pragma once

#include "core/MaterialInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

// The priced lines of a bill of materials, computed once for the bill dialog's tables and for the
// exported spreadsheet, so both show the same quantities, prices and totals.
//
// A bill is one of the document's two lists: surface materials (floor boards, tiles, wall paper)
// or furniture (with doors and windows). The mode "1" prices with the member prices that the
// price lookup wrote into the records; any other mode with the catalogue prices. Records without
// a name take no line. Floor boards and tiles are priced by area, everything else by quantity.
// Every number is finite: what cannot be computed (an unreadable price, a roll without a size)
// falls back to a stated value instead of an infinity or NaN.

// One cell of a bill's line as the spreadsheet holds it.
struct BillCell
{
    enum class Kind { Text, Integer, Real };
    Kind kind = Kind::Text;
    QString text; // the text of a text cell, and the shown form of a number
    double number = 0.0;
};

struct BillLine
{
    QString name;
    QString category;
    QString picturePath; // the record's file; the dialog shows it as a picture
    QString brand;
    QString spec;
    QString material;
    QString style;
    QString colour;
    QString unit; // the pricing unit shown
    QString unitPrice; // the price text shown, as the record holds it
    qint64 quantity = 0; // wall paper: rolls; otherwise the record's count
    double area = 0.0; // square metres (materials only)
    double total = 0.0;
};

struct Bill
{
    enum class Kind { Materials, Furniture };

    Kind kind = Kind::Materials;
    QList<BillLine> lines;
    double sum = 0.0;

    // A total row follows the lines when there is at least one line.
    bool HasTotalRow() const { return !lines.isEmpty(); }

    // The column headers, in spreadsheet order (no picture column): 12 for materials, 11 for
    // furniture.
    QStringList Headers() const;
    // A line's cells in the order of Headers(): texts, the quantity as an integer, the area
    // (materials) as a text, the line total as a real.
    QList<BillCell> Cells(const BillLine& line) const;
    // The total row's label and sum, and the (0-based) column of the label; the sum follows it.
    int TotalLabelColumn() const { return kind == Kind::Materials ? 10 : 9; }
    QList<BillCell> TotalCells() const;
};

// The bill of a list of records in the mode.
Bill MakeBill(Bill::Kind kind, const QList<MaterialInfo>& records, const QString& mode);

// A real number as the bill shows it: the general format with six significant digits
// (12.5, 1.23457e+06).
QString BillNumberText(double value);

// The unit price of a shown price text: its number, 0 when it is not a finite number.
double BillUnitPrice(const QString& priceText);
