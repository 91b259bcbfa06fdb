#pragma once

#include <QString>
#include <QStringView>

// One catalogue item (door, window, furniture or surface material) as the catalogue describes it.
// Plain value type: copied member-wise into object item lists and bills of materials.
struct MaterialInfo
{
    QString m_id; // catalogue item id
    QString m_customCode; // product code, key of the price lookup
    QString m_name;
    QString m_categoryName; // decides how the item is placed, see the category tests below
    QString m_filePath; // model or texture file; bills of materials merge by it
    QString m_brandName;
    QString m_spec;
    QString m_material;
    QString m_styleName;
    QString m_color;
    QString m_price; // catalogue price
    QString m_memberPrice; // written by the price lookup
    QString m_unit; // catalogue pricing unit
    QString m_memberUnit; // written by the price lookup

    double m_amount = 0.0; // summed quantity; a surface material's area in square centimetres
    int m_count = 0; // summed number of pieces
    double m_width = 0.0; // catalogue sizes, 0 when the catalogue gives none
    double m_height = 0.0;
    double m_length = 0.0;
    // Surface pattern: 0 plain picture, -1 floor board, 1, 2 or 7 a two-tile pattern kind.
    int m_nPatternKind = 0;
};

// Category names as the catalogue sends them; use these instead of repeating the literals
// (compare directly, or take .toString() where a QString is needed).
namespace MaterialCategory {
inline constexpr QStringView Floor = u"地板";
inline constexpr QStringView Tile = u"瓷砖";
inline constexpr QStringView WallPaper = u"墙纸";
inline constexpr QStringView Window = u"窗";
inline constexpr QStringView Door = u"门";
inline constexpr QStringView Furniture = u"家具";
} // namespace MaterialCategory

// The category word of a catalogue's "categoryname" text, by the first matching test: contains
// 家具 -> 家具; 门 without 窗 -> 门; 窗 -> 窗; 地板 -> 地板; 瓷砖 -> 瓷砖; 墙纸 -> 墙纸; anything
// else -> 家具. Records keep the whole text ("地板/实木地板"); what it means is its word.
QString MaterialCategoryWord(const QString& categoryName);

// Exact, case-sensitive comparisons of a category name.
bool isSurfaceMaterialCategory(const QString& categoryName);
bool isWindowCategory(const QString& categoryName);
bool isDoorCategory(const QString& categoryName);
bool isFurnitureCategory(const QString& categoryName);

// Path of the JSON description lying beside a model (.3ds) or picture (.jpg) file: separators
// become "/", the file name is lower-cased and its .3ds/.jpg suffix becomes .json.
QString modelFilePath(const QString& filePath);
