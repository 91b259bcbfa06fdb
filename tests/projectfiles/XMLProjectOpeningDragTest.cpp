// A design's doors and windows dragged along their wall, then saved and opened again.

#include "projectfiles/XMLProject.h"

#include "projectfiles/XMLTestSupport.h"

#include "building/WallWindow.h"

#include <gtest/gtest.h>

#include <vector>

using namespace XMLTest;

namespace {

std::vector<double> WindowPositions(const CWall& wall)
{
    std::vector<double> positions;
    for (int i = 0; i < wall.GetOpeningCount(); ++i)
        positions.push_back(static_cast<const CWallWindow*>(wall.GetOpening(i))->GetPosition());
    return positions;
}

} // namespace

// Fault pinned: the middle of three windows touching end to end, dragged by a few units, was
// pushed 10 into its neighbour; the save reported success and the file never opened again.
TEST(XMLProjectOpeningDragTest, TouchingWindowsDraggedSaveAndReopen)
{
    Workspace space;
    space.WriteModel(kDoorModel);
    // 40..160, 160..280, 280..400 on the wall from (0, 0) to (400, 0).
    space.Write(QStringLiteral("touching.xml"),
        OneWallProject({ { false, 100, 60, kDoorModel }, { false, 220, 60, kDoorModel },
            { false, 340, 60, kDoorModel } }));
    Document design;
    XMLLoadReport report;
    ASSERT_TRUE(LoadProject(design.model(), space.Path(QStringLiteral("touching.xml")), report))
        << report.error.toStdString();
    ASSERT_EQ(design.model().GetWalls().size(), 1u);
    CWall& wall = *design.model().GetWalls()[0];
    ASSERT_EQ(wall.GetOpeningCount(), 3);
    for (const int x : { 220, 223, 217, 390, 0 })
        wall.MoveWindow(static_cast<CWallWindow*>(wall.GetOpening(1)), x, 0);
    // The first has room towards the wall start; the last touches the wall end.
    wall.MoveWindow(static_cast<CWallWindow*>(wall.GetOpening(0)), 0, 0);
    wall.MoveWindow(static_cast<CWallWindow*>(wall.GetOpening(2)), 395, 0);
    EXPECT_EQ(WindowPositions(wall), (std::vector<double> { 70, 220, 340 }));

    QStringList leftOut;
    space.Write(QStringLiteral("dragged.xml"), WriteXMLProject(design.model(), &leftOut));
    EXPECT_TRUE(leftOut.isEmpty()) << leftOut.join(u'\n').toStdString();
    Document reopened;
    ASSERT_TRUE(LoadProject(reopened.model(), space.Path(QStringLiteral("dragged.xml")), report))
        << report.error.toStdString();
    ASSERT_EQ(reopened.model().GetWalls().size(), 1u);
    EXPECT_EQ(
        WindowPositions(*reopened.model().GetWalls()[0]), (std::vector<double> { 70, 220, 340 }));
}
