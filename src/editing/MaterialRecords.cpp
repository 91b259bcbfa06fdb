/*
 * Reads material records from description files. SplitMaterialPathText turns a comma-separated
 * path text into paths. ReadProjectMaterial reads each path through ReadMaterialRecord, sets its
 * pattern count and kind, and records which paths exist as files.
 */
#include "editing/MaterialRecords.h"

#include "building/DataModel.h"
#include "catalogue/ItemDescription.h"

#include <QFile>
#include <QFileInfo>
#include <QtDebug>

MaterialInfo ReadMaterialRecord(const QString& path, ObjectInfo* product)
{
    // The id is the file name up to its first dot, so "dir/tile.a.jpg" gives "tile".
    const QString id = QFileInfo(path).fileName().section(u'.', 0, 0);
    QByteArray json;
    QFile file(modelFilePath(path));
    if (file.open(QIODevice::ReadOnly))
        json = file.readAll();
    else
        qWarning().noquote() << "no description for the material" << path;
    // The description is read as a download reads it; the record keeps this file's own path.
    const ItemDescription description = ParseItemDescription(json, id, QString());
    MaterialInfo info = description.info;
    info.m_id = id;
    info.m_filePath = path;
    if (product)
        *product = MakeObjectInfo(id, description.fields, path);
    return info;
}

QStringList SplitMaterialPathText(const QString& text)
{
    // The whole text is trimmed once and empty entries are dropped, so " a.jpg,,b.jpg " gives
    // a.jpg and b.jpg. Spaces around each entry stay.
    QStringList paths = text.trimmed().split(u',');
    paths.removeAll(QString());
    return paths;
}

ProjectMaterial ReadProjectMaterial(const QStringList& paths, int patternCode)
{
    ProjectMaterial material;
    for (const QString& path : paths) {
        const bool present = QFileInfo(path).isFile();
        ObjectInfo product;
        MaterialInfo item = ReadMaterialRecord(path, &product);
        // The index passed is the item's position among all items, present or not.
        item.m_count = PatternItemCount(patternCode, material.items.size(), 1);
        item.m_nPatternKind = patternCode;
        if (present) {
            // `present` stores indices into `items`, and only present items are added as products.
            material.present.append(material.items.size());
            AddObjectInfo(product, item.m_id);
        }
        material.items.append(item);
    }
    return material;
}
