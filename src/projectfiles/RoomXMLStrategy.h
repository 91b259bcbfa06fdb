#pragma once

#include "projectfiles/XMLEvents.h"
#include "projectfiles/XMLStrategy.h"

#include <memory>
#include <vector>

class CFloor;
class CRoom;
class CWall;

// One "Room" element as read: which walls it names and its floor's material.
struct XMLRoomRecord
{
    bool hasIds = false;
    QString ids;
    bool hasFloor = false;
    RoomEvent floor; // roomIndex is set when the record is matched
    int line = 0; // of the "Room" element
};

// Rooms and their floors. The rooms themselves are rebuilt from the walls; the file only says
// which floor material goes on which room.
class RoomXMLStrategy : public XMLStrategy
{
    Q_OBJECT

public:
    explicit RoomXMLStrategy(CDataModel& model, QObject* parent = nullptr);
    ~RoomXMLStrategy() override;

    // Reads the "Room" elements into records (empty ones are skipped). False when the file is
    // refused or the load was stopped.
    bool load(const tinyxml2::XMLElement* root) override;
    // One "Room" per room of the document: empty for a room without a floor.
    tinyxml2::XMLElement* save(tinyxml2::XMLElement* root) override;
    tinyxml2::XMLElement* saveOne(CObject* object, tinyxml2::XMLElement* element) override;

    // GUI thread, after the walls are in the document and the rooms were rebuilt: matches each
    // record with a room and posts its floor material. False (with the reason in the report)
    // when the file names rooms but the document has none.
    bool applyRecords(const std::vector<XMLRoomRecord>& records, XMLLoadReport& report) const;

    // The positions in the wall list of the room's related walls, ascending, each followed by a
    // blank (a wall under two edges is listed twice).
    static QString wallIdsText(const CRoom& room, const std::vector<CWall*>& walls);
    // The floor's "matPath": each item's file path followed by ",".
    static QString floorMaterialText(CFloor& floor);
    // The room each record's floor goes to (-1: dropped), given the wallIdsText of every room.
    // Records with equal ids go to the rooms with that text in order: the k-th such record to the
    // k-th such room. A record that finds no room (no ids, a text no room has, or more records
    // than rooms with its text) goes to room 0 when no record of room 0's own matched it and no
    // other such record went there first; otherwise it is dropped. Records without a floor get
    // -1 but still count among the records of their text.
    static std::vector<int> assignRooms(
        const std::vector<XMLRoomRecord>& records, const std::vector<QString>& roomTexts);

    std::vector<XMLRoomRecord>& Records() { return m_aRecord; }

    // Wall positions while saving, so each room's text does not map the whole wall list again.
    struct WallPositionMap;

private:
    // The document's rooms in the order their records are written (while saving).
    std::vector<CRoom*> RoomsInSavingOrder() const;

    std::vector<XMLRoomRecord> m_aRecord;
    std::unique_ptr<WallPositionMap> m_pPositions;
};
