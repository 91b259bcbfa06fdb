#pragma once

#include "catalogue/ProductRecords.h"
#include "core/MaterialInfo.h"

#include <QMap>
#include <QString>

// An item's JSON description as the downloads read it: the category word that decides how the
// item is placed, the path of its main file (a 3DS model or a picture) and its fields as an item
// record and a product record.

// The category word of a "categoryname" text and the suffix of the item's main file, by the first
// matching test: contains 家具 -> 家具 (.3DS); 门 without 窗 -> 门 (.3DS); 窗 -> 窗 (.3DS);
// 地板 -> 地板 (.jpg); 瓷砖 -> 瓷砖 (.jpg); 墙纸 -> 墙纸 (.jpg); anything else -> 家具 (.3DS).
QString CategoryWordOf(const QString& categoryName, QString* mainSuffix = nullptr);

struct ItemDescription
{
    // False when the description could not be read or has no "categoryname": nothing else is
    // filled then.
    bool valid = false;
    QString categoryWord;
    QString mainFilePath; // itemFolder + "/" + id + ".3DS" or ".jpg"
    MaterialInfo info;
    ObjectInfo record; // "id", the description's pairs, "文件路径"
    QMap<QString, QString> fields; // the description flattened by member name
};

// Reads the description of item id whose folder is itemFolder (e.g. "./model/7"); every key and
// value is traced on the console. Sizes come from "width", "height" and "length" (0 when missing,
// empty or not a number); a tile lacking its length or width takes them from "spec" read as
// "length*width", each kept only within 0..10000.
ItemDescription ReadItemDescription(
    const QString& descriptionPath, const QString& id, const QString& itemFolder);

// The same, from the description's text.
ItemDescription ParseItemDescription(
    const QByteArray& json, const QString& id, const QString& itemFolder);

// Reads "%lf*%lf" as scanf would (leading blanks before each number, the '*' exactly): a number
// that cannot be read leaves its value as it was.
void ScanTileSpec(const QByteArray& spec, double& length, double& width);

// The name the tile size list gives a picture: "./model/<id>/<id>.jpg" for a picture under the
// list's model root, relative to the folder that holds that root; the path itself otherwise.
QString TileListName(const QString& listPath, const QString& picture);

// Appends "<main file> <length> <width>\n" (the main file as TileListName gives it, whole
// numbers truncated) to the tile size list. False when the list cannot be opened or written.
bool AppendTileSize(const QString& listPath, const MaterialInfo& tile);
