/*
 * Holds a workbook as a vector of named sheets, each a map from (row, column) to a typed cell, and
 * writes it as an .xlsx file through libxlsxwriter. Every setter goes through Set, which checks
 * the sheet index and the 1-based row and column before storing. SaveNew checks the folder and the
 * sheet list, has WriteWorkbook write a hidden temporary file in the target folder, then renames
 * that file to the first free numbered name. The temporary file is deleted on every path that does
 * not end in a successful rename.
 */
#include "platform/Spreadsheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cmath>

namespace {

// Names tried before giving up: "stem.xlsx", "stem (2).xlsx", ...
constexpr int kMaxNameTries = 1000;

// Texts are looked up through Qt's translation under the context SpreadsheetBook.
QString Tr(const char* text)
{
    return QCoreApplication::translate("SpreadsheetBook", text);
}

// The library's own message for an error code, appended after the step that failed.
QString LibraryReason(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

} // namespace

int SpreadsheetBook::AddSheet(const QString& name)
{
    // Names are not checked here; only workbook_validate_sheet_name in WriteWorkbook judges them,
    // so an unusable name shows up as a failure when saving.
    m_sheets.push_back(Sheet { name, {} });
    return int(m_sheets.size()) - 1;
}

QString SpreadsheetBook::SheetName(int sheet) const
{
    return sheet >= 0 && sheet < SheetCount() ? m_sheets[std::size_t(sheet)].name : QString();
}

bool SpreadsheetBook::Set(int sheet, int row, int column, Cell cell)
{
    if (sheet < 0 || sheet >= SheetCount() || row < 1 || row > kMaxRow || column < 1
        || column > kMaxColumn)
        return false;
    // operator[] creates the entry or overwrites it, so setting the same cell twice keeps the last
    // value.
    m_sheets[std::size_t(sheet)].cells[{ row, column }] = std::move(cell);
    return true;
}

bool SpreadsheetBook::SetText(int sheet, int row, int column, const QString& text)
{
    return Set(sheet, row, column, Cell { CellKind::Text, text, 0.0 });
}

bool SpreadsheetBook::SetInteger(int sheet, int row, int column, qint64 value)
{
    return Set(sheet, row, column, Cell { CellKind::Integer, QString(), double(value) });
}

bool SpreadsheetBook::SetReal(int sheet, int row, int column, double value)
{
    // A spreadsheet has no infinity and no NaN.
    if (!std::isfinite(value))
        return false;
    return Set(sheet, row, column, Cell { CellKind::Real, QString(), value });
}

const SpreadsheetBook::Cell* SpreadsheetBook::CellAt(int sheet, int row, int column) const
{
    if (sheet < 0 || sheet >= SheetCount())
        return nullptr;
    const auto& cells = m_sheets[std::size_t(sheet)].cells;
    // Rows and columns outside the range are never stored, so the lookup simply misses for them
    // and no range check is needed.
    const auto it = cells.find({ row, column });
    return it == cells.end() ? nullptr : &it->second;
}

bool SpreadsheetBook::WriteWorkbook(const QString& path, QString* error) const
{
    const QByteArray nativePath = QFile::encodeName(path);
    lxw_workbook* workbook = workbook_new(nativePath.constData());
    if (!workbook) {
        *error = Tr("无法创建工作簿");
        return false;
    }
    // The library frees the workbook only in workbook_close, so every way out goes through it.
    QString failure;
    for (const Sheet& sheet : m_sheets) {
        const QByteArray name = sheet.name.toUtf8();
        const lxw_error nameError = workbook_validate_sheet_name(workbook, name.constData());
        if (nameError != LXW_NO_ERROR) {
            failure = Tr("工作表名“%1”无效：%2").arg(sheet.name, LibraryReason(nameError));
            break;
        }
        lxw_worksheet* worksheet = workbook_add_worksheet(workbook, name.constData());
        if (!worksheet) {
            failure = Tr("无法添加工作表“%1”").arg(sheet.name);
            break;
        }
        for (const auto& entry : sheet.cells) {
            // Cells are stored from 1 and the library counts from 0, so Cells(1, 1) is written at
            // (0, 0). The map visits cells by row, then by column.
            const lxw_row_t row = lxw_row_t(entry.first.first - 1);
            const lxw_col_t column = lxw_col_t(entry.first.second - 1);
            const Cell& cell = entry.second;
            lxw_error cellError = LXW_NO_ERROR;
            if (cell.kind == CellKind::Text) {
                const QByteArray text = cell.text.toUtf8();
                cellError
                    = worksheet_write_string(worksheet, row, column, text.constData(), nullptr);
            } else {
                // Integer and real cells both keep their value in number and are written the same
                // way; only text has its own call.
                cellError = worksheet_write_number(worksheet, row, column, cell.number, nullptr);
            }
            if (cellError != LXW_NO_ERROR) {
                failure = Tr("工作表“%1”第%2行第%3列无法写入：%4")
                              .arg(sheet.name)
                              .arg(entry.first.first)
                              .arg(entry.first.second)
                              .arg(LibraryReason(cellError));
                break;
            }
        }
        if (!failure.isEmpty())
            break;
    }
    // Close runs even after a failure, because it frees the workbook; its own error is reported
    // only when nothing failed before it.
    const lxw_error closeError = workbook_close(workbook);
    if (failure.isEmpty() && closeError != LXW_NO_ERROR)
        failure = Tr("无法写入文件：%1").arg(LibraryReason(closeError));
    if (!failure.isEmpty()) {
        *error = failure;
        return false;
    }
    return true;
}

QString SpreadsheetBook::SaveNew(const QString& folder, const QString& stem, QString* error) const
{
    QString ignored;
    // Without a caller's text the reasons go into a local one, so the code below can always write
    // *error.
    if (!error)
        error = &ignored;
    const QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder)) {
        *error = Tr("无法创建文件夹 %1").arg(QDir::toNativeSeparators(folder));
        return QString();
    }
    if (m_sheets.empty()) {
        *error = Tr("工作簿没有工作表");
        return QString();
    }

    // Written under a hidden name first, removed again unless it is renamed below.
    QTemporaryFile part(dir.filePath(QStringLiteral(".%1-XXXXXX.part").arg(stem)));
    // The template puts the hidden file in the target folder ("plan" gives ".plan-" plus six
    // random characters and ".part"), so the later rename stays within one folder; open creates
    // the file.
    if (!part.open()) {
        *error = Tr("无法在 %1 中创建文件：%2")
                     .arg(QDir::toNativeSeparators(folder), part.errorString());
        return QString();
    }
    // On failure the QTemporaryFile's destructor removes the partial file.
    if (!WriteWorkbook(part.fileName(), error))
        return QString();
    // The hidden file is private to its writer; the export is an ordinary file of the user's.
    part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
        | QFileDevice::ReadOther);

    for (int n = 1; n <= kMaxNameTries; ++n) {
        // n = 1 gives "stem.xlsx", n = 2 gives "stem (2).xlsx", and so on up to n = 1000.
        const QString name = n == 1 ? stem + QStringLiteral(".xlsx")
                                    : QStringLiteral("%1 (%2).xlsx").arg(stem).arg(n);
        const QString target = dir.filePath(name);
        if (QFileInfo::exists(target))
            continue;
        // The rename never replaces a file: one made meanwhile makes it fail, and the next name
        // is tried.
        if (part.rename(target)) {
            // Without this the QTemporaryFile would delete the renamed export when it goes out of
            // scope.
            part.setAutoRemove(false);
            return target;
        }
        // A failed rename whose target still does not exist was not a name clash, so trying
        // further names would not help.
        if (!QFileInfo::exists(target)) {
            *error
                = Tr("无法保存为 %1：%2").arg(QDir::toNativeSeparators(target), part.errorString());
            return QString();
        }
    }
    *error = Tr("%1 中没有可用的文件名").arg(QDir::toNativeSeparators(folder));
    // Every name was taken; the hidden file is removed as part goes out of scope.
    return QString();
}
