/*
 * Writes the plan's furniture as Furniture elements and reads them back into pieces with loaded
 * models. Reading checks all of an element's numbers before building anything. A bad number
 * refuses the whole reading and discards the pieces read so far, while a piece whose model path
 * cannot be normalised or loaded is only reported and kept as a record. Pieces of one model and
 * saved scale share the first one's mesh through m_firstOfModel, which holds indices into
 * m_aFurniture.
 */
#include "projectfiles/FurnitureXMLStrategy.h"

#include "building/DataModel.h"
#include "building/Furniture.h"
#include "projectfiles/XMLKeptRecords.h"
#include "projectfiles/XMLNumbers.h"

#include <QtDebug>

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Used when the description lacks any of the three sizes.
constexpr int kDefaultScale = 200;
// Degrees; turns add up, but not beyond this.
constexpr double kMaxAngle = 1.0e7;

double DescriptionNumber(const QMap<QString, QString>& description, const char* key)
{
    double value = 0.0;
    if (!ParseXmlDouble(description.value(QString::fromLatin1(key)).toUtf8().constData(), value))
        return 0.0;
    return value;
}

// Truncates toward zero, so 12.9 gives 12; NaN, infinities and magnitudes from INT_MAX up give 0,
// since the negated test is true for them.
int WholeUnits(double value)
{
    if (!(std::fabs(value) < double(std::numeric_limits<int>::max())))
        return 0;
    return static_cast<int>(value);
}

} // namespace

FurnitureXMLStrategy::FurnitureXMLStrategy(CDataModel& model, QObject* parent)
    : XMLStrategy(model, parent)
{
}

FurnitureXMLStrategy::~FurnitureXMLStrategy() = default;

// Each piece is refreshed from its transform before it is written; a kept record that
// AppendXmlRecord rejects is only warned about and does not fail the saving.
tinyxml2::XMLElement* FurnitureXMLStrategy::save(tinyxml2::XMLElement* root)
{
    for (CFurniture* furniture : m_model.GetFurniture()) {
        if (!furniture)
            continue;
        furniture->UpdateFromTransform();
        saveOne(furniture, root->InsertNewChildElement("Furniture"));
    }
    for (const QByteArray& record : m_model.m_keptFurnitureRecords) {
        if (!AppendXmlRecord(root, record))
            qWarning().noquote() << "a kept furniture record is no XML element:" << record;
    }
    return root;
}

// An object that is not a CFurniture leaves the element empty. The scale is written only when
// chosen, so loadOne falls back to the description otherwise.
tinyxml2::XMLElement* FurnitureXMLStrategy::saveOne(CObject* object, tinyxml2::XMLElement* element)
{
    auto* furniture = dynamic_cast<CFurniture*>(object);
    if (!furniture)
        return element;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    furniture->GetPosition(x, y, z);
    tinyxml2::XMLElement* centre = element->InsertNewChildElement("center");
    XmlSetG6(centre, "x", x);
    XmlSetG6(centre, "y", y);
    XmlSetG6(centre, "z", z);
    XmlAddTextChild(element, "yAngle", FormatG6(furniture->GetAngle()));
    // Width and length are written crossed, and read back crossed.
    XmlAddTextChild(element, "width", FormatG6(furniture->GetLength()));
    XmlAddTextChild(element, "bottom", FormatG6(furniture->GetElevation()));
    XmlAddTextChild(element, "length", FormatG6(furniture->GetWidth()));
    XmlAddTextChild(element, "height", FormatG6(furniture->GetHeight()));
    XmlAddTextChild(element, "filePath", ProjectPathForSaving(furniture->GetModelName()));
    // Only a size the user chose is kept (the description gives every other one); readers that
    // do not know the element pass over it.
    if (furniture->GetChosenScale() > 0.0f)
        XmlAddTextChild(element, "scale", FormatG6(furniture->GetChosenScale()));
    return element;
}

// Takes the largest size in whole units, divided by 10 with integer division; a zero or unparsable
// size gives kDefaultScale. For example len 2400, width 800 and height 750 give 240, and sizes 9,
// 5 and 3 give 0, raised to 1.
int FurnitureXMLStrategy::DescriptionScale(const QMap<QString, QString>& description)
{
    // The catalogue service names the length "length" (as the drop reads it); "len" comes from
    // older descriptions and wins where it is given. Both paths must scale a model alike.
    double len = DescriptionNumber(description, "len");
    if (len == 0.0)
        len = DescriptionNumber(description, "length");
    const double width = DescriptionNumber(description, "width");
    const double height = DescriptionNumber(description, "height");
    if (len == 0.0 || width == 0.0 || height == 0.0)
        return kDefaultScale;
    int m = WholeUnits(height);
    if (m < WholeUnits(width))
        m = WholeUnits(width);
    if (m < WholeUnits(len))
        m = WholeUnits(len);
    // A catalogue size under 10 would scale the model to nothing.
    return std::max(m / 10, 1);
}

// The lists are reserved once from a first count. A stop request or a refused element discards the
// pieces, the sharing index and the kept records read so far.
bool FurnitureXMLStrategy::load(const tinyxml2::XMLElement* root)
{
    if (!root)
        return Refuse(NotParsedRefusal());
    int count = 0;
    for (const tinyxml2::XMLElement* element = root->FirstChildElement("Furniture"); element;
         element = element->NextSiblingElement("Furniture"))
        ++count;
    m_aFurniture.reserve(size_t(count));
    m_catalogue.furnitureItems.reserve(count);
    m_catalogue.products.reserve(size_t(count));
    int index = 0;
    for (const tinyxml2::XMLElement* element = root->FirstChildElement("Furniture"); element;
         element = element->NextSiblingElement("Furniture"), ++index) {
        if (StopRequested(element) || !loadOne(element, index)) {
            m_aFurniture.clear();
            m_firstOfModel.clear();
            m_keptRecords.clear();
            return false;
        }
    }
    return true;
}

// Returns false only through Refuse; a piece left out for its model still returns true, so the
// reading goes on.
bool FurnitureXMLStrategy::loadOne(const tinyxml2::XMLElement* element, int index)
{
    m_owner = { XMLOwner::Kind::Furniture, index };
    // The line the user reads in the warning about elements shown without their models.
    const auto leftOut = [index](const QString& path) {
        // Counts from 1, so index 4 is shown as 5.
        return QStringLiteral("家具 %1：%2").arg(index + 1).arg(path);
    };
    double centre[3] = {};
    double angle = 0.0, width = 0.0, bottom = 0.0, length = 0.0, height = 0.0;
    QString rawPath;
    const tinyxml2::XMLElement* centreElement = element->FirstChildElement("center");
    const char* const axes[] = { "x", "y", "z" };
    // Every value is parsed before any range check, so a missing number is reported before an
    // out-of-range one.
    for (int i = 0; i < 3; ++i) {
        if (!XmlAttributeDouble(centreElement, axes[i], centre[i]))
            return Refuse(XMLProblem::NotANumber, element, "center", axes[i]);
    }
    const std::pair<const char*, double*> numbers[] = { { "yAngle", &angle }, { "width", &width },
        { "bottom", &bottom }, { "length", &length }, { "height", &height } };
    for (const auto& [name, value] : numbers) {
        if (!XmlChildDouble(element, name, *value))
            return Refuse(XMLProblem::NotANumber, element, name);
    }
    if (!XmlChildText(element, "filePath", rawPath))
        return Refuse(XMLProblem::Missing, element, "filePath");
    for (int i = 0; i < 3; ++i) {
        if (!IsPlanCoordinate(centre[i]))
            return Refuse(XMLProblem::BeyondThePlan, element, "center", axes[i]);
    }
    if (!IsPlanCoordinate(bottom))
        return Refuse(XMLProblem::BeyondThePlan, element, "bottom");
    for (const auto& [name, value] : numbers) {
        if (value != &angle && value != &bottom && !IsPlanSize(*value))
            return Refuse(XMLProblem::NotAPositiveSize, element, name);
    }
    // Negated so that a NaN angle, for which every comparison is false, is refused too.
    if (!(std::fabs(angle) <= kMaxAngle))
        return Refuse(XMLProblem::OutOfRange, element, "yAngle");
    // Optional: files written before it existed scale by the description. The factor is the
    // model's size in plan units.
    double savedScale = 0.0;
    if (element->FirstChildElement("scale")) {
        if (!XmlChildDouble(element, "scale", savedScale))
            return Refuse(XMLProblem::NotANumber, element, "scale");
        if (!IsPlanSize(savedScale))
            return Refuse(XMLProblem::NotAPositiveSize, element, "scale");
    }

    QString path;
    // An unusable path does not stop the reading: the piece is reported with its trimmed raw path
    // and its element is kept.
    if (!NormalisePath(rawPath, path)) {
        m_report.dropped.append(leftOut(rawPath.trimmed()));
        m_keptRecords.append(KeepXmlRecord(element));
        return true;
    }

    auto furniture = std::make_unique<CFurniture>();
    furniture->SetAngle(angle);
    // Swapped to undo saveOne's crossing: the width element holds GetLength.
    furniture->SetLength(width);
    furniture->SetWidth(length);
    furniture->SetHeight(height);
    furniture->SetElevation(bottom);
    // Last, so the written centre height stands rather than the one the elevation implies.
    furniture->SetCentre(centre[0], centre[1], centre[2]);
    // Pieces of one model at one scale share the mesh of the first, scaled and measured once.
    const std::pair<QString, float> shareKey(path, float(savedScale));
    const auto loaded = m_firstOfModel.find(shareKey);
    const CFurniture* first = loaded != m_firstOfModel.end() && loaded->second < m_aFurniture.size()
        ? m_aFurniture[loaded->second].get()
        : nullptr;
    if (first) {
        XMLModelCache::ShareLoaded(*furniture, *first);
    } else if (!m_cache.Load(*furniture, path)) {
        m_report.dropped.append(leftOut(path));
        m_keptRecords.append(KeepXmlRecord(element));
        return true;
    }
    furniture->SetModelName(path);

    XMLModelCache::Records records = m_cache.ModelRecords(path, true);
    furniture->SetJsonPath(records.jsonPath);
    // Added once per piece, so a model used five times gives five catalogue entries.
    if (records.hasDescription) {
        furniture->SetProperties(records.product.description);
        furniture->GetMaterialInfos().append(records.item);
        m_catalogue.furnitureItems.append(records.item);
        m_catalogue.products.push_back(records.product);
    }
    // A piece sharing a mesh gets no SetScale here and only notes a saved scale as chosen.
    // Otherwise the saved scale, the description's scale worked out once per path, or the model's
    // own scale is applied.
    if (first) {
        if (savedScale > 0.0)
            furniture->SetChosenScale(float(savedScale));
    } else if (savedScale > 0.0) {
        furniture->SetScale(float(savedScale));
        furniture->SetChosenScale(float(savedScale));
    } else if (records.hasDescription) {
        auto scale = m_scaleByModel.find(path);
        if (scale == m_scaleByModel.end())
            scale
                = m_scaleByModel.emplace(path, DescriptionScale(records.product.description)).first;
        furniture->SetScale(float(scale->second));
    } else {
        furniture->ApplyModelScale();
    }
    if (!first) {
        // The first box query centres the mesh; done here, the pieces sharing it find it centred.
        furniture->EnsureBoundingBox();
        // The index is taken before the push_back below, so it is the one this piece gets.
        m_firstOfModel.emplace(shareKey, m_aFurniture.size());
    }
    furniture->UpdateTransform();
    m_aFurniture.push_back(std::move(furniture));
    return true;
}
