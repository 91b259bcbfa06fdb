/*
 * Writes each room's floor settings into the project XML and reads them back. A room is identified
 * by the text of its related walls: the sorted positions of those walls in the model's wall list,
 * each followed by a blank. Saving builds one position lookup and orders the rooms so that rooms
 * sharing a text come out in the order an open would match them, then writes one Room element per
 * room. load turns each non-empty Room element into a record and refuses malformed floor
 * attributes. applyRecords computes every room's text, matches records to rooms with assignRooms,
 * and posts one floor-material event per matched floor.
 */
#include "projectfiles/RoomXMLStrategy.h"

#include "building/DataModel.h"
#include "building/Floor.h"
#include "building/Room.h"
#include "building/Wall.h"
#include "projectfiles/XMLNumbers.h"

#include <QStringList>
#include <QtDebug>

#include <tinyxml2.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>

RoomXMLStrategy::RoomXMLStrategy(CDataModel& model, QObject* parent)
    : XMLStrategy(model, parent)
{
}

RoomXMLStrategy::~RoomXMLStrategy() = default;

namespace {

// The position of each wall in the list, looked up by the wall: pairs ordered by wall and
// position, so a wall listed twice answers with its first position.
class WallPositions
{
public:
    // Pairs of (wall, position) are sorted once, so each lookup costs a binary search instead of a
    // scan of the wall list.
    explicit WallPositions(const std::vector<CWall*>& walls)
    {
        m_entries.reserve(walls.size());
        for (size_t i = 0; i < walls.size(); ++i)
            m_entries.emplace_back(walls[i], int(i));
        std::sort(m_entries.begin(), m_entries.end(), Before);
    }

    // The first position of the wall, or -1 when the list does not hold it.
    int Find(const CWall* wall) const
    {
        // Searching with the smallest int finds the first entry of that wall, which holds its
        // lowest position because ties sort by position. Example: walls [A, B, A] give the entries
        // (A,0), (A,2), (B,1) in pointer order, and Find(A) returns 0.
        const auto it = std::lower_bound(m_entries.begin(), m_entries.end(),
            Entry(wall, std::numeric_limits<int>::min()), Before);
        return it != m_entries.end() && it->first == wall ? it->second : -1;
    }

private:
    using Entry = std::pair<const CWall*, int>;

    static bool Before(const Entry& a, const Entry& b)
    {
        if (a.first != b.first)
            return std::less<const CWall*>()(a.first, b.first);
        return a.second < b.second;
    }

    std::vector<Entry> m_entries;
};

WallPositions PositionsOf(const std::vector<CWall*>& walls)
{
    return WallPositions(walls);
}

// The decimal digits of a position followed by a blank, as QString::number writes them.
void AppendPosition(std::string& text, int position)
{
    // Twelve characters cover the ten digits of a 32-bit unsigned value. Example: 305 is written
    // as "305 ".
    char digits[12];
    size_t at = sizeof digits;
    unsigned value = static_cast<unsigned>(position); // positions are never negative
    do {
        digits[--at] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    text.append(digits + at, sizeof digits - at);
    text.push_back(' ');
}

QString IdsText(
    const CRoom& room, const WallPositions& positions, std::vector<int>& ids, std::string& digits)
{
    // Null walls and walls missing from the list are dropped. Example: related walls at positions
    // 7 and 2, plus one unlisted wall, give ids [2, 7] and the text "2 7 ", trailing blank
    // included. The ids and digits buffers are passed in so a caller can reuse them room after
    // room.
    ids.clear();
    for (const CWall* wall : room.GetRelatedWalls()) {
        const int position = wall ? positions.Find(wall) : -1;
        if (position >= 0)
            ids.push_back(position);
    }
    std::sort(ids.begin(), ids.end());
    digits.clear();
    for (int id : ids)
        AppendPosition(digits, id);
    // The text holds only digits and blanks, so Latin-1 is exact.
    return QString::fromLatin1(digits.data(), qsizetype(digits.size()));
}

QString IdsText(const CRoom& room, const WallPositions& positions)
{
    std::vector<int> ids;
    std::string digits;
    return IdsText(room, positions, ids, digits);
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
    // Every path is followed by a comma, the last one included. Example: two items give "a,b,",
    // which load later splits into three pieces.
    for (const MaterialInfo& item : floor.GetCatalogueItems())
        text += ProjectPathForSaving(item.m_filePath) + u',';
    return text;
}

tinyxml2::XMLElement* RoomXMLStrategy::save(tinyxml2::XMLElement* root)
{
    // The lookup is built once per save and shared by RoomsInSavingOrder and saveOne. It is reset
    // afterwards, so saveOne called on its own falls back to wallIdsText. RoomsInSavingOrder
    // dereferences it and must run only in between.
    m_pPositions = std::make_unique<WallPositionMap>(PositionsOf(m_model.GetWalls()));
    for (CRoom* room : RoomsInSavingOrder()) {
        // Null rooms are skipped. A room without a floor still gets a Room element, left empty by
        // saveOne.
        if (room)
            saveOne(room, root->InsertNewChildElement("Room"));
    }
    m_pPositions.reset();
    return root;
}

std::vector<CRoom*> RoomXMLStrategy::RoomsInSavingOrder() const
{
    // Records of equal wall-id texts go at open to the rooms of that text in the order the open
    // finds them, which after edits need not be the document's: such rooms are written in that
    // order, each group in the places its rooms had.
    std::vector<CRoom*> rooms = m_model.GetRooms();
    std::unordered_map<QString, std::vector<size_t>> byText;
    for (size_t i = 0; i < rooms.size(); ++i) {
        // Only rooms with a floor are grouped, because the others are written empty and produce no
        // record on open.
        if (rooms[i] && rooms[i]->GetFloor())
            byText[IdsText(*rooms[i], *m_pPositions)].push_back(i);
    }
    std::vector<int> fresh;
    for (const auto& [text, places] : byText) {
        if (places.size() < 2)
            continue;
        // FreshRoomOrder is computed lazily, only once some text is shared by two or more rooms.
        if (fresh.empty())
            fresh = FreshRoomOrder(m_model);
        std::vector<size_t> sorted = places;
        // A room no open would find keeps its place after those it would.
        std::stable_sort(sorted.begin(), sorted.end(), [&fresh](size_t a, size_t b) {
            // The unsigned cast sorts negative orders last. Example: places [1, 4, 6] with fresh
            // orders 2, 0 and -1 sort to [4, 1, 6], so rooms[1] becomes document room 4, rooms[4]
            // becomes room 1, and rooms[6] stays room 6.
            return unsigned(fresh[a]) < unsigned(fresh[b]);
        });
        const std::vector<CRoom*>& document = m_model.GetRooms();
        for (size_t k = 0; k < places.size(); ++k)
            rooms[places[k]] = document[sorted[k]];
    }
    return rooms;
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
    // Type comes from the first catalogue item, or 0 when there is none.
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
        return Refuse(NotParsedRefusal());
    int index = 0;
    for (const tinyxml2::XMLElement* element = root->FirstChildElement("Room"); element;
         element = element->NextSiblingElement("Room"), ++index) {
        // Stopping discards every record read so far, not just this one.
        if (StopRequested(element)) {
            m_aRecord.clear();
            return false;
        }
        // A room saved without a floor is written empty and names nothing.
        if (!element->FirstChildElement())
            continue;
        // index counts every Room element, empty ones included, so it matches the element's
        // position in the file.
        m_owner = { XMLOwner::Kind::Room, index };
        XMLRoomRecord record;
        record.line = element->GetLineNum();
        if (const tinyxml2::XMLElement* ids = element->FirstChildElement("RelatedWallIds")) {
            record.hasIds = true;
            record.ids = XmlAttributeText(ids, "ids");
        }
        if (const tinyxml2::XMLElement* floor = element->FirstChildElement("Floor")) {
            RoomEvent& event = record.floor;
            record.hasFloor = true;
            // Any refusal clears m_aRecord, so one bad floor drops every room read before it.
            const auto refuse = [&](XMLProblem problem, const char* attribute) {
                m_aRecord.clear();
                return Refuse(problem, element, "Floor", attribute);
            };
            // Type and angle are checked only when present. texWidth and texHeight are read in
            // every case, so a failure to read them refuses the file.
            if (floor->Attribute("Type") && !XmlAttributeInt(floor, "Type", event.type))
                return refuse(XMLProblem::NotAWholeNumber, "Type");
            if (!XmlAttributeDouble(floor, "texWidth", event.texWidth))
                return refuse(XMLProblem::NotANumber, "texWidth");
            if (!XmlAttributeDouble(floor, "texHeight", event.texHeight))
                return refuse(XMLProblem::NotANumber, "texHeight");
            if (floor->Attribute("angle") && !XmlAttributeDouble(floor, "angle", event.angle))
                return refuse(XMLProblem::NotANumber, "angle");
            // A floor without tiles is written with size 0.
            const auto tileSize = [](double size) { return size == 0.0 || IsPlanSize(size); };
            if (!tileSize(event.texWidth))
                return refuse(XMLProblem::OutOfRange, "texWidth");
            if (!tileSize(event.texHeight))
                return refuse(XMLProblem::OutOfRange, "texHeight");
            if (!IsPlanCoordinate(event.angle))
                return refuse(XMLProblem::BeyondThePlan, "angle");
            QStringList pieces = XmlAttributeText(floor, "matPath").split(u',');
            for (QString& piece : pieces) {
                QString normalised;
                // One piece that fails to normalise empties the whole material list. The room is
                // noted once in dropped, and matPath becomes empty.
                if (!NormalisePath(piece, normalised)) {
                    m_report.dropped.append(
                        QStringLiteral("房间 %1 的地面材质：%2").arg(index + 1).arg(piece.trimmed()));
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

std::vector<int> RoomXMLStrategy::assignRooms(
    const std::vector<XMLRoomRecord>& records, const std::vector<QString>& roomTexts)
{
    // The rooms of each text in list order, and how many records of that text came so far.
    std::unordered_map<QString, std::vector<int>> roomsByText;
    roomsByText.reserve(roomTexts.size());
    // The k-th record of a text goes to the k-th room of that text, in list order. Example: with
    // room texts ["1 2 ", "3 ", "1 2 "] and three records with ids "1 2 ", the records go to rooms
    // 0 and 2, and the third is unmatched.
    for (size_t i = 0; i < roomTexts.size(); ++i)
        roomsByText[roomTexts[i]].push_back(int(i));
    std::unordered_map<QString, size_t> recordsOfText;

    constexpr int kUnmatched = -2;
    std::vector<int> assigned(records.size(), -1);
    bool roomZeroMatched = false;
    for (size_t r = 0; r < records.size(); ++r) {
        const XMLRoomRecord& record = records[r];
        int room = kUnmatched;
        if (record.hasIds) {
            // The count advances before the floor check, so a record without a floor still uses up
            // a room of its text.
            const size_t k = recordsOfText[record.ids]++;
            const auto found = roomsByText.find(record.ids);
            if (found != roomsByText.end() && k < found->second.size())
                room = found->second[k];
        }
        if (!record.hasFloor)
            continue;
        assigned[r] = room;
        roomZeroMatched = roomZeroMatched || room == 0;
    }
    // Room 0 takes one floor that found no room, unless it has its own: a floor another record
    // gave it is never replaced.
    bool roomZeroTaken = roomZeroMatched || roomTexts.empty();
    for (int& room : assigned) {
        if (room != kUnmatched)
            continue;
        // Only the first unmatched floor can take room 0. Example: if room 0 was already matched,
        // every unmatched floor gets -1.
        room = roomZeroTaken ? -1 : 0;
        roomZeroTaken = true;
    }
    return assigned;
}

bool RoomXMLStrategy::applyRecords(
    const std::vector<XMLRoomRecord>& records, XMLLoadReport& report) const
{
    if (records.empty())
        return true;
    const std::vector<CRoom*>& rooms = m_model.GetRooms();
    if (rooms.empty()) {
        // Records with no rooms to receive them are refused, naming the line of the first record.
        report.Refuse(XMLRoomsWithoutRoomsRefusal(records.front().line));
        return false;
    }
    // Each room's text once: a project has many rooms and records.
    const WallPositions positions = PositionsOf(m_model.GetWalls());
    std::vector<QString> texts;
    texts.reserve(rooms.size());
    std::vector<int> ids;
    std::string digits;
    for (const CRoom* room : rooms)
        texts.push_back(room ? IdsText(*room, positions, ids, digits) : QString());
    const std::vector<int> assigned = assignRooms(records, texts);
    // The generation is read once, so every event posted here carries the same value.
    const std::uint64_t generation = CurrentDocumentGeneration();
    for (size_t r = 0; r < records.size(); ++r) {
        const XMLRoomRecord& record = records[r];
        if (!record.hasFloor)
            continue;
        // An unassigned floor is only logged and skipped; the load still succeeds.
        if (assigned[r] < 0) {
            qInfo().noquote() << "XML project: the floor of the Room element at line" << record.line
                              << "is dropped: its ids" << ('"' + record.ids + '"')
                              << "match no room, and room 0 has a floor already";
            continue;
        }
        RoomEvent event = record.floor;
        event.roomIndex = assigned[r];
        event.generation = generation;
        XMLLoadEventDispatcher::Instance()->PostFloorMaterial(event);
    }
    return true;
}
