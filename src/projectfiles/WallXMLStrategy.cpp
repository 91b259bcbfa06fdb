#include "projectfiles/WallXMLStrategy.h"

#include "building/DataModel.h"
#include "building/Wall.h"
#include "building/WallDoor.h"
#include "building/WallWindow.h"
#include "core/ModelData.h"
#include "projectfiles/XMLKeptRecords.h"
#include "projectfiles/XMLNumbers.h"

#include <QStringList>

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

constexpr int kMaxHalfThickness = 1000;
constexpr int kMaxHeight = 100000;
// Boundaries and opening ends may pass the wall length by the rounding of six digits.
double LengthTolerance(double length)
{
    return std::max(0.01, std::fabs(length) * 2e-5);
}

bool IsOpeningName(const char* name, const char* wanted)
{
    if (std::strcmp(name, wanted) == 0)
        return true;
    // A name of plain ASCII holds no blank (the parser ends names there), so only a name with
    // other characters can still match once Unicode blanks are trimmed.
    for (const char* c = name; *c; ++c) {
        if (static_cast<unsigned char>(*c) >= 0x80)
            return QString::fromUtf8(name).trimmed() == QLatin1String(wanted);
    }
    return false;
}

bool WithinPlan(int value)
{
    return std::abs(value) <= CWall::kMaxCoordinate;
}

// Corners lie as far from the plan as the joint code may place them (CWall::kMaxMitreOffset).
bool WithinCornerReach(const CPlanPoint& corner)
{
    const auto within = [](int value) {
        return std::fabs(double(value)) <= PlanExtent() + CWall::kMaxMitreOffset;
    };
    return within(corner.x) && within(corner.y);
}

// A joint direction is a unit vector, or (0, 0) for the square end; six digits leave it a little
// off unit length.
bool IsJointDirection(const double joint[2])
{
    if (joint[0] == 0.0 && joint[1] == 0.0)
        return true;
    if (!IsPlanCoordinate(joint[0]) || !IsPlanCoordinate(joint[1]))
        return false;
    return std::fabs(std::hypot(joint[0], joint[1]) - 1.0) <= 1.0e-3;
}

// How far a joint direction written with six digits may be from the one that placed the corners.
constexpr double kJointDigitsError = 1.0e-6;

bool Near(const CPlanPoint& a, const CPlanPoint& b, double reach)
{
    return std::fabs(double(a.x) - b.x) <= reach && std::fabs(double(a.y) - b.y) <= reach;
}

// Where SetEndDirectionWidth puts a corner: origin + truncated offset × direction, truncated.
CPlanPoint CornerAt(const CPlanPoint& origin, const double direction[2], int offset)
{
    return CPlanPoint(static_cast<int>(origin.x + offset * direction[0]),
        static_cast<int>(origin.y + offset * direction[1]));
}

// The whole offset along the joint that puts the end's two corners where the file has them.
int CornerOffset(const CPlanPoint& origin, const double joint[2], const CPlanPoint& along,
    const CPlanPoint& against)
{
    const double squared = joint[0] * joint[0] + joint[1] * joint[1];
    double estimate = ((along.x - origin.x) * joint[0] + (along.y - origin.y) * joint[1]) / squared;
    estimate = std::clamp(estimate, -CWall::kMaxMitreOffset, CWall::kMaxMitreOffset);
    const double reverse[2] = { -joint[0], -joint[1] };
    // Truncated corners put the estimate within 1.5 of the offset that wrote them.
    const int nearest = static_cast<int>(std::lround(estimate));
    int best = nearest;
    double bestError = std::numeric_limits<double>::max();
    for (int candidate = nearest - 1; candidate <= nearest + 1; ++candidate) {
        const CPlanPoint a = CornerAt(origin, joint, candidate);
        const CPlanPoint b = CornerAt(origin, reverse, candidate);
        const double error = std::hypot(double(a.x - along.x), double(a.y - along.y))
            + std::hypot(double(b.x - against.x), double(b.y - against.y));
        if (error < bestError) {
            bestError = error;
            best = candidate;
        }
    }
    return best;
}

bool ReadPair(const tinyxml2::XMLElement* element, const char* a, const char* b, double v[2])
{
    return XmlAttributeDouble(element, a, v[0]) && XmlAttributeDouble(element, b, v[1]);
}

// "a;b" into two parts; false with fewer than two.
bool SplitPair(const tinyxml2::XMLElement* element, const char* name, QStringList& parts)
{
    if (!element->Attribute(name))
        return false;
    parts = XmlAttributeText(element, name).split(u';');
    return parts.size() >= 2;
}

bool PartDouble(const QString& text, double& value)
{
    return ParseXmlDouble(text.toUtf8().constData(), value);
}

bool PartInt(const QString& text, int& value)
{
    return ParseXmlInt(text.toUtf8().constData(), value);
}

QString WallLabel(int index)
{
    return QStringLiteral("Wall %1").arg(index + 1);
}

// A wall's children, found in one pass: the first of each kind, the corners, the openings.
struct WallChildren
{
    const tinyxml2::XMLElement* start = nullptr;
    const tinyxml2::XMLElement* end = nullptr;
    const tinyxml2::XMLElement* thickness = nullptr;
    const tinyxml2::XMLElement* length = nullptr;
    const tinyxml2::XMLElement* height = nullptr;
    const tinyxml2::XMLElement* slope = nullptr;
    const tinyxml2::XMLElement* normal = nullptr;
    const tinyxml2::XMLElement* boundaries = nullptr;
    const tinyxml2::XMLElement* material = nullptr;
    std::vector<const tinyxml2::XMLElement*> corners;
    std::vector<std::pair<const tinyxml2::XMLElement*, bool>> openings; // element, is a door

    explicit WallChildren(const tinyxml2::XMLElement* wall)
    {
        const auto first = [](const tinyxml2::XMLElement*& slot, const tinyxml2::XMLElement* e) {
            if (!slot)
                slot = e;
        };
        for (const tinyxml2::XMLElement* child = wall->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            const char* name = child->Name();
            if (std::strcmp(name, "cornerPoint") == 0)
                corners.push_back(child);
            else if (std::strcmp(name, "startPoint") == 0)
                first(start, child);
            else if (std::strcmp(name, "endPoint") == 0)
                first(end, child);
            else if (std::strcmp(name, "thickness") == 0)
                first(thickness, child);
            else if (std::strcmp(name, "length") == 0)
                first(length, child);
            else if (std::strcmp(name, "height") == 0)
                first(height, child);
            else if (std::strcmp(name, "sideSlope") == 0)
                first(slope, child);
            else if (std::strcmp(name, "normal") == 0)
                first(normal, child);
            else if (std::strcmp(name, "doorOrWindowInWall") == 0)
                first(boundaries, child);
            else if (std::strcmp(name, "WallMaterial") == 0)
                first(material, child);
            else if (IsOpeningName(name, "WallDoor"))
                openings.emplace_back(child, true);
            else if (IsOpeningName(name, "WallWindow"))
                openings.emplace_back(child, false);
        }
    }
};

bool ReadPoint(const tinyxml2::XMLElement* element, CPlanPoint& point)
{
    int x = 0;
    int y = 0;
    if (!XmlAttributeInt(element, "x", x) || !XmlAttributeInt(element, "y", y))
        return false;
    point = CPlanPoint(x, y);
    return true;
}

bool TextDouble(const tinyxml2::XMLElement* element, double& value)
{
    return element && ParseXmlDouble(element->GetText(), value);
}

bool TextInt(const tinyxml2::XMLElement* element, int& value)
{
    return element && ParseXmlInt(element->GetText(), value);
}

} // namespace

WallXMLStrategy::WallXMLStrategy(CDataModel& model, QObject* parent)
    : XMLStrategy(model, parent)
{
}

WallXMLStrategy::~WallXMLStrategy() = default;

// --- saving
// ---------------------------------------------------------------------------------------

tinyxml2::XMLElement* WallXMLStrategy::save(tinyxml2::XMLElement* root)
{
    m_dMaxX = -1000000.0;
    m_dMaxY = -1000000.0;
    m_dMinX = 1000000.0;
    m_dMinY = 1000000.0;
    m_nSavingWall = 0;
    m_keptLeftOut.clear();
    bool anyWall = false;
    for (CWall* wall : m_model.GetWalls()) {
        if (!wall)
            continue;
        ++m_nSavingWall;
        saveOne(wall, root->InsertNewChildElement("Wall"));
        anyWall = true;
    }
    m_dViewCenterX = anyWall ? (m_dMinX + m_dMaxX) / 2.0 : 0.0;
    m_dViewCenterY = anyWall ? (m_dMinY + m_dMaxY) / 2.0 : 0.0;
    tinyxml2::XMLElement* centre = root->InsertNewChildElement("ViewCenter");
    XmlSetG6(centre, "viewCenterX", m_dViewCenterX);
    XmlSetG6(centre, "viewCenterY", m_dViewCenterY);
    return root;
}

tinyxml2::XMLElement* WallXMLStrategy::saveOne(CObject* object, tinyxml2::XMLElement* element)
{
    if (auto* wall = dynamic_cast<CWall*>(object)) {
        writeWall(*wall, element);
        writeOpenings(*wall, element);
    }
    return element;
}

QString WallXMLStrategy::sideMaterialText(CWall& wall, int side)
{
    QString text;
    for (const MaterialInfo& item : wall.GetSideItems(side == 1 ? 1 : 0))
        text += ProjectPathForSaving(item.m_filePath) + u',';
    return text;
}

void WallXMLStrategy::writeWall(CWall& wall, tinyxml2::XMLElement* element)
{
    const auto addPoint = [element](const char* name, const CPlanPoint& p) {
        tinyxml2::XMLElement* child = element->InsertNewChildElement(name);
        XmlSetInt(child, "x", p.x);
        XmlSetInt(child, "y", p.y);
    };
    addPoint("startPoint", wall.GetStart());
    addPoint("endPoint", wall.GetEnd());
    for (const CPlanPoint& p : { wall.GetStart(), wall.GetEnd() }) {
        m_dMaxX = std::max(m_dMaxX, double(p.x));
        m_dMaxY = std::max(m_dMaxY, double(p.y));
        m_dMinX = std::min(m_dMinX, double(p.x));
        m_dMinY = std::min(m_dMinY, double(p.y));
    }
    XmlAddTextChild(element, "thickness", FormatInt(wall.GetHalfThickness()));
    XmlAddTextChild(element, "length", FormatG6(wall.GetLength()));
    for (int i = 0; i < CWall::kCornerCount; ++i)
        addPoint("cornerPoint", wall.GetCorner(i));

    tinyxml2::XMLElement* slope = element->InsertNewChildElement("sideSlope");
    for (int end = 0; end < 2; ++end) {
        double joint[2] = { 0.0, 0.0 };
        wall.GetJoint(end, joint);
        tinyxml2::XMLElement* side = slope->InsertNewChildElement(end == 0 ? "side1" : "side2");
        XmlSetG6(side, "x", joint[0]);
        XmlSetG6(side, "y", joint[1]);
    }
    XmlAddTextChild(element, "height", FormatInt(wall.GetHeight()));
    double dx = 0.0;
    double dz = 0.0;
    wall.GetDirection(dx, dz);
    tinyxml2::XMLElement* normal = element->InsertNewChildElement("normal");
    XmlSetG6(normal, "p1", dx);
    XmlSetG6(normal, "p2", dz);

    std::string points;
    const int boundaries = 2 * wall.GetOpeningCount() + 2;
    for (int i = 0; i < boundaries; ++i)
        points += FormatG6(wall.GetBoundary(i)) + ' ';
    element->InsertNewChildElement("doorOrWindowInWall")->SetAttribute("points", points.c_str());

    QList<MaterialInfo>& side1 = wall.GetSideItems(1);
    QList<MaterialInfo>& side2 = wall.GetSideItems(0);
    if (!side1.isEmpty() || !side2.isEmpty()) {
        tinyxml2::XMLElement* material = element->InsertNewChildElement("WallMaterial");
        const auto pair = [](const std::string& a, const std::string& b) { return a + ';' + b; };
        const auto type = [](const QList<MaterialInfo>& items) {
            return items.isEmpty() ? 0 : items.first().m_nPatternKind;
        };
        double w1 = 0.0, h1 = 0.0, w2 = 0.0, h2 = 0.0;
        wall.GetTileSize(1, w1, h1);
        wall.GetTileSize(0, w2, h2);
        material->SetAttribute("Face", "1;2");
        material->SetAttribute(
            "Type", pair(FormatInt(type(side1)), FormatInt(type(side2))).c_str());
        XmlSetText(
            material, "matPath", sideMaterialText(wall, 1) + u';' + sideMaterialText(wall, 2));
        material->SetAttribute("texWidth", pair(FormatG6(w1), FormatG6(w2)).c_str());
        material->SetAttribute("texHeight", pair(FormatG6(h1), FormatG6(h2)).c_str());
        material->SetAttribute("angle",
            pair(FormatG6(wall.GetTextureAngle1()), FormatG6(wall.GetTextureAngle2())).c_str());
    }
}

void WallXMLStrategy::writeOpenings(CWall& wall, tinyxml2::XMLElement* element)
{
    for (int i = 0; i < wall.GetOpeningCount(); ++i) {
        CHomeObject* opening = wall.GetOpening(i);
        if (auto* window = dynamic_cast<CWallWindow*>(opening)) {
            tinyxml2::XMLElement* e = element->InsertNewChildElement("WallWindow");
            XmlAddTextChild(e, "position", FormatG6(window->GetPosition()));
            XmlAddTextChild(e, "width", FormatG6(window->GetWidth()));
            XmlAddTextChild(e, "top", FormatG6(window->GetTop()));
            XmlAddTextChild(e, "bottom", FormatG6(window->GetBottom()));
            XmlAddTextChild(e, "filePath", ProjectPathForSaving(window->GetModelPath()));
        } else if (auto* door = dynamic_cast<CWallDoor*>(opening)) {
            tinyxml2::XMLElement* e = element->InsertNewChildElement("WallDoor");
            XmlAddTextChild(e, "position", FormatG6(door->GetPosition()));
            XmlAddTextChild(e, "width", FormatG6(door->GetWidth()));
            XmlAddTextChild(e, "bottom", FormatG6(door->GetElevation()));
            XmlAddTextChild(e, "height", FormatG6(door->GetHeight()));
            XmlAddTextChild(e, "filePath", ProjectPathForSaving(door->GetModelPath()));
        }
    }
    AppendKeptOpenings(wall, element, m_nSavingWall, &m_keptLeftOut);
}

// --- loading
// --------------------------------------------------------------------------------------

bool WallXMLStrategy::loadViewCenter(const tinyxml2::XMLElement* root)
{
    m_dViewCenterX = 0.0;
    m_dViewCenterY = 0.0;
    const tinyxml2::XMLElement* centre = root ? root->FirstChildElement("ViewCenter") : nullptr;
    if (centre) {
        double x = 0.0;
        double y = 0.0;
        if (!XmlAttributeDouble(centre, "viewCenterX", x)
            || !XmlAttributeDouble(centre, "viewCenterY", y)) {
            return Refuse(
                QStringLiteral("ViewCenter: viewCenterX and viewCenterY must be numbers"));
        }
        if (!IsPlanCoordinate(x) || !IsPlanCoordinate(y))
            return Refuse(QStringLiteral("ViewCenter: the centre lies beyond the plan"));
        m_dViewCenterX = x;
        m_dViewCenterY = y;
    }
    m_model.SetViewCentre(m_dViewCenterX, m_dViewCenterY);
    return true;
}

bool WallXMLStrategy::load(const tinyxml2::XMLElement* root)
{
    if (!root)
        return Refuse(QStringLiteral("no root element"));
    int index = 0;
    for (const tinyxml2::XMLElement* element = root->FirstChildElement("Wall"); element;
         element = element->NextSiblingElement("Wall"), ++index) {
        if (StopRequested(element) || !loadWall(element, index)) {
            m_aWall.clear();
            m_aMaterial.clear();
            return false;
        }
    }
    // Meshes are built here, off the GUI thread: nobody sees these walls before the commit.
    if (!m_bMeshesLeftToCaller) {
        for (const auto& wall : m_aWall)
            wall->BuildMesh(0, 0.0, 0.0);
    }
    return true;
}

bool WallXMLStrategy::loadWall(const tinyxml2::XMLElement* element, int index)
{
    // Made only for a message: most walls never need it.
    const auto label = [index] { return WallLabel(index); };
    const WallChildren children(element);
    CPlanPoint start;
    CPlanPoint end;
    if (!ReadPoint(children.start, start) || !ReadPoint(children.end, end))
        return Refuse(label() + QStringLiteral(": startPoint and endPoint need whole x and y"));
    if (!WithinPlan(start.x) || !WithinPlan(start.y) || !WithinPlan(end.x) || !WithinPlan(end.y))
        return Refuse(label() + QStringLiteral(": end point beyond the plan"));
    if (start == end)
        return Refuse(label() + QStringLiteral(": wall of no length"));

    double thickness = 0.0;
    double length = 0.0;
    int height = 0;
    if (!TextDouble(children.thickness, thickness) || !(thickness >= 1.0)
        || thickness > kMaxHalfThickness)
        return Refuse(label() + QStringLiteral(": thickness missing or out of range"));
    if (!TextDouble(children.length, length) || !(length > 0.0))
        return Refuse(label() + QStringLiteral(": length missing or not positive"));
    if (!TextInt(children.height, height) || height <= 0 || height > kMaxHeight)
        return Refuse(label() + QStringLiteral(": height missing or out of range"));

    CPlanPoint corners[CWall::kCornerCount];
    int cornerCount = 0;
    for (const tinyxml2::XMLElement* c : children.corners) {
        if (cornerCount == CWall::kCornerCount)
            break;
        if (!ReadPoint(c, corners[cornerCount++]))
            return Refuse(label() + QStringLiteral(": cornerPoint needs whole x and y"));
        if (!WithinCornerReach(corners[cornerCount - 1]))
            return Refuse(label() + QStringLiteral(": cornerPoint beyond the plan"));
    }
    if (cornerCount < 4)
        return Refuse(label() + QStringLiteral(": fewer than four cornerPoint elements"));

    const tinyxml2::XMLElement* slope = children.slope;
    double joints[2][2] = {};
    if (!slope || !ReadPair(slope->FirstChildElement("side1"), "x", "y", joints[0])
        || !ReadPair(slope->FirstChildElement("side2"), "x", "y", joints[1]))
        return Refuse(label() + QStringLiteral(": sideSlope needs side1 and side2 with numbers"));
    if (!IsJointDirection(joints[0]) || !IsJointDirection(joints[1]))
        return Refuse(label() + QStringLiteral(": sideSlope is not a unit direction"));
    double normal[2] = {};
    if (!ReadPair(children.normal, "p1", "p2", normal))
        return Refuse(label() + QStringLiteral(": normal needs numbers p1 and p2"));
    if (!IsPlanCoordinate(normal[0]) || !IsPlanCoordinate(normal[1]))
        return Refuse(label() + QStringLiteral(": normal out of range"));

    const tinyxml2::XMLElement* boundaryElement = children.boundaries;
    if (!boundaryElement || !boundaryElement->Attribute("points"))
        return Refuse(label() + QStringLiteral(": doorOrWindowInWall points missing"));
    const QString pointsText = XmlAttributeText(boundaryElement, "points").trimmed();
    std::vector<double> boundaries;
    if (!pointsText.isEmpty()) {
        for (const QString& part : pointsText.split(u' ')) {
            double value = 0.0;
            if (!part.isEmpty() && !PartDouble(part, value))
                return Refuse(
                    label() + QStringLiteral(": doorOrWindowInWall holds \"%1\"").arg(part));
            boundaries.push_back(value);
        }
    }
    if (boundaries.size() > size_t(CWall::kBoundaryCount))
        return Refuse(label() + QStringLiteral(": more than ten openings"));

    if (children.openings.size() > size_t(kMaxOpenings))
        return Refuse(label() + QStringLiteral(": more than ten openings"));

    auto wall = std::make_unique<CWall>();
    CWall& w = *wall;
    w.SetHeight(height);
    w.SetHalfThickness(static_cast<int>(thickness));
    w.SetEndpoints(start, end, CWall::kSquareBoth);

    const double tolerance = LengthTolerance(w.GetLength());
    if (std::fabs(length - w.GetLength()) > tolerance + 1.0)
        return Refuse(label() + QStringLiteral(": length does not match the end points"));
    if (!boundaries.empty()) {
        bool ascending = boundaries.size() >= 2 && boundaries.size() % 2 == 0
            && std::fabs(boundaries.front()) <= tolerance
            && boundaries.back() <= w.GetLength() + tolerance;
        for (size_t i = 1; ascending && i < boundaries.size(); ++i)
            ascending = boundaries[i] >= boundaries[i - 1];
        if (!ascending)
            return Refuse(label()
                + QStringLiteral(": opening boundaries do not ascend within the wall length"));
    }

    // A joint along the wall puts both corners of its end on the centre line, and the wall saves
    // corners it does not read back the same.
    const double along[2] = { (end.x - start.x) / w.GetLength(), (end.y - start.y) / w.GetLength() };
    for (const double* joint : joints) {
        if (std::fabs(along[0] * joint[1] - along[1] * joint[0]) < CWall::kMinJointCrossing
            && (joint[0] != 0.0 || joint[1] != 0.0))
            return Refuse(label() + QStringLiteral(": sideSlope runs along the wall"));
    }

    const CPlanPoint& c3 = cornerCount > 3 ? corners[3] : corners[0];
    const CPlanPoint* atEnd[2][2] = { { &corners[0], &corners[1] }, { &c3, &corners[2] } };
    for (int e = 0; e < 2; ++e) {
        const double* joint = joints[e];
        if (joint[0] == 0.0 && joint[1] == 0.0)
            continue; // the square end SetEndpoints gave
        const CPlanPoint& origin = e == 0 ? w.GetStart() : w.GetEnd();
        const CPlanPoint& sideOne = *atEnd[e][0];
        const CPlanPoint& sideTwo = *atEnd[e][1];
        const int offset = CornerOffset(origin, joint, sideOne, sideTwo);
        w.SetEndDirectionWidth(joint, offset, e);
        // The joint read back to six digits can miss the saved corners by a unit; the saved
        // corners stand unless they lie off the joint.
        const CPlanPoint& placedOne = w.GetCorner(e == 0 ? 0 : 3);
        const CPlanPoint& placedTwo = w.GetCorner(e == 0 ? 1 : 2);
        const double reach = 1.0 + std::abs(offset) * kJointDigitsError;
        if (!Near(placedOne, sideOne, reach) || !Near(placedTwo, sideTwo, reach))
            return Refuse(
                label() + QStringLiteral(": cornerPoint does not lie on the sideSlope of its end"));
        w.SetEndCorners(e, sideOne, sideTwo);
    }

    if (!loadWallMaterial(children.material, index))
        return false;
    m_aWall.push_back(std::move(wall));

    for (const auto& [child, door] : children.openings) {
        if (!loadOpening(w, child, door, index))
            return false;
    }
    w.SetModelData(std::make_unique<tModelData>());
    w.UpdateTransform();
    return true;
}

bool WallXMLStrategy::loadWallMaterial(const tinyxml2::XMLElement* material, int index)
{
    if (!material)
        return true;
    const QString label = WallLabel(index) + QStringLiteral(" WallMaterial");
    QStringList paths, widths, heights, faces, types;
    QStringList angles = { QStringLiteral("0.0"), QStringLiteral("0.0") };
    if (!SplitPair(material, "matPath", paths) || !SplitPair(material, "texWidth", widths)
        || !SplitPair(material, "texHeight", heights) || !SplitPair(material, "Face", faces)
        || !SplitPair(material, "Type", types)
        || (material->Attribute("angle") && !SplitPair(material, "angle", angles)))
        return Refuse(label + QStringLiteral(": every attribute needs two parts joined by \";\""));

    XMLWallMaterial record;
    record.wallIndex = index;
    for (int i = 0; i < 2; ++i) {
        WallEvent& side = record.sides[size_t(i)];
        if (!PartDouble(widths[i], side.texWidth) || !PartDouble(heights[i], side.texHeight)
            || !PartDouble(angles[i], side.angle) || !PartInt(faces[i], side.face)
            || !PartInt(types[i], side.type))
            return Refuse(label + QStringLiteral(": a number is missing or malformed"));
        if (!IsPlanSize(side.texWidth) || !IsPlanSize(side.texHeight))
            return Refuse(label + QStringLiteral(": texWidth and texHeight must be positive sizes"));
        if (!IsPlanCoordinate(side.angle) || (side.face != 1 && side.face != 2))
            return Refuse(label + QStringLiteral(": angle or Face out of range"));
        QStringList pieces = paths[i].split(u',');
        bool safe = true;
        for (QString& piece : pieces) {
            QString normalised;
            if (!NormalisePath(piece, normalised)) {
                m_report.dropped.append(
                    QStringLiteral("墙 %1 的墙面材质：%2").arg(index + 1).arg(piece.trimmed()));
                safe = false;
                break;
            }
            piece = normalised;
        }
        side.matPath = safe ? pieces.join(u',') : QString();
    }
    m_aMaterial.push_back(record);
    return true;
}

bool WallXMLStrategy::loadOpening(
    CWall& wall, const tinyxml2::XMLElement* element, bool door, int index)
{
    const auto label = [index, door] {
        return WallLabel(index)
            + (door ? QStringLiteral(" WallDoor") : QStringLiteral(" WallWindow"));
    };
    double position = 0.0;
    double width = 0.0;
    double third = 0.0; // door: height, window: top
    double bottom = 0.0;
    QString rawPath;
    if (!XmlChildDouble(element, "position", position) || !XmlChildDouble(element, "width", width)
        || !XmlChildDouble(element, door ? "height" : "top", third)
        || !XmlChildDouble(element, "bottom", bottom)
        || !XmlChildText(element, "filePath", rawPath))
        return Refuse(
            label() + QStringLiteral(": a number or the filePath is missing or malformed"));
    if (!IsPlanSize(width))
        return Refuse(label() + QStringLiteral(": width must be a positive size"));
    if (!IsPlanCoordinate(position) || !IsPlanCoordinate(bottom))
        return Refuse(label() + QStringLiteral(": position or bottom beyond the plan"));
    // A door's height is a size; a window's top lies above its bottom.
    if (door ? !IsPlanSize(third) : !(IsPlanCoordinate(third) && third > bottom))
        return Refuse(label()
            + (door ? QStringLiteral(": height must be a positive size")
                    : QStringLiteral(": top must lie above bottom, within the plan")));

    // Kept without its model or placed with it, an opening must fit where it stands: what the
    // open keeps the save writes, and the saved file must open again.
    const double tolerance = LengthTolerance(wall.GetLength());
    if (position - width < -tolerance || position + width > wall.GetLength() + tolerance)
        return Refuse(label() + QStringLiteral(": the opening reaches beyond the wall"));
    if (!OpeningHasRoom(wall, position, width, KeptStretches(wall)))
        return Refuse(label() + QStringLiteral(": the opening overlaps another one"));
    const auto keep = [&](const QString& shownPath) {
        // The line the user reads in the warning about elements shown without their models.
        m_report.dropped.append(KeptOpeningLine(index + 1, door, shownPath));
        wall.KeptOpenings().push_back({ KeepXmlRecord(element), position, width });
        return true;
    };

    QString path;
    if (!NormalisePath(rawPath, path))
        return keep(rawPath.trimmed());

    std::unique_ptr<CWallDoor> newDoor;
    std::unique_ptr<CWallWindow> newWindow;
    CWallOpening* opening = nullptr;
    if (door) {
        newDoor = std::make_unique<CWallDoor>();
        opening = newDoor.get();
    } else {
        newWindow = std::make_unique<CWallWindow>();
        opening = newWindow.get();
    }
    // The values stand as read: the editing setters would clamp or quietly ignore some (a window
    // reaching the top of a lowered wall), and the project would save into one that never opens.
    opening->SetWall(&wall);
    if (door)
        opening->TakeRecordValues(position, width, bottom, third);
    else
        opening->TakeRecordValues(position, width, third, bottom);
    opening->SetModelPath(path);

    if (!m_cache.Load(*opening, path))
        return keep(path);
    const bool inserted
        = door ? wall.InsertDoor(position, newDoor) : wall.InsertWindow(position, newWindow);
    if (!inserted)
        return Refuse(label() + QStringLiteral(": the opening overlaps another one"));
    opening->UpdateTransform();

    XMLModelCache::Records records = m_cache.ModelRecords(path, false);
    opening->GetMaterialInfos().append(records.item);
    m_catalogue.furnitureItems.append(records.item);
    m_catalogue.products.push_back(records.product);
    return true;
}
