#include "projectfiles/RoomXMLStrategy.h"

#include "building/DataModel.h"
#include "building/Floor.h"
#include "building/Room.h"
#include "building/Wall.h"
#include "projectfiles/XMLNumbers.h"

#include <QStringList>

#include <tinyxml2.h>

#include <algorithm>
#include <unordered_map>

RoomXMLStrategy::RoomXMLStrategy(CDataModel& model, QObject* parent)
    : XMLStrategy(model, parent)
{
}

RoomXMLStrategy::~RoomXMLStrategy() = default;

namespace {

using WallPositions = std::unordered_map<const CWall*, int>;

WallPositions PositionsOf(const std::vector<CWall*>& walls)
{
    WallPositions positions;
    positions.reserve(walls.size());
    for (size_t i = 0; i < walls.size(); ++i)
        positions.emplace(walls[i], int(i));
    return positions;
}

QString IdsText(const CRoom& room, const WallPositions& positions)
{
    std::vector<int> ids;
    for (const CWall* wall : room.GetRelatedWalls()) {
        auto found = wall ? positions.find(wall) : positions.end();
        if (found != positions.end())
            ids.push_back(found->second);
    }
    std::stable_sort(ids.begin(), ids.end());
    QString text;
    for (int id : ids)
        text += QString::number(id) + u' ';
    return text;
}

} // namespace

struct RoomXMLStrategy::WallPositionMap : WallPositions
{
    WallPositionMap(WallPositions positions)
        : WallPositions(std::move(positions))
    {
    }
};

QString RoomXMLStrategy::wallIdsText(const CRoom& room, const std::vector<CWall*>& walls)
{
    return IdsText(room, PositionsOf(walls));
}

QString RoomXMLStrategy::floorMaterialText(CFloor& floor)
{
    QString text;
    for (const MaterialInfo& item : floor.GetCatalogueItems())
        text += ProjectPathForSaving(item.m_filePath) + u',';
    return text;
}

tinyxml2::XMLElement* RoomXMLStrategy::save(tinyxml2::XMLElement* root)
{
    m_pPositions = std::make_unique<WallPositionMap>(PositionsOf(m_model.GetWalls()));
    for (CRoom* room : m_model.GetRooms()) {
        if (room)
            saveOne(room, root->InsertNewChildElement("Room"));
    }
    m_pPositions.reset();
    return root;
}

tinyxml2::XMLElement* RoomXMLStrategy::saveOne(CObject* object, tinyxml2::XMLElement* element)
{
    auto* room = dynamic_cast<CRoom*>(object);
    if (!room || !room->GetFloor())
        return element;
    CFloor& floor = *room->GetFloor();
    element->InsertNewChildElement("RelatedWallIds")
        ->SetAttribute("ids",
            (m_pPositions ? IdsText(*room, *m_pPositions) : wallIdsText(*room, m_model.GetWalls()))
                .toUtf8()
                .constData());
    tinyxml2::XMLElement* floorElement = element->InsertNewChildElement("Floor");
    const QList<MaterialInfo>& items = floor.GetCatalogueItems();
    XmlSetText(floorElement, "matPath", floorMaterialText(floor));
    XmlSetInt(floorElement, "Type", items.isEmpty() ? 0 : items.first().m_nPatternKind);
    double width = 0.0;
    double height = 0.0;
    room->GetFloorTileSize(width, height);
    XmlSetG6(floorElement, "texWidth", width);
    XmlSetG6(floorElement, "texHeight", height);
    XmlSetG6(floorElement, "angle", floor.GetTextureAngle());
    return element;
}

bool RoomXMLStrategy::load(const tinyxml2::XMLElement* root)
{
    if (!root)
        return Refuse(QStringLiteral("no root element"));
    int index = 0;
    for (const tinyxml2::XMLElement* element = root->FirstChildElement("Room"); element;
         element = element->NextSiblingElement("Room"), ++index) {
        if (StopRequested()) {
            m_aRecord.clear();
            return false;
        }
        // A room saved without a floor is written empty and names nothing.
        if (!element->FirstChildElement())
            continue;
        const QString label = QStringLiteral("Room %1").arg(index + 1);
        XMLRoomRecord record;
        if (const tinyxml2::XMLElement* ids = element->FirstChildElement("RelatedWallIds")) {
            record.hasIds = true;
            record.ids = XmlAttributeText(ids, "ids");
        }
        if (const tinyxml2::XMLElement* floor = element->FirstChildElement("Floor")) {
            RoomEvent& event = record.floor;
            record.hasFloor = true;
            if ((floor->Attribute("Type") && !XmlAttributeInt(floor, "Type", event.type))
                || !XmlAttributeDouble(floor, "texWidth", event.texWidth)
                || !XmlAttributeDouble(floor, "texHeight", event.texHeight)
                || (floor->Attribute("angle")
                    && !XmlAttributeDouble(floor, "angle", event.angle))) {
                m_aRecord.clear();
                return Refuse(label + QStringLiteral(": Floor numbers missing or malformed"));
            }
            QStringList pieces = XmlAttributeText(floor, "matPath").split(u',');
            for (QString& piece : pieces) {
                QString normalised;
                if (!NormalisePath(piece, normalised)) {
                    m_report.dropped.append(label + QStringLiteral(": ") + piece.trimmed());
                    pieces.clear();
                    break;
                }
                piece = normalised;
            }
            event.matPath = pieces.join(u',');
        }
        m_aRecord.push_back(record);
    }
    return true;
}

int RoomXMLStrategy::matchRoom(
    const XMLRoomRecord& record, const std::vector<CRoom*>& rooms, const std::vector<CWall*>& walls)
{
    if (!record.hasIds)
        return 0;
    for (size_t i = 0; i < rooms.size(); ++i) {
        if (rooms[i] && wallIdsText(*rooms[i], walls) == record.ids)
            return int(i);
    }
    return 0;
}

bool RoomXMLStrategy::applyRecords(
    const std::vector<XMLRoomRecord>& records, XMLLoadReport& report) const
{
    if (records.empty())
        return true;
    const std::vector<CRoom*>& rooms = m_model.GetRooms();
    if (rooms.empty()) {
        report.error = QStringLiteral("the file names rooms, but its walls enclose none");
        return false;
    }
    // Each room's text once: a project has many rooms and every record is compared with each.
    const WallPositions positions = PositionsOf(m_model.GetWalls());
    std::vector<QString> roomTexts;
    roomTexts.reserve(rooms.size());
    for (const CRoom* room : rooms)
        roomTexts.push_back(room ? IdsText(*room, positions) : QString());
    const std::uint64_t generation = CurrentDocumentGeneration();
    for (const XMLRoomRecord& record : records) {
        if (!record.hasFloor)
            continue;
        RoomEvent event = record.floor;
        event.roomIndex = 0;
        for (size_t i = 0; record.hasIds && i < rooms.size(); ++i) {
            if (rooms[i] && roomTexts[i] == record.ids) {
                event.roomIndex = int(i);
                break;
            }
        }
        event.generation = generation;
        XMLLoadEventDispatcher::Instance()->PostFloorMaterial(event);
    }
    return true;
}
