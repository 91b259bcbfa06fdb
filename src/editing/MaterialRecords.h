#pragma once

// Catalogue records of surface materials read back from the descriptions lying beside their
// pictures: for a material the user lays (the two tiles of a pattern) and for the materials a
// project file names. The file paths are kept whole; nothing is cut to a fixed field.

#include "catalogue/ProductRecords.h"
#include "core/MaterialInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

// The record of the item whose picture or model is at path, from the JSON description beside it
// (a missing description gives empty texts and sizes 0), read as the downloads read it: a tile
// without length or width takes them from its size text "length*width". The product
// record ("id", the description's pairs, "文件路径") goes to product when given.
MaterialInfo ReadMaterialRecord(const QString& path, ObjectInfo* product = nullptr);

// The file paths of a material path text as projects write it ("a.jpg,b.jpg,"): the text trimmed
// and split at ",", empty parts dropped.
QStringList SplitMaterialPathText(const QString& text);

// A surface material named by a project file.
struct ProjectMaterial
{
    QList<MaterialInfo> items; // one per named file, present or not, counted by the pattern
    QList<int> present; // indices of the items whose picture exists
};

// The records of the named files with the pattern code; the products of the pictures that exist
// are entered in g_objectInfos (once per item id).
ProjectMaterial ReadProjectMaterial(const QStringList& paths, int patternCode);
