/*
 * Maps catalogue category texts to their category words, tests exact category names, and derives
 * the path of the JSON description that lies beside a model or picture file.
 */
#include "core/MaterialInfo.h"

#include <QLatin1String>

QString MaterialCategoryWord(const QString& categoryName)
{
    using namespace MaterialCategory;
    if (categoryName.contains(Furniture))
        return Furniture.toString();
    // A text that holds both 门 and 窗 skips this test and is caught by the window test in the loop
    // below.
    if (categoryName.contains(Door) && !categoryName.contains(Window))
        return Door.toString();
    for (const QStringView word : { Window, Floor, Tile, WallPaper }) {
        if (categoryName.contains(word))
            return word.toString();
    }
    return Furniture.toString();
}

bool isSurfaceMaterialCategory(const QString& categoryName)
{
    return categoryName == MaterialCategory::Floor || categoryName == MaterialCategory::Tile
        || categoryName == MaterialCategory::WallPaper;
}

bool isWindowCategory(const QString& categoryName)
{
    return categoryName == MaterialCategory::Window;
}

bool isDoorCategory(const QString& categoryName)
{
    return categoryName == MaterialCategory::Door;
}

bool isFurnitureCategory(const QString& categoryName)
{
    return categoryName == MaterialCategory::Furniture;
}

QString modelFilePath(const QString& filePath)
{
    QString path = filePath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));

    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash >= 0 ? path.left(slash + 1) : QString();
    // Example: "Models\\Chair.3DS" becomes folder "Models/" and name "chair.3ds", then
    // "Models/chair.json". Without any slash, slash is -1, the folder is empty and the whole name
    // is used.
    QString fileName = path.mid(slash + 1).toLower();

    // Only the file's own suffix is replaced; ".jpg" elsewhere in the name or folder is kept.
    if (fileName.endsWith(QLatin1String(".3ds")) || fileName.endsWith(QLatin1String(".jpg"))) {
        fileName.chop(4);
        fileName += QLatin1String(".json");
    }
    return folder + fileName;
}
