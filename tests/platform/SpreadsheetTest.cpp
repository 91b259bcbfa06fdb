/*
 * Checks SpreadsheetBook, which keeps sheets of typed cells in memory and writes them to a new
 * .xlsx file through SaveNew; the saved file is read back with ReadXlsx to compare sheet names,
 * cell references, types and values. Cells use 1-based rows and columns up to kMaxRow and
 * kMaxColumn, and setting a cell again replaces its value and type. SaveNew returns the path of a
 * file it newly named, or an empty string with a reason in error, and folder listings check that
 * no file remains after a failure.
 */
#include "platform/Spreadsheet.h"

#include "support/XlsxReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The names in the folder, hidden ones included (a half-written file must not stay behind).
QStringList Entries(const QString& folder)
{
    // Sorted by name so whole lists compare reliably; hidden entries are included so that a
    // leftover temporary file would show up.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty array, so comparisons fail instead of crashing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(Spreadsheet, CellsReadBackWithTheirSheetsTypesAndTexts)
{
    QTemporaryDir dir;
    SpreadsheetBook book;
    // AddSheet returns the index later passed to each setter; the first sheet is 0.
    const int first = book.AddSheet(QStringLiteral("材料清单"));
    const int second = book.AddSheet(QStringLiteral("家具清单"));
    ASSERT_TRUE(book.SetText(first, 1, 1, QStringLiteral("名称")));
    // Column 12 is L, and column 27 below comes after Z, so it is AA.
    ASSERT_TRUE(book.SetText(first, 1, 12, QStringLiteral("总价")));
    // Characters with meaning in XML must read back unchanged.
    ASSERT_TRUE(book.SetText(first, 2, 1, QStringLiteral("a < b & \"c\"")));
    ASSERT_TRUE(book.SetInteger(first, 2, 10, 3));
    ASSERT_TRUE(book.SetText(first, 2, 11, QStringLiteral("12.5")));
    ASSERT_TRUE(book.SetReal(first, 2, 12, 1234567.25));
    // L2 is set as a number, then as text, then as a number again; only the last value and its
    // type remain.
    ASSERT_TRUE(book.SetText(first, 2, 12, QStringLiteral("replaced")));
    ASSERT_TRUE(book.SetReal(first, 2, 12, 0.1));
    ASSERT_TRUE(book.SetInteger(second, 30, 27, -7));

    QString error;
    const QString path = book.SaveNew(dir.path(), QStringLiteral("报价清单"), &error);
    ASSERT_FALSE(path.isEmpty()) << qPrintable(error);
    EXPECT_EQ(path, QDir(dir.path()).filePath(QStringLiteral("报价清单.xlsx")));
    // Only the finished file is in the folder.
    EXPECT_EQ(Entries(dir.path()), QStringList { QStringLiteral("报价清单.xlsx") });

    std::vector<XlsxSheet> sheets;
    ASSERT_TRUE(ReadXlsx(path, &sheets, &error)) << qPrintable(error);
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].name, QStringLiteral("材料清单"));
    EXPECT_EQ(sheets[1].name, QStringLiteral("家具清单"));

    struct Case
    {
        int sheet;
        const char* reference;
        const char* type;
        QString value;
    };
    const Case cases[] = {
        { 0, "A1", "s", QStringLiteral("名称") },
        { 0, "L1", "s", QStringLiteral("总价") },
        { 0, "A2", "s", QStringLiteral("a < b & \"c\"") },
        { 0, "J2", "n", QStringLiteral("3") },
        { 0, "K2", "s", QStringLiteral("12.5") }, // a number kept as text stays text
        { 0, "L2", "n", QStringLiteral("0.1") }, // the last value set wins
        { 1, "AA30", "n", QStringLiteral("-7") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        const XlsxCell* cell = sheets[std::size_t(c.sheet)].At(QLatin1String(c.reference));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->type, QLatin1String(c.type));
        EXPECT_EQ(cell->value, c.value);
    }
    // The six set cells on the first sheet are A1, L1, A2, J2, K2 and L2; setting L2 three times
    // still gives one cell.
    EXPECT_EQ(sheets[0].cells.size(), 6u);
    EXPECT_EQ(sheets[1].cells.size(), 1u);
}

TEST(Spreadsheet, CellsOutsideASheetOrNotFiniteAreRefused)
{
    SpreadsheetBook book;
    const int sheet = book.AddSheet(QStringLiteral("s"));
    struct Case
    {
        const char* name;
        int sheet, row, column;
        double value;
    };
    const Case cases[] = {
        { "no such sheet", 1, 1, 1, 1.0 },
        { "row 0", sheet, 0, 1, 1.0 },
        { "column 0", sheet, 1, 0, 1.0 },
        { "below the last row", sheet, SpreadsheetBook::kMaxRow + 1, 1, 1.0 },
        { "right of the last column", sheet, 1, SpreadsheetBook::kMaxColumn + 1, 1.0 },
        { "infinity", sheet, 1, 1, std::numeric_limits<double>::infinity() },
        { "NaN", sheet, 1, 1, std::nan("") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(book.SetReal(c.sheet, c.row, c.column, c.value));
        // A refused value must not leave anything in cell (1, 1).
        EXPECT_EQ(book.CellAt(sheet, 1, 1), nullptr);
    }
    // The last row and column themselves are accepted.
    EXPECT_TRUE(book.SetReal(sheet, SpreadsheetBook::kMaxRow, SpreadsheetBook::kMaxColumn, 2.0));
}

// Exporting twice must not overwrite the first export, nor any file already there.
TEST(Spreadsheet, SavingNeverReplacesAFile)
{
    QTemporaryDir dir;
    SpreadsheetBook book;
    book.SetText(book.AddSheet(QStringLiteral("s")), 1, 1, QStringLiteral("first"));
    QString error;
    const QString first = book.SaveNew(dir.path(), QStringLiteral("bill"), &error);
    ASSERT_FALSE(first.isEmpty()) << qPrintable(error);
    // Exports used to keep the private mode of the hidden file they were written as.
    EXPECT_TRUE(QFileInfo(first).permissions().testFlag(QFileDevice::ReadOther));
    const QByteArray firstBytes = Bytes(first);
    // A file of someone else's already holds the second free name, so the next save has to skip
    // past it.
    QFile taken(QDir(dir.path()).filePath(QStringLiteral("bill (2).xlsx")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("someone else's");
    taken.close();

    book.SetText(0, 1, 1, QStringLiteral("second"));
    const QString second = book.SaveNew(dir.path(), QStringLiteral("bill"), &error);
    // bill.xlsx and bill (2).xlsx are both taken, so the new export becomes bill (3).xlsx and
    // neither existing file changes.
    EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("bill (3).xlsx"));
    EXPECT_EQ(Bytes(first), firstBytes);
    EXPECT_EQ(Bytes(taken.fileName()), QByteArray("someone else's"));
    std::vector<XlsxSheet> sheets;
    ASSERT_TRUE(ReadXlsx(second, &sheets, &error)) << qPrintable(error);
    EXPECT_EQ(sheets[0].At(QStringLiteral("A1"))->value, QStringLiteral("second"));
    EXPECT_EQ(Entries(dir.path()).size(), 3);
}

// Each failure is reported with a reason and leaves no file, whole or half, in the folder.
TEST(Spreadsheet, AFailedSaveSaysWhyAndLeavesNothing)
{
    struct Case
    {
        const char* name;
        QString sheetName;
        QString text;
        bool noSheet;
    };
    // These cases fail: text of 40000 characters, a bracket in a sheet name, a 32-character sheet
    // name, and a book without sheets.
    const Case cases[] = {
        { "text longer than a cell holds", QStringLiteral("s"), QString(40000, u'x'), false },
        { "sheet name with a bracket", QStringLiteral("a[1]"), QStringLiteral("x"), false },
        { "sheet name over 31 characters", QString(32, u'n'), QStringLiteral("x"), false },
        { "no sheet", QString(), QString(), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        SpreadsheetBook book;
        if (!c.noSheet)
            book.SetText(book.AddSheet(c.sheetName), 1, 1, c.text);
        QString error;
        // An empty path reports failure, with the reason in error.
        EXPECT_TRUE(book.SaveNew(dir.path(), QStringLiteral("bill"), &error).isEmpty());
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(Entries(dir.path()).isEmpty()) << qPrintable(Entries(dir.path()).join(u' '));
    }

    QTemporaryDir dir;
    // A plain file is passed where a folder is expected, so the save cannot be written.
    const QString notAFolder = QDir(dir.path()).filePath(QStringLiteral("file"));
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    SpreadsheetBook book;
    book.SetText(book.AddSheet(QStringLiteral("s")), 1, 1, QStringLiteral("x"));
    QString error;
    EXPECT_TRUE(book.SaveNew(notAFolder, QStringLiteral("bill"), &error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("file"))) << qPrintable(error);
    // Only the plain file remains in the outer folder.
    EXPECT_EQ(Entries(dir.path()), QStringList { QStringLiteral("file") });
}
