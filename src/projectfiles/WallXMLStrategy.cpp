/*
 * Writes the document's walls to "Wall" elements and reads them back. Saving writes each wall's
 * endpoints, half thickness, length, corners, two joint directions, height, direction, opening
 * boundaries, side materials and openings, and tracks the endpoints' bounding box for a
 * "ViewCenter". Loading validates every field of a "Wall" element and builds a CWall square at
 * both ends. Each end with a joint is then restored by finding the whole offset along the joint
 * that reproduces the saved corners. Materials become records in m_aMaterial. Openings are either
 * inserted with their models or kept with their element's record, and a refused element clears
 * everything read so far.
 */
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

// Upper limits loadWall puts on the half thickness and on the height read from the file.
constexpr int kMaxHalfThickness = 1000;
constexpr int kMaxHeight = 100000;
// Boundaries and opening ends may pass the wall length by the rounding of six digits.
double LengthTolerance(double length)
{
    // Example: a 3000-long wall gets max(0.01, 0.06) = 0.06. Below a length of 500 the 0.01 floor
    // wins.
    return std::max(0.01, std::fabs(length) * 2e-5);
}

bool IsOpeningName(const char* name, const char* wanted)
{
    // The exact byte comparison covers the usual case without building a QString.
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
    // The square end (0, 0) is accepted before the unit-length test, which it would fail.
    if (joint[0] == 0.0 && joint[1] == 0.0)
        return true;
    if (!IsPlanCoordinate(joint[0]) || !IsPlanCoordinate(joint[1]))
        return false;
    // Example: (0.6, 0.8) has length 1. (0.6, 0.801) has length about 1.0008 and still passes. A
    // vector of length 1.002 is refused.
    return std::fabs(std::hypot(joint[0], joint[1]) - 1.0) <= 1.0e-3;
}

// How far a joint direction written with six digits may be from the one that placed the corners.
constexpr double kJointDigitsError = 1.0e-6;

bool Near(const CPlanPoint& a, const CPlanPoint& b, double reach)
{
    // Each axis is compared separately, so reach bounds the gap on x and on y rather than the
    // straight distance.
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
    // The caller skips the (0, 0) joint, so squared is not zero. Dividing by it projects the first
    // corner's offset from origin onto the joint even when the joint is slightly off unit length.
    const double squared = joint[0] * joint[0] + joint[1] * joint[1];
    double estimate = ((along.x - origin.x) * joint[0] + (along.y - origin.y) * joint[1]) / squared;
    // The estimate is held to the same ±CWall::kMaxMitreOffset reach that WithinCornerReach allows
    // the corners.
    estimate = std::clamp(estimate, -CWall::kMaxMitreOffset, CWall::kMaxMitreOffset);
    // The second corner of an end lies the same offset along the opposite direction.
    const double reverse[2] = { -joint[0], -joint[1] };
    // Truncated corners put the estimate within 1.5 of the offset that wrote them.
    const int nearest = static_cast<int>(std::lround(estimate));
    int best = nearest;
    double bestError = std::numeric_limits<double>::max();
    // Tries nearest − 1, nearest and nearest + 1, and keeps the candidate whose two truncated
    // corners land closest to the saved ones in summed distance. Only a strictly smaller error
    // replaces the best, so a tie keeps the lower candidate.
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

// Null when both are numbers, else the name of the first that is not.
const char* ReadPair(const tinyxml2::XMLElement* element, const char* a, const char* b, double v[2])
{
    if (!XmlAttributeDouble(element, a, v[0]))
        return a;
    if (!XmlAttributeDouble(element, b, v[1]))
        return b;
    return nullptr;
}

// "a;b" into two parts; false with fewer than two.
bool SplitPair(const tinyxml2::XMLElement* element, const char* name, QStringList& parts)
{
    if (!element->Attribute(name))
        return false;
    // The split may give more than two parts; callers read only indices 0 and 1.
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
        // One pass over the children. For a repeated single-valued child the first one wins, while
        // every cornerPoint and every door or window is collected in file order.
        for (const tinyxml2::XMLElement* child = wall->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            const char* name = child->Name();
            // The exact names are tested first. The opening names come last because IsOpeningName
            // may convert the name to a QString.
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

// Null when x and y are whole numbers, else the name of the first that is not.
const char* ReadPoint(const tinyxml2::XMLElement* element, CPlanPoint& point)
{
    // point is left unchanged when either coordinate fails.
    int x = 0;
    int y = 0;
    if (!XmlAttributeInt(element, "x", x))
        return "x";
    if (!XmlAttributeInt(element, "y", y))
        return "y";
    point = CPlanPoint(x, y);
    return nullptr;
}

bool TextDouble(const tinyxml2::XMLElement* element, double& value)
{
    // A missing child counts as unreadable, so loadWall reports it as not a number.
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
    // Sentinels that the first endpoint replaces. They reach the view centre only when at least
    // one wall was written.
    m_dMaxX = -1000000.0;
    m_dMaxY = -1000000.0;
    m_dMinX = 1000000.0;
    m_dMinY = 1000000.0;
    // Numbers the written walls from 1, counting only non-null ones. writeOpenings passes the
    // number on to AppendKeptOpenings.
    m_nSavingWall = 0;
    // m_keptLeftOut starts empty on each save.
    m_keptLeftOut.clear();
    bool anyWall = false;
    for (CWall* wall : m_model.GetWalls()) {
        if (!wall)
            continue;
        ++m_nSavingWall;
        saveOne(wall, root->InsertNewChildElement("Wall"));
        anyWall = true;
    }
    // The centre of the endpoints' bounding box; with no wall it is (0, 0). Example: endpoints
    // spanning x 0..4000 and y -200..600 give (2000, 200).
    m_dViewCenterX = anyWall ? (m_dMinX + m_dMaxX) / 2.0 : 0.0;
    m_dViewCenterY = anyWall ? (m_dMinY + m_dMaxY) / 2.0 : 0.0;
    tinyxml2::XMLElement* centre = root->InsertNewChildElement("ViewCenter");
    XmlSetG6(centre, "viewCenterX", m_dViewCenterX);
    XmlSetG6(centre, "viewCenterY", m_dViewCenterY);
    return root;
}

tinyxml2::XMLElement* WallXMLStrategy::saveOne(CObject* object, tinyxml2::XMLElement* element)
{
    // An object that is not a wall leaves the element empty.
    if (auto* wall = dynamic_cast<CWall*>(object)) {
        writeWall(*wall, element);
        writeOpenings(*wall, element);
    }
    return element;
}

QString WallXMLStrategy::sideMaterialText(CWall& wall, int side)
{
    QString text;
    // Any side other than 1 reads side index 0, so writeWall's call with 2 lists the items of side
    // 0.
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
    // Only the endpoints enter the bounding box; corners do not.
    for (const CPlanPoint& p : { wall.GetStart(), wall.GetEnd() }) {
        m_dMaxX = std::max(m_dMaxX, double(p.x));
        m_dMaxY = std::max(m_dMaxY, double(p.y));
        m_dMinX = std::min(m_dMinX, double(p.x));
        m_dMinY = std::min(m_dMinY, double(p.y));
    }
    // The "thickness" element holds the half thickness; loadWall reads it back through
    // SetHalfThickness.
    XmlAddTextChild(element, "thickness", FormatInt(wall.GetHalfThickness()));
    XmlAddTextChild(element, "length", FormatG6(wall.GetLength()));
    // All kCornerCount corners are written. loadWall reads at most that many and needs at least
    // four.
    for (int i = 0; i < CWall::kCornerCount; ++i)
        addPoint("cornerPoint", wall.GetCorner(i));

    tinyxml2::XMLElement* slope = element->InsertNewChildElement("sideSlope");
    for (int end = 0; end < 2; ++end) {
        double joint[2] = { 0.0, 0.0 };
        wall.GetJoint(end, joint);
        // side1 holds the start end's joint and side2 the far end's, which is the order loadWall
        // reads them in.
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
    // Two boundaries per opening plus the two wall ends; for example, two openings give 6 values.
    // They are written with FormatExact rather than six digits.
    const int boundaries = 2 * wall.GetOpeningCount() + 2;
    for (int i = 0; i < boundaries; ++i)
        points += FormatExact(wall.GetBoundary(i)) + ' ';
    element->InsertNewChildElement("doorOrWindowInWall")->SetAttribute("points", points.c_str());

    // Side index 1 is written as the first part and side index 0 as the second, matching the Face
    // value "1;2".
    QList<MaterialInfo>& side1 = wall.GetSideItems(1);
    QList<MaterialInfo>& side2 = wall.GetSideItems(0);
    if (!side1.isEmpty() || !side2.isEmpty()) {
        tinyxml2::XMLElement* material = element->InsertNewChildElement("WallMaterial");
        const auto pair = [](const std::string& a, const std::string& b) { return a + ';' + b; };
        const auto type = [](const QList<MaterialInfo>& items) {
            // The type comes from the first item of a side; an empty side writes 0.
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
            XmlAddTextChild(e, "position", FormatExact(window->GetPosition()));
            XmlAddTextChild(e, "width", FormatExact(window->GetWidth()));
            XmlAddTextChild(e, "top", FormatG6(window->GetTop()));
            XmlAddTextChild(e, "bottom", FormatG6(window->GetBottom()));
            XmlAddTextChild(e, "filePath", ProjectPathForSaving(window->GetModelPath()));
        } else if (auto* door = dynamic_cast<CWallDoor*>(opening)) {
            tinyxml2::XMLElement* e = element->InsertNewChildElement("WallDoor");
            XmlAddTextChild(e, "position", FormatExact(door->GetPosition()));
            XmlAddTextChild(e, "width", FormatExact(door->GetWidth()));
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
    // Without a ViewCenter element the model still receives (0, 0).
    m_dViewCenterX = 0.0;
    m_dViewCenterY = 0.0;
    const tinyxml2::XMLElement* centre = root ? root->FirstChildElement("ViewCenter") : nullptr;
    if (centre) {
        double x = 0.0;
        double y = 0.0;
        // Clears the owner that the wall elements left set.
        m_owner = XMLOwner();
        const std::pair<const char*, double*> values[]
            = { { "viewCenterX", &x }, { "viewCenterY", &y } };
        for (const auto& [name, value] : values) {
            // A refusal returns before SetViewCentre, leaving both centre fields at zero.
            if (!XmlAttributeDouble(centre, name, *value))
                return Refuse(XMLProblem::NotANumber, centre, nullptr, name);
            if (!IsPlanCoordinate(*value))
                return Refuse(XMLProblem::BeyondThePlan, centre, nullptr, name);
        }
        m_dViewCenterX = x;
        m_dViewCenterY = y;
    }
    m_model.SetViewCentre(m_dViewCenterX, m_dViewCenterY);
    return true;
}

bool WallXMLStrategy::load(const tinyxml2::XMLElement* root)
{
    if (!root)
        return Refuse(NotParsedRefusal());
    int index = 0;
    for (const tinyxml2::XMLElement* element = root->FirstChildElement("Wall"); element;
         element = element->NextSiblingElement("Wall"), ++index) {
        // A stop or a refused wall discards every wall and material read so far, so a failed load
        // leaves no partial list.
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
    // Any refusal ends the load, so index is also this wall's position in m_aWall.
    m_owner = { XMLOwner::Kind::Wall, index };
    const WallChildren children(element);
    CPlanPoint start;
    CPlanPoint end;
    const std::pair<const char*, CPlanPoint*> ends[]
        = { { "startPoint", &start }, { "endPoint", &end } };
    for (const auto& [name, read] : ends) {
        const tinyxml2::XMLElement* point = read == &start ? children.start : children.end;
        if (const char* bad = ReadPoint(point, *read))
            return Refuse(XMLProblem::NotAWholeNumber, element, name, bad);
        if (!WithinPlan(read->x) || !WithinPlan(read->y))
            return Refuse(XMLProblem::BeyondThePlan, element, name);
    }
    // Equal endpoints are refused because the along direction below divides by the wall's length.
    if (start == end)
        return Refuse(XMLProblem::NoLength, element, "endPoint");

    double thickness = 0.0;
    double length = 0.0;
    int height = 0;
    if (!TextDouble(children.thickness, thickness))
        return Refuse(XMLProblem::NotANumber, element, "thickness");
    // Written as !(>= 1.0) so that a NaN fails too. Example: 0.5 and 1000.5 are refused, while
    // 12.7 passes and the cast below makes it 12.
    if (!(thickness >= 1.0) || thickness > kMaxHalfThickness)
        return Refuse(XMLProblem::OutOfRange, element, "thickness");
    if (!TextDouble(children.length, length))
        return Refuse(XMLProblem::NotANumber, element, "length");
    // The negated form refuses NaN as well as zero and negative lengths.
    if (!(length > 0.0))
        return Refuse(XMLProblem::NotAPositiveSize, element, "length");
    if (!TextInt(children.height, height))
        return Refuse(XMLProblem::NotAWholeNumber, element, "height");
    if (height <= 0 || height > kMaxHeight)
        return Refuse(XMLProblem::OutOfRange, element, "height");

    CPlanPoint corners[CWall::kCornerCount];
    int cornerCount = 0;
    for (const tinyxml2::XMLElement* c : children.corners) {
        // Corners beyond kCornerCount are ignored, not refused.
        if (cornerCount == CWall::kCornerCount)
            break;
        // cornerCount is advanced before the read, so the reach test and the refusal below look at
        // the corner just read.
        if (const char* bad = ReadPoint(c, corners[cornerCount++]))
            return Refuse(XMLProblem::NotAWholeNumber, c, nullptr, bad);
        if (!WithinCornerReach(corners[cornerCount - 1]))
            return Refuse(XMLProblem::BeyondThePlan, c, nullptr);
    }
    if (cornerCount < 4)
        return Refuse(XMLProblem::FewerThanFourCorners, element, nullptr);

    const tinyxml2::XMLElement* slope = children.slope;
    if (!slope)
        return Refuse(XMLProblem::Missing, element, "sideSlope");
    double joints[2][2] = {};
    // joints[0] belongs to the start end (side1) and joints[1] to the far end (side2).
    for (int e = 0; e < 2; ++e) {
        const char* side = e == 0 ? "side1" : "side2";
        const tinyxml2::XMLElement* joint = slope->FirstChildElement(side);
        if (const char* bad = ReadPair(joint, "x", "y", joints[e]))
            return Refuse(XMLProblem::NotANumber, slope, side, bad);
        if (!IsJointDirection(joints[e]))
            return Refuse(XMLProblem::NotAUnitDirection, slope, side);
    }
    double normal[2] = {};
    if (const char* bad = ReadPair(children.normal, "p1", "p2", normal))
        return Refuse(XMLProblem::NotANumber, element, "normal", bad);
    // The normal is only checked to be a number in the plan's range; the wall takes its direction
    // from the endpoints.
    for (int i = 0; i < 2; ++i) {
        if (!IsPlanCoordinate(normal[i]))
            return Refuse(XMLProblem::BeyondThePlan, element, "normal", i == 0 ? "p1" : "p2");
    }

    const tinyxml2::XMLElement* boundaryElement = children.boundaries;
    if (!boundaryElement || !boundaryElement->Attribute("points"))
        return Refuse(XMLProblem::Missing, element, "doorOrWindowInWall", "points");
    // Trimming keeps the leading and trailing blanks that save writes from adding empty parts.
    const QString pointsText = XmlAttributeText(boundaryElement, "points").trimmed();
    std::vector<double> boundaries;
    if (!pointsText.isEmpty()) {
        for (const QString& part : pointsText.split(u' ')) {
            double value = 0.0;
            if (!part.isEmpty() && !PartDouble(part, value))
                return Refuse(XMLProblem::NotANumber, boundaryElement, nullptr, "points");
            boundaries.push_back(value);
        }
    }
    // More values than kBoundaryCount are refused as too many openings.
    if (boundaries.size() > size_t(CWall::kBoundaryCount))
        return Refuse(XMLProblem::TooManyOpenings, boundaryElement, nullptr, "points");

    if (children.openings.size() > size_t(kMaxOpenings))
        return Refuse(XMLProblem::TooManyOpenings, element, nullptr);

    // The wall starts square at both ends; the saved joints and corners are restored below.
    auto wall = std::make_unique<CWall>();
    CWall& w = *wall;
    w.SetHeight(height);
    w.SetHalfThickness(static_cast<int>(thickness));
    w.SetEndpoints(start, end, CWall::kSquareBoth);

    // Example: a written length of 5000 against a computed 5000.4 gives a tolerance of 0.1, so up
    // to 1.1 is allowed and it passes.
    const double tolerance = LengthTolerance(w.GetLength());
    if (std::fabs(length - w.GetLength()) > tolerance + 1.0)
        return Refuse(XMLProblem::LengthMismatch, element, "length");
    if (!boundaries.empty()) {
        // The boundaries must be an even count of at least two, start at 0 within tolerance, end
        // no later than the length plus tolerance, and never decrease. Example: 0 1200 2000 5000
        // on a 5000 wall passes; 0 2000 1200 5000 is refused.
        bool ascending = boundaries.size() >= 2 && boundaries.size() % 2 == 0
            && std::fabs(boundaries.front()) <= tolerance
            && boundaries.back() <= w.GetLength() + tolerance;
        for (size_t i = 1; ascending && i < boundaries.size(); ++i)
            ascending = boundaries[i] >= boundaries[i - 1];
        if (!ascending)
            return Refuse(XMLProblem::BoundariesNotAscending, boundaryElement, nullptr, "points");
    }

    // A joint along the wall puts both corners of its end on the centre line, and the wall saves
    // corners it does not read back the same.
    const double along[2] = { (end.x - start.x) / w.GetLength(), (end.y - start.y) / w.GetLength() };
    // along is the unit direction from start to end. Its cross product with the joint is the sine
    // of the angle between them, so a joint nearly parallel to the wall is refused unless it is
    // the (0, 0) square end.
    for (int e = 0; e < 2; ++e) {
        const double* joint = joints[e];
        if (std::fabs(along[0] * joint[1] - along[1] * joint[0]) < CWall::kMinJointCrossing
            && (joint[0] != 0.0 || joint[1] != 0.0))
            return Refuse(XMLProblem::AlongTheWall, slope, e == 0 ? "side1" : "side2");
    }

    // At the start end the corners are 0 and 1; at the far end they are 3 and 2, the same indices
    // GetCorner uses below.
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
        // Example: an offset of 200 gives a reach of 1.0002. Each saved corner must lie within
        // that on each axis of the corner SetEndDirectionWidth placed.
        const double reach = 1.0 + std::abs(offset) * kJointDigitsError;
        if (!Near(placedOne, sideOne, reach) || !Near(placedTwo, sideTwo, reach)) {
            // Names the corner that missed, or the first one if both did. off - corners is its
            // index into children.corners because the corners were read in that order.
            const CPlanPoint* off = !Near(placedOne, sideOne, reach) ? &sideOne : &sideTwo;
            return Refuse(
                XMLProblem::CornerOffItsJoint, children.corners[size_t(off - corners)], nullptr);
        }
        // The saved corners replace the placed ones, so the wall keeps exactly the corners that
        // were written.
        w.SetEndCorners(e, sideOne, sideTwo);
    }

    // A refused material returns before the wall is kept, so m_aWall does not gain it.
    if (!loadWallMaterial(children.material, index))
        return false;
    // w still refers to the wall after the move, because moving a unique_ptr only changes its
    // owner.
    m_aWall.push_back(std::move(wall));

    // Openings are added in file order, after the wall is in m_aWall.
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
    m_owner = { XMLOwner::Kind::Wall, index };
    QStringList paths, widths, heights, faces, types;
    // angle is optional and defaults to 0.0 for both sides. Every other attribute must split into
    // at least two parts.
    QStringList angles = { QStringLiteral("0.0"), QStringLiteral("0.0") };
    const std::pair<const char*, QStringList*> parts[]
        = { { "matPath", &paths }, { "texWidth", &widths }, { "texHeight", &heights },
              { "Face", &faces }, { "Type", &types }, { "angle", &angles } };
    for (const auto& [name, list] : parts) {
        if (list == &angles && !material->Attribute("angle"))
            continue;
        if (!SplitPair(material, name, *list))
            return Refuse(XMLProblem::NotTwoParts, material, nullptr, name);
    }

    XMLWallMaterial record;
    record.wallIndex = index;
    // i = 0 reads the first part of each attribute (written from side index 1) and i = 1 the
    // second.
    for (int i = 0; i < 2; ++i) {
        WallEvent& side = record.sides[size_t(i)];
        if (!PartDouble(widths[i], side.texWidth))
            return Refuse(XMLProblem::NotANumber, material, nullptr, "texWidth");
        if (!PartDouble(heights[i], side.texHeight))
            return Refuse(XMLProblem::NotANumber, material, nullptr, "texHeight");
        if (!PartDouble(angles[i], side.angle))
            return Refuse(XMLProblem::NotANumber, material, nullptr, "angle");
        if (!PartInt(faces[i], side.face))
            return Refuse(XMLProblem::NotAWholeNumber, material, nullptr, "Face");
        if (!PartInt(types[i], side.type))
            return Refuse(XMLProblem::NotAWholeNumber, material, nullptr, "Type");
        if (!IsPlanSize(side.texWidth))
            return Refuse(XMLProblem::NotAPositiveSize, material, nullptr, "texWidth");
        if (!IsPlanSize(side.texHeight))
            return Refuse(XMLProblem::NotAPositiveSize, material, nullptr, "texHeight");
        if (!IsPlanCoordinate(side.angle))
            return Refuse(XMLProblem::BeyondThePlan, material, nullptr, "angle");
        // Face must be 1 or 2 on either side; Type can be any whole number.
        if (side.face != 1 && side.face != 2)
            return Refuse(XMLProblem::OutOfRange, material, nullptr, "Face");
        // Each comma-separated path is normalised. On the first path that fails, that piece is
        // named in the report with the wall's 1-based number and the side's whole matPath becomes
        // empty. The wall itself is kept.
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
    // The owner carries the wall's index, not the opening's.
    m_owner = { door ? XMLOwner::Kind::WallDoor : XMLOwner::Kind::WallWindow, index };
    double position = 0.0;
    double width = 0.0;
    double third = 0.0; // door: height, window: top
    double bottom = 0.0;
    QString rawPath;
    const char* thirdName = door ? "height" : "top";
    const std::pair<const char*, double*> numbers[] = { { "position", &position },
        { "width", &width }, { thirdName, &third }, { "bottom", &bottom } };
    for (const auto& [name, value] : numbers) {
        // Each value is a child element's text; a missing or unreadable one refuses the whole
        // load.
        if (!XmlChildDouble(element, name, *value))
            return Refuse(XMLProblem::NotANumber, element, name);
    }
    if (!XmlChildText(element, "filePath", rawPath))
        return Refuse(XMLProblem::Missing, element, "filePath");
    if (!IsPlanSize(width))
        return Refuse(XMLProblem::NotAPositiveSize, element, "width");
    if (!IsPlanCoordinate(position))
        return Refuse(XMLProblem::BeyondThePlan, element, "position");
    if (!IsPlanCoordinate(bottom))
        return Refuse(XMLProblem::BeyondThePlan, element, "bottom");
    // A door's height is a size; a window's top lies above its bottom.
    if (door && !IsPlanSize(third))
        return Refuse(XMLProblem::NotAPositiveSize, element, thirdName);
    // The negated form also refuses a NaN top. Example: bottom 900 with top 2100 passes; top 900
    // is refused.
    if (!door && !(IsPlanCoordinate(third) && third > bottom))
        return Refuse(XMLProblem::TopNotAboveBottom, element, thirdName);

    // Kept without its model or placed with it, an opening must fit where it stands: what the
    // open keeps the save writes, and the saved file must open again.
    const double tolerance = OpeningFitTolerance(wall.GetLength());
    // The check treats the opening as spanning position − width to position + width, and both ends
    // may pass the wall by the tolerance.
    if (position - width < -tolerance || position + width > wall.GetLength() + tolerance)
        return Refuse(XMLProblem::BeyondTheWall, element, nullptr);
    if (!OpeningHasRoom(wall, position, width, KeptStretches(wall), tolerance))
        return Refuse(XMLProblem::OverlapsAnother, element, nullptr);
    // Keeping returns true, so the load goes on. The element's record is stored on the wall with
    // its position and width, and a line is added to the dropped list.
    const auto keep = [&](const QString& shownPath) {
        // The line the user reads in the warning about elements shown without their models.
        m_report.dropped.append(KeptOpeningLine(index + 1, door, shownPath));
        wall.KeptOpenings().push_back({ KeepXmlRecord(element), position, width });
        return true;
    };

    QString path;
    // A path that cannot be normalised keeps the element without building an opening.
    if (!NormalisePath(rawPath, path))
        return keep(rawPath.trimmed());

    // Only one of the two owners is filled; opening points into whichever it is.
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
    // The argument order differs: a door passes bottom then height, while a window passes top then
    // bottom.
    if (door)
        opening->TakeRecordValues(position, width, bottom, third);
    else
        opening->TakeRecordValues(position, width, third, bottom);
    opening->SetModelPath(path);

    // When the model cannot be loaded, the opening built here is freed with its unique_ptr and the
    // element is kept instead.
    if (!m_cache.Load(*opening, path))
        return keep(path);
    const bool inserted
        = door ? wall.InsertDoor(position, newDoor) : wall.InsertWindow(position, newWindow);
    // A refused insert ends the whole load, even though the room check above passed.
    if (!inserted)
        return Refuse(XMLProblem::OverlapsAnother, element, nullptr);
    opening->UpdateTransform();

    // The model's item is added both to the opening's material list and to the catalogue, together
    // with its product.
    XMLModelCache::Records records = m_cache.ModelRecords(path, false);
    opening->GetMaterialInfos().append(records.item);
    m_catalogue.furnitureItems.append(records.item);
    m_catalogue.products.push_back(records.product);
    return true;
}
