// Writes seed projects for the XML fuzzers, saved by the application's own writer: the test
// suite's fixture design (two walls, a door, a chair), and two rooms side by side with a door, a
// window and furniture. Usage: write_xml_seeds <folder>
#include "building/DataModel.h"
#include "building/Furniture.h"
#include "building/Wall.h"
#include "building/WallWindow.h"
#include "projectfiles/support/XMLProjectLoad.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Seven walls: the outer edge of a 700 by 300 rectangle, with both long sides cut at x 400 so that
// a middle wall from (400, 0) to (400, 300) meets wall ends. The walls are added first, then
// joined at their corners, then given openings and meshes, then the rooms are rebuilt, and the
// furniture comes last.
void TwoRooms(CDataModel& model)
{
    const std::vector<std::pair<CPlanPoint, CPlanPoint>> lines = {
        { { 0, 0 }, { 400, 0 } }, { { 400, 0 }, { 700, 0 } }, { { 700, 0 }, { 700, 300 } },
        { { 700, 300 }, { 400, 300 } }, { { 400, 300 }, { 0, 300 } }, { { 0, 300 }, { 0, 0 } },
        { { 400, 0 }, { 400, 300 } } };
    for (const auto& [start, end] : lines) {
        auto* wall = new CWall();
        wall->SetEndpoints(start, end, CWall::kSquareBoth);
        model.AddWall(wall);
    }
    // Runs only after every wall is in the model, because each call is handed the whole wall list.
    for (CWall* wall : model.GetWalls())
        UpdateWallCorners(model.GetWalls(), wall);
    // Both the door and the window name the door model, which is one of the two models the XML
    // fuzzer writes into its scratch folder.
    model.GetWalls()[0]->CreateDoor(200.0, 70.0)->SetModelPath(XMLTest::kDoorModel);
    model.GetWalls()[2]->CreateWindow(150.0, 60.0)->SetModelPath(XMLTest::kDoorModel);
    for (CWall* wall : model.GetWalls())
        wall->BuildMesh(0, 0.0, 0.0);
    RebuildRooms(model);
    // Two identical chairs, one at x 150 and one at x 550, on either side of the middle wall at x
    // 400.
    for (double x : { 150.0, 550.0 }) {
        auto* piece = new CFurniture();
        piece->SetLength(120.0);
        piece->SetWidth(60.0);
        piece->SetHeight(80.0);
        piece->SetCentre(x, 40.0, 150.0);
        piece->SetAngle(30.0);
        piece->SetModelName(XMLTest::kChairModel);
        // Called after the size, centre and angle are all set.
        piece->UpdateTransform();
        model.AddFurniture(piece);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // A wrong argument count exits with 2, and a failed write exits with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_xml_seeds <folder>\n");
        return 2;
    }
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(folder.path());
    // empty.xml builds nothing, so it holds what the writer saves for an empty model.
    const std::vector<std::pair<const char*, std::function<void(CDataModel&)>>> designs = {
        { "fixture.xml", XMLTest::BuildFixtureDesign }, { "two-rooms.xml", TwoRooms },
        { "empty.xml", [](CDataModel&) {} } };
    for (const auto& [name, build] : designs) {
        XMLTest::Document design;
        build(design.model());
        QFile file(folder.filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::WriteOnly) || file.write(WriteXMLProject(design.model())) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
