#pragma once

// Reads an .xlsx file back the way a spreadsheet application does: unzips it (minizip) and reads
// the workbook's sheet names, the shared strings and every sheet's cells, so a test sees the
// cells' types and values as they are stored. Header only, for suites that link minizip.

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <unzip.h>

#include <map>
#include <vector>

struct XlsxCell
{
    // "s" a shared string, "n" a number (no type attribute), "str" / "inlineStr" / "b" as stored.
    QString type;
    // The text of a string cell, the stored value of any other.
    QString value;
};

struct XlsxSheet
{
    QString name;
    QString part; // e.g. "xl/worksheets/sheet1.xml"
    std::map<QString, XlsxCell> cells; // by reference, e.g. "A1"
    const XlsxCell* At(const QString& reference) const
    {
        const auto it = cells.find(reference);
        return it == cells.end() ? nullptr : &it->second;
    }
};

namespace xlsx {

// "A1" for row 1, column 1 (both from 1).
inline QString Reference(int row, int column)
{
    QString letters;
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row);
}

inline bool ReadEntry(unzFile zip, const char* name, QByteArray* data)
{
    if (unzLocateFile(zip, name, 0) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    data->clear();
    char buffer[16384];
    int read = 0;
    while ((read = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
        data->append(buffer, read);
    const bool whole = read == 0;
    return unzCloseCurrentFile(zip) == UNZ_OK && whole;
}

// The text of the element the reader stands on, its runs (<t>) joined.
inline QString ElementText(QXmlStreamReader& xml, const QString& end)
{
    QString text;
    while (xml.readNext() != QXmlStreamReader::Invalid) {
        if (xml.isStartElement() && xml.name() == u"t")
            text += xml.readElementText();
        else if (xml.isEndElement() && xml.name() == end)
            break;
    }
    return text;
}

} // namespace xlsx

// The sheets of the workbook in its order; false with the reason when the file is no readable
// spreadsheet.
inline bool ReadXlsx(const QString& path, std::vector<XlsxSheet>* sheets, QString* error)
{
    sheets->clear();
    unzFile zip = unzOpen(QFile::encodeName(path).constData());
    if (!zip) {
        *error = QStringLiteral("not a zip archive");
        return false;
    }
    QByteArray workbook, relations, shared;
    if (!xlsx::ReadEntry(zip, "xl/workbook.xml", &workbook)
        || !xlsx::ReadEntry(zip, "xl/_rels/workbook.xml.rels", &relations)) {
        unzClose(zip);
        *error = QStringLiteral("no workbook part");
        return false;
    }
    xlsx::ReadEntry(zip, "xl/sharedStrings.xml", &shared);

    QMap<QString, QString> targets; // relation id -> part
    for (QXmlStreamReader xml(relations); !xml.atEnd();) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"Relationship")
            targets[xml.attributes().value(QLatin1String("Id")).toString()] = QStringLiteral("xl/")
                + xml.attributes().value(QLatin1String("Target")).toString();
    }
    QStringList strings;
    for (QXmlStreamReader xml(shared); !xml.atEnd();) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
            strings.append(xlsx::ElementText(xml, QStringLiteral("si")));
    }
    for (QXmlStreamReader xml(workbook); !xml.atEnd();) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"sheet") {
            XlsxSheet sheet;
            sheet.name = xml.attributes().value(QLatin1String("name")).toString();
            for (const QXmlStreamAttribute& attribute : xml.attributes()) {
                if (attribute.name() == u"id")
                    sheet.part = targets.value(attribute.value().toString());
            }
            sheets->push_back(sheet);
        }
    }
    for (XlsxSheet& sheet : *sheets) {
        QByteArray data;
        if (!xlsx::ReadEntry(zip, sheet.part.toUtf8().constData(), &data)) {
            unzClose(zip);
            *error = QStringLiteral("no part ") + sheet.part;
            return false;
        }
        QXmlStreamReader xml(data);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"c")
                continue;
            const QString reference = xml.attributes().value(QLatin1String("r")).toString();
            XlsxCell cell;
            cell.type = xml.attributes().hasAttribute(QLatin1String("t"))
                ? xml.attributes().value(QLatin1String("t")).toString()
                : QStringLiteral("n");
            while (xml.readNext() != QXmlStreamReader::Invalid) {
                if (xml.isStartElement() && xml.name() == u"v")
                    cell.value = xml.readElementText();
                else if (xml.isStartElement() && xml.name() == u"is")
                    cell.value = xlsx::ElementText(xml, QStringLiteral("is"));
                else if (xml.isEndElement() && xml.name() == u"c")
                    break;
            }
            if (cell.type == u"s") {
                bool ok = false;
                const int index = cell.value.toInt(&ok);
                cell.value
                    = ok && index >= 0 && index < strings.size() ? strings[index] : QString();
            }
            sheet.cells[reference] = cell;
        }
        if (xml.hasError()) {
            unzClose(zip);
            *error = sheet.part + QStringLiteral(": ") + xml.errorString();
            return false;
        }
    }
    unzClose(zip);
    return true;
}
