#include "RenderTestSupport.h"

#include "core/FrameRequest.h"
#include "platform/Clock.h"
#include "render/TopOrthoViewCamera.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <vector>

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
    // Beyond what the map's kept picture takes in around the map (at most 1024 pixels).
    far->SetPosition(1.0e6f, 0, 0);
    Add(std::move(far));
    RenderWithMap();
    EXPECT_EQ(map->GetFrameStatistics().drawCalls, 1);
    EXPECT_EQ(map->GetFrameStatistics().triangles, 2);
}

// An open's first frame drew the whole design into the map's picture, three times the frame of
// before, and then still the map's surroundings, twice the map: the first picture after a change
// holds what the map shows, the rest of the design follows once the map moves.
TEST_F(AutoMapRenderSystemTest, TheFirstPictureAfterAChangeHoldsOnlyWhatTheMapShows)
{
    const float halfWidth = std::fabs(
        1.0f / static_cast<const float*>(scene->GetOverviewCamera()->GetProjectionMatrix())[0]);
    // Pieces 200 wide: one in the map, one just beside it, one four half-widths off (well
    // within the picture's size limit).
    ASSERT_GT(halfWidth, 400.0f);
    const struct
    {
        const char* name;
        float x;
    } pieces[] = { { "near", 0.0f }, { "beside", 1.25f * halfWidth },
        { "away", 4.0f * halfWidth } };
    for (const auto& piece : pieces) {
        auto object = MakeObject(kFurniture, kDefaultFurniture);
        AddRect(*object, Material(piece.name, 1, 1, 1), -100, -100, 100, 100, 0, false);
        object->SetPosition(piece.x, 0, 0);
        Add(std::move(object));
    }
    struct Case
    {
        const char* name;
        float eyeX;
        bool changed;
        int drawCalls;
    };
    const Case cases[] = {
        { "an open's first frame", 0.0f, true, 1 },
        { "a step: the rest of the design", 0.05f * halfWidth, false, 2 },
        { "on to the piece away", 4.0f * halfWidth, false, 0 },
        { "a change there", 4.0f * halfWidth, true, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.changed)
            RequestFrame();
        scene->GetCurrentCamera()->SetEyeLookAt(CVector3(c.eyeX, 1000, 0), CVector3(c.eyeX, 0, 0));
        RenderWithMap();
        EXPECT_EQ(map->GetFrameStatistics().drawCalls, c.drawCalls);
    }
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
        // The picture after a change holds all that reaches into the map, here the whole
        // design, which is then laid where the camera shows it.
        { "the plan camera moved",
            [&] {
                scene->GetCurrentCamera()->SetEyeLookAt(
                    CVector3(30, 1000, 0), CVector3(30, 0, 0));
            },
            false },
        { "the plan camera moved on",
            [&] {
                scene->GetCurrentCamera()->SetEyeLookAt(
                    CVector3(60, 1000, 0), CVector3(60, 0, 0));
            },
            false },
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

TEST(MapPictureArea, PictureTakesInTheDesignInWholePixelsUpToItsLimit)
{
    using MapPictureArea::Rect;
    // 100 x 50 pixels showing [-100, 100] x [-50, 50]: two units a pixel.
    const Rect shown { -100, -50, 100, 50 };
    struct Case
    {
        const char* name;
        Rect design;
        int most;
        Rect expected;
        int width, height;
    };
    const Case cases[] = {
        { "no design: what is shown", Rect(), 1000, shown, 100, 50 },
        { "a design inside the view", { -10, -10, 10, 10 }, 1000, shown, 100, 50 },
        { "a design beyond, grown by whole pixels", { -103, -50, 100, 61 }, 1000,
            { -104, -50, 100, 62 }, 102, 56 },
        { "a design beyond the limit: kept around the view", { -1000, -50, 1000, 50 }, 160,
            { -160, -50, 160, 50 }, 160, 50 },
        { "beyond the limit on one side: the rest goes to the other", { -104, -50, 1000, 50 }, 160,
            { -104, -50, 216, 50 }, 160, 50 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MapPictureArea::Picture picture
            = MapPictureArea::Choose(shown, 100, 50, c.design, c.most, c.most);
        EXPECT_FLOAT_EQ(picture.rect.left, c.expected.left);
        EXPECT_FLOAT_EQ(picture.rect.bottom, c.expected.bottom);
        EXPECT_FLOAT_EQ(picture.rect.right, c.expected.right);
        EXPECT_FLOAT_EQ(picture.rect.top, c.expected.top);
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
    }
}

// The map's region of the bound framebuffer.
QImage ReadRegion(const QRect& r)
{
    QImage image(r.width(), r.height(), QImage::Format_RGBA8888);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(r.x(), r.y(), r.width(), r.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    return image;
}

// How many pixels of `shown` have no pixel of the same colour (within `tolerance` per channel)
// at most one pixel away in `expected`: a picture moved by a fraction of a pixel differs from one
// drawn there only along edges, by a pixel.
int PixelsUnlike(const QImage& shown, const QImage& expected, int tolerance)
{
    int unlike = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y);
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy) {
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    if (!expected.valid(x + dx, y + dy))
                        continue;
                    const QRgb b = expected.pixel(x + dx, y + dy);
                    found = std::abs(qRed(a) - qRed(b)) <= tolerance
                        && std::abs(qGreen(a) - qGreen(b)) <= tolerance
                        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
                }
            }
            unlike += found ? 0 : 1;
        }
    }
    return unlike;
}

// Light 0 as the GL view sets it up (with no view transform: it moves with every camera) while
// it lives, GL's own light 0 afterwards.
class ScopedViewsLight
{
public:
    explicit ScopedViewsLight(bool on)
        : m_on(on)
    {
        if (!on)
            return;
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        CLight light;
        light.SetPosition(2000.0f, 2000.0f, 0.0f, 1.0f);
        light.SetAmbient(0.929412f, 0.964706f, 0.992157f);
        light.SetDiffuse(0.929412f, 0.964706f, 0.992157f);
        light.SetSpecular(0.3f, 0.3f, 0.3f);
        light.SetLightId(GL_LIGHT0);
        light.Apply();
        glPopMatrix();
    }
    ~ScopedViewsLight()
    {
        if (!m_on)
            return;
        const GLfloat position[4] = { 0, 0, 1, 0 };
        const GLfloat ambient[4] = { 0, 0, 0, 1 };
        const GLfloat full[4] = { 1, 1, 1, 1 };
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glLightfv(GL_LIGHT0, GL_POSITION, position);
        glPopMatrix();
        glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, full);
        glLightfv(GL_LIGHT0, GL_SPECULAR, full);
    }
    ScopedViewsLight(const ScopedViewsLight&) = delete;
    ScopedViewsLight& operator=(const ScopedViewsLight&) = delete;

private:
    bool m_on;
};

// Panning the plan or walking drew the whole home for the map on every frame: the map now lays
// its kept picture of the design where the moved camera shows it.
class AutoMapWhileMovingTest : public AutoMapRenderSystemTest
{
protected:
    void SetUp() override
    {
        AutoMapRenderSystemTest::SetUp();
        if (HasFatalFailure())
            return;
        ResizeView(kWidth, kHeight);
        map->SetPanelPinned(false);
        // Pieces of several colours over more than the map shows, a wall and a room floor.
        const float colours[][3] = { { 0.9f, 0.2f, 0.2f }, { 0.2f, 0.8f, 0.3f },
            { 0.3f, 0.3f, 0.9f }, { 0.8f, 0.8f, 0.2f } };
        for (int i = 0; i < 24; ++i) {
            const float* c = colours[i % 4];
            CHomeObject* piece = Add([&] {
                auto object = MakeObject(kFurniture, kDefaultFurniture);
                AddBox(*object, Material("piece", c[0], c[1], c[2]), 90.0f + 10.0f * float(i % 5),
                    40.0f, 60.0f + 13.0f * float(i % 3));
                return object;
            }());
            piece->SetPosition(-3000.0f + 260.0f * float(i), 40.0f, 600.0f * float(i % 5 - 2));
            piece->SetRotation(0.0f, 17.0f * float(i), 0.0f);
        }
        Add([] {
            auto object = MakeObject(kBuilding, kWall);
            AddRect(*object, Material("wall", 1, 1, 1), -3000, -40, 3000, 40, 250, true);
            return object;
        }());
        Add([] {
            auto object = MakeObject(kBuilding, kRoomFloor);
            AddRect(
                *object, Material("floor", 0.5f, 0.4f, 0.3f), -2500, -1500, 2500, 1500, 1, false);
            return object;
        }());
    }

    // One frame with the camera at `eye` (the plan camera's, or the walker's looking along +x);
    // the map's region afterwards.
    QImage Frame(int viewMode, const CVector3& eye)
    {
        scene->SetViewMode(viewMode);
        const CVector3 lookAt = viewMode == CScene::kPlanView
            ? CVector3(eye.x, 0.0f, eye.z)
            : CVector3(eye.x + 100.0f, eye.y, eye.z);
        scene->GetCurrentCamera()->SetEyeLookAt(eye, lookAt);
        RenderMain();
        // The main picture is cleared away so only the map shows.
        glClear(GL_COLOR_BUFFER_BIT);
        map->RenderWithoutArrow(scene);
        return ReadRegion(MapRect());
    }

    // The same frame with the home drawn for it (as every moving frame drew it before).
    QImage FrameDrawnAgain(int viewMode, const CVector3& eye)
    {
        RequestFrame();
        return Frame(viewMode, eye);
    }

    // Where a scene point shows in the map, in the map's region.
    QPoint InMap(const CVector3& p) const
    {
        return RenderTest::Project(
            *scene->GetOverviewCamera(), p, map->GetViewportWidth(), map->GetViewportHeight());
    }

    static constexpr int kWidth = 1000;
    static constexpr int kHeight = 700;
    // A picture moved by a fraction of a pixel loses or gains a one-pixel sliver here and there
    // (a corner, a piece entering at the map's edge): a handful of the map's 14 100 pixels.
    static constexpr int kEdgePixels = 20;
};

TEST_F(AutoMapWhileMovingTest, MovingMapShowsWhatDrawingItAgainShows)
{
    ScopedFramebuffer target(kWidth, kHeight);
    ASSERT_TRUE(target.IsComplete());
    struct Case
    {
        const char* name;
        int viewMode;
        CVector3 start;
        CVector3 step; // a fraction of a map pixel besides whole ones
        // Light 0 as the view sets it up: at a point, moving with the camera; far enough for
        // the shading to change.
        bool viewsLight;
    };
    const Case cases[] = {
        { "panning the plan", CScene::kPlanView, CVector3(-400, 1000, 100),
            CVector3(57.3f, 0, -21.7f), false },
        { "walking", CScene::kWalkThroughView, CVector3(-600, 170, -300),
            CVector3(43.1f, 0, 31.9f), false },
        { "panning the plan in the view's light", CScene::kPlanView, CVector3(-400, 1000, 100),
            CVector3(57.3f, 0, -21.7f), true },
        { "walking in the view's light", CScene::kWalkThroughView, CVector3(-600, 170, -300),
            CVector3(43.1f, 0, 31.9f), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedViewsLight light(c.viewsLight);
        // A walk of frames from one picture, then each of its frames drawn on its own.
        const int steps = 12;
        FrameDrawnAgain(c.viewMode, c.start);
        const long long pictures = map->GetPictureDrawCount();
        std::vector<QImage> moving;
        long long triangles = 0;
        for (int i = 1; i <= steps; ++i) {
            moving.push_back(Frame(c.viewMode, c.start + c.step * float(i)));
            if (i > 1)
                triangles += map->GetFrameStatistics().triangles;
        }
        // The first step draws the whole design. The map is lit alike wherever its camera
        // stands: also under the view's light the picture is then only moved.
        EXPECT_EQ(map->GetPictureDrawCount(), pictures + 1);
        EXPECT_EQ(triangles, 0);
        const int tolerance = 3;
        for (int i = 1; i <= steps; ++i) {
            SCOPED_TRACE(i);
            const QImage drawn = FrameDrawnAgain(c.viewMode, c.start + c.step * float(i));
            ASSERT_GT(map->GetFrameStatistics().triangles, 0);
            const QImage& shown = moving[static_cast<size_t>(i - 1)];
            EXPECT_LE(PixelsUnlike(shown, drawn, tolerance), kEdgePixels);
            EXPECT_LE(PixelsUnlike(drawn, shown, tolerance), kEdgePixels);
        }
    }
}

// The view's light 0 moves with every camera, the map's included: the map's home was shaded
// otherwise wherever its camera stood, so walking drew the picture again every 200 units.
TEST_F(AutoMapWhileMovingTest, TheMapIsLitAlikeWhereverTheCameraStands)
{
    ScopedFramebuffer target(kWidth, kHeight);
    ASSERT_TRUE(target.IsComplete());
    ScopedViewsLight light(true);
    // Points of the room's floor, clear of the pieces and the wall.
    const CVector3 points[] = { CVector3(130, 1, 300), CVector3(-400, 1, -600) };
    for (const int viewMode : { CScene::kPlanView, CScene::kWalkThroughView }) {
        SCOPED_TRACE(viewMode);
        const float height = viewMode == CScene::kPlanView ? 1000.0f : 170.0f;
        std::vector<Rgb> first;
        for (const float x : { -500.0f, 0.0f, 600.0f }) {
            SCOPED_TRACE(x);
            const QImage frame = FrameDrawnAgain(viewMode, CVector3(x, height, -150));
            for (size_t p = 0; p < std::size(points); ++p) {
                const QPoint at = InMap(points[p]);
                ASSERT_TRUE(frame.valid(at.x(), at.y())) << at.x() << ", " << at.y();
                const QRgb pixel = frame.pixel(at.x(), at.y());
                const Rgb colour { qRed(pixel), qGreen(pixel), qBlue(pixel) };
                if (first.size() <= p)
                    first.push_back(colour);
                else
                    EXPECT_TRUE(ColourNear(colour, first[p], 1));
            }
        }
    }
}

// Walking and panning at the application's walking speed under the view's light: the picture
// kept from before the walk is laid where the camera stands, never drawn again.
TEST_F(AutoMapWhileMovingTest, AWalkAtWalkingSpeedKeepsThePicture)
{
    ScopedFramebuffer target(kWidth, kHeight);
    ASSERT_TRUE(target.IsComplete());
    ScopedViewsLight light(true);
    struct Case
    {
        const char* name;
        int viewMode;
        CVector3 start;
        CVector3 step;
    };
    const Case cases[] = {
        { "walking", CScene::kWalkThroughView, CVector3(-2000, 170, -300), CVector3(50, 0, 0) },
        { "panning the plan", CScene::kPlanView, CVector3(-1500, 1000, -1000),
            CVector3(35.4f, 0, 35.4f) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The picture after a change, then the one of the whole design, made as the map moves
        // off the part drawn first.
        FrameDrawnAgain(c.viewMode, c.start - c.step * 40.0f);
        Frame(c.viewMode, c.start);
        const long long pictures = map->GetPictureDrawCount();
        constexpr int kSteps = 60;
        QImage last;
        for (int i = 1; i <= kSteps; ++i)
            last = Frame(c.viewMode, c.start + c.step * float(i));
        EXPECT_EQ(map->GetPictureDrawCount(), pictures);
        const QImage drawn = FrameDrawnAgain(c.viewMode, c.start + c.step * float(kSteps));
        EXPECT_EQ(map->GetPictureDrawCount(), pictures + 1);
        EXPECT_LE(PixelsUnlike(last, drawn, 3), kEdgePixels);
        EXPECT_LE(PixelsUnlike(drawn, last, 3), kEdgePixels);
    }
}

// The first frame in which the map moved after an edit drew the whole design into its picture
// at once, seconds for a large design: the picture is now completed a part a frame, or in idle
// steps, every part drawn once, and the map shows the whole design at every frame meanwhile.
TEST_F(AutoMapWhileMovingTest, AnEditsFirstMoveDrawsTheRestOfTheDesignInParts)
{
    ScopedFramebuffer target(kWidth, kHeight);
    ASSERT_TRUE(target.IsComplete());
    const float halfWidth = std::fabs(
        1.0f / static_cast<const float*>(scene->GetOverviewCamera()->GetProjectionMatrix())[0]);
    // A grid of small pieces three maps wide (well within the picture's size limit), one draw
    // each, many times a frame's budget.
    const float colours[][3] = { { 0.9f, 0.2f, 0.2f }, { 0.2f, 0.8f, 0.3f }, { 0.3f, 0.3f, 0.9f } };
    const int side = 24;
    const float spacing = 0.25f * halfWidth;
    std::vector<CVector3> grid;
    for (int i = 0; i < side * side; ++i) {
        const float* c = colours[i % 3];
        CHomeObject* piece = Add([&] {
            auto object = MakeObject(kFurniture, kDefaultFurniture);
            AddRect(*object, Material("grid", c[0], c[1], c[2]), -0.2f * spacing,
                -0.2f * spacing, 0.2f * spacing, 0.2f * spacing, 5, false);
            return object;
        }());
        piece->SetPosition(spacing * float(i % side - side / 2), 0.0f,
            spacing * float(i / side - side / 2));
        grid.push_back(piece->GetPosition());
    }
    // Every grid piece in the map shows its colour in the middle as the map drawn again for the
    // same frame shows it: none is missing (the edges of a moved picture may differ by a pixel).
    const auto expectAllPieces = [&](const QImage& shown, const QImage& drawnAgain) {
        int checked = 0;
        int missing = 0;
        for (const CVector3& p : grid) {
            const QPoint at = InMap(p + CVector3(0, 5, 0));
            if (at.x() < 2 || at.y() < 2 || at.x() >= shown.width() - 2
                || at.y() >= shown.height() - 2)
                continue;
            ++checked;
            const QRgb a = shown.pixel(at);
            const QRgb b = drawnAgain.pixel(at);
            missing += Near({ qRed(a), qGreen(a), qBlue(a) }, { qRed(b), qGreen(b), qBlue(b) }, 3)
                ? 0
                : 1;
        }
        EXPECT_GT(checked, 20);
        EXPECT_EQ(missing, 0);
    };
    int designDraws = 0;
    for (const CObject* object : scene->GetObjects())
        designDraws += int(object->GetIndexLists().size());
    ASSERT_GT(designDraws, 8 * CAutoMapRenderSystem::kPictureDrawsPerFrame);

    const CVector3 start(-200, 1000, 150);
    // Less than a piece's gap a frame: hardly any piece comes into the map.
    const CVector3 step(7.3f, 0, -3.1f);
    for (const bool idle : { false, true }) {
        SCOPED_TRACE(idle ? "in idle steps" : "a part a frame");
        // The edit: its first frame draws what reaches into the map alone.
        FrameDrawnAgain(CScene::kPlanView, start);
        int drawn = map->GetFrameStatistics().drawCalls;
        EXPECT_GT(drawn, 0);
        EXPECT_LT(drawn, designDraws / 4);
        EXPECT_TRUE(map->HasPictureWork());
        if (idle) {
            // The view turns multisampling off after its frame: the idle steps dropped the
            // pieces left, as for a changed design, and the map kept lacking them.
            const GLboolean multisample = glIsEnabled(GL_MULTISAMPLE);
            for (int i = 0; i < 1000 && map->HasPictureWork(); ++i) {
                if (multisample)
                    glDisable(GL_MULTISAMPLE);
                else
                    glEnable(GL_MULTISAMPLE);
                EXPECT_TRUE(map->ContinuePicture(scene));
                if (multisample)
                    glEnable(GL_MULTISAMPLE);
                else
                    glDisable(GL_MULTISAMPLE);
                EXPECT_LE(map->GetFrameStatistics().drawCalls,
                    CAutoMapRenderSystem::kPictureDrawsPerIdleStep);
                drawn += map->GetFrameStatistics().drawCalls;
            }
        }
        std::vector<QImage> moving;
        int partFrames = 0;
        for (int i = 1; i <= 30; ++i) {
            moving.push_back(Frame(CScene::kPlanView, start + step * float(i)));
            const int draws = map->GetFrameStatistics().drawCalls;
            EXPECT_LE(draws, CAutoMapRenderSystem::kPictureDrawsPerFrame);
            partFrames += draws > 0 ? 1 : 0;
            drawn += draws;
        }
        // Every part once, the whole design in the end; the frames after an idle completion
        // only move the picture.
        EXPECT_FALSE(map->HasPictureWork());
        EXPECT_EQ(drawn, designDraws);
        if (idle)
            EXPECT_EQ(partFrames, 0);
        else
            EXPECT_GE(partFrames, 8);
        for (int i = 1; i <= 30; i += 4) {
            SCOPED_TRACE(i);
            const QImage drawnAgain = FrameDrawnAgain(CScene::kPlanView, start + step * float(i));
            expectAllPieces(moving[static_cast<size_t>(i - 1)], drawnAgain);
        }
    }
    // A jump past the map while most parts are missing draws all the map needs at once.
    FrameDrawnAgain(CScene::kPlanView, start);
    const CVector3 far = start + CVector3(2.5f * halfWidth, 0, 0.5f * halfWidth);
    const QImage jumped = Frame(CScene::kPlanView, far);
    EXPECT_TRUE(map->HasPictureWork());
    expectAllPieces(jumped, FrameDrawnAgain(CScene::kPlanView, far));
}

TEST_F(AutoMapWhileMovingTest, ChangesShowInTheMapOnTheNextMovingFrame)
{
    ScopedFramebuffer target(kWidth, kHeight);
    ASSERT_TRUE(target.IsComplete());
    CHomeObject* piece = Add([] {
        auto object = MakeObject(kFurniture, kDefaultFurniture);
        AddBox(*object, Material("magenta", 1.0f, 0.0f, 1.0f), 120, 500, 120);
        return object;
    }());
    piece->SetPosition(-20000, 0, 0);
    const Rgb magenta { 255, 0, 255 };
    CVector3 eye(-300, 1000, 0);
    const CVector3 step(41.3f, 0, 7.9f);
    FrameDrawnAgain(CScene::kPlanView, eye);

    struct Case
    {
        const char* name;
        std::function<void()> change;
        bool shown;
    };
    const Case cases[] = {
        { "a piece moved into the map", [&] { piece->SetPosition(0, 0, 0); }, true },
        { "the piece moved on", [&] { piece->SetPosition(350, 0, 200); }, true },
        { "the view resized", [&] { ResizeView(900, 640); }, true },
        { "the piece taken away", [&] { scene->RemoveObject(piece, false); }, false },
        { "the piece back", [&] { scene->AddObject(piece); }, true },
        { "a new design in the old one's place",
            [&] {
                scene->ClearObjects();
                objects.erase(objects.begin(), objects.end() - 1);
                scene->AddObject(piece);
                piece->SetPosition(-100, 0, -150);
            },
            true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A moving frame before and after the change.
        eye = eye + step;
        Frame(CScene::kPlanView, eye);
        c.change();
        eye = eye + step;
        const QImage moving = Frame(CScene::kPlanView, eye);
        const QPoint at = InMap(piece->GetPosition());
        ASSERT_TRUE(moving.valid(at.x(), at.y())) << at.x() << ", " << at.y();
        const QRgb pixel = moving.pixel(at.x(), at.y());
        const bool magentaThere = Near({ qRed(pixel), qGreen(pixel), qBlue(pixel) }, magenta, 40);
        EXPECT_EQ(magentaThere, c.shown);
        EXPECT_LE(PixelsUnlike(moving, FrameDrawnAgain(CScene::kPlanView, eye), 3), kEdgePixels);
    }
}
} // namespace
