#include "EditReopenHarness.h"

#include "building/DataModel.h"
#include "building/Floor.h"
#include "building/Room.h"
#include "building/Wall.h"
#include "building/WallDoor.h"
#include "building/WallJoining.h"
#include "building/WallWindow.h"
#include "editing/DrawnWall.h"
#include "editing/WallEdits.h"
#include "projectfiles/XMLEvents.h"
#include "projectfiles/XMLKeptRecords.h"
#include "projectfiles/XMLNumbers.h"
#include "projectfiles/XMLTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStringList>

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

using namespace XMLTest;

namespace EditReopen {

std::string EditText(const Edit& edit)
{
    std::string text;
    for (const std::string& word : edit)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

Edit ParseEdit(const std::string& line)
{
    Edit edit;
    std::istringstream words(line);
    for (std::string word; words >> word;)
        edit.push_back(word);
    return edit;
}

namespace {

constexpr int kMaxEdits = 12;
const QString kMissingPrefix = QStringLiteral("./model/m");

std::string Number(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// --- the starting design ------------------------------------------------------------------------

using Segments = std::vector<std::pair<CPlanPoint, CPlanPoint>>;

// A rectangle cut into rooms side by side by partitions from its top wall to its bottom wall,
// each partition's ends on the centre lines of those hosts (T joints). A host is split at the
// joints, as the editor leaves a wall another was drawn onto, or whole, as files from elsewhere
// hold it.
Segments PartitionedRooms(Random& random, int x0, int z0)
{
    const int partitions = random.Int(1, 3);
    const int a = random.Int(250, 450) * (partitions + 1);
    const int b = random.Int(250, 600);
    std::vector<int> cuts;
    for (int k = 1; k <= partitions; ++k)
        cuts.push_back(x0 + a * k / (partitions + 1) + random.Int(-40, 40));
    const auto host = [&random, &cuts](int from, int to, int z, Segments& segments) {
        std::vector<int> xs { from };
        if (random.Chance(0.5)) {
            if (from < to)
                xs.insert(xs.end(), cuts.begin(), cuts.end());
            else
                xs.insert(xs.end(), cuts.rbegin(), cuts.rend());
        }
        xs.push_back(to);
        for (size_t i = 0; i + 1 < xs.size(); ++i)
            segments.push_back({ CPlanPoint(xs[i], z), CPlanPoint(xs[i + 1], z) });
    };
    Segments segments;
    host(x0, x0 + a, z0, segments);
    segments.push_back({ CPlanPoint(x0 + a, z0), CPlanPoint(x0 + a, z0 + b) });
    host(x0 + a, x0, z0 + b, segments);
    segments.push_back({ CPlanPoint(x0, z0 + b), CPlanPoint(x0, z0) });
    for (const int x : cuts) {
        if (random.Chance(0.5))
            segments.push_back({ CPlanPoint(x, z0), CPlanPoint(x, z0 + b) });
        else
            segments.push_back({ CPlanPoint(x, z0 + b), CPlanPoint(x, z0) });
    }
    return segments;
}

// A few walls joined as a user draws them (an open run, a closed room, or rooms cut by T
// partitions), saved by the writer, with doors and windows put into the file as another program
// (or an older save) may have written them: long fractions, touching neighbours, some whose model
// is missing.
QByteArray MakeDesign(Random& random)
{
    Document document;
    CDataModel& model = document.model();
    const int x0 = random.Int(-300, 300);
    const int z0 = random.Int(-300, 300);
    const auto slant = [&random]() { return random.Chance(0.4) ? random.Int(-120, 120) : 0; };
    const int shape = random.Int(0, 5);
    Segments segments;
    if (shape >= 4) {
        segments = PartitionedRooms(random, x0, z0);
    } else {
        std::vector<CPlanPoint> points { { x0, z0 } };
        const int a = random.Int(250, 700);
        const int b = random.Int(250, 600);
        points.push_back({ x0 + a, z0 + slant() });
        if (shape >= 1)
            points.push_back({ points[1].x + slant(), points[1].y + b });
        if (shape >= 2)
            points.push_back({ x0 + slant(), points[2].y + slant() });
        for (size_t i = 0; i + 1 < points.size(); ++i)
            segments.push_back({ points[i], points[i + 1] });
        if (shape == 3)
            segments.push_back({ points.back(), points.front() });
        if (shape == 1 && random.Chance(0.5) && points[1].y == z0) {
            // A wall ending on the first one's centre line: a T as a file holds it.
            const int x = x0 + a / 2;
            segments.push_back({ CPlanPoint(x, z0 - b), CPlanPoint(x, z0) });
        }
    }
    const int halfThickness = std::vector<int> { 5, 10, 12, 15, 20 }[size_t(random.Int(0, 4))];
    const int height = std::vector<int> { 250, 280, 300 }[size_t(random.Int(0, 2))];
    for (const auto& [from, to] : segments) {
        auto* wall = new CWall();
        wall->SetHeight(height);
        wall->SetHalfThickness(halfThickness);
        wall->SetEndpoints(from, to, CWall::kSquareBoth);
        model.AddWall(wall);
        wall->CreateModelData();
    }
    for (CWall* wall : model.GetWalls())
        UpdateWallCorners(model.GetWalls(), wall);
    for (CWall* wall : model.GetWalls())
        wall->BuildMesh(0, CWall::kNoTiles, 1000.0);
    const QByteArray saved = WriteXMLProject(model);

    tinyxml2::XMLDocument xml;
    xml.Parse(saved.constData(), size_t(saved.size()));
    int wallIndex = 0;
    int missing = 0;
    for (tinyxml2::XMLElement* wallElement = xml.RootElement()->FirstChildElement("Wall");
         wallElement; wallElement = wallElement->NextSiblingElement("Wall"), ++wallIndex) {
        const double length = model.GetWalls()[size_t(wallIndex)]->GetLength();
        const int count = random.Int(0, 4);
        double cursor = random.Chance(0.2) ? 0.0 : random.Unit() * 40.0;
        double previousEnd = -1.0;
        for (int k = 0; k < count; ++k) {
            const bool door = random.Chance(0.4);
            const bool fraction = random.Chance(0.6);
            double halfWidth = 30.0 + random.Unit() * 60.0;
            if (!fraction)
                halfWidth = std::floor(halfWidth);
            double from = cursor;
            if (k > 0 && !random.Chance(0.5))
                from += fraction ? random.Unit() * 50.0 : double(random.Int(0, 50));
            double position = from + halfWidth;
            // Touching means touching as the reader computes it.
            while (previousEnd >= 0.0 && position - halfWidth < previousEnd)
                position = std::nextafter(position, 1e9);
            if (position + halfWidth > length)
                break;
            previousEnd = position + halfWidth;
            cursor = previousEnd;
            tinyxml2::XMLElement* element
                = wallElement->InsertNewChildElement(door ? "WallDoor" : "WallWindow");
            XmlAddTextChild(element, "position", Number(position));
            XmlAddTextChild(element, "width", Number(halfWidth));
            if (door) {
                XmlAddTextChild(element, "bottom", std::string("0"));
                XmlAddTextChild(
                    element, "height", fraction ? Number(200.0 + random.Unit() * 20) : "210");
            } else {
                const double bottom = fraction ? 80.0 + random.Unit() * 30.0 : 96.0;
                XmlAddTextChild(element, "top", Number(bottom + 120.0));
                XmlAddTextChild(element, "bottom", Number(bottom));
            }
            const QString path = random.Chance(0.4)
                ? kMissingPrefix + QString::number(++missing) + (door ? "/door.3ds" : "/window.3ds")
                : kDoorModel;
            XmlAddTextChild(element, "filePath", path.toStdString());
        }
    }
    tinyxml2::XMLPrinter printer;
    xml.Print(&printer);
    return QByteArray(printer.CStr(), qsizetype(printer.CStrSize()) - 1);
}

// --- edits --------------------------------------------------------------------------------------

// A point for a wall gesture: a wall end, a point on a wall's centre line or a free one.
std::string RandomPoint(Random& random)
{
    switch (random.Int(0, 2)) {
    case 0:
        return "e:" + std::to_string(random.Int(0, 9)) + ':' + std::to_string(random.Int(0, 1));
    case 1:
        return "l:" + std::to_string(random.Int(0, 9)) + ':' + Number(random.Unit());
    default:
        return "p:" + std::to_string(random.Int(-500, 1200)) + ':'
            + std::to_string(random.Int(-500, 1000));
    }
}

Edit RandomEdit(Random& random)
{
    const std::string wall = std::to_string(random.Int(0, 9));
    const std::string opening = std::to_string(random.Int(0, 9));
    switch (random.Int(0, 9)) {
    case 0:
    case 1:
        return { "draw", RandomPoint(random), RandomPoint(random), random.Chance(0.3) ? "1" : "0" };
    case 2:
    case 3:
        return { "drop", random.Chance(0.5) ? "door" : "window", wall, Number(random.Unit()),
            std::to_string(random.Int(-8, 8)) };
    case 4:
    case 5:
        return { "move", wall, opening, Number(random.Unit() * 1.4 - 0.2) };
    case 6:
        return { "length", wall, std::to_string(random.Int(20, 900)) };
    case 7:
        return random.Chance(0.5) ? Edit { "width", wall, std::to_string(random.Int(5, 60)),
            random.Chance(0.2) ? "1" : "0" }
                                  : Edit { "height", wall, std::to_string(random.Int(10, 400)),
                                        random.Chance(0.2) ? "1" : "0" };
    case 8:
        return { "delwall", wall };
    default:
        return { "delopening", wall, opening };
    }
}

int Word(const Edit& edit, size_t i)
{
    return i < edit.size() ? std::atoi(edit[i].c_str()) : 0;
}

double RealWord(const Edit& edit, size_t i)
{
    return i < edit.size() ? std::atof(edit[i].c_str()) : 0.0;
}

CWall* WallAt(CDataModel& model, int index)
{
    std::vector<CWall*>& walls = model.GetWalls();
    return walls.empty() ? nullptr : walls[size_t(index) % walls.size()];
}

// The plan point at the fraction t of the way from the wall's start to its end, truncated as
// the view's plan points are, moved off the centre line by offset.
CPlanPoint PointOnWall(const CWall& wall, double t, int offset = 0)
{
    const CPlanPoint& s = wall.GetStart();
    const CPlanPoint& e = wall.GetEnd();
    double dx = 0.0;
    double dz = 0.0;
    wall.GetDirection(dx, dz);
    return CPlanPoint(
        int(s.x + t * (e.x - s.x) + offset * dz), int(s.y + t * (e.y - s.y) - offset * dx));
}

bool ResolvePoint(CDataModel& model, const std::string& word, CPlanPoint& point)
{
    const QStringList parts = QString::fromStdString(word).split(u':');
    if (parts.size() != 3)
        return false;
    if (parts[0] == QLatin1String("p")) {
        point = CPlanPoint(parts[1].toInt(), parts[2].toInt());
        return true;
    }
    CWall* wall = WallAt(model, parts[1].toInt());
    if (!wall)
        return false;
    if (parts[0] == QLatin1String("e"))
        point = parts[2].toInt() == 0 ? wall->GetStart() : wall->GetEnd();
    else
        point = PointOnWall(*wall, parts[2].toDouble());
    return true;
}

// Carries the edit out as the view does; false when there was nothing to edit. moved gets the
// opening the edit drags, if any.
bool ApplyEdit(CDataModel& model, const Edit& edit, const void** moved = nullptr)
{
    if (edit.empty())
        return false;
    const std::string& op = edit[0];
    if (op == "draw") {
        // The drawing tool's release, after its snapping has chosen the two points.
        CPlanPoint start;
        CPlanPoint end;
        if (edit.size() < 4 || !ResolvePoint(model, edit[1], start)
            || !ResolvePoint(model, edit[2], end))
            return false;
        CWall band;
        DrawnWall::JoinNearWallEnds(model.GetWalls(), start, end, band.GetHalfThickness());
        band.SetEndpoints(start, end, CWall::kSquareBoth);
        DrawnWall::AddDrawnWall(model, band, Word(edit, 3) != 0);
        return true;
    }
    CWall* wall = WallAt(model, Word(edit, op == "drop" ? 2 : 1));
    if (!wall)
        return false;
    if (op == "drop") {
        // The view's drop of a catalogue door or window (CTeminator::PlaceOpeningAt).
        const CPlanPoint p = PointOnWall(*wall, RealWord(edit, 3), Word(edit, 4));
        CWallOpening* opening = nullptr;
        if (edit[1] == "door")
            opening = CWallDoor().CreateOnWall(wall, p.x, p.y);
        else
            opening = CWallWindow().CreateOnWall(wall, p.x, p.y);
        if (opening) {
            // The catalogue's model, downloaded under the working folder.
            const QString model3ds = g_szCurrentPath + kDoorModel.mid(1);
            // A door over another wall's start keeps that wall from cutting this one into rooms.
            RebuildRooms(model);
            WallEdits::RebuildMeshes(model);
            opening->LoadModel(model3ds);
            opening->SetModelPath(model3ds);
        }
        return true;
    }
    if (op == "move" || op == "delopening") {
        if (wall->GetOpeningCount() == 0)
            return false;
        CHomeObject* opening = wall->GetOpening(Word(edit, 2) % wall->GetOpeningCount());
        if (op == "move") {
            if (moved)
                *moved = opening;
            // The 3D view's drag of the selected opening along its wall
            // (CTeminator::OnOpeningDrag), and its release, which finds the rooms again.
            const CPlanPoint p = PointOnWall(*wall, RealWord(edit, 3));
            if (opening->GetSubType() == ObjectType::kDoor)
                wall->MoveDoor(static_cast<CWallDoor*>(opening), p.x, p.y);
            else
                wall->MoveWindow(static_cast<CWallWindow*>(opening), p.x, p.y);
            RebuildRooms(model);
            WallEdits::RebuildMeshes(model);
            return true;
        }
        model.SelectObject(opening);
    } else if (op == "delwall") {
        model.SelectObject(wall);
    } else if (op == "length") {
        WallEdits::ChangeLength(model, wall, Word(edit, 2));
        return true;
    } else if (op == "width") {
        WallEdits::ChangeWidth(model, wall, Word(edit, 2), Word(edit, 3) != 0);
        return true;
    } else if (op == "height") {
        WallEdits::ChangeHeight(model, wall, Word(edit, 2), Word(edit, 3) != 0);
        return true;
    } else {
        return false;
    }
    // The Delete key on the selection (CTeminator::keyPressEvent).
    model.DeleteSelectedObject();
    model.SelectObject(nullptr);
    RebuildRooms(model);
    if (model.GetWalls().empty())
        model.m_materialList.Clear();
    WallEdits::RebuildMeshes(model);
    return true;
}

// --- what a design holds ------------------------------------------------------------------------

struct OpeningState
{
    bool door = false;
    double position = 0.0;
    double width = 0.0;
    double top = 0.0;
    double bottom = 0.0;
    QString path;
};

struct KeptState
{
    bool door = false;
    QString path;
    double position = 0.0;
    double halfWidth = 0.0;
};

// A floor's or wall side's material as the user sees it: the records, tile size and angle.
struct SurfaceState
{
    bool laid = false;
    QStringList items; // the records' files
    double tileWidth = 0.0;
    double tileHeight = 0.0;
    double angle = 0.0;
    // A room's floor: the tile size the room keeps for it (shown by the trace).
    double roomTileWidth = 0.0;
    double roomTileHeight = 0.0;
};

struct WallState
{
    CPlanPoint start;
    CPlanPoint end;
    int halfThickness = 0;
    int height = 0;
    std::vector<OpeningState> openings;
    std::vector<KeptState> kept;
    SurfaceState sides[2]; // side 1, side 2
};

struct RoomState
{
    std::vector<CPlanPoint> outline; // the room's nodes
    SurfaceState floor;
};

struct DesignState
{
    std::vector<WallState> walls;
    std::vector<RoomState> rooms;
};

KeptState KeptFromRecord(const CWall::KeptOpening& kept)
{
    KeptState state;
    tinyxml2::XMLDocument parsed;
    parsed.Parse(kept.record.constData(), size_t(kept.record.size()));
    if (const tinyxml2::XMLElement* element = parsed.RootElement()) {
        state.door = std::string(element->Name()) == "WallDoor";
        if (const tinyxml2::XMLElement* path = element->FirstChildElement("filePath"))
            state.path = QString::fromUtf8(path->GetText()).trimmed();
    }
    state.position = kept.position;
    state.halfWidth = kept.halfWidth;
    return state;
}

QStringList ItemFiles(const QList<MaterialInfo>& items)
{
    QStringList files;
    for (const MaterialInfo& item : items)
        files.append(item.m_filePath);
    return files;
}

SurfaceState SideState(CWall& wall, int side)
{
    const int index = side == 1 ? 1 : 0;
    SurfaceState state;
    state.laid = IsWallSideTextured(wall, side);
    state.items = ItemFiles(wall.GetSideItems(index));
    wall.GetTileSize(index, state.tileWidth, state.tileHeight);
    state.angle = side == 1 ? wall.GetTextureAngle1() : wall.GetTextureAngle2();
    return state;
}

SurfaceState FloorState(const CRoom& room)
{
    SurfaceState state;
    room.GetFloorTileSize(state.roomTileWidth, state.roomTileHeight);
    CFloor* floor = room.GetFloor();
    if (!floor)
        return state;
    state.laid = !floor->GetTextureName().isEmpty() || !floor->GetCatalogueItems().isEmpty();
    state.items = ItemFiles(floor->GetCatalogueItems());
    floor->GetTileSize(state.tileWidth, state.tileHeight);
    state.angle = floor->GetTextureAngle();
    return state;
}

DesignState Snapshot(const CDataModel& model)
{
    DesignState design;
    std::vector<WallState>& walls = design.walls;
    for (CWall* wall : model.GetWalls()) {
        WallState w;
        w.start = wall->GetStart();
        w.end = wall->GetEnd();
        w.halfThickness = wall->GetHalfThickness();
        w.height = wall->GetHeight();
        for (int i = 0; i < wall->GetOpeningCount(); ++i) {
            const CHomeObject* object = wall->GetOpening(i);
            OpeningState o;
            o.door = object->GetSubType() == ObjectType::kDoor;
            if (o.door) {
                const auto* door = static_cast<const CWallDoor*>(object);
                o.position = door->GetPosition();
                o.width = door->GetWidth();
                o.top = door->GetHeight();
                o.bottom = door->GetElevation();
                o.path = ProjectPathForSaving(door->GetModelPath());
            } else {
                const auto* window = static_cast<const CWallWindow*>(object);
                o.position = window->GetPosition();
                o.width = window->GetWidth();
                o.top = window->GetTop();
                o.bottom = window->GetBottom();
                o.path = ProjectPathForSaving(window->GetModelPath());
            }
            w.openings.push_back(o);
        }
        for (const CWall::KeptOpening& kept : wall->KeptOpenings())
            w.kept.push_back(KeptFromRecord(kept));
        w.sides[0] = SideState(*wall, 1);
        w.sides[1] = SideState(*wall, 2);
        walls.push_back(w);
    }
    for (const CRoom* room : model.GetRooms()) {
        const std::vector<CPlanPoint>& nodes = room->GetNodeArray();
        design.rooms.push_back(
            { std::vector<CPlanPoint>(nodes.begin(), nodes.end()), FloorState(*room) });
    }
    return design;
}

// Equal as the file writes it in six significant digits (heights, tile sizes, angles); positions
// and widths are written exactly and compared so.
bool SameWritten(double a, double b)
{
    return std::fabs(a - b) <= 5.000001e-6 * std::max(std::fabs(a), std::fabs(b)) + 1e-9;
}

std::string PointText(const CPlanPoint& p)
{
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

// Empty when the reopened walls, doors and windows are the saved ones; else the first difference,
// its kind first.
std::string CompareWalls(const std::vector<WallState>& saved,
    const std::vector<WallState>& reopened, const QStringList& leftOut)
{
    if (saved.size() != reopened.size())
        return "walls: " + std::to_string(saved.size()) + " saved, "
            + std::to_string(reopened.size()) + " reopened";
    QStringList expectedLeftOut;
    for (size_t i = 0; i < saved.size(); ++i) {
        const WallState& a = saved[i];
        const WallState& b = reopened[i];
        const std::string where = "wall " + std::to_string(i + 1) + ": ";
        if (a.start != b.start || a.end != b.end)
            return "walls: " + where + PointText(a.start) + "-" + PointText(a.end) + " reopened as "
                + PointText(b.start) + "-" + PointText(b.end);
        if (a.halfThickness != b.halfThickness || a.height != b.height)
            return "walls: " + where + "thickness or height changed";
        if (a.openings.size() != b.openings.size())
            return "openings: " + where + std::to_string(a.openings.size()) + " saved, "
                + std::to_string(b.openings.size()) + " reopened";
        for (size_t k = 0; k < a.openings.size(); ++k) {
            const OpeningState& p = a.openings[k];
            const OpeningState& q = b.openings[k];
            if (p.door != q.door || p.position != q.position || p.width != q.width
                || !SameWritten(p.top, q.top) || !SameWritten(p.bottom, q.bottom)
                || p.path != q.path)
                return "openings: " + where + "opening " + std::to_string(k + 1) + " at "
                    + Number(p.position) + " (" + Number(p.width) + ") reopened at "
                    + Number(q.position) + " (" + Number(q.width) + ")";
        }
        // The kept ones reopened are those saved, in order; the others were left out.
        size_t next = 0;
        for (const KeptState& k : b.kept) {
            while (next < a.kept.size()) {
                const KeptState& s = a.kept[next];
                if (s.door == k.door && s.path == k.path && s.position == k.position
                    && s.halfWidth == k.halfWidth)
                    break;
                expectedLeftOut.append(KeptOpeningLine(int(i + 1), s.door, s.path));
                ++next;
            }
            if (next == a.kept.size())
                return "kept: " + where + "a kept opening at " + Number(k.position)
                    + " reopened that was not saved so";
            ++next;
        }
        for (; next < a.kept.size(); ++next)
            expectedLeftOut.append(
                KeptOpeningLine(int(i + 1), a.kept[next].door, a.kept[next].path));
    }
    QStringList said = leftOut;
    said.sort();
    expectedLeftOut.sort();
    if (said != expectedLeftOut)
        return "question: the save named [" + said.join(QStringLiteral("; ")).toStdString()
            + "] but left out [" + expectedLeftOut.join(QStringLiteral("; ")).toStdString() + "]";
    return std::string();
}

std::string MaterialText(const SurfaceState& surface)
{
    if (!surface.laid)
        return "bare";
    std::string text = "[" + surface.items.join(QStringLiteral(", ")).toStdString() + "] tile "
        + Number(surface.tileWidth) + " x " + Number(surface.tileHeight) + " at "
        + Number(surface.angle);
    if (surface.roomTileWidth != surface.tileWidth || surface.roomTileHeight != surface.tileHeight)
        text += ", the room's tile " + Number(surface.roomTileWidth) + " x "
            + Number(surface.roomTileHeight);
    return text;
}

// Empty when the surface reopened with the material it was saved with; else what differs.
std::string CompareSurface(const SurfaceState& a, const SurfaceState& b)
{
    if (a.laid != b.laid || a.items != b.items)
        return a.laid && !b.laid ? "lost its material " + MaterialText(a)
                                 : "had " + MaterialText(a) + ", reopened " + MaterialText(b);
    if (!SameWritten(a.tileWidth, b.tileWidth) || !SameWritten(a.tileHeight, b.tileHeight))
        return "tile " + Number(a.tileWidth) + " x " + Number(a.tileHeight) + " reopened as "
            + Number(b.tileWidth) + " x " + Number(b.tileHeight);
    if (!SameWritten(a.angle, b.angle))
        return "angle " + Number(a.angle) + " reopened as " + Number(b.angle);
    return std::string();
}

std::string OutlineText(const std::vector<CPlanPoint>& outline)
{
    std::string text;
    for (size_t i = 0; i + 1 < outline.size(); ++i)
        text += PointText(outline[i]);
    return text;
}

// The rooms reopen with the outlines saved (the room list's order aside) and each floor with its
// material; every wall side with its material.
std::string CompareRoomsAndMaterials(const DesignState& saved, const DesignState& reopened)
{
    if (saved.rooms.size() != reopened.rooms.size())
        return "rooms: " + std::to_string(saved.rooms.size()) + " saved, "
            + std::to_string(reopened.rooms.size()) + " reopened";
    std::vector<bool> taken(reopened.rooms.size(), false);
    std::vector<size_t> partner(saved.rooms.size());
    for (size_t r = 0; r < saved.rooms.size(); ++r) {
        size_t k = 0;
        while (k < reopened.rooms.size()
            && (taken[k] || reopened.rooms[k].outline != saved.rooms[r].outline))
            ++k;
        if (k == reopened.rooms.size())
            return "rooms: room " + std::to_string(r + 1) + " did not reopen, outline "
                + OutlineText(saved.rooms[r].outline);
        taken[k] = true;
        partner[r] = k;
    }
    for (size_t r = 0; r < saved.rooms.size(); ++r) {
        const std::string difference
            = CompareSurface(saved.rooms[r].floor, reopened.rooms[partner[r]].floor);
        if (!difference.empty())
            return "floor: room " + std::to_string(r + 1) + " " + difference + ", outline "
                + OutlineText(saved.rooms[r].outline);
    }
    for (size_t w = 0; w < saved.walls.size(); ++w) {
        for (int side = 0; side < 2; ++side) {
            const std::string difference
                = CompareSurface(saved.walls[w].sides[side], reopened.walls[w].sides[side]);
            if (!difference.empty())
                return "paper: wall " + std::to_string(w + 1) + " side " + std::to_string(side + 1)
                    + " " + difference;
        }
    }
    return std::string();
}

// Each room's floor is written with the tile size it is drawn with (a reopen would otherwise
// fall back on its picture's own size, which only by chance is the one laid). The file holds one
// room element per room.
std::string CompareWrittenFloors(const QByteArray& saved, const DesignState& design)
{
    tinyxml2::XMLDocument xml;
    xml.Parse(saved.constData(), size_t(saved.size()));
    const tinyxml2::XMLElement* root = xml.RootElement();
    // Rooms of equal wall-id texts are written in the order an open finds them, not the
    // document's: a record is matched with a room whose floor has its items.
    std::vector<char> matched(design.rooms.size(), 0);
    int r = 0;
    for (const tinyxml2::XMLElement* room = root ? root->FirstChildElement("Room") : nullptr; room;
         room = room->NextSiblingElement("Room"), ++r) {
        const tinyxml2::XMLElement* element = room->FirstChildElement("Floor");
        const QStringList items = element
            ? QString::fromUtf8(element->Attribute("matPath") ? element->Attribute("matPath") : "")
                  .split(u',', Qt::SkipEmptyParts)
            : QStringList();
        if (items.isEmpty())
            continue;
        const double width = element->DoubleAttribute("texWidth");
        const double height = element->DoubleAttribute("texHeight");
        size_t k = 0;
        while (k < design.rooms.size()
            && (matched[k] || design.rooms[k].floor.items != items
                || !SameWritten(width, design.rooms[k].floor.tileWidth)
                || !SameWritten(height, design.rooms[k].floor.tileHeight)))
            ++k;
        if (k == design.rooms.size())
            return "written: record " + std::to_string(r + 1) + "'s floor ["
                + items.join(QStringLiteral(", ")).toStdString() + "] was saved as " + Number(width)
                + " x " + Number(height) + ", the tile size of no floor of those items";
        matched[k] = 1;
    }
    return std::string();
}

// Empty when the reopened design is the saved one; else the first difference, its kind first.
std::string CompareDesigns(
    const DesignState& saved, const DesignState& reopened, const QStringList& leftOut)
{
    const std::string walls = CompareWalls(saved.walls, reopened.walls, leftOut);
    return walls.empty() ? CompareRoomsAndMaterials(saved, reopened) : walls;
}

// The walls and openings after an edit, for WENDMOOR_EDIT_TRACE.
void TraceDesign(const std::string& title, const CDataModel& model)
{
    std::printf("-- %s\n", title.c_str());
    int number = 0;
    const DesignState design = Snapshot(model);
    for (const WallState& wall : design.walls) {
        std::printf("  wall %d %s-%s half %d height %d\n", ++number, PointText(wall.start).c_str(),
            PointText(wall.end).c_str(), wall.halfThickness, wall.height);
        for (const OpeningState& o : wall.openings)
            std::printf("    %s %s half %s\n", o.door ? "door" : "window",
                Number(o.position).c_str(), Number(o.width).c_str());
        for (const KeptState& k : wall.kept)
            std::printf("    kept %s %s half %s\n", k.door ? "door" : "window",
                Number(k.position).c_str(), Number(k.halfWidth).c_str());
        for (int side = 0; side < 2; ++side)
            std::printf("    side %d %s\n", side + 1, MaterialText(wall.sides[side]).c_str());
    }
    for (const RoomState& room : design.rooms)
        std::printf("  room %s floor %s\n", OutlineText(room.outline).c_str(),
            MaterialText(room.floor).c_str());
}

// Where each door and window stands, by identity (a placed one by its object, a kept one by its
// model path, which the starting designs make unique): its wall's start and direction and its
// offset along the wall.
struct Place
{
    double x = 0.0;
    double z = 0.0;
    double dx = 0.0;
    double dz = 0.0;
    double offset = 0.0;
};

std::map<std::string, Place> OpeningPlaces(const CDataModel& model)
{
    std::map<std::string, Place> places;
    for (const CWall* wall : model.GetWalls()) {
        Place place;
        place.x = wall->GetStart().x;
        place.z = wall->GetStart().y;
        wall->GetDirection(place.dx, place.dz);
        for (int i = 0; i < wall->GetOpeningCount(); ++i) {
            const auto* opening = static_cast<const CWallOpening*>(wall->GetOpening(i));
            place.offset = opening->GetPosition();
            char key[32];
            std::snprintf(key, sizeof key, "%p", static_cast<const void*>(opening));
            places[key] = place;
        }
        for (const CWall::KeptOpening& kept : wall->KeptOpenings()) {
            // One the wall dropped has no place; the save leaves it out and says so.
            if (kept.lost)
                continue;
            place.offset = kept.position;
            places[KeptFromRecord(kept).path.toStdString()] = place;
        }
    }
    return places;
}

// An edit leaves every door and window it does not drag where it stood: its offset from where its
// wall started stays, through a split, a moved wall end or a new thickness. Whole-unit points off
// the old line (a truncated new start, a bent half) account for about a tenth of a unit; a split
// offset or a moved start the opening does not follow, for up to a unit and more.
std::string CompareOpeningPlaces(const std::map<std::string, Place>& before,
    const std::map<std::string, Place>& after, const void* moved)
{
    constexpr double kTolerance = 0.25;
    char movedKey[32] = "";
    if (moved)
        std::snprintf(movedKey, sizeof movedKey, "%p", moved);
    for (const auto& [key, a] : before) {
        const auto found = after.find(key);
        if (found == after.end() || key == movedKey)
            continue;
        // From where the old wall started, along the old line, or along the wall it stands on now
        // (a half of a split wall bends away from the old line where the split point lies off it):
        // whichever is nearer.
        const Place& b = found->second;
        const double sx = b.x - a.x;
        const double sz = b.z - a.z;
        const double startShift = sx * a.dx + sz * a.dz;
        const double onLine = startShift + b.offset * (b.dx * a.dx + b.dz * a.dz);
        const double onPath = std::copysign(std::hypot(sx, sz), startShift) + b.offset;
        const double along
            = std::fabs(onLine - a.offset) < std::fabs(onPath - a.offset) ? onLine : onPath;
        if (std::fabs(along - a.offset) > kTolerance)
            return "shifted: " + std::string(key[0] == '.' ? "a kept opening" : "an opening")
                + " at " + Number(a.offset) + " on its wall moved to " + Number(along);
    }
    return std::string();
}

// A wall an edit made (a drawn one, the halves of a split one) is at least as long as half its
// thickness: a split at a point in the end cap of a wall leaves a stub lying in its neighbour.
std::string CompareNewWalls(const std::vector<const CWall*>& before, const CDataModel& model)
{
    for (const CWall* wall : model.GetWalls()) {
        if (std::find(before.begin(), before.end(), wall) != before.end())
            continue;
        if (wall->GetLength() < wall->GetHalfThickness())
            return "stub: a new wall " + PointText(wall->GetStart()) + "-"
                + PointText(wall->GetEnd()) + " is shorter than half its thickness, "
                + std::to_string(wall->GetHalfThickness());
    }
    return std::string();
}

// --- materials ----------------------------------------------------------------------------------

// Floors every room and papers both sides of every wall as the user does (a catalogue material
// laid on the surface, turned by the texture bar a few times), each room and wall with a material
// of its own so that one reopened on another surface shows. Larger rooms come first: a floor laid
// takes the material off the floors lying in it. With bareOnly the surfaces that have a material
// keep it.
void LayMaterials(CDataModel& model, const MaterialKit& kit, bool bareOnly)
{
    const std::vector<CRoom*> rooms = model.GetRooms();
    std::vector<size_t> order(rooms.size());
    for (size_t r = 0; r < rooms.size(); ++r)
        order[r] = r;
    std::stable_sort(order.begin(), order.end(),
        [&rooms](size_t a, size_t b) { return rooms[a]->GetArea() > rooms[b]->GetArea(); });
    for (const size_t r : order) {
        const std::vector<CFloor*>& floors = model.GetRoomFloors();
        const auto floor = std::find(floors.begin(), floors.end(), rooms[r]->GetFloor());
        if (floor == floors.end() || (bareOnly && FloorState(*rooms[r]).laid))
            continue;
        SurfaceTarget target;
        target.kind = SurfaceTarget::kFloor;
        target.index = int(floor - floors.begin());
        QList<MaterialInfo> items { kit.floors[r % kit.floors.size()] };
        if (!kit.lay(items, target))
            continue;
        for (size_t turn = 0; turn < r % 3; ++turn)
            TurnSurfaceMaterial(model, target);
    }
    for (size_t w = 0; w < model.GetWalls().size(); ++w) {
        for (const int side : { 1, 2 }) {
            if (bareOnly && IsWallSideTextured(*model.GetWalls()[w], side))
                continue;
            SurfaceTarget target;
            target.kind = SurfaceTarget::kWallSide;
            target.index = int(w);
            target.side = side;
            QList<MaterialInfo> items { kit.papers[(2 * w + size_t(side)) % kit.papers.size()] };
            if (!kit.lay(items, target))
                continue;
            for (size_t turn = 0; turn < (w + size_t(side)) % 3; ++turn)
                TurnSurfaceMaterial(model, target);
        }
    }
}

// The material records an open queued reach the view before anything looks at the document, and
// never reach a later case's document. False when they stopped coming (a hang).
bool DeliverMaterialRecords()
{
    QElapsedTimer timer;
    timer.start();
    while (XMLLoadEventDispatcher::Instance()->PendingCount() > 0) {
        if (timer.elapsed() > 120000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Opens the file and delivers its material records; the failure, or empty.
std::string OpenDesign(CDataModel& model, const QString& path, const char* what)
{
    XMLLoadReport report;
    if (!LoadProject(model, path, report))
        return std::string(what) + report.error.toStdString();
    if (!DeliverMaterialRecords())
        return "hang: the material records of the design were never delivered";
    return std::string();
}

} // namespace

// --- one case -----------------------------------------------------------------------------------

Outcome RunCase(const Case& c, const MaterialKit& kit)
{
    Outcome outcome;
    Workspace space;
    space.WriteModel(kDoorModel);
    space.Write(QStringLiteral("design.xml"), c.design);
    QByteArray saved;
    QStringList leftOut;
    DesignState before;
    {
        Document design;
        outcome.failure = OpenDesign(design.model(), space.Path(QStringLiteral("design.xml")),
            "start: the starting design was refused: ");
        if (!outcome.failure.empty())
            return outcome;
        LayMaterials(design.model(), kit, false);
        const bool trace = std::getenv("WENDMOOR_EDIT_TRACE") != nullptr;
        if (trace)
            TraceDesign("opened", design.model());
        for (const Edit& edit : c.edits) {
            const auto places = OpeningPlaces(design.model());
            const std::vector<const CWall*> walls(
                design.model().GetWalls().begin(), design.model().GetWalls().end());
            const void* moved = nullptr;
            if (ApplyEdit(design.model(), edit, &moved))
                ++outcome.editsRun;
            if (trace)
                TraceDesign(EditText(edit), design.model());
            outcome.failure = CompareOpeningPlaces(places, OpeningPlaces(design.model()), moved);
            if (outcome.failure.empty())
                outcome.failure = CompareNewWalls(walls, design.model());
            if (!outcome.failure.empty()) {
                outcome.failure += " by " + edit[0] + " (" + EditText(edit) + ")";
                return outcome;
            }
        }
        LayMaterials(design.model(), kit, true);
        if (trace)
            TraceDesign("materials laid", design.model());
        saved = WriteXMLProject(design.model(), &leftOut);
        before = Snapshot(design.model());
    }
    for (const RoomState& room : before.rooms)
        outcome.flooredRooms += room.floor.laid ? 1 : 0;
    for (const WallState& wall : before.walls)
        outcome.paperedSides += (wall.sides[0].laid ? 1 : 0) + (wall.sides[1].laid ? 1 : 0);
    space.Write(QStringLiteral("saved.xml"), saved);
    Document reopened;
    outcome.failure = OpenDesign(reopened.model(), space.Path(QStringLiteral("saved.xml")),
        "refused: the saved design did not open: ");
    if (!outcome.failure.empty())
        return outcome;
    if (std::getenv("WENDMOOR_EDIT_TRACE"))
        TraceDesign("reopened", reopened.model());
    outcome.failure = CompareDesigns(before, Snapshot(reopened.model()), leftOut);
    if (outcome.failure.empty())
        outcome.failure = CompareWrittenFloors(saved, before);
    outcome.leftOut = int(leftOut.size());
    return outcome;
}

std::string FailureSignature(const std::string& failure)
{
    static const QRegularExpression edit(QStringLiteral(" \\(.*\\)$"));
    static const QRegularExpression numbers(QStringLiteral("-?[0-9]+(\\.[0-9]+)?(e[-+]?[0-9]+)?"));
    return QString::fromStdString(failure)
        .remove(edit)
        .replace(numbers, QStringLiteral("#"))
        .toStdString();
}

Case SeedCase(std::uint32_t seed)
{
    Random random(seed);
    Case c;
    c.design = MakeDesign(random);
    const int count = random.Int(1, kMaxEdits);
    for (int i = 0; i < count; ++i)
        c.edits.push_back(RandomEdit(random));
    return c;
}

namespace {

// The openings of the design, as (wall, opening) element pairs in file order.
std::vector<std::pair<int, int>> DesignOpenings(const QByteArray& design)
{
    std::vector<std::pair<int, int>> openings;
    tinyxml2::XMLDocument xml;
    xml.Parse(design.constData(), size_t(design.size()));
    int w = 0;
    for (const tinyxml2::XMLElement* wall = xml.RootElement()->FirstChildElement("Wall"); wall;
         wall = wall->NextSiblingElement("Wall"), ++w) {
        int k = 0;
        for (const tinyxml2::XMLElement* e = wall->FirstChildElement(); e;
             e = e->NextSiblingElement()) {
            const std::string name = e->Name();
            if (name == "WallDoor" || name == "WallWindow")
                openings.push_back({ w, k });
            ++k;
        }
    }
    return openings;
}

QByteArray WithoutOpening(const QByteArray& design, std::pair<int, int> which)
{
    tinyxml2::XMLDocument xml;
    xml.Parse(design.constData(), size_t(design.size()));
    tinyxml2::XMLElement* wall = xml.RootElement()->FirstChildElement("Wall");
    for (int w = 0; w < which.first; ++w)
        wall = wall->NextSiblingElement("Wall");
    tinyxml2::XMLElement* e = wall->FirstChildElement();
    for (int k = 0; k < which.second; ++k)
        e = e->NextSiblingElement();
    wall->DeleteChild(e);
    tinyxml2::XMLPrinter printer;
    xml.Print(&printer);
    return QByteArray(printer.CStr(), qsizetype(printer.CStrSize()) - 1);
}

} // namespace

Case Shrink(Case c, const std::string& failure, const MaterialKit& kit)
{
    const std::string signature = FailureSignature(failure);
    const auto stillFails = [&signature, &kit](const Case& candidate) {
        return FailureSignature(RunCase(candidate, kit).failure) == signature;
    };
    for (bool progress = true; progress;) {
        progress = false;
        for (size_t i = c.edits.size(); i-- > 0;) {
            Case candidate = c;
            candidate.edits.erase(candidate.edits.begin() + long(i));
            if (stillFails(candidate)) {
                c = candidate;
                progress = true;
            }
        }
        const auto openings = DesignOpenings(c.design);
        for (size_t i = openings.size(); i-- > 0;) {
            Case candidate = c;
            candidate.design = WithoutOpening(c.design, openings[i]);
            if (stillFails(candidate)) {
                c = candidate;
                progress = true;
            }
        }
    }
    return c;
}

QByteArray CaseText(const Case& c, const std::string& failure)
{
    QByteArray text = "# " + QByteArray::fromStdString(failure) + '\n';
    for (const Edit& edit : c.edits)
        text += QByteArray::fromStdString(EditText(edit)) + '\n';
    return text + "design\n" + c.design;
}

bool ParseCase(const QByteArray& text, Case& c)
{
    const qsizetype design = text.indexOf("\ndesign\n");
    if (design < 0)
        return false;
    for (const QByteArray& line : text.left(design).split('\n')) {
        if (!line.trimmed().isEmpty() && !line.startsWith('#'))
            c.edits.push_back(ParseEdit(line.toStdString()));
    }
    c.design = text.mid(design + 8);
    return true;
}

} // namespace EditReopen
