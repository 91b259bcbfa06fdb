#include "projectfiles/XMLProject.h"

#include "RoomRegionCorners.h"
#include "projectfiles/GridDesign.h"
#include "projectfiles/XMLNumbers.h"
#include "projectfiles/XMLStrategy.h"
#include "projectfiles/XMLTestSupport.h"
#include "projectfiles/support/XMLProjectValues.h"
#include "support/FuzzRegressions.h"

#include "building/Floor.h"
#include "building/OpeningModel.h"
#include "building/Room.h"
#include "building/WallDoor.h"
#include "building/WallJoining.h"
#include "building/WallWindow.h"

#include <tinyxml2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace XMLTest;

namespace {

std::vector<std::string> ChildNames(const tinyxml2::XMLElement* element)
{
    std::vector<std::string> names;
    for (const auto* child = element->FirstChildElement(); child;
         child = child->NextSiblingElement())
        names.emplace_back(child->Name());
    return names;
}

double G6(double value)
{
    double rounded = 0.0;
    ParseXmlDouble(FormatG6(value).c_str(), rounded);
    return rounded;
}

// Writes the project text beside the door model into the space and opens it into the design. With
// a refusal, expects the open refused with a message naming it; else expects it opened. True when
// it opened.
bool OpenOneWallProject(Workspace& space, const QByteArray& text, Document& design,
    XMLLoadReport& report, const char* refusal)
{
    space.WriteModel(kDoorModel);
    space.Write(QStringLiteral("project.xml"), text);
    const bool opened
        = LoadProject(design.model(), space.Path(QStringLiteral("project.xml")), report);
    if (refusal) {
        EXPECT_FALSE(opened);
        EXPECT_TRUE(report.error.contains(QLatin1String(refusal))) << report.error.toStdString();
        return false;
    }
    EXPECT_TRUE(opened) << report.error.toStdString();
    return opened;
}

class XMLProjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_space.WriteModel(kDoorModel);
        m_space.WriteModel(kChairModel);
        BuildFixtureDesign(m_document.model());
        m_saved = WriteXMLProject(m_document.model());
        ASSERT_EQ(m_xml.Parse(m_saved.constData(), size_t(m_saved.size())), tinyxml2::XML_SUCCESS);
    }

    Workspace m_space;
    Document m_document;
    QByteArray m_saved;
    tinyxml2::XMLDocument m_xml;
};

} // namespace

TEST_F(XMLProjectTest, WritesTheElementsInFileOrder)
{
    EXPECT_TRUE(m_saved.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
    const tinyxml2::XMLElement* root = m_xml.RootElement();
    ASSERT_STREQ(root->Name(), "WendmoorProject");
    const tinyxml2::XMLAttribute* first = root->FirstAttribute();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->Name(), "xmlns:xsi");
    EXPECT_STREQ(first->Value(), "http://www.w3.org/2001/XMLSchema-instance");
    ASSERT_NE(first->Next(), nullptr);
    EXPECT_STREQ(first->Next()->Name(), "xsi:noNamespaceSchemaLocation");
    EXPECT_STREQ(first->Next()->Value(), "index1.xsd");

    // Two walls at a corner enclose no room, so no Room element follows.
    EXPECT_EQ(
        ChildNames(root), (std::vector<std::string> { "Wall", "Wall", "ViewCenter", "Furniture" }));
    const auto* wall = root->FirstChildElement("Wall");
    EXPECT_EQ(ChildNames(wall),
        (std::vector<std::string> { "startPoint", "endPoint", "thickness", "length", "cornerPoint",
            "cornerPoint", "cornerPoint", "cornerPoint", "cornerPoint", "sideSlope", "height",
            "normal", "doorOrWindowInWall", "WallDoor" }));
    EXPECT_EQ(ChildNames(wall->FirstChildElement("WallDoor")),
        (std::vector<std::string> { "position", "width", "bottom", "height", "filePath" }));
    EXPECT_EQ(ChildNames(root->FirstChildElement("Furniture")),
        (std::vector<std::string> {
            "center", "yAngle", "width", "bottom", "length", "height", "filePath" }));
    // Four blanks of indent per level.
    EXPECT_TRUE(m_saved.contains("\n    <Wall>\n        <startPoint x=\"0\" y=\"0\"/>"));
}

TEST_F(XMLProjectTest, WritesNumbersInTheFileForms)
{
    const tinyxml2::XMLElement* root = m_xml.RootElement();
    const auto* wall = root->FirstChildElement("Wall");
    EXPECT_STREQ(wall->FirstChildElement("thickness")->GetText(), "15");
    EXPECT_STREQ(wall->FirstChildElement("length")->GetText(), "400");
    EXPECT_STREQ(wall->FirstChildElement("height")->GetText(), "300");
    EXPECT_STREQ(
        wall->FirstChildElement("doorOrWindowInWall")->Attribute("points"), "0 130 270 400 ");
    EXPECT_STREQ(wall->NextSiblingElement("Wall")
                     ->FirstChildElement("doorOrWindowInWall")
                     ->Attribute("points"),
        "0 300 ");

    // Square start, mitred end at (400, 0) (the wall truncates the mitre offset), then c0 again.
    struct Corner
    {
        int x;
        int y;
    };
    const Corner expected[] = { { 0, -15 }, { 0, 15 }, { 385, 14 }, { 414, -14 }, { 0, -15 } };
    const CWall* source = m_document.model().GetWalls()[0];
    const auto* corner = wall->FirstChildElement("cornerPoint");
    for (int i = 0; i < CWall::kCornerCount; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(corner, nullptr);
        EXPECT_EQ(corner->IntAttribute("x"), expected[i].x);
        EXPECT_EQ(corner->IntAttribute("y"), expected[i].y);
        EXPECT_EQ(
            CPlanPoint(corner->IntAttribute("x"), corner->IntAttribute("y")), source->GetCorner(i));
        corner = corner->NextSiblingElement("cornerPoint");
    }
    const auto* door = wall->FirstChildElement("WallDoor");
    EXPECT_STREQ(door->FirstChildElement("position")->GetText(), "200");
    EXPECT_STREQ(door->FirstChildElement("width")->GetText(), "70");
    EXPECT_STREQ(door->FirstChildElement("bottom")->GetText(), "0");
    EXPECT_STREQ(door->FirstChildElement("filePath")->GetText(), "./model/d1/door.3ds");

    const auto* centre = root->FirstChildElement("ViewCenter");
    EXPECT_STREQ(centre->Attribute("viewCenterX"), "200");
    EXPECT_STREQ(centre->Attribute("viewCenterY"), "150");

    // Length goes into "width" and width into "length".
    const auto* chair = root->FirstChildElement("Furniture");
    EXPECT_STREQ(chair->FirstChildElement("width")->GetText(), "120");
    EXPECT_STREQ(chair->FirstChildElement("length")->GetText(), "60");
    EXPECT_STREQ(chair->FirstChildElement("yAngle")->GetText(), "90");
    EXPECT_STREQ(chair->FirstChildElement("center")->Attribute("z"), "150");
}

TEST_F(XMLProjectTest, ReadsBackWhatItWrote)
{
    const QString path = m_space.Path(QStringLiteral("fixture.xml"));
    m_space.Write(QStringLiteral("fixture.xml"), m_saved);
    CDataModel& original = m_document.model();
    std::vector<CWall*> before = original.GetWalls();

    Document reloaded;
    XMLLoadReport report;
    ASSERT_TRUE(LoadProject(reloaded.model(), path, report)) << report.error.toStdString();
    EXPECT_TRUE(report.dropped.isEmpty());
    const std::vector<CWall*>& after = reloaded.model().GetWalls();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i]->GetStart(), before[i]->GetStart());
        EXPECT_EQ(after[i]->GetEnd(), before[i]->GetEnd());
        EXPECT_EQ(after[i]->GetHalfThickness(), before[i]->GetHalfThickness());
        EXPECT_EQ(after[i]->GetHeight(), before[i]->GetHeight());
        for (int c = 0; c < CWall::kCornerCount; ++c)
            EXPECT_EQ(after[i]->GetCorner(c), before[i]->GetCorner(c)) << "corner " << c;
        for (int end = 0; end < 2; ++end) {
            double a[2], b[2];
            after[i]->GetJoint(end, a);
            before[i]->GetJoint(end, b);
            EXPECT_DOUBLE_EQ(a[0], G6(b[0]));
            EXPECT_DOUBLE_EQ(a[1], G6(b[1]));
        }
        ASSERT_EQ(after[i]->GetOpeningCount(), before[i]->GetOpeningCount());
        for (int b = 0; b < 2 * after[i]->GetOpeningCount() + 2; ++b)
            EXPECT_DOUBLE_EQ(after[i]->GetBoundary(b), G6(before[i]->GetBoundary(b)));
    }
    auto* door = dynamic_cast<CWallDoor*>(after[0]->GetOpening(0));
    ASSERT_NE(door, nullptr);
    auto* oldDoor = dynamic_cast<CWallDoor*>(before[0]->GetOpening(0));
    EXPECT_DOUBLE_EQ(door->GetPosition(), 200.0);
    EXPECT_DOUBLE_EQ(door->GetWidth(), 70.0);
    EXPECT_DOUBLE_EQ(door->GetHeight(), G6(oldDoor->GetHeight()));
    EXPECT_EQ(door->GetModelPath(), kDoorModel);
    EXPECT_FALSE(door->GetVertices().empty());

    ASSERT_EQ(reloaded.model().GetFurniture().size(), 1u);
    CFurniture* chair = reloaded.model().GetFurniture().front();
    EXPECT_DOUBLE_EQ(chair->GetLength(), 120.0);
    EXPECT_DOUBLE_EQ(chair->GetWidth(), 60.0);
    EXPECT_DOUBLE_EQ(chair->GetHeight(), 80.0);
    EXPECT_DOUBLE_EQ(chair->GetAngle(), 90.0);
    double x, y, z;
    chair->GetPosition(x, y, z);
    EXPECT_DOUBLE_EQ(x, 100.0);
    EXPECT_DOUBLE_EQ(y, 40.0);
    EXPECT_DOUBLE_EQ(z, 150.0);
    EXPECT_EQ(chair->GetModelName(), kChairModel);

    double cx = -1.0, cz = -1.0;
    reloaded.model().GetViewCentre(cx, cz);
    EXPECT_EQ(cx, 200.0);
    EXPECT_EQ(cz, 150.0);
    EXPECT_EQ(reloaded.model().GetProjectPath(), path);

    // Saved again, the reloaded design gives the same file.
    EXPECT_EQ(WriteXMLProject(reloaded.model()), m_saved);
}

// Regression: doors, windows and furniture whose models were missing vanished from the document,
// and the next save wrote the project without them.
TEST_F(XMLProjectTest, ElementsOpenedWithoutTheirModelsAreSavedAsReadAndComeBackWithThem)
{
    const QString path = m_space.Path(QStringLiteral("fixture.xml"));
    m_space.Write(QStringLiteral("fixture.xml"), m_saved);
    const QByteArray doorModel = m_space.Read(kDoorModel);
    const QByteArray chairModel = m_space.Read(kChairModel);
    QFile::remove(m_space.Path(kDoorModel));
    QFile::remove(m_space.Path(kChairModel));

    Document without;
    XMLLoadReport report;
    ASSERT_TRUE(LoadProject(without.model(), path, report)) << report.error.toStdString();
    EXPECT_EQ(report.dropped.size(), 2);
    EXPECT_EQ(ElementCounts(without.model()), (std::array<std::size_t, 4> { 2, 0, 0, 0 }));
    const QByteArray resaved = WriteXMLProject(without.model());
    tinyxml2::XMLDocument xml;
    ASSERT_EQ(xml.Parse(resaved.constData(), size_t(resaved.size())), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* root = xml.RootElement();
    EXPECT_EQ(
        ChildNames(root), (std::vector<std::string> { "Wall", "Wall", "ViewCenter", "Furniture" }));
    const tinyxml2::XMLElement* door = root->FirstChildElement("Wall")->FirstChildElement("WallDoor");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(ChildNames(door),
        (std::vector<std::string> { "position", "width", "bottom", "height", "filePath" }));
    EXPECT_STREQ(door->FirstChildElement("filePath")->GetText(), "./model/d1/door.3ds");

    // With the models back, the file saved without them opens as the original and saves the same.
    m_space.Write(kDoorModel, doorModel);
    m_space.Write(kChairModel, chairModel);
    m_space.Write(QStringLiteral("resaved.xml"), resaved);
    Document with;
    ASSERT_TRUE(LoadProject(with.model(), m_space.Path(QStringLiteral("resaved.xml")), report))
        << report.error.toStdString();
    EXPECT_TRUE(report.dropped.isEmpty());
    EXPECT_EQ(ElementCounts(with.model()), (std::array<std::size_t, 4> { 2, 1, 0, 1 }));
    EXPECT_EQ(WriteXMLProject(with.model()), m_saved);
}

// A kept door the design no longer has room for would make the file unreadable: it is left out,
// and the save says so.
TEST_F(XMLProjectTest, AKeptDoorIsSavedOnlyWhileItStillFitsItsWall)
{
    const QString path = m_space.Path(QStringLiteral("fixture.xml"));
    m_space.Write(QStringLiteral("fixture.xml"), m_saved);
    const QByteArray doorModel = m_space.Read(kDoorModel);
    struct Case
    {
        const char* name;
        std::function<void(CWall&)> edit;
        std::size_t openingsAfterReopen;
        QStringList leftOut; // what the save says it left out
    };
    const QStringList keptDoor { QStringLiteral("墙 1 的门：./model/d1/door.3ds") };
    const Case cases[] = {
        { "wall untouched", [](CWall&) {}, 1, {} },
        { "a door placed over it since",
            [](CWall& wall) { wall.CreateDoor(230.0, 40.0)->SetModelPath(kDoorModel); }, 1,
            keptDoor },
        { "a door placed over its end since (doors are at least 70 wide)",
            [](CWall& wall) { wall.CreateDoor(330.0, 30.0)->SetModelPath(kDoorModel); }, 1,
            keptDoor },
        { "a window placed beside it since",
            [](CWall& wall) { wall.CreateWindow(335.0, 60.0)->SetModelPath(kDoorModel); }, 2, {} },
        { "wall shortened under it",
            [](CWall& wall) {
                wall.SetEndpoints(CPlanPoint(0, 0), CPlanPoint(250, 0), CWall::kSquareBoth);
            },
            0, keptDoor },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(m_space.Path(kDoorModel));
        Document without;
        XMLLoadReport report;
        ASSERT_TRUE(LoadProject(without.model(), path, report)) << report.error.toStdString();
        c.edit(*without.model().GetWalls()[0]);
        QStringList leftOut;
        m_space.Write(QStringLiteral("edited.xml"), WriteXMLProject(without.model(), &leftOut));
        EXPECT_EQ(leftOut, c.leftOut);

        m_space.Write(kDoorModel, doorModel);
        Document reopened;
        ASSERT_TRUE(LoadProject(reopened.model(), m_space.Path(QStringLiteral("edited.xml")), report))
            << report.error.toStdString();
        EXPECT_EQ(ElementCounts(reopened.model())[1], c.openingsAfterReopen);
    }
}

// Regression: a window kept without its model was not checked as a placed one is, so two kept
// windows over each other opened (a file refused with the models there), and the save wrote one.
// An opening with or without its model now meets the same rules, and stretches that overlap with
// both centres clear are refused too: the save wrote them as boundaries no open accepts.
TEST(XMLProjectLoadTest, OpeningsKeptWithoutTheirModelsMeetTheRulesOfPlacedOnes)
{
    const QString missing = QStringLiteral("./model/w9/window.3ds");
    const QString outside = QStringLiteral("../w9/window.3ds"); // kept: not under the folder
    struct Case
    {
        const char* name;
        std::vector<WallOpeningText> openings;
        const char* refusal; // null: opens
        std::size_t kept;
    };
    const Case cases[] = {
        { "two windows over each other, model missing",
            { { false, 150, 60, missing }, { false, 170, 60, missing } },
            "the opening overlaps another one", 0 },
        { "the same with the model there",
            { { false, 150, 60, kDoorModel }, { false, 170, 60, kDoorModel } },
            "the opening overlaps another one", 0 },
        { "a kept window over a placed door",
            { { true, 100, 40, kDoorModel }, { false, 170, 60, missing } },
            "the opening overlaps another one", 0 },
        { "stretches over each other, centres clear",
            { { false, 100, 10, kDoorModel }, { false, 200, 150, kDoorModel } },
            "the opening overlaps another one", 0 },
        { "a kept window past the wall's end", { { false, 380, 60, outside } },
            "the opening reaches beyond the wall", 0 },
        { "one kept window", { { false, 150, 60, missing } }, nullptr, 1 },
        { "kept windows touching a placed door",
            { { false, 30, 30, missing }, { true, 100, 40, kDoorModel },
                { false, 200, 60, outside } },
            nullptr, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace space;
        const QByteArray text = OneWallProject(c.openings);
        Document design;
        XMLLoadReport report;
        if (!OpenOneWallProject(space, text, design, report, c.refusal))
            continue;
        ASSERT_EQ(design.model().GetWalls().size(), 1u);
        EXPECT_EQ(design.model().GetWalls()[0]->KeptOpenings().size(), c.kept);
        EXPECT_EQ(report.dropped.size(), qsizetype(c.kept));
        QStringList leftOut;
        const QByteArray saved = WriteXMLProject(design.model(), &leftOut);
        EXPECT_TRUE(leftOut.isEmpty()) << leftOut.join(u'\n').toStdString();
        EXPECT_EQ(ValuesSavedOtherwise(text, saved).toStdString(), "");
        if (c.openings.size() == c.kept) {
            EXPECT_EQ(saved.toStdString(), text.toStdString()) << "kept as read";
        }
    }
}

// Regression: a wall split by a new wall ending on it handed its placed doors and windows to its
// halves but not those kept without their models, and the next save left them out unsaid.
TEST(XMLProjectLoadTest, OpeningsKeptWithoutTheirModelsGoWithTheHalvesOfASplitWall)
{
    const QString missing = QStringLiteral("./model/w9/window.3ds");
    Workspace space;
    // On the wall from (0, 0) to (400, 0): one kept window left of the split at 200, one right
    // of it and one across it.
    space.Write(QStringLiteral("project.xml"),
        OneWallProject({ { false, 100, 30, missing }, { false, 300, 30, missing },
            { false, 200, 20, missing } }));
    Document design;
    XMLLoadReport report;
    ASSERT_TRUE(LoadProject(design.model(), space.Path(QStringLiteral("project.xml")), report))
        << report.error.toStdString();
    ASSERT_EQ(design.model().GetWalls()[0]->KeptOpenings().size(), 3u);

    CWall across;
    across.SetEndpoints(CPlanPoint(200, 0), CPlanPoint(200, 300), CWall::kSquareBoth);
    across.CreateModelData();
    ASSERT_TRUE(SplitWallsAtWallEnds(design.model().GetWalls(), &across, false));
    ASSERT_EQ(design.model().GetWalls().size(), 2u);

    // The one across the split fits neither half: the save says it leaves it out.
    QStringList leftOut;
    space.Write(QStringLiteral("split.xml"), WriteXMLProject(design.model(), &leftOut));
    EXPECT_EQ(leftOut.join(u'\n').toStdString(), "墙 2 的窗：./model/w9/window.3ds");

    Document reopened;
    ASSERT_TRUE(LoadProject(reopened.model(), space.Path(QStringLiteral("split.xml")), report))
        << report.error.toStdString();
    const std::vector<CWall*>& halves = reopened.model().GetWalls();
    ASSERT_EQ(halves.size(), 2u);
    for (const CWall* half : halves) {
        SCOPED_TRACE(half->GetStart().x);
        // Each window 100 from the start of its half.
        ASSERT_EQ(half->KeptOpenings().size(), 1u);
        EXPECT_DOUBLE_EQ(half->KeptOpenings()[0].position, 100.0);
        EXPECT_DOUBLE_EQ(half->KeptOpenings()[0].halfWidth, 30.0);
    }
}

namespace {

// The centres and half widths of a wall's doors and windows, placed and kept, along the wall.
std::vector<std::pair<double, double>> OpeningStretches(const CWall& wall)
{
    std::vector<std::pair<double, double>> stretches;
    for (int i = 0; i < wall.GetOpeningCount(); ++i) {
        const auto* opening = dynamic_cast<const CWallOpening*>(wall.GetOpening(i));
        stretches.emplace_back(opening->GetPosition(), opening->GetWidth());
    }
    for (const CWall::KeptOpening& kept : wall.KeptOpenings())
        stretches.emplace_back(kept.position, kept.halfWidth);
    std::sort(stretches.begin(), stretches.end());
    return stretches;
}

} // namespace

// Regression: two windows touching end to end at positions with more digits than six opened,
// but the save wrote a placed window's position to six digits (a kept one's as read), so the
// ends overlapped by thousandths and the reopen refused the file it had just saved. Offsets are
// now written exactly, and the open takes what six digits moved in a file written before.
TEST(XMLProjectLoadTest, TouchingDoorsAndWindowsReopenAsSaved)
{
    const QString missing = QStringLiteral("./model/w9/window.3ds");
    struct Case
    {
        const char* name;
        std::vector<WallOpeningText> openings;
        const char* refusal; // null: opens, saves and reopens as it opened
    };
    const Case cases[] = {
        { "a placed window touching a kept one",
            { { false, 293.4566, 30, kDoorModel }, { false, 353.4566, 30, missing } }, nullptr },
        { "two placed windows touching",
            { { false, 293.4566, 30, kDoorModel }, { false, 353.457, 30.0004, kDoorModel } },
            nullptr },
        { "a door touching a kept window",
            { { true, 133.4566, 40, kDoorModel }, { false, 203.4566, 30, missing } }, nullptr },
        { "as written before offsets were exact: six digits over a kept one",
            { { false, 293.457, 30, kDoorModel }, { false, 353.4566, 30, missing } }, nullptr },
        { "over a kept one by more than rounding",
            { { false, 293.5, 30, kDoorModel }, { false, 353.4566, 30, missing } },
            "the opening overlaps another one" },
        { "over a placed one by more than rounding",
            { { false, 293.4566, 30, kDoorModel }, { false, 353.44, 30, kDoorModel } },
            "the opening overlaps another one" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace space;
        Document design;
        XMLLoadReport report;
        if (!OpenOneWallProject(space, OneWallProject(c.openings), design, report, c.refusal))
            continue;
        ASSERT_EQ(design.model().GetWalls().size(), 1u);
        const auto opening = OpeningStretches(*design.model().GetWalls()[0]);
        ASSERT_EQ(opening.size(), c.openings.size());

        QStringList leftOut;
        const QByteArray saved = WriteXMLProject(design.model(), &leftOut);
        EXPECT_TRUE(leftOut.isEmpty()) << leftOut.join(u'\n').toStdString();
        space.Write(QStringLiteral("saved.xml"), saved);
        Document reopened;
        ASSERT_TRUE(LoadProject(reopened.model(), space.Path(QStringLiteral("saved.xml")), report))
            << report.error.toStdString();
        ASSERT_EQ(reopened.model().GetWalls().size(), 1u);
        EXPECT_EQ(OpeningStretches(*reopened.model().GetWalls()[0]), opening);
        EXPECT_EQ(WriteXMLProject(reopened.model()).toStdString(), saved.toStdString());
    }
}

namespace {

// A wall at 45 degrees from (0, 0) to (400, 400), 565.69 long, holding a window (model kDoorModel)
// whose end lies 0.29 short of the wall's far end.
void BuildSlantedWallWithWindow(CDataModel& model)
{
    auto* wall = new CWall();
    wall->SetEndpoints(CPlanPoint(0, 0), CPlanPoint(400, 400), CWall::kSquareBoth);
    model.AddWall(wall);
    CWallWindow* window = wall->CreateWindow(535.4, 30.0);
    window->SetModelPath(kDoorModel);
    wall->BuildMesh(0, 0.0, 0.0);
}

} // namespace

// Regression: a wall split by drawing a wall that ends on it moved the second half's doors and
// windows by the first half's length cut to a whole number: up to a unit too far, so a window
// near the far end hung past the half's end and the saved file never opened again.
TEST(XMLProjectLoadTest, ASplitSlantedWallReopensWithItsWindowWithinTheSecondHalf)
{
    for (const bool withModel : { true, false }) {
        SCOPED_TRACE(withModel ? "window placed" : "window kept without its model");
        Workspace space;
        space.WriteModel(kDoorModel);
        {
            Document drawn;
            BuildSlantedWallWithWindow(drawn.model());
            space.Write(QStringLiteral("slanted.xml"), WriteXMLProject(drawn.model()));
        }
        if (!withModel)
            QFile::remove(space.Path(kDoorModel));
        Document design;
        XMLLoadReport report;
        ASSERT_TRUE(LoadProject(design.model(), space.Path(QStringLiteral("slanted.xml")), report))
            << report.error.toStdString();

        // A wall drawn from (200, 0) ending on the slanted one at (100, 100).
        auto* drawn = new CWall();
        drawn->SetEndpoints(CPlanPoint(200, 0), CPlanPoint(100, 100), CWall::kSquareBoth);
        design.model().AddWall(drawn);
        ASSERT_TRUE(SplitWallsAtWallEnds(design.model().GetWalls(), drawn, true, &design.model()));
        ASSERT_EQ(design.model().GetWalls().size(), 3u);
        const CWall* first = design.model().GetWalls()[0];
        const CWall* second = design.model().GetWalls()[1];
        ASSERT_EQ(second->GetStart(), CPlanPoint(100, 100));
        const auto moved = OpeningStretches(*second);
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_DOUBLE_EQ(moved[0].first, 535.4 - first->GetLength());
        EXPECT_LE(moved[0].first + moved[0].second, second->GetLength());

        QStringList leftOut;
        space.Write(QStringLiteral("split.xml"), WriteXMLProject(design.model(), &leftOut));
        EXPECT_TRUE(leftOut.isEmpty()) << leftOut.join(u'\n').toStdString();
        Document reopened;
        ASSERT_TRUE(LoadProject(reopened.model(), space.Path(QStringLiteral("split.xml")), report))
            << report.error.toStdString();
        ASSERT_EQ(reopened.model().GetWalls().size(), 3u);
        EXPECT_EQ(OpeningStretches(*reopened.model().GetWalls()[1]), moved);
    }
}

// Two walls joined at every angle and thickness a user may draw reopen with the corners they were
// saved with (at 45 degrees, offsets 72 and 73 put corners a unit apart; reopening moved them).
TEST(XMLProjectLoadTest, JoinedWallsReopenWithTheirCorners)
{
    for (const int half : { 5, 15, 50, 51, 120 }) {
        for (int degrees = 15; degrees <= 165; degrees += 15) {
            SCOPED_TRACE(
                std::to_string(half) + " thick at " + std::to_string(degrees) + " degrees");
            Workspace space;
            std::vector<CPlanPoint> saved;
            {
                Document design;
                CDataModel& model = design.model();
                const double turn = degrees * M_PI / 180.0;
                const CPlanPoint joint(400, 0);
                const CPlanPoint far(int(std::lround(400 + 600 * std::cos(turn))),
                    int(std::lround(600 * std::sin(turn))));
                for (const auto& [from, to] :
                    { std::pair { CPlanPoint(0, 0), joint }, std::pair { joint, far } }) {
                    auto* wall = new CWall();
                    wall->SetEndpoints(from, to, CWall::kSquareBoth);
                    wall->SetHalfThickness(half);
                    model.AddWall(wall);
                }
                for (CWall* wall : model.GetWalls()) {
                    UpdateWallCorners(model.GetWalls(), wall);
                    wall->BuildMesh(0, 0.0, 0.0);
                }
                for (CWall* wall : model.GetWalls()) {
                    for (int c = 0; c < CWall::kCornerCount; ++c)
                        saved.push_back(wall->GetCorner(c));
                }
                space.Write(QStringLiteral("joint.xml"), WriteXMLProject(model));
            }
            Document reopened;
            XMLLoadReport report;
            ASSERT_TRUE(
                LoadProject(reopened.model(), space.Path(QStringLiteral("joint.xml")), report))
                << report.error.toStdString();
            std::vector<CPlanPoint> loaded;
            for (CWall* wall : reopened.model().GetWalls()) {
                for (int c = 0; c < CWall::kCornerCount; ++c)
                    loaded.push_back(wall->GetCorner(c));
            }
            EXPECT_EQ(loaded, saved);
        }
    }
}

TEST(XMLProjectWriteTest, EmptyDesignWritesTheViewCentreAtTheOrigin)
{
    Document document;
    const QByteArray saved = WriteXMLProject(document.model());
    tinyxml2::XMLDocument xml;
    ASSERT_EQ(xml.Parse(saved.constData(), size_t(saved.size())), tinyxml2::XML_SUCCESS);
    EXPECT_EQ(ChildNames(xml.RootElement()), (std::vector<std::string> { "ViewCenter" }));
    EXPECT_STREQ(xml.RootElement()->FirstChildElement("ViewCenter")->Attribute("viewCenterX"), "0");
    EXPECT_STREQ(xml.RootElement()->FirstChildElement("ViewCenter")->Attribute("viewCenterY"), "0");
}

// A file large enough to be parsed in two halves at once reads back as a whole one does, also
// where blanks only the parser knows stand in a tag: a furniture written "<\vFurniture>" was in
// neither half, loaded 399 of 400 and the save deleted it.
TEST(XMLProjectSplitTest, ALargeProjectReadsBackWhatItWrote)
{
    Workspace space;
    space.WriteModel(kDoorModel);
    space.WriteModel(kChairModel);
    GridDesign grid;
    grid.cells = 6;
    grid.furniture = 400;
    grid.doorModel = [](int) { return kDoorModel; };
    grid.furnitureModel = [](int) { return kChairModel; };
    Document original;
    BuildGridDesign(original.model(), grid);
    const QByteArray saved = WriteXMLProject(original.model());
    ASSERT_GE(saved.size(), kSplitProjectFrom);
    const auto edited = [&saved](const char* from, const char* to) {
        QByteArray text = saved;
        const qsizetype at = text.indexOf(from);
        EXPECT_GE(at, 0) << from;
        return text.replace(at, qsizetype(std::strlen(from)), to);
    };
    const struct
    {
        const char* name;
        QByteArray text;
    } cases[] = {
        { "as written", saved },
        { "vertical tab after '<'", edited("<Furniture>", "<\vFurniture>") },
        { "form feed before '>'", edited("<Furniture>", "<Furniture\f>") },
        { "vertical tab in the end tag", edited("</Furniture>", "</Furniture\v>") },
        { "form feed in the root's end tag", edited("</WendmoorProject>", "</WendmoorProject\f>") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        space.Write(QStringLiteral("large.xml"), c.text);
        const QString path = space.Path(QStringLiteral("large.xml"));
        XMLProjectDocuments documents;
        ProjectRefusal error;
        ASSERT_TRUE(ParseXMLProjectParts(path, documents, error));

        Document reloaded;
        XMLLoadReport report;
        ASSERT_TRUE(LoadProject(reloaded.model(), path, report)) << report.error.toStdString();
        EXPECT_TRUE(report.dropped.isEmpty());
        EXPECT_EQ(reloaded.model().GetWalls().size(), original.model().GetWalls().size());
        EXPECT_EQ(reloaded.model().GetFurniture().size(), 400u);
        EXPECT_EQ(reloaded.model().GetRooms().size(), 36u);
        EXPECT_EQ(WriteXMLProject(reloaded.model()), saved);
    }
    // The file as written is cut in two.
    space.Write(QStringLiteral("large.xml"), saved);
    XMLProjectDocuments documents;
    ProjectRefusal error;
    ASSERT_TRUE(ParseXMLProjectParts(space.Path(QStringLiteral("large.xml")), documents, error));
    EXPECT_NE(documents.walls, documents.furniture) << "the file was not cut in two";
}

// A rebuild of the rooms keeps every room whose outline stayed: what a save writes of the rooms
// (walls, floor materials and tiles) and the bill come out the same, byte for byte.
TEST(XMLProjectWriteTest, RoomsARebuildKeepsAreSavedAsBefore)
{
    GridDesign grid;
    grid.cells = 3;
    grid.furniture = 12;
    grid.doorModel = [](int) { return kDoorModel; };
    grid.furnitureModel = [](int) { return kChairModel; };
    Document document;
    CDataModel& model = document.model();
    BuildGridDesign(model, grid);
    ASSERT_EQ(model.GetRooms().size(), 9u);
    int k = 0;
    for (CRoom* room : model.GetRooms()) {
        CFloor* floor = room->GetFloor();
        ASSERT_NE(floor, nullptr);
        const double tile = 30.0 + 10.0 * (k++ % 3);
        room->SetFloorTileSize(tile, tile);
        floor->SetTileSize(tile, tile);
        MaterialInfo item;
        item.m_filePath = QStringLiteral("./model/t%1/tile.jpg").arg(k);
        item.m_width = tile;
        item.m_length = tile;
        floor->GetCatalogueItems() = { item };
        floor->BuildTexturedMesh();
        MeasureSurfaceItems(floor->GetCatalogueItems(), floor->GetTileCount(), floor->GetArea());
        model.m_materialList.Merge(floor->GetCatalogueItems());
    }
    const auto roomsPart = [](const QByteArray& saved) {
        const qsizetype from = saved.indexOf("<Room");
        const qsizetype to = saved.lastIndexOf("</Room>");
        return from < 0 || to < from ? QByteArray() : saved.mid(from, to - from);
    };
    const auto bill = [&model] {
        std::vector<std::pair<QString, int>> lines;
        for (const MaterialInfo& item : model.m_materialList.GetItems())
            lines.emplace_back(item.m_filePath, item.m_count);
        return lines;
    };
    const QByteArray saved = WriteXMLProject(model);
    const auto billed = bill();
    ASSERT_FALSE(roomsPart(saved).isEmpty());

    RebuildRooms(model);
    EXPECT_EQ(WriteXMLProject(model), saved);
    EXPECT_EQ(bill(), billed);

    // A loose wall far off the rooms changes the walls, not the rooms.
    auto* wall = new CWall();
    wall->SetEndpoints(CPlanPoint(5000, 5000), CPlanPoint(5400, 5000), CWall::kSquareBoth);
    model.AddWall(wall);
    RebuildRooms(model);
    EXPECT_EQ(roomsPart(WriteXMLProject(model)), roomsPart(saved));
    EXPECT_EQ(bill(), billed);
}

// Regression: a room's region was a raster of its outline, one strip per plan unit of height,
// so committing a project with one large slanted room froze the window (4 s for a triangle of
// 8,000 units, minutes for one of 100,000).
TEST(XMLProjectLoadTest, LargeTriangularRoomsLoadQuickly)
{
    for (const int size : { 8000, 100000 }) {
        SCOPED_TRACE(size);
        Workspace space;
        {
            Document design;
            CDataModel& model = design.model();
            // Centred on the origin: 100,000 units span the whole plan.
            const int h = size / 2;
            const CPlanPoint corners[] = { { -h, -h }, { h, -h }, { -h, h } };
            for (int i = 0; i < 3; ++i) {
                auto* wall = new CWall();
                wall->SetEndpoints(corners[i], corners[(i + 1) % 3], CWall::kSquareBoth);
                model.AddWall(wall);
            }
            for (CWall* wall : model.GetWalls()) {
                UpdateWallCorners(model.GetWalls(), wall);
                wall->BuildMesh(0, 0.0, 0.0);
            }
            space.Write(QStringLiteral("triangle.xml"), WriteXMLProject(model));
        }

        // The commit is the load's work on the GUI thread, where the window hung.
        Document loaded;
        XMLLoadReport report;
        ASSERT_TRUE(LoadProject(loaded.model(), space.Path(QStringLiteral("triangle.xml")), report))
            << report.error.toStdString();
        ASSERT_EQ(loaded.model().GetRooms().size(), 1u);
        CRoom& room = *loaded.model().GetRooms()[0];
        EXPECT_TRUE(room.ContainsPoint(-size / 4, -size / 4));
        EXPECT_GT(RoomRegionCorners(room), 0);
        EXPECT_LE(RoomRegionCorners(room), kTriangleRoomCorners);
    }
}

// Every project the fuzzer of the open path stopped on is opened or refused; an opened one saves
// the values it was opened with, to a text that opens again with the same walls, openings, rooms
// and furniture and saves the same.
TEST(XMLProjectLoadTest, FuzzRegressionInputsOpenAndReadBackOrAreRefused)
{
    const auto inputs = FuzzRegressionInputs(__FILE__, "xml-fuzz-regressions");
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name.toStdString());
        Workspace space;
        space.WriteModel(kDoorModel);
        space.WriteModel(kChairModel);
        space.Write(QStringLiteral("project.xml"), bytes);
        std::array<std::size_t, 4> counts {};
        QByteArray saved;
        {
            Document design;
            XMLLoadReport report;
            if (!LoadProject(design.model(), space.Path(QStringLiteral("project.xml")), report))
                continue;
            counts = ElementCounts(design.model());
            QStringList leftOut;
            saved = WriteXMLProject(design.model(), &leftOut);
            EXPECT_TRUE(leftOut.isEmpty()) << leftOut.join(u'\n').toStdString();
        }
        EXPECT_EQ(ValuesSavedOtherwise(bytes, saved).toStdString(), "");
        space.Write(QStringLiteral("saved.xml"), saved);
        Document again;
        XMLLoadReport report;
        ASSERT_TRUE(LoadProject(again.model(), space.Path(QStringLiteral("saved.xml")), report))
            << report.error.toStdString();
        EXPECT_EQ(ElementCounts(again.model()), counts);
        EXPECT_EQ(WriteXMLProject(again.model()), saved);
    }
    if (inputs.empty())
        GTEST_SKIP() << "no fuzz regression inputs";
}
