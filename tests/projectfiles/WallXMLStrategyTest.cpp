/*
 * Tests the XML project loader against one fixture design. Each test writes the saved fixture with
 * one text replaced, loads it into an empty document, and checks the document, the report and the
 * signals and sinks the load feeds. SetUp writes the model files kDoorModel and kChairModel and
 * serializes the design once. Load copies that text, edits it and reads it back through
 * LoadProject. ExpectRefused checks that a bad file is refused as a whole: the load returns false,
 * the error names the cause, the user-facing reason quotes only file text, and no walls or
 * furniture remain.
 */
#include "projectfiles/WallXMLStrategy.h"

#include "building/WallWindow.h"
#include "projectfiles/XMLTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace XMLTest;

namespace {

// The fixture design saved, with one text replaced before it is read.
class WallXMLStrategyTest : public ::testing::Test
{
protected:
    // The model files are written before the design is read, so openings and furniture that name
    // them resolve; removing one afterwards is what makes a load drop that item.
    void SetUp() override
    {
        m_space.WriteModel(kDoorModel);
        m_space.WriteModel(kChairModel);
        // The design is built in a separate Document and only its text is kept, so m_document
        // starts empty in every test.
        Document source;
        BuildFixtureDesign(source.model());
        m_text = WriteXMLProject(source.model());
    }

    // Writes the fixture with `from` replaced by `to` (which must be found) and loads it.
    bool Load(const char* from, const char* to, XMLLoadReport& report)
    {
        // Works on a copy, so m_text stays the unedited fixture for further edits in the same
        // test.
        QByteArray text = m_text;
        // A null `from` loads the fixture unchanged; QByteArray::replace changes every occurrence,
        // so a `from` found several times is edited everywhere.
        if (from) {
            EXPECT_TRUE(text.contains(from)) << from;
            text.replace(from, to);
        }
        // Every call overwrites the same case.xml, so only the latest edit is on disk.
        m_space.Write(QStringLiteral("case.xml"), text);
        return LoadProject(m_document.model(), m_space.Path(QStringLiteral("case.xml")), report);
    }

    // A fixture edit that must refuse the file, naming `reason`, and leave the document empty.
    struct RefusalCase
    {
        // `name` labels the trace, `from` and `to` are the edit, and `reason` is a fragment the
        // error text must contain.
        const char* name;
        const char* from;
        const char* to;
        const char* reason;
    };
    void ExpectRefused(const RefusalCase& c)
    {
        SCOPED_TRACE(c.name);
        XMLLoadReport report;
        EXPECT_FALSE(Load(c.from, c.to, report));
        EXPECT_FALSE(report.error.isEmpty());
        // Both lists empty shows the refusal is whole: nothing read before the fault stays in the
        // document.
        EXPECT_TRUE(m_document.model().GetWalls().empty());
        EXPECT_TRUE(m_document.model().GetFurniture().empty());
        EXPECT_TRUE(report.error.contains(QString::fromUtf8(c.reason))) << qPrintable(report.error);
        // What the user reads is Chinese, naming only what the file names (or should).
        QByteArray text = m_text;
        // The same edit is redone on a second copy so that the original and edited texts can be
        // passed together, letting the reason quote a value the edit either removed or introduced.
        text.replace(c.from, c.to);
        EXPECT_FALSE(report.reason.isEmpty());
        EXPECT_EQ(ForeignWord(report.reason, m_text + text), QString())
            << report.reason.toStdString();
        // Clearing lets the next table case start empty even if this one wrongly loaded.
        m_document.model().Clear();
    }

    Workspace m_space;
    Document m_document;
    QByteArray m_text;
};

} // namespace

TEST_F(WallXMLStrategyTest, MissingViewCenterPutsTheCentreAtTheOrigin)
{
    // A non-zero centre is set first, so reading (0, 0) afterwards shows the load reset it rather
    // than leaving the old value.
    m_document.model().SetViewCentre(55.0, 66.0);
    XMLLoadReport report;
    ASSERT_TRUE(Load("<ViewCenter viewCenterX=\"200\" viewCenterY=\"150\"/>", "", report));
    // Starting at -1 makes an output the call never writes fail the checks.
    double x = -1.0, z = -1.0;
    m_document.model().GetViewCentre(x, z);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(z, 0.0);
}

TEST_F(WallXMLStrategyTest, WallMaterialWithoutAngleGivesBothSidesAngleZero)
{
    int delivered = 0;
    std::vector<WallEvent> sides;
    QObject receiver;
    QObject::connect(XMLLoadEventDispatcher::Instance(),
        &XMLLoadEventDispatcher::wallPaperLoadFinished, &receiver, [&](WallEventPtr* pair) {
            ++delivered;
            sides = { *pair[0], *pair[1] };
        });
    XMLLoadReport report;
    // The material is inserted before the first WallDoor, so it belongs to the first wall, as the
    // last check confirms; each attribute holds one value per side split by ';', and no angle
    // attribute is given.
    ASSERT_TRUE(Load("<WallDoor>",
        "<WallMaterial Face=\"1;2\" Type=\"1;0\" matPath=\".\\tex\\a.jpg,.\\tex\\b.jpg,;\" "
        "texWidth=\"60;10000\" texHeight=\"30;10000\"/><WallDoor>",
        report));
    QCoreApplication::processEvents();
    ASSERT_EQ(delivered, 1);
    ASSERT_EQ(sides.size(), 2u);
    EXPECT_EQ(sides[0].angle, 0.0);
    EXPECT_EQ(sides[1].angle, 0.0);
    EXPECT_EQ(sides[0].face, 1);
    EXPECT_EQ(sides[1].face, 2);
    EXPECT_EQ(sides[0].type, 1);
    EXPECT_EQ(sides[0].texWidth, 60.0);
    EXPECT_EQ(sides[0].texHeight, 30.0);
    // Backslashes come back as forward slashes, and the empty part after ';' gives the second side
    // an empty path.
    EXPECT_EQ(sides[0].matPath, QStringLiteral("./tex/a.jpg,./tex/b.jpg,"));
    EXPECT_EQ(sides[1].matPath, QString());
    EXPECT_EQ(sides[0].wall, m_document.model().GetWalls()[0]);
}

TEST_F(WallXMLStrategyTest, OpeningWhoseModelIsMissingIsDroppedAndReported)
{
    // With the door model gone the load still succeeds: the door is left off its wall,
    // report.dropped gets one line naming the model file and the wall, and the bill stays empty.
    QFile::remove(m_space.Path(kDoorModel));
    XMLLoadReport report;
    ASSERT_TRUE(Load(nullptr, nullptr, report));
    ASSERT_EQ(m_document.model().GetWalls().size(), 2u);
    EXPECT_EQ(m_document.model().GetWalls()[0]->GetOpeningCount(), 0);
    ASSERT_EQ(report.dropped.size(), 1);
    EXPECT_TRUE(report.dropped[0].contains(kDoorModel));
    EXPECT_TRUE(report.dropped[0].startsWith(QStringLiteral("墙 1 的门："))) << report.dropped[0].toStdString();
    EXPECT_TRUE(m_document.model().m_furnitureList.GetItems().isEmpty());
}

TEST_F(WallXMLStrategyTest, TwoDoorsOfOneModelMakeOneBillEntryCountingTwo)
{
    // A JSON description beside the door model supplies its name, price and category for the bill
    // entry and the product records.
    m_space.Write(QStringLiteral("./model/d1/door.json"),
        R"({"id": "d1", "name": "木门", "price": "800", "categoryname": "门"})");
    std::vector<XMLProductRecord> products;
    // The sink is installed only for this load and reset to nullptr right after, so later tests
    // receive no records.
    SetXMLProductSink([&](const XMLProductRecord& product) { products.push_back(product); });
    // The second door goes on the second wall.
    const char* door = "<doorOrWindowInWall points=\"0 300 \"/>";
    // The replacement keeps the original element and appends a door after it, so the door lands on
    // the wall that element belongs to.
    const std::string second = std::string(door)
        + "<WallDoor><position>150</position><width>70</width><bottom>0</bottom>"
          "<height>200</height><filePath>./model/d1/door.3ds</filePath></WallDoor>";
    XMLLoadReport report;
    ASSERT_TRUE(Load(door, second.c_str(), report));
    SetXMLProductSink(nullptr);
    EXPECT_EQ(m_document.model().GetWalls()[0]->GetOpeningCount(), 1);
    EXPECT_EQ(m_document.model().GetWalls()[1]->GetOpeningCount(), 1);
    const QList<MaterialInfo>& bill = m_document.model().m_furnitureList.GetItems();
    ASSERT_EQ(bill.size(), 1);
    EXPECT_EQ(bill[0].m_count, 2);
    EXPECT_EQ(bill[0].m_name, QStringLiteral("木门"));
    EXPECT_EQ(bill[0].m_material, QStringLiteral("待定..."));
    ASSERT_EQ(products.size(), 2u);
    // The bill merges both doors into one entry, while the sink hears each door separately with
    // the same id.
    EXPECT_EQ(products[0].id, products[1].id);
    EXPECT_EQ(products[0].description.value(QStringLiteral("price")), QStringLiteral("800"));
}

// Files that break the format are refused whole, leaving an empty document.
TEST_F(WallXMLStrategyTest, MalformedFilesAreRefused)
{
    // Eleven doors inserted before a wall's closing tag exceed the ten-opening limit; replace
    // edits every '</Wall>', so every wall receives them.
    std::string elevenDoors;
    for (int i = 0; i < 11; ++i)
        elevenDoors += "<WallDoor><position>200</position><width>70</width><bottom>0</bottom>"
                       "<height>200</height><filePath>./model/d1/door.3ds</filePath></WallDoor>";
    const std::string elevenOpenings = elevenDoors + "</Wall>";
    // A room naming walls 0 and 1 is appended before the root's closing tag; the fixture's walls
    // enclose no room, which the expected reason reflects.
    const std::string room = "<Room><RelatedWallIds ids=\"0 1 \"/><Floor matPath=\"\" Type=\"0\" "
                             "texWidth=\"60\" texHeight=\"60\"/></Room></WendmoorProject>";
    // Several cases delete an element by replacing it with an empty string. In points, 0 130 270
    // 400 ascends in pairs and ends at the wall's length of 400, so swapping two values, ending at
    // 500, or leaving an odd count each fail with the reason 'ascend'.
    const RefusalCase cases[] = {
        { "more than ten openings", "</Wall>", elevenOpenings.c_str(), "more than ten openings" },
        { "room when no room exists", "</WendmoorProject>", room.c_str(), "enclose none" },
        { "non-numeric thickness", "<thickness>15</thickness>", "<thickness>abc</thickness>",
            "thickness" },
        { "decimal comma", "<startPoint x=\"0\" y=\"0\"/>", "<startPoint x=\"0,5\" y=\"0\"/>",
            "startPoint" },
        { "missing length", "<length>400</length>", "", "length" },
        { "missing height", "<height>300</height>", "", "height" },
        { "descending boundaries", "points=\"0 130 270 400 \"", "points=\"0 270 130 400 \"",
            "ascend" },
        { "boundary past the wall", "points=\"0 130 270 400 \"", "points=\"0 130 270 500 \"",
            "ascend" },
        { "odd boundary count", "points=\"0 130 270 400 \"", "points=\"0 130 400 \"", "ascend" },
        { "non-numeric boundary", "points=\"0 130 270 400 \"", "points=\"0 1x0 270 400 \"", "1x0" },
        { "door beyond the wall", "<position>200</position>", "<position>390</position>",
            "beyond the wall" },
        { "missing door width", "<width>70</width>", "", "WallDoor" },
        { "furniture angle text", "<yAngle>90</yAngle>", "<yAngle>ninety</yAngle>", "Furniture 1" },
        { "furniture centre missing", "<center x=\"100\" y=\"40\" z=\"150\"/>", "", "Furniture 1" },
        { "view centre text", "viewCenterX=\"200\"", "viewCenterX=\"middle\"", "ViewCenter" },
        { "not well-formed", "</WendmoorProject>", "", "XML_ERROR" },
        { "another root", "WendmoorProject", "OtherProject", "root element" },
        { "wall material with one part", "<WallDoor>",
            "<WallMaterial Face=\"1\" Type=\"0\" matPath=\"a.jpg,\" texWidth=\"1\" "
            "texHeight=\"1\"/><WallDoor>",
            "two parts" },
    };
    // ExpectRefused clears the document after each case, so the cases run independently within one
    // fixture.
    for (const RefusalCase& c : cases)
        ExpectRefused(c);
}

// The commit refuses a file naming rooms its walls do not enclose, and clears what it added.
TEST_F(WallXMLStrategyTest, RefusedRoomsLeaveTheDocumentEmpty)
{
    // Besides walls and furniture, this checks that the bill is empty after the refusal.
    const std::string room = "<Room><RelatedWallIds ids=\"0 1 \"/><Floor matPath=\"\" Type=\"0\" "
                             "texWidth=\"60\" texHeight=\"60\"/></Room></WendmoorProject>";
    XMLLoadReport report;
    EXPECT_FALSE(Load("</WendmoorProject>", room.c_str(), report));
    EXPECT_TRUE(m_document.model().GetWalls().empty());
    EXPECT_TRUE(m_document.model().GetFurniture().empty());
    EXPECT_TRUE(m_document.model().m_furnitureList.GetItems().isEmpty());
}

TEST_F(WallXMLStrategyTest, PathsLeavingTheWorkingFolderAreRefusedAndReported)
{
    XMLLoadReport report;
    // A path whose '..' segments leave the project folder does not refuse the file: the load
    // succeeds, the door is left off its wall, and the dropped line quotes the path as written.
    ASSERT_TRUE(Load("<filePath>./model/d1/door.3ds</filePath>",
        "<filePath>../../etc/door.3ds</filePath>", report));
    EXPECT_EQ(m_document.model().GetWalls()[0]->GetOpeningCount(), 0);
    ASSERT_EQ(report.dropped.size(), 1);
    EXPECT_TRUE(report.dropped[0].contains(QStringLiteral("../../etc/door.3ds")));
}

// Numbers that parse but lie beyond what a home can hold used to load: a joint direction of
// 1e-300 stopped a debug build while the wall mesh was built, 1e300 overflowed a conversion to
// int, a view centre of 1e300 put the camera at infinity, and negative or zero sizes loaded as
// they stood. Each now refuses the file with the element and field named.
TEST_F(WallXMLStrategyTest, NumbersBeyondThePlanOrNotPositiveSizesAreRefused)
{
    // A window added after each WallDoor, with a TOP placeholder; its bottom is 90, so a top of 80
    // lies under it.
    const std::string window = "</WallDoor><WallWindow><position>330</position><width>40</width>"
                               "<top>TOP</top><bottom>90</bottom>"
                               "<filePath>./model/d1/door.3ds</filePath></WallWindow>";
    const auto withWindowTop = [&window](const char* top) {
        std::string text = window;
        // find locates the placeholder, and 3 is its length.
        text.replace(text.find("TOP"), 3, top);
        return text;
    };
    // A two-sided material with the given texWidth pair and sound heights and angles, inserted
    // before the first WallDoor.
    const auto wallMaterial = [](const char* widths) {
        return std::string("<WallMaterial Face=\"1;2\" Type=\"0;0\" matPath=\"a.jpg,;\" "
                           "texWidth=\"")
            + widths + "\" texHeight=\"60;10000\" angle=\"0;0\"/><WallDoor>";
    };
    // These cases expect the error to name the floor value rather than the enclosure the room
    // fails.
    const auto floor = [](const char* width) {
        return std::string("<Room><RelatedWallIds ids=\"0 1 \"/><Floor matPath=\"\" Type=\"0\" "
                           "texWidth=\"")
            + width + "\" texHeight=\"60\"/></Room></WendmoorProject>";
    };
    // Controls: the same elements with sound numbers load.
    {
        // One report is reused across the three loads; each Clear empties the document before the
        // next load.
        XMLLoadReport report;
        const std::string top = withWindowTop("250");
        ASSERT_TRUE(Load("</WallDoor>", top.c_str(), report)) << qPrintable(report.error);
        // Two openings: the fixture's door and the added window.
        EXPECT_EQ(m_document.model().GetWalls()[0]->GetOpeningCount(), 2);
        m_document.model().Clear();
        const std::string material = wallMaterial("60;10000");
        ASSERT_TRUE(Load("<WallDoor>", material.c_str(), report)) << qPrintable(report.error);
        m_document.model().Clear();
        // A corner a unit off where the six-digit joint puts it stays where it was saved.
        ASSERT_TRUE(
            Load("<cornerPoint x=\"385\" y=\"14\"/>", "<cornerPoint x=\"386\" y=\"14\"/>", report))
            << qPrintable(report.error);
        EXPECT_EQ(m_document.model().GetWalls()[0]->GetCorner(2), CPlanPoint(386, 14));
        m_document.model().Clear();
    }

    // Named strings keep the c_str pointers in the table valid while the loop runs.
    const std::string windowHigh = withWindowTop("1e300");
    const std::string windowLow = withWindowTop("-1e300");
    const std::string windowUnderBottom = withWindowTop("80");
    const std::string materialZero = wallMaterial("0;10000");
    const std::string materialNegative = wallMaterial("60;-60");
    const std::string floorNegative = floor("-60");
    const std::string floorHuge = floor("1e300");
    // Each expected reason names the wall, opening, furniture or room by number, then the field.
    const RefusalCase cases[] = {
        { "joint direction 1e-300", "<side1 x=\"0\" y=\"-1\"/>", "<side1 x=\"0\" y=\"1e-300\"/>",
            "Wall 1: side1" },
        { "joint direction 1e300", "<side1 x=\"0\" y=\"-1\"/>", "<side1 x=\"0\" y=\"1e300\"/>",
            "Wall 1: side1" },
        { "view centre 1e300", "viewCenterX=\"200\"", "viewCenterX=\"1e300\"", "ViewCenter" },
        { "door height 1e300", "<height>210</height>", "<height>1e300</height>",
            "Wall 1 WallDoor: height" },
        { "door height -210", "<height>210</height>", "<height>-210</height>",
            "Wall 1 WallDoor: height" },
        { "window top 1e300", "</WallDoor>", windowHigh.c_str(), "Wall 1 WallWindow: top" },
        { "window top -1e300", "</WallDoor>", windowLow.c_str(), "Wall 1 WallWindow: top" },
        { "window top under its bottom", "</WallDoor>", windowUnderBottom.c_str(),
            "Wall 1 WallWindow: top" },
        { "door position 1e300", "<position>200</position>", "<position>1e300</position>",
            "Wall 1 WallDoor: position" },
        { "furniture width -120", "<width>120</width>", "<width>-120</width>", "Furniture 1" },
        { "furniture width 0", "<width>120</width>", "<width>0</width>", "Furniture 1" },
        { "furniture height 1e300", "<height>80</height>", "<height>1e300</height>",
            "Furniture 1" },
        { "furniture centre 1e300", "<center x=\"100\"", "<center x=\"1e300\"", "Furniture 1" },
        { "wall corner at INT_MAX", "<cornerPoint x=\"385\" y=\"14\"/>",
            "<cornerPoint x=\"2147483647\" y=\"14\"/>", "cornerPoint beyond the plan" },
        { "wall corner off its joint", "<cornerPoint x=\"385\" y=\"14\"/>",
            "<cornerPoint x=\"385\" y=\"40\"/>",
            "Wall 1: cornerPoint does not lie on the sideSlope" },
        { "wall normal 1e300", "<normal p1=\"1\" p2=\"0\"/>", "<normal p1=\"1e300\" p2=\"0\"/>",
            "Wall 1: normal" },
        { "wall texture width 0", "<WallDoor>", materialZero.c_str(), "texWidth" },
        { "wall texture width negative", "<WallDoor>", materialNegative.c_str(), "texWidth" },
        { "floor texture width negative", "</WendmoorProject>", floorNegative.c_str(),
            "Room 1: Floor" },
        { "floor texture width 1e300", "</WendmoorProject>", floorHuge.c_str(), "Room 1: Floor" },
    };
    // Each case loads from the unedited fixture text and ends with an empty document.
    for (const RefusalCase& c : cases)
        ExpectRefused(c);
}

// Values the editing setters limit used to be passed through them on load: a window reaching
// the top of its wall (the user may lower a wall under its windows) loaded as top 0 and bottom 0,
// and the save wrote a project that never opened again; a door higher than its wall or narrower
// than the editor's doors changed silently. Whatever opens keeps its values, saves them and
// opens again with them.
TEST_F(WallXMLStrategyTest, OpeningValuesOpenSaveAndOpenAgainAsTheyWereRead)
{
    struct Case
    {
        const char* name;
        const char* from;
        const char* to;
        bool door;
        double width;
        // `third` carries a door's height or a window's top, chosen by `door`.
        double third; // door: height, window: top
        double bottom;
    };
    const auto window = [](const char* top, const char* bottom) {
        return std::string("</WallDoor><WallWindow><position>330</position><width>40</width>"
                           "<top>")
            + top + "</top><bottom>" + bottom
            + "</bottom><filePath>./model/d1/door.3ds</filePath></WallWindow>";
    };
    // Each window sits at a limit against the wall height of 300 or its own bottom: top at 300,
    // above it, within 1 of it, within 1 of the bottom, or a bottom under 1.
    const std::string atTheTop = window("300", "90");
    const std::string aboveTheTop = window("350", "299.5");
    const std::string justUnder = window("299.5", "90");
    const std::string lowAndThin = window("0.5", "0");
    const std::string bottomUnderOne = window("120", "0.5");
    const Case cases[] = {
        { "window top at the wall's height", "</WallDoor>", atTheTop.c_str(), false, 40, 300, 90 },
        { "window above the wall", "</WallDoor>", aboveTheTop.c_str(), false, 40, 350, 299.5 },
        { "window top above height - 1", "</WallDoor>", justUnder.c_str(), false, 40, 299.5, 90 },
        { "window top within 1 of bottom", "</WallDoor>", lowAndThin.c_str(), false, 40, 0.5, 0 },
        { "window bottom under 1", "</WallDoor>", bottomUnderOne.c_str(), false, 40, 120, 0.5 },
        { "door higher than its wall", "<height>210</height>", "<height>400</height>", true, 70,
            400, 0 },
        { "door narrower than the editor's", "<width>70</width>", "<width>50</width>", true, 50,
            210, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the last opening on the first wall whose kind matches the case and checks width,
        // then height or top, then bottom, exactly as written.
        const auto expectValues = [&c](CDataModel& model) {
            ASSERT_FALSE(model.GetWalls().empty());
            const CWall* wall = model.GetWalls()[0];
            const CWallOpening* found = nullptr;
            for (int i = 0; i < wall->GetOpeningCount(); ++i) {
                const auto* opening = static_cast<const CWallOpening*>(wall->GetOpening(i));
                if ((opening->GetSubType() == ObjectType::kDoor) == c.door)
                    found = opening;
            }
            ASSERT_NE(found, nullptr);
            EXPECT_DOUBLE_EQ(found->GetWidth(), c.width);
            if (c.door) {
                const auto* door = static_cast<const CWallDoor*>(found);
                EXPECT_DOUBLE_EQ(door->GetHeight(), c.third);
                EXPECT_DOUBLE_EQ(door->GetBottom(), c.bottom);
            } else {
                const auto* window = static_cast<const CWallWindow*>(found);
                EXPECT_DOUBLE_EQ(window->GetTop(), c.third);
                EXPECT_DOUBLE_EQ(window->GetBottom(), c.bottom);
            }
        };
        XMLLoadReport report;
        ASSERT_TRUE(Load(c.from, c.to, report)) << qPrintable(report.error);
        expectValues(m_document.model());
        // Round trip: save, clear, load the saved text, check the same values, then save again;
        // equal bytes show the second save changed nothing.
        const QByteArray saved = WriteXMLProject(m_document.model());
        m_document.model().Clear();
        m_space.Write(QStringLiteral("saved.xml"), saved);
        ASSERT_TRUE(
            LoadProject(m_document.model(), m_space.Path(QStringLiteral("saved.xml")), report))
            << qPrintable(report.error);
        expectValues(m_document.model());
        EXPECT_EQ(WriteXMLProject(m_document.model()), saved);
        m_document.model().Clear();
    }
}
