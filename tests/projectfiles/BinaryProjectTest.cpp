/*
 * Tests turning binary project bytes into a document in two stages. ReadBinaryProject parses bytes
 * against the tags into a BinaryProject or fills a BinaryProjectError, and CommitBinaryProject
 * then moves that project into the data model, listing furniture it could not load. The files come
 * from ProjectBuilder and SquareDesign, and some are patched afterwards at computed byte offsets.
 * The tests cover string table parsing, a full file replacing a fixture design, optional sections,
 * refused files, window subtypes, every cut of a file and stored fuzz inputs.
 */
#include "projectfiles/BinaryProject.h"

#include "BinaryProjectBuilder.h"
#include "RoomRegionCorners.h"
#include "XMLTestSupport.h"
#include "building/Floor.h"
#include "building/Furniture.h"
#include "building/support/DocumentFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace BinaryProjectTest;

namespace {

// The fixture gives every test a workspace holding some model files, a document, a fake scene to
// check what entered the scene, and the last error and dropped-furniture list.
class BinaryProjectFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Only the door, window and chair models are written; the sofa's model is left out so that
        // MissingSofa's entry is dropped. mid(1) strips the leading slash so each path is relative
        // to the workspace.
        for (const char* model : { "/model/door.3ds", "/model/window.3ds", "/model/chair.3ds" })
            m_space.WriteModel(QString::fromLatin1(model).mid(1));
    }

    // Parses and commits the bytes into the document; false with the error when refused.
    bool Open(const QByteArray& bytes, const BinaryProjectTags& tags = Tags())
    {
        BinaryProject project;
        // Parsing happens before anything touches the document, so a refused file returns here
        // with m_document as it was.
        if (!ReadBinaryProject(bytes, tags, project, m_error))
            return false;
        // Each call replaces m_dropped's contents with the furniture entries whose models did not
        // load, as the full-file test checks.
        CommitBinaryProject(m_document.model(), project, m_dropped);
        return true;
    }

    XMLTest::Workspace m_space;
    XMLTest::Document m_document;
    DocumentFixtures::FakeScene m_scene;
    BinaryProjectError m_error;
    QStringList m_dropped;
};

} // namespace

TEST(BinaryProjectStringTable, LinesAreSplitAtTheFirstEqualsSignsWithoutTrimmingTheParts)
{
    struct Case
    {
        const char* name;
        QByteArray text;
        const char* key;
        QString value;
    };
    // The cases show that a line is split on every equals sign and empty parts are skipped: the
    // first part is the key and the second is the value. So "IDS_A==Wall" still maps IDS_A to
    // Wall, and "Wall=ignored" keeps only Wall.
    const Case cases[] = {
        { "plain", "IDS_A=Wall\n", "IDS_A", QStringLiteral("Wall") },
        { "carriage return and blanks around the line", "  IDS_A=Wall \r\n", "IDS_A",
            QStringLiteral("Wall") },
        { "blanks around the equals sign stay", "IDS_A = Wall\n", "IDS_A ",
            QStringLiteral(" Wall") },
        { "a second equals sign ends the value", "IDS_A=Wall=ignored\n", "IDS_A",
            QStringLiteral("Wall") },
        { "empty parts dropped", "IDS_A==Wall\n", "IDS_A", QStringLiteral("Wall") },
        { "later lines replace earlier ones", "IDS_A=Old\nIDS_A=New\n", "IDS_A",
            QStringLiteral("New") },
        { "8-bit text is GB18030", Gb(QStringLiteral("IDS_A=墙体\n")), "IDS_A",
            QStringLiteral("墙体") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QMap<QString, QString> table = ParseStringTable(c.text);
        EXPECT_EQ(table.value(QString::fromLatin1(c.key)), c.value);
    }
    // None of these lines yields two non-empty parts: the first has no equals sign, "=" has no
    // parts, and "IDS_B=" has no value, so no entry is made.
    const QMap<QString, QString> table = ParseStringTable("no equals sign\n=\nIDS_B=\n");
    EXPECT_TRUE(table.isEmpty());
    // A key the table lacks gives the empty tag; tags are the GB18030 bytes of the values.
    const BinaryProjectTags tags = Tags();
    EXPECT_EQ(tags.wall, Gb(QStringLiteral("墙体")));
    // Each of the two Chinese characters encodes to two GB18030 bytes, which gives a four-byte
    // wall tag.
    EXPECT_EQ(tags.wall.size(), 4);
    EXPECT_TRUE(BinaryProjectTags::FromStringTable({}).room.isEmpty());
}

TEST_F(BinaryProjectFile, AFullFileReplacesTheDocument)
{
    // The document starts out with the fixture design so that the checks below can show the file
    // replaces it instead of adding to it.
    XMLTest::BuildFixtureDesign(m_document.model());
    SquareDesign design;
    ASSERT_TRUE(Open(FullFile(design)));
    CDataModel& model = m_document.model();

    CPlanPoint ground[4];
    model.GetDefaultFloor()->GetCorners(ground);
    // Head writes the ground as the pairs (-500,-500), (-500,800), (900,800), (900,-500), so
    // corner 2 is (900, 800).
    EXPECT_EQ(ground[2], CPlanPoint(900, 800));
    EXPECT_EQ(model.GetDefaultFloor()->GetTextureName(), g_szCurrentPath + "/model/ground.jpg");

    ASSERT_EQ(model.GetWalls().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const CWall* wall = model.GetWalls()[i];
        // Walls get the ids 1 to 4 in file order, whatever ids the design's walls held.
        EXPECT_EQ(wall->GetWallId(), int(i) + 1);
        EXPECT_EQ(wall->GetStart(), design.walls()[i]->GetStart());
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(wall->GetCorner(c), design.walls()[i]->GetCorner(c));
        EXPECT_FALSE(wall->GetVertices().empty()) << "wall " << i << " has a mesh";
    }
    // The openings' models loaded and they entered the scene with their walls.
    CHomeObject* door = model.GetWalls()[0]->GetOpening(0);
    ASSERT_NE(door, nullptr);
    EXPECT_FALSE(door->GetVertices().empty());
    EXPECT_TRUE(m_scene.Holds(door));
    EXPECT_TRUE(m_scene.Holds(model.GetWalls()[2]->GetOpening(0)));

    // The room the walls enclose keeps the name and floor texture the file gave it.
    ASSERT_EQ(model.GetRooms().size(), 1u);
    const CRoom* room = model.GetRooms()[0];
    EXPECT_EQ(room->GetName(), QStringLiteral("客厅"));
    // The file gave "/model/oak.jpg", and the room keeps it with a leading dot, unlike the ground
    // texture, which is prefixed with g_szCurrentPath.
    EXPECT_EQ(room->GetFloorTexture(), QStringLiteral("./model/oak.jpg"));
    EXPECT_NE(room->GetFloor(), nullptr);
    EXPECT_NE(room->GetCeiling(), nullptr);

    // The chair loads (its ".3dm" name read as ".3ds"); the sofa's model is missing.
    ASSERT_EQ(model.GetFurniture().size(), 1u);
    const CFurniture* chair = model.GetFurniture().front();
    EXPECT_EQ(chair->GetModelName(), g_szCurrentPath + "/model/chair.3ds");
    EXPECT_DOUBLE_EQ(chair->GetAngle(), 90.0);
    EXPECT_EQ(chair->GetRoom(), room);
    EXPECT_TRUE(m_scene.Holds(chair));
    // The warning's lines are read in a Chinese box: "furniture: " was left in English.
    EXPECT_EQ(m_dropped, QStringList { "家具：" + g_szCurrentPath + "/model/sofa.3ds" });
}

// Regression: a room's region was a raster of its outline, one strip per plan unit of height,
// so a file with one large triangular room record froze the window while it was read.
TEST_F(BinaryProjectFile, LargeTriangularRoomsOpenQuickly)
{
    for (const int size : { 8000, 100000 }) {
        SCOPED_TRACE(size);
        // Centred on the origin: 100,000 units span the whole plan.
        const int h = size / 2;
        const std::vector<CPlanPoint> corners = { { -h, -h }, { h, -h }, { -h, h } };
        std::vector<std::unique_ptr<CWall>> owned;
        std::vector<CWall*> walls;
        for (size_t i = 0; i < corners.size(); ++i) {
            owned.push_back(std::make_unique<CWall>());
            owned.back()->SetEndpoints(corners[i], corners[(i + 1) % 3], CWall::kSquareBoth);
            walls.push_back(owned.back().get());
        }
        for (CWall* wall : walls)
            UpdateWallCorners(walls, wall);
        // The room section holds one record with no floor texture; there is no furniture section.
        ProjectBuilder file;
        file.Head().Walls(walls).Raw(file.tags().room).Int(1);
        file.Room(QStringLiteral("三角"), corners, "");

        ASSERT_TRUE(Open(file.Bytes())) << m_error.refusal.detail.toStdString();
        ASSERT_EQ(m_document.model().GetRooms().size(), 1u);
        CRoom* room = m_document.model().GetRooms()[0];
        EXPECT_EQ(room->GetName(), QStringLiteral("三角"));
        // (-2000,-2000) for size 8000 lies inside, since the interior is where x + y stays at or
        // below zero.
        EXPECT_TRUE(room->ContainsPoint(-size / 4, -size / 4));
        // The region is bounded by kTriangleRoomCorners however large the room, where a raster
        // with a strip per unit would grow with the size.
        EXPECT_GT(RoomRegionCorners(*room), 0);
        EXPECT_LE(RoomRegionCorners(*room), kTriangleRoomCorners);
    }
}

TEST_F(BinaryProjectFile, OptionalSectionsMayBeMissing)
{
    SquareDesign design;
    const BinaryProjectTags tags = Tags();
    struct Case
    {
        const char* name;
        QByteArray bytes;
        size_t rooms;
        size_t furniture;
    };
    ProjectBuilder wallsOnly;
    wallsOnly.Head().Walls(design.walls());
    ProjectBuilder noRooms;
    noRooms.Head()
        .Walls(design.walls())
        .Raw(tags.furniture)
        .Int(1)
        .Furniture(SquareDesign::Chair());
    ProjectBuilder noFurniture;
    noFurniture.Head().Walls(design.walls()).Raw(tags.room).Int(1);
    noFurniture.Room(QStringLiteral("卧室"), SquareDesign::Outline(), "/model/oak.jpg");
    // Without a string table every tag is empty and the records follow each other directly.
    const BinaryProjectTags untagged;
    ProjectBuilder bare(untagged);
    // With every tag empty, the room count 0 and the furniture count 1 follow the walls directly.
    bare.Head().Walls(design.walls()).Int(0).Int(1).Furniture(SquareDesign::Chair());
    ProjectBuilder bareWallsOnly(untagged);
    bareWallsOnly.Head().Walls(design.walls());
    // Every case expects one room, even with no room section, because the four walls enclose one.
    const Case cases[] = {
        // The walls still enclose their room, which the rebuild finds.
        { "ends after the walls", wallsOnly.Bytes(), 1, 0 },
        { "furniture straight after the walls", noRooms.Bytes(), 1, 1 },
        { "rooms without furniture", noFurniture.Bytes(), 1, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Open(c.bytes)) << m_error.refusal.detail.toStdString();
        EXPECT_EQ(m_document.model().GetWalls().size(), 4u);
        EXPECT_EQ(m_document.model().GetRooms().size(), c.rooms);
        EXPECT_EQ(m_document.model().GetFurniture().size(), c.furniture);
    }
    // The case loop only counted rooms, so this reopens the file to check that the name came from
    // the room record.
    ASSERT_TRUE(Open(noFurniture.Bytes()));
    EXPECT_EQ(m_document.model().GetRooms()[0]->GetName(), QStringLiteral("卧室"));

    ASSERT_TRUE(Open(bare.Bytes(), untagged)) << m_error.refusal.detail.toStdString();
    EXPECT_EQ(m_document.model().GetWalls().size(), 4u);
    EXPECT_EQ(m_document.model().GetFurniture().size(), 1u);
    // Untagged sections are missing where the file ends.
    ASSERT_TRUE(Open(bareWallsOnly.Bytes(), untagged)) << m_error.refusal.detail.toStdString();
    EXPECT_EQ(m_document.model().GetWalls().size(), 4u);
    EXPECT_TRUE(m_document.model().GetFurniture().empty());
}

TEST_F(BinaryProjectFile, BadFilesAreRefusedWithoutTouchingTheDocument)
{
    SquareDesign design;
    const BinaryProjectTags tags = Tags();
    const QByteArray full = FullFile(design);
    // This is the offset of the wall count: the title and floor tags, eight 4-byte ground ints,
    // the 4-byte texture length, the 17 bytes of "/model/ground.jpg" and the wall tag.
    const int wallsAt
        = int(tags.title.size() + tags.floor.size()) + 32 + 4 + 17 + int(tags.wall.size());
    using Kind = BinaryProjectError::Kind;
    struct Case
    {
        const char* name;
        QByteArray bytes;
        Kind kind;
    };
    // Each patched copy overwrites one little-endian qint32 in the full file, leaving everything
    // else as FullFile wrote it.
    const auto patched = [&](int at, qint32 value) {
        QByteArray bytes = full;
        qToLittleEndian<qint32>(value, bytes.data() + at);
        return bytes;
    };
    // The first wall record starts after the 4-byte wall count. Its doubles at offsets 56 and 72
    // are those the case names call its direction and a joint; the first wall runs from (0,0) to
    // (400,0).
    const int firstWall = wallsAt + 4;
    const auto patchedDoubles = [&](int at, double x, double z) {
        QByteArray bytes = full;
        qToLittleEndian<double>(x, bytes.data() + at);
        qToLittleEndian<double>(z, bytes.data() + at + 8);
        return bytes;
    };
    // A table that defines only the title tag gives a different title tag, so Head writes a head
    // that the standard tags do not recognise.
    ProjectBuilder otherTitle(BinaryProjectTags::FromStringTable(
        ParseStringTable("IDS_VX_PROJECT_TITLE=Another Format\n")));
    otherTitle.Head();
    ProjectBuilder badRoom;
    badRoom.Head().Walls(design.walls()).Raw(tags.room).Int(1);
    // The 60000 node is checked against the plan, as the case below names it.
    badRoom.Room(QStringLiteral("x"), { { 0, 0 }, { 60000, 0 }, { 0, 10 } }, "");
    ProjectBuilder roomPathOutside;
    roomPathOutside.Head().Walls(design.walls()).Raw(tags.room).Int(1);
    roomPathOutside.Room(QStringLiteral("x"), SquareDesign::Outline(), "/../../etc/passwd");
    // Cuts and bad tags are NotAProject; bad counts, lengths, nodes, paths and wall geometry are
    // Malformed. A length of 1024 on the ground texture path is refused, and so is a count of 5
    // when only four wall records follow.
    const Case cases[] = {
        { "another title", otherTitle.Bytes(), Kind::NotAProject },
        { "nothing at all", QByteArray(), Kind::NotAProject },
        { "no wall tag", full.left(wallsAt - 1), Kind::NotAProject },
        { "negative wall count", patched(wallsAt, -1), Kind::Malformed },
        { "more walls than bytes", patched(wallsAt, 5), Kind::Malformed },
        { "ground texture path too long", patched(wallsAt - 4 - 17 - int(tags.wall.size()), 1024),
            Kind::Malformed },
        { "room node off the plan", badRoom.Bytes(), Kind::Malformed },
        { "room path leaving the folder", roomPathOutside.Bytes(), Kind::Malformed },
        { "wall direction across its end points", patchedDoubles(firstWall + 56, 0.0, 1.0),
            Kind::Malformed },
        { "wall direction reversed", patchedDoubles(firstWall + 56, -1.0, 0.0), Kind::Malformed },
        { "joint along its wall", patchedDoubles(firstWall + 72, 1.0, 1e-12), Kind::Malformed },
    };
    // The fixture design has two walls, and each refused case checks that it still does.
    XMLTest::BuildFixtureDesign(m_document.model());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BinaryProject project;
        EXPECT_FALSE(ReadBinaryProject(c.bytes, tags, project, m_error));
        EXPECT_EQ(m_error.kind, c.kind) << m_error.refusal.detail.toStdString();
        // A refusal leaves the output project without walls as well as failing.
        EXPECT_TRUE(project.walls.empty());
        EXPECT_EQ(m_document.model().GetWalls().size(), 2u);
    }
}

// Older files may hold opening subtypes other than the door's 14 and the window's 15; every one
// of them is read as a window, where the whole file used to be refused.
TEST_F(BinaryProjectFile, OpeningsOfAnyOtherSubtypeAreWindows)
{
    SquareDesign design;
    const QByteArray full = FullFile(design);
    // The window's entry on the third wall: its subtype, then its position 200.
    QByteArray entry(12, '\0');
    qToLittleEndian<qint32>(ObjectType::kWindow, entry.data());
    qToLittleEndian<double>(200.0, entry.data() + 4);
    const int windowAt = int(full.indexOf(entry));
    ASSERT_GT(windowAt, 0);
    const auto* original = static_cast<const CWallWindow*>(design.walls()[2]->GetOpening(0));
    // The values include the neighbours 13 and 16 of the door and window subtypes, as well as zero
    // and negatives.
    for (const qint32 subtype : { 0, 7, 13, 16, -1, 11115 }) {
        SCOPED_TRACE(subtype);
        QByteArray bytes = full;
        qToLittleEndian<qint32>(subtype, bytes.data() + windowAt);
        ASSERT_TRUE(Open(bytes)) << m_error.refusal.detail.toStdString();
        const CWall* wall = m_document.model().GetWalls()[2];
        ASSERT_EQ(wall->GetOpeningCount(), 1);
        ASSERT_EQ(wall->GetOpening(0)->GetSubType(), ObjectType::kWindow);
        const auto* window = static_cast<const CWallWindow*>(wall->GetOpening(0));
        EXPECT_DOUBLE_EQ(window->GetPosition(), 200.0);
        EXPECT_DOUBLE_EQ(window->GetTop(), original->GetTop());
        EXPECT_DOUBLE_EQ(window->GetBottom(), original->GetBottom());
        // Rewriting the window's subtype leaves the door on the first wall read as a door.
        EXPECT_EQ(m_document.model().GetWalls()[0]->GetOpening(0)->GetSubType(), ObjectType::kDoor);
    }
}

// A cut within an optional section's tag leaves that section out, like a file that ends there.
TEST_F(BinaryProjectFile, EveryCutOfAFileIsRefusedUnlessItEndsAtAnOptionalSection)
{
    SquareDesign design;
    const BinaryProjectTags tags = Tags();
    ProjectBuilder upToWalls;
    upToWalls.Head().Walls(design.walls());
    // The head and walls are written exactly as in FullFile, so this length is where the room tag
    // starts in the full file.
    const int wallsEnd = int(upToWalls.Bytes().size());
    const QByteArray full = FullFile(design);
    // The furniture tag is searched for only after the walls, so the walls' bytes cannot give a
    // false match.
    const int roomsEnd = int(full.indexOf(tags.furniture, wallsEnd));
    ASSERT_GT(roomsEnd, wallsEnd);
    for (int length = 0; length < full.size(); ++length) {
        BinaryProject project;
        const bool read = ReadBinaryProject(full.left(length), tags, project, m_error);
        // A cut is readable only when it falls at the first byte of the room or furniture tag or
        // inside it. For example, a cut at wallsEnd is read as a file that ends after its walls,
        // while a cut one byte into the room records is refused.
        const bool atRooms = length >= wallsEnd && length < wallsEnd + tags.room.size();
        const bool atFurniture = length >= roomsEnd && length < roomsEnd + tags.furniture.size();
        ASSERT_EQ(read, atRooms || atFurniture) << "cut at " << length;
    }
}

// Every input the fuzzer of the binary project reader ever stopped on must now be read or refused
// cleanly: a refused one says why and leaves the document empty; a read one commits, every wall
// entering the scene.
TEST_F(BinaryProjectFile, FuzzRegressionInputsAreReadOrRefused)
{
    // The inputs are the files in fuzz-regressions next to this source file, so the test can be
    // run from any working directory.
    const QDir folder(QFileInfo(QStringLiteral(__FILE__)).dir().filePath("fuzz-regressions"));
    const QStringList inputs = folder.entryList(QDir::Files);
    for (const QString& name : inputs) {
        SCOPED_TRACE(name.toStdString());
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Each input gets a new document, so nothing from one input is left in the next one's
        // checks.
        XMLTest::Document document;
        BinaryProject project;
        BinaryProjectError error;
        if (!ReadBinaryProject(file.readAll(), Tags(), project, error)) {
            EXPECT_FALSE(error.refusal.detail.isEmpty());
            EXPECT_TRUE(document.model().GetWalls().empty());
            continue;
        }
        QStringList dropped;
        CommitBinaryProject(document.model(), project, dropped);
        for (CWall* wall : document.model().GetWalls())
            EXPECT_TRUE(m_scene.Holds(wall));
    }
    // The skip comes after the loop, so it only marks the test as skipped when the folder held no
    // inputs.
    if (inputs.isEmpty())
        GTEST_SKIP() << "no fuzz regression inputs in " << folder.path().toStdString();
}
