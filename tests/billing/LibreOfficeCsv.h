#pragma once

// A spreadsheet read back as a spreadsheet application reads it: LibreOffice converts every sheet
// of the file into a CSV file of its own. Tests skip when LibreOffice is not installed.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace csv {

// The fields of one CSV line (quotes as LibreOffice writes them).
inline QStringList Fields(const QString& line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar ch = line[i];
        if (quoted) {
            if (ch == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (ch == u'"') {
                quoted = false;
            } else {
                field += ch;
            }
        } else if (ch == u'"') {
            quoted = true;
        } else if (ch == u',') {
            fields.append(field);
            field.clear();
        } else {
            field += ch;
        }
    }
    fields.append(field);
    return fields;
}

inline QString Soffice()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

// The lines of each named sheet of the spreadsheet at path, converted in workFolder; an error
// text instead when the conversion fails.
inline QMap<QString, QStringList> SheetLines(const QString& path, const QString& workFolder,
    const QStringList& sheetNames, QString* error)
{
    QMap<QString, QStringList> sheets;
    const QString out = QDir(workFolder).filePath(QStringLiteral("csv"));
    QProcess convert;
    convert.setProcessChannelMode(QProcess::MergedChannels);
    // Its own profile folder, comma-separated UTF-8, every sheet into a file of its own.
    convert.start(Soffice(),
        { QStringLiteral("-env:UserInstallation=")
                + QUrl::fromLocalFile(QDir(workFolder).filePath(QStringLiteral("profile")))
                      .toString(),
            QStringLiteral("--headless"), QStringLiteral("--convert-to"),
            QStringLiteral(
                "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"),
            QStringLiteral("--outdir"), out, path });
    if (!convert.waitForFinished(300000) || convert.exitCode() != 0) {
        *error = QStringLiteral("LibreOffice failed: ") + QString::fromUtf8(convert.readAll());
        return sheets;
    }
    const QString stem = QFileInfo(path).completeBaseName();
    for (const QString& name : sheetNames) {
        QFile file(QDir(out).filePath(stem + u'-' + name + QStringLiteral(".csv")));
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("no CSV for the sheet ") + name + QStringLiteral(" in ")
                + QDir(out).entryList().join(u' ');
            return {};
        }
        sheets.insert(name, QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts));
    }
    return sheets;
}

} // namespace csv
