// The exported bill read back: by unzipping the .xlsx and reading its sheets, and through
// LibreOffice, which converts it to CSV as a user's spreadsheet application would read it.

#include "billing/BillSpreadsheet.h"

#include "LibreOfficeCsv.h"
#include "support/XlsxReader.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Every text column gets a value, so each header column has a cell to compare. The 10050 × 530 mm
// size is one wall paper roll, so the wall paper record's eight exact rolls of area become 9 on
// the sheet.
MaterialInfo Item(
    const QString& name, const QString& category, int count, double amount, const QString& price)
{
    MaterialInfo info;
    info.m_name = name;
    info.m_categoryName = category;
    info.m_brandName = QStringLiteral("温德木");
    info.m_spec = QStringLiteral("910*125*18");
    info.m_material = QStringLiteral("待定...");
    info.m_styleName = QStringLiteral("北欧");
    info.m_color = QStringLiteral("原木色");
    info.m_count = count;
    info.m_amount = amount;
    info.m_length = 10050;
    info.m_width = 530;
    info.m_price = price;
    info.m_memberPrice = price;
    info.m_unit = QStringLiteral("件");
    info.m_memberUnit = QStringLiteral("张");
    return info;
}

// These are the two bills MakeBillSpreadsheet writes: materials as the first sheet, furniture as
// the second.
struct Bills
{
    Bill materials;
    Bill furniture;
};

Bills SampleBills()
{
    // The name with a comma and quotes exercises CSV quoting in the LibreOffice test. The nameless
    // record must take no row, and the 待定 price gives a zero total, so the materials sum is 4710 +
    // 1330.56 + 0.
    const QList<MaterialInfo> materials {
        Item(QStringLiteral("橡木地板"), QStringLiteral("地板"), 20, 200000,
            QStringLiteral("235.5")),
        Item(QStringLiteral("条纹墙纸, \"北欧\""), QStringLiteral("墙纸"), 8, 8 * 53265.0,
            QStringLiteral("147.84")),
        Item(QString(), QStringLiteral("墙纸"), 8, 1, QStringLiteral("1")),
        Item(QStringLiteral("米白砖"), QStringLiteral("瓷砖"), 10, 36000, QStringLiteral("待定")),
    };
    const QList<MaterialInfo> furniture {
        Item(QStringLiteral("双人床"), QStringLiteral("家具"), 2, 0, QStringLiteral("2903.12")),
        Item(QStringLiteral("大床"), QStringLiteral("家具"), 1, 0, QStringLiteral("1234567")),
    };
    // Both bills use mode "1", the member price and unit.
    return { MakeBill(Bill::Kind::Materials, materials, QStringLiteral("1")),
        MakeBill(Bill::Kind::Furniture, furniture, QStringLiteral("1")) };
}

// Every cell the bill should give a sheet: (row, column from 1) -> cell.
std::map<std::pair<int, int>, BillCell> ExpectedCells(const Bill& bill)
{
    // Row 1 holds the headers and lines follow from row 2. The total row, if any, comes right
    // after the last line and starts at TotalLabelColumn + 1, because sheet columns count from 1.
    // Three material lines put it in row 5, with the label in column 11 (K) and the sum in L.
    std::map<std::pair<int, int>, BillCell> cells;
    const QStringList headers = bill.Headers();
    for (int c = 0; c < headers.size(); ++c)
        cells[{ 1, c + 1 }] = BillCell { BillCell::Kind::Text, headers[c], 0.0 };
    int row = 2;
    for (const BillLine& line : bill.lines) {
        const QList<BillCell> lineCells = bill.Cells(line);
        for (int c = 0; c < lineCells.size(); ++c)
            cells[{ row, c + 1 }] = lineCells[c];
        ++row;
    }
    if (bill.HasTotalRow()) {
        const QList<BillCell> total = bill.TotalCells();
        for (int i = 0; i < total.size(); ++i)
            cells[{ row, bill.TotalLabelColumn() + 1 + i }] = total[i];
    }
    return cells;
}

// EXPECT rather than ASSERT lets the message carry the save error while the empty path is still
// returned; callers check the path themselves.
QString Write(const Bills& bills, const QString& folder)
{
    QString error;
    const QString path = MakeBillSpreadsheet(bills.materials, bills.furniture)
                             .SaveNew(folder, BillSpreadsheetStem(), &error);
    EXPECT_FALSE(path.isEmpty()) << qPrintable(error);
    return path;
}

} // namespace

TEST(BillSpreadsheet, SheetsHoldHeadersLinesAndTotalsWithTheirTypes)
{
    QTemporaryDir dir;
    const Bills bills = SampleBills();
    ASSERT_EQ(bills.materials.lines.size(), 3) << "the nameless record takes no row";
    const QString path = Write(bills, dir.path());
    ASSERT_FALSE(path.isEmpty());
    // Only the file name's fixed prefix is checked; the rest comes from BillSpreadsheetStem.
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("报价清单-")));

    std::vector<XlsxSheet> sheets;
    QString error;
    ASSERT_TRUE(ReadXlsx(path, &sheets, &error)) << qPrintable(error);
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].name, QStringLiteral("材料清单"));
    EXPECT_EQ(sheets[1].name, QStringLiteral("家具清单"));
    const Bill* perSheet[] = { &bills.materials, &bills.furniture };
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(qPrintable(sheets[std::size_t(s)].name));
        const auto expected = ExpectedCells(*perSheet[s]);
        // Equal counts mean the sheet holds no cells beyond the headers, the lines and the total
        // row.
        EXPECT_EQ(sheets[std::size_t(s)].cells.size(), expected.size());
        for (const auto& entry : expected) {
            const QString reference = xlsx::Reference(entry.first.first, entry.first.second);
            SCOPED_TRACE(qPrintable(reference));
            const XlsxCell* cell = sheets[std::size_t(s)].At(reference);
            ASSERT_NE(cell, nullptr);
            // Text cells must be shared strings (type s), and every Integer or Real cell must be a
            // number (type n), so they read as numbers rather than text.
            if (entry.second.kind == BillCell::Kind::Text) {
                EXPECT_EQ(cell->type, QStringLiteral("s"));
                EXPECT_EQ(cell->value, entry.second.text);
            } else {
                EXPECT_EQ(cell->type, QStringLiteral("n"));
                EXPECT_DOUBLE_EQ(cell->value.toDouble(), entry.second.number);
            }
        }
    }
    // Spot checks against the bill's own rules.
    EXPECT_EQ(sheets[0].At(QStringLiteral("H2"))->value, QStringLiteral("平方米"));
    // J3 is the wall paper quantity: eight exact rolls plus a spare make 9.
    EXPECT_EQ(sheets[0].At(QStringLiteral("J3"))->value, QStringLiteral("9"));
    EXPECT_EQ(sheets[0].At(QStringLiteral("K5"))->value, QStringLiteral("价格统计"));
    EXPECT_DOUBLE_EQ(sheets[0].At(QStringLiteral("L5"))->value.toDouble(), 4710 + 1330.56);
    EXPECT_EQ(sheets[1].At(QStringLiteral("H2"))->value, QStringLiteral("张"));
    EXPECT_EQ(sheets[1].At(QStringLiteral("J4"))->value, QStringLiteral("价格统计"));
    // The furniture total is 2903.12 × 2 + 1234567. The sheet holds the number itself, not the
    // six-digit text the bill shows.
    EXPECT_DOUBLE_EQ(sheets[1].At(QStringLiteral("K4"))->value.toDouble(), 5806.24 + 1234567);
}

TEST(BillSpreadsheet, EmptyBillsGetTheirHeadersOnly)
{
    QTemporaryDir dir;
    const QString path = Write({ MakeBill(Bill::Kind::Materials, {}, QStringLiteral("1")),
                                   MakeBill(Bill::Kind::Furniture, {}, QStringLiteral("0")) },
        dir.path());
    std::vector<XlsxSheet> sheets;
    QString error;
    ASSERT_TRUE(ReadXlsx(path, &sheets, &error)) << qPrintable(error);
    ASSERT_EQ(sheets.size(), 2u);
    // With no lines and no total row, only row 1 remains: twelve material headers and eleven
    // furniture headers.
    EXPECT_EQ(sheets[0].cells.size(), 12u);
    EXPECT_EQ(sheets[1].cells.size(), 11u);
    EXPECT_EQ(sheets[0].At(QStringLiteral("L1"))->value, QStringLiteral("总价"));
    EXPECT_EQ(sheets[1].At(QStringLiteral("K1"))->value, QStringLiteral("总价"));
}

// A spreadsheet application reads the same cells: LibreOffice converts each sheet to CSV.
TEST(BillSpreadsheet, LibreOfficeReadsTheSameCells)
{
    // soffice is looked up on the executable search path; when it is absent the test is skipped,
    // not failed.
    if (csv::Soffice().isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    QTemporaryDir dir;
    const Bills bills = SampleBills();
    const QString path = Write(bills, dir.path());
    ASSERT_FALSE(path.isEmpty());
    const Bill* perSheet[] = { &bills.materials, &bills.furniture };
    const QString names[] = { QStringLiteral("材料清单"), QStringLiteral("家具清单") };
    QString error;
    const QMap<QString, QStringList> sheets
        = csv::SheetLines(path, dir.path(), { names[0], names[1] }, &error);
    ASSERT_EQ(sheets.size(), 2) << qPrintable(error);
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(qPrintable(names[s]));
        const QStringList& lines = sheets[names[s]];
        const auto expected = ExpectedCells(*perSheet[s]);
        for (const auto& entry : expected) {
            const int row = entry.first.first;
            const int column = entry.first.second;
            SCOPED_TRACE(qPrintable(xlsx::Reference(row, column)));
            ASSERT_LE(row, lines.size());
            // Rows count from 1. Trimming drops a trailing carriage return before the line is
            // split into fields.
            const QStringList fields = csv::Fields(lines[row - 1].trimmed());
            ASSERT_LE(column, fields.size());
            const QString& field = fields[column - 1];
            if (entry.second.kind == BillCell::Kind::Text) {
                EXPECT_EQ(field, entry.second.text);
            } else {
                bool ok = false;
                const double number = field.toDouble(&ok);
                ASSERT_TRUE(ok) << qPrintable(field);
                // The CSV holds numbers as text, so they are compared within a relative 1e-9
                // rather than exactly.
                EXPECT_NEAR(number, entry.second.number, 1e-9 * std::max(1.0, std::fabs(number)));
            }
        }
        // The map is ordered by row, so its last key is the last expected row; the CSV must have
        // no lines after it.
        EXPECT_EQ(lines.size(), expected.rbegin()->first.first);
    }
}
