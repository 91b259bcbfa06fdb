#include "RenderTestSupport.h"

#include "core/FrameRequest.h"
#include "platform/Clock.h"
#include "render/TopOrthoViewCamera.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace RenderTest;
using namespace ObjectType;

const Rgb kFrameColour = { 28, 138, 209 }; // (0.11, 0.54, 0.82)

TEST(AutoMapViewport, CornerOfTheViewInSinglePrecision)
{
    struct Case
    {
        const char* name;
        int width, height;
        bool pinned;
        QRect expected;
    };
    const Case cases[] = {
        { "1000 x 700, panel pinned", 1000, 700, true, QRect(630, 595, 141, 100) },
        { "1000 x 700, panel free", 1000, 700, false, QRect(850, 595, 141, 100) },
        // 1600 x 0.14999998 - 8 is 231.99997: 231, not 232.
        { "1600 x 1000, panel pinned", 1600, 1000, true, QRect(1140, 850, 231, 145) },
        { "400 x 300, panel free", 400, 300, false, QRect(340, 255, 51, 40) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CAutoMapRenderSystem::ViewportFor(c.width, c.height, c.pinned), c.expected);
    }
}

class AutoMapRenderSystemTest : public RenderGLTest
{
protected:
    QRect MapRect() const
    {
        return QRect(map->GetViewportX(), map->GetViewportY(), map->GetViewportWidth(),
            map->GetViewportHeight());
    }
};

TEST_F(AutoMapRenderSystemTest, FramedViewportAtTwoWindowSizes)
{
    struct Case
    {
        const char* name;
        int width, height;
        bool pinned;
    };
    const Case cases[] = {
        { "1000 x 700, panel pinned", 1000, 700, true },
        { "400 x 300, panel free", 400, 300, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedFramebuffer target(c.width, c.height);
        ASSERT_TRUE(target.IsComplete());
        ResizeView(c.width, c.height);
        map->SetPanelPinned(c.pinned);
        RenderWithMap();

        const QRect r = MapRect();
        EXPECT_EQ(r, CAutoMapRenderSystem::ViewportFor(c.width, c.height, c.pinned));
        const int midY = r.y() + r.height() / 2;
        const int midX = r.x() + r.width() / 2;
        EXPECT_TRUE(ColourNear(ReadPixel(r.x() + 1, midY), kFrameColour, 2));
        EXPECT_TRUE(ColourNear(ReadPixel(r.right() - 1, midY), kFrameColour, 2));
        EXPECT_TRUE(ColourNear(ReadPixel(midX, r.y() + 1), kFrameColour, 2));
        EXPECT_TRUE(ColourNear(ReadPixel(midX, r.bottom() - 1), kFrameColour, 2));
        // The line is clipped to the viewport: nothing outside it, nothing over the empty map.
        EXPECT_TRUE(ColourNear(ReadPixel(r.x() - 2, midY), { 0, 0, 0 }, 0));
        EXPECT_TRUE(ColourNear(ReadPixel(midX, r.bottom() + 2), { 0, 0, 0 }, 0));
        EXPECT_TRUE(ColourNear(ReadPixel(midX, midY), { 0, 0, 0 }, 0));

        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(QRect(viewport[0], viewport[1], viewport[2], viewport[3]),
            QRect(0, 0, c.width, c.height));
    }
}

// Everything but walls was drawn as triangles, which lost half of every quad mesh.
TEST_F(AutoMapRenderSystemTest, MapShowsTheHomeWithoutGroundAndCeilings)
{
    struct Case
    {
        const char* name;
        int classCode;
        int subType;
        bool asQuads;
        bool shown;
    };
    const Case cases[] = {
        { "wall", kBuilding, kWall, true, true },
        { "carpet", kCarpetClass, kCarpet, true, true },
        { "11126 surface", kBuilding, kWallLike, true, true },
        { "room floor", kBuilding, kRoomFloor, false, true },
        { "furniture of subtype 19", kFurniture, kDefaultFurniture, false, true },
        { "ground floor", kBuilding, kFloor, false, false },
        { "room ceiling", kBuilding, kRoomCeiling, false, false },
        { "ceiling", kBuilding, kCeiling, false, false },
    };
    ScopedFramebuffer target(400, 300);
    ASSERT_TRUE(target.IsComplete());
    ResizeView(400, 300);
    map->SetPanelPinned(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->ClearObjects();
        objects.clear();
        auto object = MakeObject(c.classCode, c.subType);
        AddRect(*object, Material("m", 0.9f, 0.9f, 0.1f), -5000, -5000, 5000, 5000, 0, c.asQuads);
        Add(std::move(object));
        // The main picture is cleared away so only the map shows.
        RenderMain();
        glClear(GL_COLOR_BUFFER_BIT);
        map->Render(scene);

        const QRect r = MapRect();
        const int inset = 7;
        const QPoint corners[] = { { r.x() + inset, r.y() + inset },
            { r.right() - inset, r.y() + inset }, { r.x() + inset, r.bottom() - inset },
            { r.right() - inset, r.bottom() - inset } };
        for (const QPoint& p : corners) {
            const Rgb pixel = ReadPixel(p.x(), p.y());
            if (c.shown)
                EXPECT_GT(pixel.r + pixel.g + pixel.b, 30) << p.x() << ", " << p.y();
            else
                EXPECT_TRUE(ColourNear(pixel, { 0, 0, 0 }, 0)) << p.x() << ", " << p.y();
        }
    }
}

TEST_F(AutoMapRenderSystemTest, MapFollowsThePlanCameraAndTheWalker)
{
    CCamera* overview = scene->GetOverviewCamera();
    struct Case
    {
        const char* name;
        int viewMode;
        CVector3 eye;
        CVector3 lookAt;
        CVector3 mapEye;
    };
    const Case cases[] = {
        { "plan view: the plan camera's eye", CScene::kPlanView, CVector3(500, 1000, 300),
            CVector3(500, 0, 300), CVector3(500, 1000, 300) },
        { "walk-through: the walker's x and z at the map's own height", CScene::kWalkThroughView,
            CVector3(700, 170, -200), CVector3(700, 170, -300), CVector3(700, 1000, -200) },
        { "orbit view: the map stays", CScene::kOrbitView, CVector3(0, 2000, 2000),
            CVector3(0, 0, 0), CVector3(700, 1000, -200) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->SetViewMode(c.viewMode);
        scene->GetCurrentCamera()->SetEyeLookAt(c.eye, c.lookAt);
        RenderWithMap();
        const CVector3 eye = overview->GetEye();
        EXPECT_FLOAT_EQ(eye.x, c.mapEye.x);
        EXPECT_FLOAT_EQ(eye.y, c.mapEye.y);
        EXPECT_FLOAT_EQ(eye.z, c.mapEye.z);
    }
}

TEST_F(AutoMapRenderSystemTest, WalkerArrowPulsesOncePerSecond)
{
    ScopedManualClock clock(5000);
    scene->SetViewMode(CScene::kWalkThroughView);
    map->RestartArrowPulse();

    struct Step
    {
        Clock::Milliseconds advance;
        float alpha;
    };
    const Step steps[]
        = { { 0, 0.0f }, { 500, 0.25f }, { 400, 0.81f }, { 200, 0.0f }, { 300, 0.09f } };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.advance);
        clock.Advance(s.advance);
        RenderWithMap();
        EXPECT_NEAR(map->GetArrowAlpha(), s.alpha, 1e-4);
        EXPECT_EQ(map->GetFrameStatistics().triangles, 2); // the arrow over an empty home
    }

    scene->SetViewMode(CScene::kPlanView);
    RenderWithMap();
    EXPECT_EQ(map->GetFrameStatistics().triangles, 0);
}

// A still walk-through shows the pulse from pictures kept per step: the steps follow the same
// clock as the frames, and a step's arrow is drawn at its step's opacity without moving the clock.
TEST_F(AutoMapRenderSystemTest, WalkerArrowPulseInEvenSteps)
{
    ScopedManualClock clock(5000);
    scene->SetViewMode(CScene::kWalkThroughView);
    map->RestartArrowPulse();

    struct Step
    {
        Clock::Milliseconds advance;
        int step;
        float alpha;
    };
    const Step steps[] = { { 0, 0, 0.0f }, { 150, 1, 0.01f }, { 400, 5, 0.25f },
        { 440, 9, 0.81f }, { 5, 9, 0.81f }, { 100, 0, 0.0f }, { 350, 3, 0.09f } };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.advance);
        clock.Advance(s.advance);
        EXPECT_EQ(map->AdvanceArrowPulse(10), s.step);
        EXPECT_NEAR(map->GetArrowAlpha(), s.alpha, 1e-4);
    }
    // The arrow of step 5 of 10, drawn later, has that step's opacity; the pulse's clock stays.
    clock.Advance(200);
    map->RenderArrowStep(scene, 5, 10);
    EXPECT_NEAR(map->GetArrowAlpha(), 0.25f, 1e-4);
    EXPECT_EQ(map->AdvanceArrowPulse(10), 5);
    scene->SetViewMode(CScene::kPlanView);
}

TEST_F(AutoMapRenderSystemTest, OverviewCameraMapsClicksAgainstTheLastViewport)
{
    ResizeView(1000, 700);
    ScopedFramebuffer target(1000, 700);
    map->SetPanelPinned(true);
    RenderWithMap();
    // A press inside the map (widget coordinates, y from the top) is the overview camera's.
    const QRect r = MapRect();
    const int x = r.x() + r.width() / 2;
    const int y = 700 - (r.y() + r.height() / 2);
    EXPECT_TRUE(scene->GetOverviewCamera()->HandleMouse(
        CCamera::kLeftButton, 2 /* QEvent::MouseButtonPress */, x, y, 0));
    EXPECT_FALSE(scene->GetOverviewCamera()->HandleMouse(
        CCamera::kLeftButton, 2 /* QEvent::MouseButtonPress */, 10, 690, 0));
}

TEST_F(AutoMapRenderSystemTest, MapSendsOnlyWhatItsCameraCanSee)
{
    auto near = MakeObject(kFurniture, kDefaultFurniture);
    AddRect(*near, Material("near", 1, 1, 1), -100, -100, 100, 100, 0, false);
    Add(std::move(near));
    auto far = MakeObject(kFurniture, kDefaultFurniture);
    AddRect(*far, Material("far", 1, 1, 1), -100, -100, 100, 100, 0, false);
    far->SetPosition(8000, 0, 0);
    Add(std::move(far));
    RenderWithMap();
    EXPECT_EQ(map->GetFrameStatistics().drawCalls, 1);
    EXPECT_EQ(map->GetFrameStatistics().triangles, 2);
}

// The map drew the whole home on every frame, more triangles than the main pass: it now keeps a
// picture of it and draws the home again only when the design or the map's view changed.
TEST_F(AutoMapRenderSystemTest, TheHomeIsDrawnAgainOnlyWhenItOrTheMapsViewChanged)
{
    ScopedFramebuffer target(400, 300);
    ASSERT_TRUE(target.IsComplete());
    ResizeView(400, 300);
    map->SetPanelPinned(false);
    CHomeObject* piece = Add([] {
        auto object = MakeObject(kFurniture, kDefaultFurniture);
        AddRect(*object, Material("piece", 0.9f, 0.2f, 0.2f), -5000, -5000, 5000, 5000, 0, false);
        return object;
    }());
    CHomeObject* wall = Add([] {
        auto object = MakeObject(kBuilding, kWall);
        AddRect(*object, Material("wall", 1, 1, 1), -100, -100, 100, 100, 10, true);
        return object;
    }());
    const auto homeTriangles = [this] {
        RenderMain();
        glClear(GL_COLOR_BUFFER_BIT);
        map->Render(scene);
        return map->GetFrameStatistics().triangles;
    };
    const auto centre = [this] {
        const QRect r = MapRect();
        return ReadPixel(r.x() + r.width() / 4, r.y() + r.height() / 4);
    };
    ASSERT_GT(homeTriangles(), 0);
    const Rgb drawn = centre();
    EXPECT_GT(drawn.r, 100);

    struct Case
    {
        const char* name;
        std::function<void()> change;
        bool drawnAgain;
    };
    const Case cases[] = {
        { "nothing changed", [] {}, false },
        { "a piece of furniture moved", [&] { piece->SetPosition(10, 0, 0); }, true },
        { "a wall rebuilt in place", [&] { wall->EditVertices()[0] += 5.0f; }, true },
        { "the plan camera moved",
            [&] {
                scene->GetCurrentCamera()->SetEyeLookAt(
                    CVector3(30, 1000, 0), CVector3(30, 0, 0));
            },
            true },
        { "a frame asked for", [] { RequestFrame(); }, true },
        { "the view resized", [&] { ResizeView(380, 300); }, true },
        { "nothing changed again", [] {}, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        if (c.drawnAgain) {
            EXPECT_GT(homeTriangles(), 0);
        } else {
            EXPECT_EQ(homeTriangles(), 0);
        }
        // The kept picture shows what drawing the home shows.
        EXPECT_TRUE(ColourNear(centre(), drawn, 0));
    }
}

} // namespace
