/*
 * Turns an item's JSON description into an ItemDescription. ParseItemDescription flattens the JSON
 * into fields, takes the category word and main file path from "categoryname", builds the record
 * with MakeObjectInfo, and fills the MaterialInfo back from that record. ReadItemDescription only
 * adds reading the file. A tile with a missing size falls back to ScanTileSpec over "spec".
 * TileListName and AppendTileSize add one line per tile to the tile size list, and a file-local
 * mutex serialises those appends across threads.
 */
#include "catalogue/ItemDescription.h"

#include "projectfiles/JsonUtils.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cctype>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

// Catalogue sizes beyond this are not read from a tile's spec.
constexpr double kMaxSpecSize = 10000.0;

double SizeOf(const QString& text)
{
    // An empty, unparsable, infinite or NaN text gives 0, so a size is always finite; for example
    // " 600 " gives 600.0 and "abc" gives 0.0.
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

// One number as "%lf" reads it, from position at; false when none is there.
bool ScanNumber(const QByteArray& text, qsizetype& at, double& value)
{
    qsizetype i = at;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n'))
        ++i;
    // The token (sign, digits, optional fraction, optional exponent) is measured before it is
    // converted, so at moves past exactly what was read; for example "600*300" stops at the '*'
    // with at = 3.
    qsizetype end = i;
    if (end < text.size() && (text[end] == '+' || text[end] == '-'))
        ++end;
    bool digits = false;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) {
        ++end;
        digits = true;
    }
    if (end < text.size() && text[end] == '.') {
        ++end;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) {
            ++end;
            digits = true;
        }
    }
    // A lone sign or "." has no digits, so it reads as no number and leaves value and at
    // untouched.
    if (!digits)
        return false;
    // An 'e' with no digits after it is left out of the token: "3e*2" reads 3 and stops at the
    // 'e'.
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        qsizetype exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        if (exponent < text.size() && std::isdigit(static_cast<unsigned char>(text[exponent]))) {
            while (exponent < text.size() && std::isdigit(static_cast<unsigned char>(text[exponent])))
                ++exponent;
            end = exponent;
        }
    }
    bool ok = false;
    const double parsed = text.mid(i, end - i).toDouble(&ok);
    // A token that the conversion refuses also leaves value and at as they were.
    if (!ok)
        return false;
    value = parsed;
    at = end;
    return true;
}

// Serialises appends to the tile size list by threads of this process.
std::mutex g_tileListMutex;

} // namespace

QString CategoryWordOf(const QString& categoryName, QString* mainSuffix)
{
    // A null mainSuffix only skips the suffix. Surface categories, as isSurfaceMaterialCategory
    // decides, get ".jpg"; every other category gets ".3DS".
    const QString word = MaterialCategoryWord(categoryName);
    if (mainSuffix)
        *mainSuffix = QString::fromLatin1(isSurfaceMaterialCategory(word) ? ".jpg" : ".3DS");
    return word;
}

void ScanTileSpec(const QByteArray& spec, double& length, double& width)
{
    // Width is read only when a length was read and is followed directly by '*'. For example
    // "800*400mm" gives 800 and 400, while "800x400" leaves width as it was.
    qsizetype at = 0;
    if (!ScanNumber(spec, at, length))
        return;
    if (at >= spec.size() || spec[at] != '*')
        return;
    ++at;
    ScanNumber(spec, at, width);
}

ItemDescription ParseItemDescription(
    const QByteArray& json, const QString& id, const QString& itemFolder)
{
    ItemDescription item;
    JsonUtils reader;
    reader.parseString(QString::fromUtf8(json));
    item.fields = reader.getValueMap();
    item.mainFilePath = itemFolder;
    // Every pair is traced. Meeting "categoryname" also sets the category word and main file path;
    // without that key, mainFilePath stays the bare folder.
    for (auto it = item.fields.cbegin(); it != item.fields.cend(); ++it) {
        qInfo().noquote() << it.key() << it.value();
        if (it.key() == QLatin1String("categoryname")) {
            QString suffix;
            item.categoryWord = CategoryWordOf(it.value(), &suffix);
            item.mainFilePath = itemFolder + u'/' + id + suffix;
        }
    }
    // Without "categoryname" the item stays invalid, with only fields and mainFilePath filled.
    if (!item.fields.contains(QStringLiteral("categoryname"))) {
        item.categoryWord.clear();
        return item;
    }
    item.valid = true;
    // The MaterialInfo fields below are read back from this record rather than from fields, so
    // they follow whatever MakeObjectInfo stored under each key.
    item.record = MakeObjectInfo(id, item.fields, item.mainFilePath);

    MaterialInfo& info = item.info;
    const auto text = [&item](const char* key) {
        return QString::fromUtf8(item.record.Get(QByteArray(key)));
    };
    info.m_id = id;
    info.m_customCode = text("customcode");
    info.m_name = text("name");
    info.m_categoryName = text("categoryname");
    info.m_filePath = item.mainFilePath;
    info.m_brandName = text("brandname");
    info.m_spec = text("spec");
    // The material is always a translated placeholder and is never read from the description.
    info.m_material = QCoreApplication::translate("DownloadControl", "待定...");
    info.m_styleName = text("stylename");
    info.m_color = text("color");
    info.m_price = text("price");
    info.m_unit = text("unit");
    info.m_width = SizeOf(text("width"));
    info.m_height = SizeOf(text("height"));
    info.m_length = SizeOf(text("length"));

    // Tiles often give their size only in "spec" (length*width).
    if (item.categoryWord == MaterialCategory::Tile && (info.m_length == 0.0 || info.m_width == 0.0)) {
        // Both values are re-read from spec even when only one was missing. For example, length 0
        // with spec "600*300" gives 600 and 300, while "20000*300" gives length 0 (above
        // kMaxSpecSize) and width 300.
        ScanTileSpec(info.m_spec.toUtf8(), info.m_length, info.m_width);
        // A negative value fails this test and becomes 0.
        if (!(info.m_length >= 0.0 && info.m_length <= kMaxSpecSize))
            info.m_length = 0.0;
        if (!(info.m_width >= 0.0 && info.m_width <= kMaxSpecSize))
            info.m_width = 0.0;
    }
    return item;
}

ItemDescription ReadItemDescription(
    const QString& descriptionPath, const QString& id, const QString& itemFolder)
{
    QFile file(descriptionPath);
    // An unreadable file gives an invalid item whose mainFilePath is the folder, the same as a
    // description without "categoryname".
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "cannot read the item description" << descriptionPath;
        ItemDescription item;
        item.mainFilePath = itemFolder;
        return item;
    }
    return ParseItemDescription(file.readAll(), id, itemFolder);
}

QString TileListName(const QString& listPath, const QString& picture)
{
    // The list lies in the model root; names are relative to the folder that holds the root (the
    // application's folder), so a moved installation still finds its tiles.
    const QDir base(QFileInfo(listPath).absolutePath() + QStringLiteral("/.."));
    // For example, the list "/app/model/tiles.txt" gives the base "/app", and the picture
    // "/app/model/7/7.jpg" becomes "./model/7/7.jpg".
    const QString relative = base.relativeFilePath(QFileInfo(picture).absoluteFilePath());
    if (relative.startsWith(QStringLiteral("../")) || QDir::isAbsolutePath(relative))
        return picture;
    return QStringLiteral("./") + relative;
}

bool AppendTileSize(const QString& listPath, const MaterialInfo& tile)
{
    // Truncates toward zero, so 600.9 gives 600 and -2.5 gives -2. NaN and any magnitude reaching
    // INT_MAX give 0, so the cast never overflows.
    const auto whole = [](double value) {
        if (!(std::fabs(value) < double(std::numeric_limits<int>::max())))
            return 0;
        return int(value);
    };
    // The line is built before the lock is taken, so only the open and the write are serialised.
    const QByteArray line = QFile::encodeName(TileListName(listPath, tile.m_filePath)) + ' '
        + QByteArray::number(whole(tile.m_length)) + ' ' + QByteArray::number(whole(tile.m_width))
        + '\n';
    const std::lock_guard<std::mutex> lock(g_tileListMutex);
    QFile list(listPath);
    if (!list.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qWarning().noquote() << "cannot append to the tile size list" << listPath;
        return false;
    }
    // True only when the whole line was written.
    return list.write(line) == line.size();
}
