/*
 * Generates the demo catalogue folder: for each item a JSON description, a zip package and a
 * preview picture under items/<id>, plus a price list, a member list with PBKDF2 hashes and zipped
 * house templates. BuildItems assembles every item in memory from procedural models and pictures:
 * model items go through ModelSpec and ModelItem, picture items through PictureItem.
 * WriteDemoCatalogue then writes the items out with WriteFile and WritePackage, derives the prices
 * from the same descriptions, and saves each template by filling a temporary data model that is
 * installed as the global one. DemoCatalogueItems rebuilds the items only to list their ids, names
 * and categories.
 */
#include "DemoCatalogue.h"

#include "DemoModel.h"
#include "DemoPictures.h"
#include "ZipPack.h"

#include "building/DataModel.h"
#include "building/Wall.h"
#include "building/WallJoining.h"
#include "projectfiles/XMLProject.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPasswordDigestor>
#include <QSaveFile>

#include <array>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Edge in pixels of every preview: model renders, picture swatches and template plans.
constexpr int kPreviewSize = 240;

// One package member; WritePackage writes a name ending in '/' as a folder entry and ignores its
// data.
struct Entry
{
    QByteArray name;
    QByteArray data;
};

// Everything written for one catalogue entry: the description becomes <id>.json, the package
// <id>.zip and the preview preview.png.
struct Item
{
    QString id;
    QJsonObject description;
    std::vector<Entry> package;
    QImage preview;
};

// Encodes at quality 90 into memory, for package pictures.
QByteArray Jpeg(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

// Lossless encoding, used for previews and template plans.
QByteArray Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The description fields every item has.
QJsonObject Describe(const QString& id, const QString& name, const QString& category,
    const QString& brand, const QString& style, const QString& colour, const QString& price,
    const QString& unit, const QString& spec)
{
    QJsonObject d;
    d[QStringLiteral("id")] = id;
    d[QStringLiteral("name")] = name;
    d[QStringLiteral("categoryname")] = category;
    // The custom code derives from the id, e.g. 1001 gives "WM-1001"; the price list uses it as
    // productCode.
    d[QStringLiteral("customcode")] = QStringLiteral("WM-") + id;
    d[QStringLiteral("brandname")] = brand;
    d[QStringLiteral("stylename")] = style;
    d[QStringLiteral("color")] = colour;
    d[QStringLiteral("price")] = price;
    d[QStringLiteral("unit")] = unit;
    d[QStringLiteral("spec")] = spec;
    return d;
}

void SetSizes(QJsonObject& d, double width, double length, double height)
{
    // Numeric sizes in millimetres, kept apart from the spec text; some tiles leave them out (see
    // tile).
    d[QStringLiteral("width")] = width;
    d[QStringLiteral("length")] = length;
    d[QStringLiteral("height")] = height;
}

// A model item: its 3DS file and textures in the package, at the top as <id>.3DS or nested the
// way some makers pack them (folder/name.3ds with a tex/ folder beside it).
struct ModelSpec
{
    QString id, name, category, brand, style, colour, price, unit;
    double width = 0, length = 0, height = 0; // millimetres
    QString nestedName; // e.g. "models/chair.3ds"; empty: "<id>.3DS" at the top
    std::vector<std::pair<QString, QImage>> textures; // file name -> picture
};

// Fills the common fields only; the caller sets nestedName and textures afterwards.
ModelSpec Spec(const QString& id, const QString& name, const QString& category,
    const QString& brand, const QString& style, const QString& colour, const QString& price,
    const QString& unit, double width, double length, double height)
{
    ModelSpec spec;
    spec.id = id;
    spec.name = name;
    spec.category = category;
    spec.brand = brand;
    spec.style = style;
    spec.colour = colour;
    spec.price = price;
    spec.unit = unit;
    spec.width = width;
    spec.length = length;
    spec.height = height;
    return spec;
}

Item ModelItem(const ModelSpec& spec, const DemoModel& model)
{
    Item item;
    item.id = spec.id;
    // The spec text joins the sizes, e.g. 1800, 2100, 1000 gives "1800*2100*1000", since arg
    // prints a double without a zero fraction.
    const QString sizes = QStringLiteral("%1*%2*%3").arg(spec.width).arg(spec.length).arg(spec.height);
    item.description = Describe(spec.id, spec.name, spec.category, spec.brand, spec.style,
        spec.colour, spec.price, spec.unit, sizes);
    SetSizes(item.description, spec.width, spec.length, spec.height);

    // Default layout: the model at the top of the package as <id>.3DS, with the textures beside it
    // (textureFolder stays empty).
    QString modelEntry = spec.id + QStringLiteral(".3DS");
    QString textureFolder;
    if (!spec.nestedName.isEmpty()) {
        modelEntry = spec.nestedName;
        // For "models/bed.3ds", section(u'/', 0, -2) is "models", so the textures go under
        // "models/tex/".
        textureFolder = spec.nestedName.section(u'/', 0, -2) + QStringLiteral("/tex/");
        // Explicit folder entries for the model's folder and its tex folder are added before any
        // file.
        item.package.push_back({ spec.nestedName.section(u'/', 0, -2).toUtf8() + '/', {} });
        item.package.push_back({ textureFolder.toUtf8(), {} });
    }
    item.package.push_back({ modelEntry.toUtf8(), Write3ds(model) });
    std::vector<QColor> colours;
    // One preview colour per material, in material order: a material whose texture name matches a
    // given texture takes that picture's mean colour, the others keep their plain colour.
    for (const DemoMaterial& material : model.materials) {
        QColor colour = material.colour;
        for (const auto& texture : spec.textures) {
            // When several textures share a name, the last match wins.
            if (texture.first == material.texture)
                colour = MeanColour(texture.second);
        }
        colours.push_back(colour);
    }
    for (const auto& texture : spec.textures)
        item.package.push_back({ (textureFolder + texture.first).toUtf8(), Jpeg(texture.second) });
    item.preview = RenderPreview(model, colours, kPreviewSize);
    return item;
}

// A picture item: the picture at the top of the package as <id>.jpg.
Item PictureItem(const QString& id, const QJsonObject& description, const QImage& picture,
    int previewRepeats)
{
    Item item;
    item.id = id;
    item.description = description;
    item.package.push_back({ (id + QStringLiteral(".jpg")).toUtf8(), Jpeg(picture) });
    // previewRepeats is handed to Swatch: floor boards pass 1, tiles and wall papers 2.
    item.preview = Swatch(picture, kPreviewSize, previewRepeats);
    return item;
}

// --- furniture -------------------------------------------------------------------------------

const QString kWood = QStringLiteral("wood.jpg");
// Texture file names shared by materials and package entries; ModelItem pairs them by plain string
// equality.
const QString kFabric = QStringLiteral("fabric.jpg");

// Four square legs under a rectangle, inset from its corners.
void Legs(DemoModel& m, int material, float w, float l, float h, float side, float inset)
{
    // i%2 picks the x side and i/2 the y side, giving all four corners; each leg's centre lies
    // inset + side/2 in from the edges, e.g. w 2100, inset 40, side 50 gives x = ±985.
    for (int i = 0; i < 4; ++i) {
        const float x = (i % 2 ? 1.0f : -1.0f) * (w / 2 - inset - side / 2);
        const float y = (i / 2 ? 1.0f : -1.0f) * (l / 2 - inset - side / 2);
        m.Box(material, x - side / 2, y - side / 2, 0, x + side / 2, y + side / 2, h);
    }
}

// The first argument to Box indexes the materials in the order they were added here: 0 frame, 1
// mattress, 2 pillow, 3 quilt.
DemoModel Bed()
{
    DemoModel m;
    m.Material(QStringLiteral("frame"), QColor(150, 105, 70), kWood);
    m.Material(QStringLiteral("mattress"), QColor(236, 234, 226), kFabric);
    m.Material(QStringLiteral("pillow"), QColor(250, 250, 246));
    m.Material(QStringLiteral("quilt"), QColor(96, 130, 170));
    const float w = 1800, l = 2100;
    m.Box(0, -w / 2, -l / 2, 0, w / 2, l / 2, 300); // frame
    m.Box(0, -w / 2, l / 2 - 80, 0, w / 2, l / 2, 1000); // headboard
    m.Box(1, -w / 2 + 40, -l / 2 + 40, 300, w / 2 - 40, l / 2 - 80, 520); // mattress
    m.Box(3, -w / 2 + 30, -l / 2 + 30, 500, w / 2 - 30, l / 2 - 700, 560); // quilt
    // Two pillows at the head end, split at x = -60 and 60 to leave a 120 gap between them.
    m.Box(2, -w / 2 + 120, l / 2 - 560, 520, -60, l / 2 - 160, 640);
    m.Box(2, 60, l / 2 - 560, 520, w / 2 - 120, l / 2 - 160, 640);
    return m;
}

DemoModel Sofa()
{
    DemoModel m;
    m.Material(QStringLiteral("cover"), QColor(120, 136, 150), kFabric);
    m.Material(QStringLiteral("cushion"), QColor(150, 166, 180), kFabric);
    m.Material(QStringLiteral("legs"), QColor(60, 50, 40), QString(), 60);
    const float w = 2100, l = 900;
    Legs(m, 2, w, l, 100, 50, 40);
    m.Box(0, -w / 2, -l / 2, 100, w / 2, l / 2, 400); // base
    m.Box(0, -w / 2, l / 2 - 220, 400, w / 2, l / 2, 850); // back
    m.Box(0, -w / 2, -l / 2, 400, -w / 2 + 180, l / 2, 650); // arms
    m.Box(0, w / 2 - 180, -l / 2, 400, w / 2, l / 2, 650);
    for (int i = 0; i < 3; ++i) {
        // Three cushions 560 wide at a 580 pitch, starting 190 in from the left: x0 = -860, -280,
        // 300, so the last ends at 860, just inside the right arm at 870.
        const float x0 = -w / 2 + 190 + i * 580.0f;
        m.Box(1, x0, -l / 2 + 20, 400, x0 + 560, l / 2 - 230, 500);
    }
    return m;
}

DemoModel Table(float w, float l, float h, const QColor& top)
{
    DemoModel m;
    m.Material(QStringLiteral("top"), top, kWood, 40);
    m.Material(QStringLiteral("legs"), top.darker(140), kWood);
    // The top is 40 thick at height h; the legs stop beneath it at h - 40, and two aprons 80 high
    // run along the front and the back.
    m.Box(0, -w / 2, -l / 2, h - 40, w / 2, l / 2, h);
    Legs(m, 1, w, l, h - 40, 60, 40);
    m.Box(1, -w / 2 + 60, -l / 2 + 60, h - 120, w / 2 - 60, -l / 2 + 80, h - 40); // apron
    m.Box(1, -w / 2 + 60, l / 2 - 80, h - 120, w / 2 - 60, l / 2 - 60, h - 40);
    return m;
}

DemoModel Chair()
{
    DemoModel m;
    m.Material(QStringLiteral("wood"), QColor(160, 110, 70), kWood);
    m.Material(QStringLiteral("seat"), QColor(180, 60, 50), kFabric);
    const float w = 450, l = 520;
    Legs(m, 0, w, l, 440, 40, 10);
    m.Box(1, -w / 2, -l / 2, 440, w / 2, l / 2, 490); // seat
    m.Box(0, -w / 2 + 10, l / 2 - 50, 490, -w / 2 + 50, l / 2 - 10, 900); // back posts
    m.Box(0, w / 2 - 50, l / 2 - 50, 490, w / 2 - 10, l / 2 - 10, 900);
    m.Box(0, -w / 2 + 10, l / 2 - 45, 720, w / 2 - 10, l / 2 - 15, 880); // back rail
    return m;
}

DemoModel Cabinet(float w, float l, float h, int doors, const QColor& body)
{
    DemoModel m;
    m.Material(QStringLiteral("body"), body, kWood, 30);
    m.Material(QStringLiteral("door"), body.lighter(112), kWood, 30);
    m.Material(QStringLiteral("handle"), QColor(190, 190, 196), QString(), 80);
    // The carcass starts 20 behind the front, leaving that strip for the doors.
    m.Box(0, -w / 2, -l / 2 + 20, 0, w / 2, l / 2, h); // carcass
    const float gap = 6;
    // Doors share the width left after one gap at each side and between doors, e.g. 1600 with 3
    // doors gives (1600 - 24) / 3 ≈ 525.3.
    const float doorWidth = (w - gap * float(doors + 1)) / float(doors);
    for (int i = 0; i < doors; ++i) {
        const float x0 = -w / 2 + gap + float(i) * (doorWidth + gap);
        // Each door starts gap + 60 = 66 above the floor, above the plinth, and stops one gap
        // below the top.
        m.Box(1, x0, -l / 2, gap + 60, x0 + doorWidth, -l / 2 + 20, h - gap);
        // Handles alternate: even doors get theirs near their right edge, odd doors near their
        // left, so a pair of doors has its handles side by side.
        const float hx = (i % 2 == 0) ? x0 + doorWidth - 40 : x0 + 25;
        m.Box(2, hx, -l / 2 - 25, h / 2 - 80, hx + 15, -l / 2, h / 2 + 80);
    }
    m.Box(0, -w / 2, -l / 2 + 20, 0, w / 2, -l / 2 + 30, 60); // plinth
    return m;
}

DemoModel FloorLamp()
{
    DemoModel m;
    m.Material(QStringLiteral("metal"), QColor(70, 70, 76), QString(), 80);
    m.Material(QStringLiteral("shade"), QColor(240, 226, 190), kFabric);
    m.Cylinder(0, 0, 0, 0, 30, 200, 180);
    m.Cylinder(0, 0, 0, 30, 1300, 15, 15);
    m.Cylinder(1, 0, 0, 1250, 1650, 200, 120);
    return m;
}

DemoModel Armchair()
{
    DemoModel m;
    m.Material(QStringLiteral("cover"), QColor(190, 150, 90), kFabric);
    m.Material(QStringLiteral("legs"), QColor(90, 60, 40), kWood);
    const float w = 800, l = 800;
    Legs(m, 1, w, l, 120, 50, 30);
    m.Box(0, -w / 2, -l / 2, 120, w / 2, l / 2, 420);
    m.Box(0, -w / 2, l / 2 - 180, 420, w / 2, l / 2, 850);
    m.Box(0, -w / 2, -l / 2, 420, -w / 2 + 150, l / 2, 640);
    m.Box(0, w / 2 - 150, -l / 2, 420, w / 2, l / 2, 640);
    return m;
}

DemoModel Bookshelf()
{
    DemoModel m;
    m.Material(QStringLiteral("board"), QColor(200, 170, 130), kWood);
    m.Material(QStringLiteral("books"), QColor(140, 50, 50));
    m.Material(QStringLiteral("books2"), QColor(50, 90, 140));
    const float w = 900, l = 300, h = 1800;
    m.Box(0, -w / 2, -l / 2, 0, -w / 2 + 20, l / 2, h);
    m.Box(0, w / 2 - 20, -l / 2, 0, w / 2, l / 2, h);
    m.Box(0, -w / 2, l / 2 - 10, 0, w / 2, l / 2, h);
    for (int i = 0; i < 5; ++i) {
        // Five boards spaced evenly from the floor to the top, e.g. h 1800 gives z = 0, 445, 890,
        // 1335 and 1780, the last ending at h.
        const float z = float(i) * (h - 20) / 4.0f;
        m.Box(0, -w / 2 + 20, -l / 2, z, w / 2 - 20, l / 2 - 10, z + 20);
        // Every shelf but the top one holds a row of books, alternating materials 1 and 2, each
        // row 60 wider than the one below.
        if (i < 4)
            m.Box(1 + i % 2, -w / 2 + 40, -l / 2 + 40, z + 20, -w / 2 + 40 + 300 + 60 * i,
                l / 2 - 20, z + 280);
    }
    return m;
}

DemoModel Desk()
{
    // Built on Table, so the drawer block's material 1 is the table's leg material.
    DemoModel m = Table(1200, 600, 750, QColor(230, 225, 215));
    m.Box(1, 200, -280, 450, 580, 280, 710); // drawer block
    return m;
}

// --- doors and windows -------------------------------------------------------------------------

DemoModel Door(float w, float h, bool sliding, const QColor& leaf)
{
    DemoModel m;
    m.Material(QStringLiteral("frame"), leaf.darker(130), kWood);
    m.Material(QStringLiteral("leaf"), leaf, kWood);
    m.Material(QStringLiteral("handle"), QColor(200, 200, 205), QString(), 90);
    m.Material(QStringLiteral("glass"), QColor(170, 200, 220), QString(), 90);
    // t is the thickness and f the frame width: two jambs and a head frame the opening, and the
    // leaf or the two sliding leaves fill it below the head.
    const float t = 60, f = 60;
    m.Box(0, -w / 2, -t / 2, 0, -w / 2 + f, t / 2, h);
    m.Box(0, w / 2 - f, -t / 2, 0, w / 2, t / 2, h);
    m.Box(0, -w / 2, -t / 2, h - f, w / 2, t / 2, h);
    if (sliding) {
        const float half = (w - 2 * f) / 2;
        for (int i = 0; i < 2; ++i) {
            const float x0 = -w / 2 + f + float(i) * half;
            // The two sliding leaves sit 20 apart in depth, one on each track.
            const float y = i == 0 ? -10.0f : 10.0f;
            m.Box(1, x0, y - 12, 0, x0 + half, y + 12, h - f);
            // Glass inset 60 from each side of the leaf and 120 from its bottom and top.
            m.Box(3, x0 + 60, y - 14, 120, x0 + half - 60, y + 14, h - f - 120);
        }
    } else {
        m.Box(1, -w / 2 + f, -20, 0, w / 2 - f, 20, h - f);
        // A hinged door gets one handle near the right jamb, between heights 980 and 1020.
        m.Box(2, w / 2 - f - 120, -50, 980, w / 2 - f - 60, 50, 1020);
    }
    return m;
}

DemoModel Window(float w, float h, int panes)
{
    DemoModel m;
    m.Material(QStringLiteral("frame"), QColor(240, 240, 240), kWood, 50);
    m.Material(QStringLiteral("glass"), QColor(160, 196, 220), QString(), 95);
    const float t = 80, f = 60;
    m.Box(0, -w / 2, -t / 2, 0, w / 2, t / 2, f);
    m.Box(0, -w / 2, -t / 2, h - f, w / 2, t / 2, h);
    // panes + 1 bars of width f are spread so the last ends at w/2: pane = (w - f) / panes, e.g.
    // 1200 with 2 panes gives 570 and bars at x = -600, -30 and 540.
    const float pane = (w - f) / float(panes);
    for (int i = 0; i <= panes; ++i) {
        const float x = -w / 2 + float(i) * pane;
        m.Box(0, x, -t / 2, f, x + f, t / 2, h - f);
    }
    for (int i = 0; i < panes; ++i) {
        // Each glass fills the gap between two neighbouring bars, pane - f wide.
        const float x = -w / 2 + f + float(i) * pane;
        m.Box(1, x, -6, f, x + pane - f, 6, h - f);
    }
    return m;
}

std::vector<Item> BuildItems()
{
    std::vector<Item> items;
    const QString brand = QStringLiteral("温德木");
    // Texture factories pair a file name with a generated picture; the last argument is passed on
    // as the generator's seed.
    const auto wood = [](int r, int g, int b, quint32 seed) {
        return std::make_pair(kWood, WoodTexture(QColor(r, g, b), seed));
    };
    const auto fabric = [](int r, int g, int b, quint32 seed) {
        return std::make_pair(kFabric, FabricTexture(QColor(r, g, b), seed));
    };
    // Places each item under 家具/<sub> with the shared brand and a per-piece unit; nested, when
    // given, selects the folder layout in ModelItem.
    const auto furniture = [&](const QString& id, const QString& name, const QString& sub,
                               const QString& style, const QString& colour, const QString& price,
                               double w, double l, double h, const DemoModel& model,
                               std::vector<std::pair<QString, QImage>> textures,
                               const QString& nested = QString()) {
        ModelSpec spec = Spec(id, name, QStringLiteral("家具/") + sub, brand, style, colour, price,
            QStringLiteral("件"), w, l, h);
        spec.nestedName = nested;
        spec.textures = std::move(textures);
        items.push_back(ModelItem(spec, model));
    };
    const QString modern = QStringLiteral("现代");
    const QString nordic = QStringLiteral("北欧");
    const QString chinese = QStringLiteral("新中式");
    // The bed and the chair use the nested layout, so the catalogue has packages whose model sits
    // in a folder with a tex/ folder beside it.
    furniture(QStringLiteral("1001"), QStringLiteral("双人床"), QStringLiteral("卧室"), nordic,
        QStringLiteral("原木色"), QStringLiteral("3299.00"), 1800, 2100, 1000, Bed(),
        { wood(176, 128, 86, 11), fabric(236, 234, 226, 12) }, QStringLiteral("models/bed.3ds"));
    furniture(QStringLiteral("1002"), QStringLiteral("三人沙发"), QStringLiteral("客厅"), modern,
        QStringLiteral("灰蓝"), QStringLiteral("4580.00"), 2100, 900, 850, Sofa(),
        { fabric(120, 136, 150, 21) });
    furniture(QStringLiteral("1003"), QStringLiteral("餐桌"), QStringLiteral("餐厅"), nordic,
        QStringLiteral("橡木色"), QStringLiteral("1680.00"), 1400, 800, 750,
        Table(1400, 800, 750, QColor(196, 156, 110)), { wood(196, 156, 110, 31) });
    furniture(QStringLiteral("1004"), QStringLiteral("餐椅"), QStringLiteral("餐厅"), nordic,
        QStringLiteral("胡桃色"), QStringLiteral("399.00"), 450, 520, 900, Chair(),
        { wood(160, 110, 70, 41), fabric(180, 60, 50, 42) }, QStringLiteral("models/chair.3ds"));
    furniture(QStringLiteral("1005"), QStringLiteral("衣柜"), QStringLiteral("卧室"), modern,
        QStringLiteral("白色"), QStringLiteral("5200.00"), 1600, 600, 2200,
        Cabinet(1600, 600, 2200, 3, QColor(236, 232, 224)), { wood(236, 232, 224, 51) });
    furniture(QStringLiteral("1006"), QStringLiteral("床头柜"), QStringLiteral("卧室"), nordic,
        QStringLiteral("原木色"), QStringLiteral("599.00"), 500, 400, 550,
        Cabinet(500, 400, 550, 1, QColor(176, 128, 86)), { wood(176, 128, 86, 61) });
    furniture(QStringLiteral("1007"), QStringLiteral("落地灯"), QStringLiteral("灯具"), modern,
        QStringLiteral("米白"), QStringLiteral("459.00"), 400, 400, 1650, FloorLamp(),
        { fabric(240, 226, 190, 71) });
    furniture(QStringLiteral("1008"), QStringLiteral("茶几"), QStringLiteral("客厅"), chinese,
        QStringLiteral("胡桃色"), QStringLiteral("1280.00"), 1200, 600, 450,
        Table(1200, 600, 450, QColor(120, 80, 50)), { wood(120, 80, 50, 81) });
    furniture(QStringLiteral("1009"), QStringLiteral("书桌"), QStringLiteral("书房"), modern,
        QStringLiteral("白橡色"), QStringLiteral("980.00"), 1200, 600, 750, Desk(),
        { wood(230, 225, 215, 91) });
    furniture(QStringLiteral("1010"), QStringLiteral("书架"), QStringLiteral("书房"), nordic,
        QStringLiteral("枫木色"), QStringLiteral("860.00"), 900, 300, 1800, Bookshelf(),
        { wood(200, 170, 130, 101) });
    furniture(QStringLiteral("1011"), QStringLiteral("电视柜"), QStringLiteral("客厅"), modern,
        QStringLiteral("胡桃色"), QStringLiteral("1880.00"), 1800, 450, 500,
        Cabinet(1800, 450, 500, 4, QColor(110, 74, 48)), { wood(110, 74, 48, 111) });
    furniture(QStringLiteral("1012"), QStringLiteral("扶手椅"), QStringLiteral("客厅"), chinese,
        QStringLiteral("姜黄"), QStringLiteral("1350.00"), 800, 800, 850, Armchair(),
        { fabric(190, 150, 90, 121), wood(90, 60, 40, 122) });
    furniture(QStringLiteral("1013"), QStringLiteral("鞋柜"), QStringLiteral("玄关"), modern,
        QStringLiteral("白色"), QStringLiteral("760.00"), 1000, 350, 1000,
        Cabinet(1000, 350, 1000, 2, QColor(240, 240, 236)), { wood(240, 240, 236, 131) });
    furniture(QStringLiteral("1014"), QStringLiteral("餐边柜"), QStringLiteral("餐厅"), chinese,
        QStringLiteral("樱桃色"), QStringLiteral("2100.00"), 1400, 450, 850,
        Cabinet(1400, 450, 850, 3, QColor(150, 70, 50)), { wood(150, 70, 50, 141) });

    // Doors and windows: the opening takes its size from the wall; the model is fitted to it.
    const auto opening = [&](const QString& id, const QString& name, const QString& category,
                             const QString& price, double w, double l, double h,
                             const DemoModel& model, const QColor& woodColour) {
        ModelSpec spec = Spec(id, name, category, brand, modern, QStringLiteral("原木色"), price,
            QStringLiteral("樘"), w, l, h);
        // One wood texture per opening, seeded with the numeric id, e.g. 2001.
        spec.textures = { std::make_pair(kWood, WoodTexture(woodColour, id.toUInt())) };
        items.push_back(ModelItem(spec, model));
    };
    opening(QStringLiteral("2001"), QStringLiteral("实木门"), QStringLiteral("门/室内门"),
        QStringLiteral("1980.00"), 900, 60, 2100, Door(900, 2100, false, QColor(170, 120, 80)),
        QColor(170, 120, 80));
    opening(QStringLiteral("2002"), QStringLiteral("玻璃推拉门"), QStringLiteral("门/推拉门"),
        QStringLiteral("2680.00"), 1600, 60, 2100, Door(1600, 2100, true, QColor(90, 90, 96)),
        QColor(90, 90, 96));
    opening(QStringLiteral("2101"), QStringLiteral("平开窗"), QStringLiteral("窗/平开窗"),
        QStringLiteral("1280.00"), 1200, 80, 1400, Window(1200, 1400, 2), QColor(240, 240, 240));
    // A category naming a door and a window counts as a window.
    opening(QStringLiteral("2102"), QStringLiteral("落地窗"), QStringLiteral("窗/落地门窗"),
        QStringLiteral("3360.00"), 1800, 80, 2000, Window(1800, 2000, 3), QColor(240, 240, 240));

    // Floor boards: sizes of one board.
    const auto board = [&](const QString& id, const QString& name, const QString& colourName,
                           const QString& price, const QColor& colour) {
        QJsonObject d = Describe(id, name, QStringLiteral("地板/实木地板"), brand, nordic,
            colourName, price, QStringLiteral("平方米"), QStringLiteral("910*125*18"));
        // width 125, length 910 and height 18 agree with the spec text "910*125*18".
        SetSizes(d, 125, 910, 18);
        // The picture's seed is the numeric id, so each board is drawn differently.
        items.push_back(PictureItem(id, d, FloorBoardPicture(colour, id.toUInt()), 1));
    };
    board(QStringLiteral("3001"), QStringLiteral("橡木地板"), QStringLiteral("橡木色"),
        QStringLiteral("268.00"), QColor(196, 156, 110));
    board(QStringLiteral("3002"), QStringLiteral("胡桃木地板"), QStringLiteral("胡桃色"),
        QStringLiteral("358.00"), QColor(118, 78, 52));
    board(QStringLiteral("3003"), QStringLiteral("枫木地板"), QStringLiteral("枫木色"),
        QStringLiteral("238.00"), QColor(222, 190, 146));

    // Tiles of several sizes, so two-tile patterns find partners. Some give their size only in
    // "spec" (length*width), as many makers do.
    const auto tile = [&](const QString& id, const QString& name, const QString& colourName,
                          const QString& price, int length, int width, bool sizeKeys,
                          const QColor& colour, const QColor& vein) {
        QJsonObject d = Describe(id, name, QStringLiteral("瓷砖/地砖"), brand, modern, colourName,
            price, QStringLiteral("片"), QStringLiteral("%1*%2").arg(length).arg(width));
        // Without size keys, the tile's only size is the spec text length*width, e.g. "800*800".
        if (sizeKeys)
            SetSizes(d, width, length, 10);
        items.push_back(PictureItem(
            id, d, TilePicture(colour, vein, length, width, id.toUInt()), 2));
    };
    tile(QStringLiteral("3101"), QStringLiteral("米白大理石砖"), QStringLiteral("米白"),
        QStringLiteral("89.00"), 600, 600, true, QColor(236, 228, 214), QColor(150, 130, 110));
    tile(QStringLiteral("3102"), QStringLiteral("浅灰通体砖"), QStringLiteral("浅灰"),
        QStringLiteral("128.00"), 800, 800, false, QColor(196, 198, 200), QColor(120, 124, 130));
    tile(QStringLiteral("3103"), QStringLiteral("黑色小方砖"), QStringLiteral("黑色"),
        QStringLiteral("26.00"), 300, 300, false, QColor(52, 54, 58), QColor(140, 140, 150));
    tile(QStringLiteral("3104"), QStringLiteral("白色长条砖"), QStringLiteral("白色"),
        QStringLiteral("45.00"), 600, 300, false, QColor(244, 244, 240), QColor(190, 190, 186));
    tile(QStringLiteral("3105"), QStringLiteral("米黄小方砖"), QStringLiteral("米黄"),
        QStringLiteral("24.00"), 300, 300, true, QColor(226, 206, 160), QColor(170, 140, 100));
    tile(QStringLiteral("3106"), QStringLiteral("灰色大板砖"), QStringLiteral("深灰"),
        QStringLiteral("168.00"), 1200, 600, false, QColor(110, 112, 116), QColor(70, 72, 76));

    // Wall papers: one roll.
    const auto paper = [&](const QString& id, const QString& name, const QString& colourName,
                           const QString& price, PaperPattern pattern, const QColor& ground,
                           const QColor& ink) {
        QJsonObject d = Describe(id, name, QStringLiteral("墙纸/无纺布墙纸"), brand, nordic,
            colourName, price, QStringLiteral("卷"), QStringLiteral("10050*530"));
        // A roll is 530 wide and 10050 long, with a height of 0.
        SetSizes(d, 530, 10050, 0);
        items.push_back(PictureItem(id, d, WallPaperPicture(pattern, ground, ink), 2));
    };
    paper(QStringLiteral("3201"), QStringLiteral("条纹墙纸"), QStringLiteral("灰绿"),
        QStringLiteral("168.00"), PaperPattern::Stripes, QColor(214, 224, 212), QColor(150, 172, 150));
    paper(QStringLiteral("3202"), QStringLiteral("菱格墙纸"), QStringLiteral("米色"),
        QStringLiteral("198.00"), PaperPattern::Diamonds, QColor(238, 230, 214), QColor(190, 160, 110));
    paper(QStringLiteral("3203"), QStringLiteral("碎花墙纸"), QStringLiteral("粉白"),
        QStringLiteral("228.00"), PaperPattern::Flowers, QColor(248, 240, 240), QColor(214, 140, 150));
    return items;
}

bool WriteFile(const QString& path, const QByteArray& data)
{
    // QSaveFile writes to a temporary file and replaces path only on commit; a short write also
    // counts as a failure.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit())
        return true;
    qWarning().noquote() << "demo catalogue: cannot write" << path;
    return false;
}

bool WritePackage(const QString& path, const std::vector<Entry>& entries)
{
    ZipPack zip(path);
    for (const Entry& entry : entries) {
        if (entry.name.endsWith('/'))
            zip.AddFolder(entry.name);
        else
            zip.AddFile(entry.name, entry.data);
    }
    // Entries go in in the given order; only the result of Close decides success.
    if (zip.Close())
        return true;
    qWarning().noquote() << "demo catalogue: cannot write" << path;
    return false;
}

// A house template's card picture: its walls seen from above, dark on white.
QImage TemplatePreview(const std::vector<std::array<int, 4>>& walls, int size)
{
    // bounds is the union of every wall's box; starting from a null QRectF, the first union takes
    // that box as it is.
    QRectF bounds;
    for (const auto& p : walls)
        bounds |= QRectF(QPointF(p[0], p[1]), QPointF(p[2], p[3])).normalized();
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double margin = size / 10.0;
    // One scale fits the longer side within the margins, e.g. size 240, margin 24 and a 900 by 600
    // plan give 192 / 900 ≈ 0.213.
    const double scale = (size - 2 * margin) / std::max(bounds.width(), bounds.height());
    // The offset centres the scaled plan: in that example 600 × 0.213 = 128, leaving 56 above and
    // below.
    const QPointF offset((size - bounds.width() * scale) / 2, (size - bounds.height() * scale) / 2);
    // The plan's bounding box is filled as a floor before the walls are drawn over it.
    painter.fillRect(QRectF(offset, bounds.size() * scale), QColor(236, 228, 212));
    painter.setPen(
        QPen(QColor(60, 60, 60), std::max(2.0, size / 40.0), Qt::SolidLine, Qt::SquareCap));
    for (const auto& p : walls) {
        const auto at
            = [&](int x, int y) { return offset + (QPointF(x, y) - bounds.topLeft()) * scale; };
        painter.drawLine(at(p[0], p[1]), at(p[2], p[3]));
    }
    return image;
}

// A house template: the walls of a small flat, saved as a project and zipped, with the name it
// opens under (the project's file name) and a picture of its plan beside it for its card.
bool WriteTemplate(const QString& path, const QString& entryName,
    const std::vector<std::array<int, 4>>& walls)
{
    // path must end in ".zip"; the card and the plan are written beside it as <stem>.json and
    // <stem>.png.
    const QString stem = path.chopped(4); // ".zip"
    QJsonObject card;
    // The card's name drops the last extension, e.g. "一室一厅.xml" gives "一室一厅".
    card[QStringLiteral("name")] = entryName.section(u'.', 0, -2);
    if (!WriteFile(
            stem + QStringLiteral(".json"), QJsonDocument(card).toJson(QJsonDocument::Compact))
        || !WriteFile(stem + QStringLiteral(".png"), Png(TemplatePreview(walls, kPreviewSize))))
        return false;

    CDataModel model;
    // The local model is installed as g_pDataModel while the walls are built and saved, and the
    // wall id source reads its ids through that global; both are put back once the project is
    // written.
    CDataModel* previous = g_pDataModel;
    g_pDataModel = &model;
    SetWallIdSource([] { return g_pDataModel->NextWallId(); });
    for (const auto& p : walls) {
        auto* wall = new CWall();
        wall->SetEndpoints(CPlanPoint(p[0], p[1]), CPlanPoint(p[2], p[3]), CWall::kSquareBoth);
        model.AddWall(wall);
    }
    // Corners are updated only after every wall exists, each against all walls, and the rooms are
    // rebuilt from the joined walls.
    for (CWall* wall : model.GetWalls())
        UpdateWallCorners(model.GetWalls(), wall);
    RebuildRooms(model);
    // The project is serialised to bytes before the model is cleared and the previous global is
    // restored.
    const QByteArray project = WriteXMLProject(model);
    model.Clear();
    SetWallIdSource(nullptr);
    g_pDataModel = previous;
    // The archive holds only the project, under entryName, the name it opens under.
    ZipPack zip(path);
    zip.AddFile(entryName.toUtf8(), project);
    if (zip.Close())
        return true;
    qWarning().noquote() << "demo catalogue: cannot write" << path;
    return false;
}

// The member list's hashing: PBKDF2 over SHA-256; the service reads the figures from the file.
constexpr int kMemberHashBytes = 32;

// Member prices are this share of the catalogue price.
constexpr double kMemberShare = 0.88;

QString Money(double value)
{
    // Rounds to cents, then prints two decimals, e.g. 3299 × 0.88 = 2903.12.
    return QString::number(std::round(value * 100.0) / 100.0, 'f', 2);
}

// The item's catalogue and member price and the member's pricing unit. Tiles are listed per
// piece but a priced bill prices them by area, so their member price is per square metre.
QJsonObject PriceOf(const QJsonObject& description)
{
    const QString category = description.value(QStringLiteral("categoryname")).toString();
    const double price = description.value(QStringLiteral("price")).toString().toDouble();
    QString unit = description.value(QStringLiteral("unit")).toString();
    double member = price * kMemberShare;
    // For tiles, spec is length*width in millimetres, turned into square metres, e.g. "600*600"
    // gives 0.36 and a member price of 89 / 0.36 × 0.88 ≈ 217.56.
    if (category.startsWith(QStringLiteral("瓷砖"))) {
        const QStringList sizes = description.value(QStringLiteral("spec")).toString().split(u'*');
        const double area = sizes.size() == 2 ? sizes[0].toDouble() * sizes[1].toDouble() / 1e6 : 0.0;
        // A spec that is not two positive numbers gives no area, so the tile keeps its per-piece
        // member price and unit.
        if (area > 0.0) {
            member = price / area * kMemberShare;
            unit = QStringLiteral("平方米");
        }
    }
    QJsonObject row;
    // Rows are keyed by the custom code; marketPrice is the description's price text, unchanged.
    row[QStringLiteral("productCode")] = description.value(QStringLiteral("customcode")).toString();
    row[QStringLiteral("marketPrice")] = description.value(QStringLiteral("price")).toString();
    row[QStringLiteral("memberPrice")] = Money(member);
    row[QStringLiteral("productUnit")] = unit;
    return row;
}

bool WritePrices(const QString& path, const std::vector<Item>& items)
{
    QJsonArray rows;
    for (const Item& item : items)
        rows.append(PriceOf(item.description));
    // One object with a "prices" array, one row per item in BuildItems order.
    return WriteFile(path,
        QJsonDocument(QJsonObject { { QStringLiteral("prices"), rows } }).toJson(QJsonDocument::Indented));
}

} // namespace

DemoMember DemoCatalogueMember()
{
    // The single member written to members.json; WriteMemberFile stores only a salted hash of its
    // password.
    return DemoMember { QStringLiteral("demo"), QStringLiteral("wendmoor") };
}

bool WriteMemberFile(const QString& path, const QList<DemoMember>& members, int iterations)
{
    QJsonArray list;
    for (const DemoMember& member : members) {
        // The salt is the first 16 bytes of the SHA-256 of a fixed prefix plus the user name, so a
        // given name always gets the same salt.
        const QByteArray salt = QCryptographicHash::hash(
            "wendmoor demo member salt:" + member.userName.toUtf8(), QCryptographicHash::Sha256)
                                    .left(16);
        // A 32-byte PBKDF2-SHA256 key; the algorithm, iterations, salt and hash are all stored so
        // that the service can derive it again.
        const QByteArray hash = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
            member.password.toUtf8(), salt, iterations, kMemberHashBytes);
        QJsonObject entry;
        entry[QStringLiteral("userName")] = member.userName;
        entry[QStringLiteral("algorithm")] = QStringLiteral("pbkdf2-sha256");
        // Iterations come from the caller; WriteDemoCatalogue passes none, so the declaration's
        // default applies.
        entry[QStringLiteral("iterations")] = iterations;
        entry[QStringLiteral("salt")] = QString::fromLatin1(salt.toHex());
        entry[QStringLiteral("hash")] = QString::fromLatin1(hash.toHex());
        list.append(entry);
    }
    return WriteFile(path,
        QJsonDocument(QJsonObject { { QStringLiteral("members"), list } }).toJson(QJsonDocument::Indented));
}

QList<DemoItemSummary> DemoCatalogueItems()
{
    QList<DemoItemSummary> summaries;
    // Builds every item, models and pictures included, only to read three fields from each
    // description.
    for (const Item& item : BuildItems()) {
        summaries.append({ item.id, item.description.value(QStringLiteral("name")).toString(),
            item.description.value(QStringLiteral("categoryname")).toString() });
    }
    return summaries;
}

bool WriteDemoCatalogue(const QString& folder)
{
    bool ok = true;
    const QDir root(folder);
    // Items are built once and serve both the item folders and the price list.
    const std::vector<Item> items = BuildItems();
    for (const Item& item : items) {
        const QString dir = root.filePath(QStringLiteral("items/") + item.id);
        // A folder that cannot be made ends the whole write at once; a file that fails only clears
        // ok and the loop goes on.
        if (!QDir().mkpath(dir)) {
            qWarning().noquote() << "demo catalogue: cannot create" << dir;
            return false;
        }
        const QDir itemDir(dir);
        // ok stays the right operand, so each later write still runs after an earlier one has
        // failed.
        ok = WriteFile(itemDir.filePath(item.id + QStringLiteral(".json")),
                 QJsonDocument(item.description).toJson(QJsonDocument::Indented))
            && ok;
        ok = WritePackage(itemDir.filePath(item.id + QStringLiteral(".zip")), item.package) && ok;
        ok = WriteFile(itemDir.filePath(QStringLiteral("preview.png")), Png(item.preview)) && ok;
    }
    ok = WritePrices(root.filePath(QStringLiteral("prices.json")), items) && ok;
    ok = WriteMemberFile(root.filePath(QStringLiteral("members.json")), { DemoCatalogueMember() }) && ok;
    const QString templates = root.filePath(QStringLiteral("templates"));
    // As with the item folders, a template folder that cannot be made ends the write at once.
    if (!QDir().mkpath(templates))
        return false;
    // A one-bedroom flat: living room and bedroom side by side, a bathroom behind.
    ok = WriteTemplate(QDir(templates).filePath(QStringLiteral("flat-one-bedroom.zip")),
             QStringLiteral("一室一厅.xml"),
             { { 0, 0, 500, 0 }, { 500, 0, 900, 0 }, { 900, 0, 900, 600 }, { 900, 600, 500, 600 },
                 { 500, 600, 0, 600 }, { 0, 600, 0, 0 }, { 500, 0, 500, 600 } })
        && ok;
    // A two-bedroom flat.
    ok = WriteTemplate(QDir(templates).filePath(QStringLiteral("flat-two-bedroom.zip")),
             QStringLiteral("两室一厅.xml"),
             { { 0, 0, 600, 0 }, { 600, 0, 1000, 0 }, { 1000, 0, 1000, 400 },
                 { 1000, 400, 1000, 800 }, { 1000, 800, 600, 800 }, { 600, 800, 0, 800 },
                 { 0, 800, 0, 0 }, { 600, 0, 600, 400 }, { 600, 400, 600, 800 },
                 { 600, 400, 1000, 400 } })
        && ok;
    // True only when every file and archive was written.
    return ok;
}
