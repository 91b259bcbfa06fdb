#include "projectfiles/RoomXMLStrategy.h"

#include "building/Floor.h"
#include "building/Room.h"
#include "projectfiles/XMLTestSupport.h"
#include "projectfiles/support/XMLRoomFloors.h"

#include <tinyxml2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

using namespace XMLTest;

namespace {

// Walls from (x1, z1) to (x2, z2) with their joints, then the rooms.
template <size_t N> void BuildWalls(CDataModel& model, const int (&points)[N][4])
{
    for (const auto& p : points) {
        auto* wall = new CWall();
        wall->SetEndpoints(CPlanPoint(p[0], p[1]), CPlanPoint(p[2], p[3]), CWall::kSquareBoth);
        model.AddWall(wall);
    }
    for (CWall* wall : model.GetWalls())
        UpdateWallCorners(model.GetWalls(), wall);
    RebuildRooms(model);
}

// Two rooms side by side: a 800 x 300 rectangle split by a wall at x = 400.
void BuildTwoRooms(CDataModel& model)
{
    const int points[][4] = { { 0, 0, 400, 0 }, { 400, 0, 800, 0 }, { 800, 0, 800, 300 },
        { 800, 300, 400, 300 }, { 400, 300, 0, 300 }, { 0, 300, 0, 0 }, { 400, 0, 400, 300 } };
    BuildWalls(model, points);
}

class RoomXMLStrategyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BuildTwoRooms(m_source.model());
        ASSERT_EQ(m_source.model().GetRooms().size(), 2u);
        m_text = WriteXMLProject(m_source.model());
        QObject::connect(XMLLoadEventDispatcher::Instance(),
            &XMLLoadEventDispatcher::floorLoadFinished, &m_receiver,
            [this](RoomEvent* floor) { m_floors.push_back(*floor); });
    }

    bool Load(const QByteArray& text)
    {
        m_space.Write(QStringLiteral("rooms.xml"), text);
        XMLLoadReport report;
        const bool loaded
            = LoadProject(m_loaded.model(), m_space.Path(QStringLiteral("rooms.xml")), report);
        QCoreApplication::processEvents();
        return loaded;
    }

    Workspace m_space;
    Document m_source;
    QByteArray m_text;
    Document m_loaded;
    QObject m_receiver;
    std::vector<RoomEvent> m_floors;
};

} // namespace

TEST_F(RoomXMLStrategyTest, WritesEachRoomsWallPositions)
{
    tinyxml2::XMLDocument xml;
    ASSERT_EQ(xml.Parse(m_text.constData(), size_t(m_text.size())), tinyxml2::XML_SUCCESS);
    const std::vector<CRoom*>& rooms = m_source.model().GetRooms();
    const auto* room = xml.RootElement()->FirstChildElement("Room");
    for (const CRoom* source : rooms) {
        ASSERT_NE(room, nullptr);
        ASSERT_NE(source->GetFloor(), nullptr);
        const QString ids
            = QString::fromUtf8(room->FirstChildElement("RelatedWallIds")->Attribute("ids"));
        EXPECT_EQ(ids, RoomXMLStrategy::wallIdsText(*source, m_source.model().GetWalls()));
        EXPECT_TRUE(ids.endsWith(u' '));
        EXPECT_TRUE(ids.contains(QStringLiteral("6 "))) << qPrintable(ids); // the middle wall
        EXPECT_STREQ(room->FirstChildElement("Floor")->Attribute("matPath"), "");
        room = room->NextSiblingElement("Room");
    }
}

TEST_F(RoomXMLStrategyTest, FloorsGoToTheRoomsTheirWallsName)
{
    ASSERT_TRUE(Load(m_text));
    ASSERT_EQ(m_loaded.model().GetRooms().size(), 2u);
    ASSERT_EQ(m_floors.size(), 2u);
    EXPECT_EQ(m_floors[0].roomIndex, 0);
    EXPECT_EQ(m_floors[1].roomIndex, 1);
}

// Fault: a record matching no room put its floor on room 0 even when room 0's own record had
// given it one, so another room's floor replaced the user's.
TEST_F(RoomXMLStrategyTest, UnmatchedRecordTakesRoomZeroOnlyWhenItHasNoFloorOfItsOwn)
{
    struct Case
    {
        const char* name;
        int unmatched; // the record whose ids name no room, -1 for none
        std::map<int, QString> expected; // room index -> its floor
    };
    const QString first = QStringLiteral("./model/f0/f0.jpg,");
    const QString second = QStringLiteral("./model/f1/f1.jpg,");
    const Case cases[] = {
        { "unmatched, room 0 matched", 1, { { 0, first } } },
        { "unmatched, room 0 unmatched", 0, { { 0, first }, { 1, second } } },
        { "all matched", -1, { { 0, first }, { 1, second } } },
    };
    LayFloorOnEveryRoom(m_source.model());
    const QByteArray text = WriteXMLProject(m_source.model());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tinyxml2::XMLDocument xml;
        ASSERT_EQ(xml.Parse(text.constData(), size_t(text.size())), tinyxml2::XML_SUCCESS);
        tinyxml2::XMLElement* room = xml.RootElement()->FirstChildElement("Room");
        for (int i = 0; i < c.unmatched; ++i)
            room = room->NextSiblingElement("Room");
        if (c.unmatched >= 0) {
            room->FirstChildElement("RelatedWallIds")->SetAttribute("ids", "17 18 ");
            room->FirstChildElement("Floor")->DeleteAttribute("angle");
        }
        tinyxml2::XMLPrinter printer;
        xml.Print(&printer);
        m_floors.clear();
        m_loaded.model().Clear();
        ASSERT_TRUE(Load(QByteArray(printer.CStr())));
        std::map<int, QString> floors;
        for (const RoomEvent& floor : m_floors) {
            EXPECT_TRUE(floors.emplace(floor.roomIndex, floor.matPath).second)
                << "two floors on room " << floor.roomIndex;
            EXPECT_EQ(floor.angle, 0.0);
        }
        EXPECT_EQ(floors, c.expected);
    }
}

TEST_F(RoomXMLStrategyTest, EmptyRoomElementsAreSkipped)
{
    QByteArray text = m_text;
    text.replace("</WendmoorProject>", "<Room/></WendmoorProject>");
    ASSERT_TRUE(Load(text));
    EXPECT_EQ(m_floors.size(), 2u);

    // Without walls an empty Room names nothing, so the file still loads.
    Document empty;
    m_space.Write(QStringLiteral("empty.xml"),
        "<?xml version=\"1.0\"?><WendmoorProject><Room/></WendmoorProject>");
    XMLLoadReport report;
    EXPECT_TRUE(LoadProject(empty.model(), m_space.Path(QStringLiteral("empty.xml")), report));
}

// A file without Room elements still gets its rooms from the walls.
TEST_F(RoomXMLStrategyTest, RoomsAreRebuiltWithoutRoomElements)
{
    QByteArray text = m_text;
    const int first = text.indexOf("<Room>");
    const int end = text.indexOf("</WendmoorProject>");
    text.remove(first, end - first);
    ASSERT_TRUE(Load(text));
    EXPECT_EQ(m_loaded.model().GetRooms().size(), 2u);
    EXPECT_TRUE(m_floors.empty());
}

// Records are looked up by their text: the order of the Room elements does not matter.
TEST_F(RoomXMLStrategyTest, RecordsInAnotherOrderStillFindTheirRooms)
{
    tinyxml2::XMLDocument xml;
    ASSERT_EQ(xml.Parse(m_text.constData(), size_t(m_text.size())), tinyxml2::XML_SUCCESS);
    tinyxml2::XMLElement* root = xml.RootElement();
    tinyxml2::XMLElement* first = root->FirstChildElement("Room");
    ASSERT_NE(first->NextSiblingElement("Room"), nullptr);
    root->InsertEndChild(first); // the first room's record now comes last
    tinyxml2::XMLPrinter printer;
    xml.Print(&printer);
    ASSERT_TRUE(Load(QByteArray(printer.CStr())));
    ASSERT_EQ(m_floors.size(), 2u);
    EXPECT_EQ(m_floors[0].roomIndex, 1);
    EXPECT_EQ(m_floors[1].roomIndex, 0);
}

// Positions of two and more digits are written in full, ascending as numbers, not as text.
TEST(RoomXMLStrategyIdsTest, WallPositionsOfSeveralDigits)
{
    Document document;
    CDataModel& model = document.model();
    // Six loose walls first: the rooms' walls sit at positions 6 to 12, the divider at 12.
    for (int i = 0; i < 6; ++i) {
        auto* wall = new CWall();
        wall->SetEndpoints(
            CPlanPoint(2000 + 100 * i, 0), CPlanPoint(2000 + 100 * i, 50), CWall::kSquareBoth);
        model.AddWall(wall);
    }
    BuildTwoRooms(model);
    ASSERT_EQ(model.GetRooms().size(), 2u);
    const std::vector<CWall*>& walls = model.GetWalls();
    ASSERT_EQ(walls.size(), 13u);
    for (const CRoom* room : model.GetRooms()) {
        std::vector<int> positions;
        for (const CWall* wall : room->GetRelatedWalls())
            positions.push_back(int(std::find(walls.begin(), walls.end(), wall) - walls.begin()));
        std::sort(positions.begin(), positions.end());
        QString expected;
        for (int position : positions)
            expected += QString::number(position) + u' ';
        EXPECT_EQ(RoomXMLStrategy::wallIdsText(*room, walls), expected);
        EXPECT_TRUE(expected.endsWith(QStringLiteral(" 12 "))) << qPrintable(expected);
    }
}

TEST(RoomXMLStrategyAssignTest, RecordsGoToTheRoomsOfTheirText)
{
    struct Record
    {
        const char* ids; // null: no RelatedWallIds
        bool floor;
    };
    struct Case
    {
        const char* name;
        std::vector<Record> records;
        std::vector<int> expected;
    };
    // Rooms 0 and 2 are on the same walls.
    const std::vector<QString> texts = { QStringLiteral("0 1 "), QStringLiteral("2 3 "),
        QStringLiteral("0 1 "), QStringLiteral("4 ") };
    const Case cases[] = {
        { "different texts", { { "4 ", true }, { "2 3 ", true } }, { 3, 1 } },
        { "equal texts in order", { { "0 1 ", true }, { "0 1 ", true } }, { 0, 2 } },
        { "more records than rooms of the text",
            { { "0 1 ", true }, { "0 1 ", true }, { "0 1 ", true } }, { 0, 2, -1 } },
        { "unmatched before room 0's own", { { "9 ", true }, { "0 1 ", true } }, { -1, 0 } },
        { "two unmatched, room 0 free", { { "9 ", true }, { "8 ", true }, { "2 3 ", true } },
            { 0, -1, 1 } },
        { "no ids, room 0 free", { { nullptr, true }, { "4 ", true } }, { 0, 3 } },
        { "a record without a floor counts among its text", { { "0 1 ", false }, { "0 1 ", true } },
            { -1, 2 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<XMLRoomRecord> records;
        for (const Record& r : c.records) {
            XMLRoomRecord record;
            record.hasIds = r.ids != nullptr;
            record.ids = QString::fromLatin1(r.ids);
            record.hasFloor = r.floor;
            records.push_back(record);
        }
        EXPECT_EQ(RoomXMLStrategy::assignRooms(records, texts), c.expected);
    }
}

namespace {

// Two rooms on the same walls (the room finder makes them where a wall end lies a unit or two off
// a joint): a partition whose start lies 2 off the joint of the top wall's halves, and a slanted
// wall from inside the left room to that start.
void BuildRoomsOfEqualTexts(CDataModel& model)
{
    const int points[][4] = { { 235, -187, 711, -187 }, { 711, -187, 949, -187 },
        { 949, -187, 1162, -187 }, { 1162, -187, 1162, 654 }, { 1162, 654, 949, 654 },
        { 949, 654, 711, 654 }, { 711, 654, 235, 654 }, { 235, 654, 235, -187 },
        { 711, -185, 711, 654 }, { 949, -187, 949, 654 }, { 590, 3, 711, -185 } };
    BuildWalls(model, points);
    std::map<QString, int> roomsOfText;
    for (const CRoom* room : model.GetRooms())
        ++roomsOfText[RoomXMLStrategy::wallIdsText(*room, model.GetWalls())];
    const bool equalTexts = std::any_of(roomsOfText.begin(), roomsOfText.end(),
        [](const std::pair<const QString, int>& entry) { return entry.second > 1; });
    ASSERT_TRUE(equalTexts) << "the design no longer holds two rooms on the same walls";
}

} // namespace

// Fault: two rooms on the same walls write records with equal texts; both went to the first of
// the rooms at the open, and the other reopened bare.
TEST(RoomXMLStrategyEqualTextsTest, RecordsWithEqualTextsGoToTheirRoomsInOrder)
{
    Workspace space;
    Document source;
    CDataModel& model = source.model();
    BuildRoomsOfEqualTexts(model);
    LayFloorOnEveryRoom(model);
    Document reopened;
    ExpectEveryRoomKeepsItsFloor(model, reopened.model(), space);
}

// Fault: edits keep the rooms that stay in their places and add new ones at the end, so the
// document's rooms of one text can stand in another order than an open finds them in: their
// floors were swapped at the open.
TEST(RoomXMLStrategyEqualTextsTest, RecordsOfEqualTextsFollowTheOrderAnOpenFindsTheirRoomsIn)
{
    Workspace space;
    Document source;
    CDataModel& model = source.model();
    BuildRoomsOfEqualTexts(model);
    std::reverse(model.m_aRoom.begin(), model.m_aRoom.end());
    LayFloorOnEveryRoom(model);
    Document reopened;
    ExpectEveryRoomKeepsItsFloor(model, reopened.model(), space);
}
