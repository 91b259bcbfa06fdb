// Every view shows the design a project opens with, whichever view was shown when it opened.

#include "shell/ProjectCommands.h"

#include "editing/EditorFixture.h"
#include "projectfiles/XMLTestSupport.h"

#include "building/Room.h"
#include "building/WallJoining.h"
#include "core/PointTests.h"

#include <QImage>

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

using namespace XMLTest;

namespace {

// One room far from the origin, so no view sees it from where the views started.
QByteArray DistantRoomProject()
{
    Document source;
    const int x0 = 5000;
    const int z0 = 3000;
    const int size = 600;
    const int corners[4][2] = { { x0, z0 }, { x0 + size, z0 }, { x0 + size, z0 + size },
        { x0, z0 + size } };
    for (int i = 0; i < 4; ++i) {
        auto* wall = new CWall();
        const int* a = corners[i];
        const int* b = corners[(i + 1) % 4];
        wall->SetEndpoints(CPlanPoint(a[0], a[1]), CPlanPoint(b[0], b[1]), CWall::kSquareBoth);
        source.model().AddWall(wall);
    }
    return WriteXMLProject(source.model());
}

// Two rooms side by side, split by a wall through the middle of the design: the view centre
// saved with it lies in that wall.
QByteArray SplitRoomProject()
{
    Document source;
    const CPlanPoint a[]
        = { { -500, -300 }, { 500, -300 }, { 500, 300 }, { -500, 300 }, { 0, -300 } };
    const CPlanPoint b[]
        = { { 500, -300 }, { 500, 300 }, { -500, 300 }, { -500, -300 }, { 0, 300 } };
    for (int i = 0; i < 5; ++i) {
        auto* wall = new CWall();
        wall->SetEndpoints(a[i], b[i], CWall::kSquareBoth);
        source.model().AddWall(wall);
    }
    for (CWall* wall : source.model().GetWalls())
        UpdateWallCorners(source.model().GetWalls(), wall);
    RebuildRooms(source.model());
    return WriteXMLProject(source.model());
}

class ProjectOpenViewsTest : public EditorFixture
{
protected:
    void ShowView(int viewMode)
    {
        Editor().SetMode(viewMode);
        CScene::GetInstance()->SetViewMode(viewMode);
    }
    QImage Picture()
    {
        View().ScheduleFrame();
        return View().grabFramebuffer();
    }
    // The share of pixels outside the corner map that differ between the two pictures.
    double ChangedShare(const QImage& a, const QImage& b) const
    {
        const QRect map = CAutoMapRenderSystem::ViewportFor(
            a.width(), a.height(), g_autoMapRenderSystem.IsPanelPinned());
        const QRect mapOnImage(map.x(), a.height() - map.y() - map.height(), map.width(),
            map.height());
        long long changed = 0;
        long long counted = 0;
        for (int y = 0; y < a.height(); y += 2) {
            for (int x = 0; x < a.width(); x += 2) {
                if (mapOnImage.adjusted(-4, -4, 4, 4).contains(x, y))
                    continue;
                ++counted;
                if (a.pixel(x, y) != b.pixel(x, y))
                    ++changed;
            }
        }
        return counted ? double(changed) / double(counted) : 0.0;
    }
    // The flat colours that each fill at least 3 % of the picture outside the corner map: one
    // for a wall face seen from inside it, one per wall, floor and ceiling seen in a room.
    int LargeColourAreas(const QImage& image) const
    {
        const QRect map = CAutoMapRenderSystem::ViewportFor(
            image.width(), image.height(), g_autoMapRenderSystem.IsPanelPinned());
        const QRect mapOnImage(
            map.x(), image.height() - map.y() - map.height(), map.width(), map.height());
        std::map<QRgb, long long> counts;
        long long counted = 0;
        for (int y = 0; y < image.height(); y += 2) {
            for (int x = 0; x < image.width(); x += 2) {
                if (mapOnImage.adjusted(-4, -4, 4, 4).contains(x, y))
                    continue;
                ++counted;
                // Shading that differs by a few steps is still one flat face.
                const QRgb c = image.pixel(x, y);
                ++counts[qRgb(qRed(c) / 8, qGreen(c) / 8, qBlue(c) / 8)];
            }
        }
        int areas = 0;
        for (const auto& [colour, count] : counts)
            areas += count * 100 >= counted * 3 ? 1 : 0;
        return areas;
    }
};

// Opened in the orbit view, the house was lost: the orbit camera's eye alone moved over the view
// centre, inside or beyond the house and looking away from it; views not shown at the open kept
// looking at the origin.
TEST_F(ProjectOpenViewsTest, EveryViewShowsTheOpenedDesign)
{
    Workspace space;
    space.Write(QStringLiteral("room.xml"), DistantRoomProject());
    const QString path = space.Path(QStringLiteral("room.xml"));
    const struct
    {
        const char* name;
        int mode;
    } views[] = {
        { "plan view", CScene::kPlanView },
        { "orbit view", CScene::kOrbitView },
        { "walk-through", CScene::kWalkThroughView },
    };
    for (const auto& openedIn : views) {
        SCOPED_TRACE(std::string("opened in the ") + openedIn.name);
        // Each open starts with the views where they start at start-up.
        CScene::GetInstance()->CentreViewsOn(0.0f, 0.0f);
        ShowView(openedIn.mode);
        QWidget window;
        ProjectCommands commands(&window, [](const QString&) {});
        commands.setDocument(&Model());
        commands.setMessagePresenter(
            [](QWidget*, const ProjectMessage& message) { return message.defaultButton; });
        ASSERT_TRUE(commands.loadXML(path));
        ASSERT_EQ(Model().GetWalls().size(), 4u);

        QImage opened[3];
        for (const auto& shown : views) {
            ShowView(shown.mode);
            opened[shown.mode] = Picture();
        }
        Model().Clear();
        for (const auto& shown : views) {
            SCOPED_TRACE(std::string("shown in the ") + shown.name);
            ShowView(shown.mode);
            const QImage empty = Picture();
            ASSERT_EQ(empty.size(), opened[shown.mode].size());
            EXPECT_GT(ChangedShare(opened[shown.mode], empty), 0.02);
        }
        ShowView(CScene::kPlanView);
    }
}

// Fault: the walk-through after an open started at the design's centre, inside the wall that
// splits it: the user saw a wall face and nothing of the rooms.
TEST_F(ProjectOpenViewsTest, WalkThroughAfterAnOpenStandsInARoom)
{
    Workspace space;
    space.Write(QStringLiteral("split.xml"), SplitRoomProject());
    CScene::GetInstance()->CentreViewsOn(0.0f, 0.0f);
    ShowView(CScene::kPlanView);
    QWidget window;
    ProjectCommands commands(&window, [](const QString&) {});
    commands.setDocument(&Model());
    commands.setMessagePresenter(
        [](QWidget*, const ProjectMessage& message) { return message.defaultButton; });
    ASSERT_TRUE(commands.loadXML(space.Path(QStringLiteral("split.xml"))));
    ASSERT_EQ(Model().GetWalls().size(), 5u);
    ASSERT_EQ(Model().GetRooms().size(), 2u);

    ShowView(CScene::kWalkThroughView);
    const CVector3 eye = CScene::GetInstance()->GetCurrentCamera()->GetEye();
    const int x = int(std::lround(eye.x));
    const int z = int(std::lround(eye.z));
    int rooms = 0;
    for (const CRoom* room : Model().GetRooms())
        rooms += PtInPolygon(x, z, room->GetNodeArray().data(), room->GetNodeCount()) ? 1 : 0;
    EXPECT_EQ(rooms, 1) << "the walker stands at " << x << ", " << z;
    for (const CWall* wall : Model().GetWalls()) {
        CPlanPoint c[4];
        wall->GetCorners(c);
        EXPECT_FALSE(PtInQuad(x, z, c[0], c[1], c[2], c[3]))
            << "the walker stands in a wall at " << x << ", " << z;
    }
    EXPECT_GE(LargeColourAreas(Picture()), 3);
    ShowView(CScene::kPlanView);
}

} // namespace
