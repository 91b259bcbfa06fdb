/*
 * Renders small scenes through the forward path of the RenderGLTest fixture and checks the pixels
 * read back, the frame statistics and GL selection hits. Each test builds objects with MakeObject,
 * AddBox and AddRect, hands them to the scene with Add and renders with RenderMain. It then probes
 * colours at screen points or at projected world points. The cases cover sky and lighting, the
 * ground colour by time of day, the red selection outline, ceilings behind the walk-through flag,
 * blended see-through materials, quad meshes, drawing through DrawObjectGeometry, selection names
 * and culling of objects out of view.
 */
#include "RenderTestSupport.h"

#include "core/GeometryDrawer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace RenderTest;
using namespace ObjectType;

class ForwardPathTest : public RenderGLTest
{
protected:
    // Pixels of the frame that are pure red.
    int CountRedPixels()
    {
        const int w = widget.width(), h = widget.height();
        std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
        // Pack alignment 1 keeps the rows tightly packed, so the width × height × 4 byte buffer is
        // exactly the size of the read.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        int count = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            // Pure red here means red above 200, with green and blue both below 40.
            if (pixels[i] > 200 && pixels[i + 1] < 40 && pixels[i + 2] < 40)
                ++count;
        }
        return count;
    }
};

TEST_F(ForwardPathTest, LitBoxStandsAgainstTheSky)
{
    scene->SetViewMode(CScene::kOrbitView);
    // The eye stands 1200 units in front of the origin at a height of 300 and looks straight along
    // -z.
    scene->GetCurrentCamera()->SetEyeLookAt(CVector3(0, 300, 1200), CVector3(0, 300, 0));
    MATERIAL3D red = Material("red", 1.0f, 0.1f, 0.1f);
    red.SetAmbient(0.2f, 0.02f, 0.02f);
    auto box = MakeObject(kFurniture, kDefaultFurniture);
    AddBox(*box, red, 200, 100, 200);
    box->SetPosition(0, 100, 0);
    Add(std::move(box));

    RenderMain();

    // Above the horizon the noon sky shows blue.
    const Rgb sky = ReadPixel(128, 250);
    EXPECT_GT(sky.b, sky.r + 40);
    EXPECT_GT(sky.b, 150);
    // The box covers the sky; noon light from above lights its top more than its front.
    const Rgb top = PixelAt(CVector3(0, 200, 0));
    const Rgb front = PixelAt(CVector3(0, 100, 200));
    EXPECT_GT(front.r, front.b + 50);
    EXPECT_GT(top.r, front.r + 20);
    EXPECT_LT(top.g, 100);
}

TEST_F(ForwardPathTest, PlanViewDrawsNoSky)
{
    // No view mode is set here, and both probes are expected to be exactly black, with no sky.
    RenderMain();
    EXPECT_TRUE(ColourNear(ReadPixel(128, 128), { 0, 0, 0 }, 0));
    EXPECT_TRUE(ColourNear(ReadPixel(5, 250), { 0, 0, 0 }, 0));
}

// The ground floor turns plain grey outside noon, whatever its material; other green surfaces,
// furniture of the default subtype 19 among them, keep their colour.
TEST_F(ForwardPathTest, GroundIsGreyOutsideNoon)
{
    auto ground = MakeObject(kBuilding, kFloor);
    AddRect(*ground, Material("grass", 0.1f, 0.9f, 0.1f), -1000, -1000, 0, 1000, 0, false);
    Add(std::move(ground));
    auto furniture = MakeObject(kFurniture, kDefaultFurniture);
    AddRect(*furniture, Material("green", 0.1f, 0.9f, 0.1f), 0, -1000, 1000, 1000, 0, false);
    Add(std::move(furniture));

    struct Case
    {
        const char* name;
        int time;
        bool grey;
    };
    const Case cases[] = {
        { "noon", RenderSetting::kNoon, false },
        { "evening", RenderSetting::kEvening, true },
        { "morning", RenderSetting::kMorning, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rs->SetTimeOfDay(c.time);
        RenderMain();
        // The probes sit at x = -500 and x = 500, one on each rectangle.
        const Rgb groundPixel = PixelAt(CVector3(-500, 0, 0));
        const Rgb furniturePixel = PixelAt(CVector3(500, 0, 0));
        if (c.grey) {
            // Grey here means red and green within 40 of each other, with red above 80.
            EXPECT_LT(std::abs(groundPixel.g - groundPixel.r), 40);
            EXPECT_GT(groundPixel.r, 80);
        } else {
            EXPECT_GT(groundPixel.g, groundPixel.r + 100);
        }
        EXPECT_GT(furniturePixel.g, furniturePixel.r + 100);
    }
}

TEST_F(ForwardPathTest, SelectionGetsARedBox)
{
    auto box = MakeObject(kFurniture, kDefaultFurniture);
    AddBox(*box, Material("green", 0.1f, 0.8f, 0.1f), 300, 100, 300);
    CHomeObject* object = Add(std::move(box));

    RenderMain();
    // A green box alone gives no pure red pixels, so any that appear after selection come from the
    // outline.
    EXPECT_EQ(CountRedPixels(), 0);

    scene->SetSelectedObject(object);
    RenderMain();
    EXPECT_GT(CountRedPixels(), 100);
    // The outline runs along the box's edge.
    const QPoint corner = Project(CVector3(300, 100, 0));
    bool redNearEdge = false;
    for (int dx = -2; dx <= 2; ++dx) {
        const Rgb p = ReadPixel(corner.x() + dx, corner.y());
        redNearEdge = redNearEdge || (p.r > 200 && p.g < 40 && p.b < 40);
    }
    EXPECT_TRUE(redNearEdge);
}

TEST_F(ForwardPathTest, EmptyObjectIsSkippedEvenWhenSelected)
{
    CHomeObject* empty = Add(MakeObject(kFurniture, kDefaultFurniture));
    scene->SetSelectedObject(empty);
    RenderMain();
    EXPECT_EQ(CountRedPixels(), 0);
    // An object with no geometry issues no draw call and gets no outline.
    EXPECT_EQ(rs->GetFrameStatistics().drawCalls, 0);
}

TEST_F(ForwardPathTest, CeilingsAreDrawnOnlyWhileTheWalkThroughFlagIsSet)
{
    struct Case
    {
        const char* name;
        int subType;
    };
    const Case cases[] = {
        { "room ceiling", kRoomCeiling },
        { "ceiling not yet given its room code", kCeiling },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->ClearObjects();
        objects.clear();
        auto floor = MakeObject(kBuilding, kRoomFloor);
        AddRect(*floor, Material("floor", 0.1f, 0.9f, 0.1f), -500, -500, 500, 500, 0, false);
        Add(std::move(floor));
        auto ceiling = MakeObject(kBuilding, c.subType);
        AddRect(*ceiling, Material("ceiling", 0.1f, 0.1f, 0.9f), -500, -500, 500, 500, 280, false);
        Add(std::move(ceiling));

        bool flag = false;
        // The lambda reads flag at each render, so changing flag between renders turns the ceiling
        // on without setting the source again.
        rs->SetWalkThroughFlagSource([&flag]() { return flag; });
        RenderMain();
        // With the ceiling hidden, the probe sees the green floor; once shown, the blue ceiling at
        // height 280 covers it.
        const Rgb hidden = PixelAt(CVector3(0, 0, 0));
        EXPECT_GT(hidden.g, hidden.b + 100);

        flag = true;
        RenderMain();
        const Rgb shown = PixelAt(CVector3(0, 280, 0));
        EXPECT_GT(shown.b, shown.g + 100);
    }
}

// A see-through material is drawn after everything else, added onto what lies behind it (source
// colour times itself plus the destination times its alpha). The white texture of untextured
// surfaces used to carry an alpha of 1/255, so nothing showed through.
TEST_F(ForwardPathTest, SeeThroughMaterialIsBlendedOverWhatLiesBehind)
{
    MATERIAL3D glass = Material("glass", 0.2f, 0.3f, 0.5f);
    glass.SetTransparency(0.0f);
    auto pane = MakeObject(kBuilding, kWindow);
    AddRect(*pane, glass, -400, -400, 400, 400, 100, false);
    auto wall = MakeObject(kBuilding, kBox);
    AddRect(*wall, Material("back", 0.6f, 0.2f, 0.1f), -600, -600, 600, 600, 0, false);

    const CVector3 probe(0, 100, 0);
    // The pane alone, the background alone, then both (pane first in the list).
    CHomeObject* paneObject = Add(std::move(pane));
    RenderMain();
    const Rgb paneOnly = PixelAt(probe);
    scene->RemoveObject(paneObject, false);
    CHomeObject* wallObject = Add(std::move(wall));
    RenderMain();
    const Rgb wallOnly = PixelAt(probe);
    scene->RemoveObject(wallObject, false);
    // Adding both back puts the pane first in the object list, so it is drawn after the wall only
    // because of the see-through ordering.
    scene->AddObject(paneObject);
    scene->AddObject(wallObject);
    RenderMain();
    const Rgb both = PixelAt(probe);

    ASSERT_GT(paneOnly.b, 0);
    ASSERT_GT(wallOnly.r, 0);
    // The expected colour is each channel's sum, clamped at 255, with 3 allowed for rounding.
    const Rgb sum = { std::min(255, paneOnly.r + wallOnly.r),
        std::min(255, paneOnly.g + wallOnly.g), std::min(255, paneOnly.b + wallOnly.b) };
    EXPECT_TRUE(ColourNear(both, sum, 3));
    // Outside the pane the background is untouched.
    EXPECT_TRUE(ColourNear(PixelAt(CVector3(500, 0, 500)), wallOnly, 3));
}

// Quad meshes drawn as triangles lost half of every quad.
TEST_F(ForwardPathTest, QuadObjectsAreDrawnWhole)
{
    auto carpet = MakeObject(kCarpetClass, kCarpet);
    AddRect(*carpet, Material("carpet", 0.9f, 0.9f, 0.1f), -500, -500, 500, 500, 0, true);
    Add(std::move(carpet));
    RenderMain();
    // One point in each of the quad's two triangle halves.
    for (const CVector3& p : { CVector3(-450, 0, 450), CVector3(450, 0, -450) }) {
        const Rgb pixel = PixelAt(p);
        EXPECT_GT(pixel.r, 100);
        EXPECT_GT(pixel.g, 100);
    }
    // The single quad counts as 2 triangles.
    EXPECT_EQ(rs->GetFrameStatistics().triangles, 2);
}

TEST_F(ForwardPathTest, ElementsDrawTheirGeometryThroughTheHook)
{
    auto door = MakeObject(kBuilding, kDoor);
    AddRect(*door, Material("door", 1, 1, 1), -200, -200, 200, 200, 0, false);
    door->SetPosition(300, 0, 0);
    auto carpet = MakeObject(kCarpetClass, kCarpet);
    AddRect(*carpet, Material("carpet", 1, 1, 1), -200, -200, 200, 200, 0, true);
    carpet->SetPosition(-300, 0, 0);

    // Rendering once leaves the camera matrices loaded for the direct draws that follow.
    RenderMain(); // cameras applied, matrices loaded
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    // Lighting and texturing are off, so both objects come out in exactly the current colour,
    // green.
    glColor3f(0.0f, 1.0f, 0.0f);
    DrawObjectGeometry(*door);
    DrawObjectGeometry(*carpet);

    for (const CVector3& p : { CVector3(300, 0, 0), CVector3(150, 0, 150), CVector3(450, 0, -150),
             CVector3(-450, 0, 150), CVector3(-150, 0, -150) }) {
        EXPECT_TRUE(ColourNear(PixelAt(p), { 0, 255, 0 }, 0)) << p.x << ", " << p.z;
    }
    EXPECT_TRUE(ColourNear(PixelAt(CVector3(0, 0, 0)), { 0, 0, 0 }, 0));
}

TEST_F(ForwardPathTest, SelectionNamesEveryObjectButDrawsOnlyFurniture)
{
    auto wall = MakeObject(kBuilding, kWall);
    AddRect(*wall, Material("wall", 1, 1, 1), -900, -900, 900, 900, 0, true);
    Add(std::move(wall));
    auto furniture = MakeObject(kFurniture, kDefaultFurniture);
    AddBox(*furniture, Material("chair", 1, 1, 1), 100, 100, 100);
    furniture->SetPosition(400, 0, 0);
    Add(std::move(furniture));
    auto door = MakeObject(kBuilding, kDoor);
    AddRect(*door, Material("door", 1, 1, 1), -900, -900, 900, 900, 10, false);
    Add(std::move(door));
    RenderMain();

    struct Case
    {
        const char* name;
        CVector3 pickAt;
        std::vector<GLuint> names;
    };
    const Case cases[] = {
        { "at the furniture", CVector3(400, 0, 0), { 2 } },
        { "where only the wall and the door are", CVector3(-400, 0, 0), {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GLuint buffer[CScene::kPickBufferSize] = {};
        glSelectBuffer(CScene::kPickBufferSize, buffer);
        // In selection mode, drawing records hits instead of writing pixels.
        glRenderMode(GL_SELECT);
        glInitNames();
        glPushName(0);
        const QPoint at = Project(c.pickAt);
        GLint viewport[4] = { 0, 0, widget.width(), widget.height() };
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Limits the projection to a 4 × 4 pixel box around the projected point, then multiplies
        // in the camera's own projection.
        gluPickMatrix(at.x(), at.y(), 4, 4, viewport);
        glMultMatrixf(scene->GetCurrentCamera()->GetProjectionMatrix());
        scene->GetCurrentCamera()->LoadViewMatrix();
        rs->DrawForSelection(scene);
        // Switching back to render mode returns the number of hit records.
        const GLint hits = glRenderMode(GL_RENDER);

        std::vector<GLuint> names;
        GLuint* record = buffer;
        for (GLint i = 0; i < hits; ++i) {
            const GLuint count = record[0];
            for (GLuint n = 0; n < count; ++n)
                names.push_back(record[3 + n]);
            // Each record holds a name count, the minimum and maximum depth, then that many names,
            // so the next record starts 3 + count words on.
            record += 3 + count;
        }
        // The furniture, the second object added, is expected as name 2. At a point covered only
        // by the wall and the door, no hit comes back.
        EXPECT_EQ(names, c.names);
    }
    EXPECT_EQ(rs->GetScene(), scene);
}

TEST_F(ForwardPathTest, FrameCountsDrawCallsAndTriangles)
{
    auto box = MakeObject(kFurniture, kDefaultFurniture);
    AddBox(*box, Material("a", 1, 1, 1), 100, 100, 100);
    AddRect(*box, Material("b", 1, 0, 0), -100, -100, 100, 100, 200, false);
    Add(std::move(box));
    RenderMain();
    // One draw call per material: one for the box and one for the rectangle.
    EXPECT_EQ(rs->GetFrameStatistics().drawCalls, 2);
    // The box makes 12 triangles and the rectangle 2, 14 in all.
    EXPECT_EQ(rs->GetFrameStatistics().triangles, 14);
}

TEST_F(ForwardPathTest, ObjectsOutOfViewAreNotSent)
{
    struct Case
    {
        const char* name;
        CVector3 position;
        int drawCalls;
    };
    // A box placed past the edge is still sent while its extent reaches into view. At x = 3000 it
    // is culled, and nothing is sent.
    const Case cases[] = {
        { "in view", CVector3(0, 0, 0), 1 },
        { "reaching in from beyond the edge", CVector3(1050, 0, 0), 1 },
        { "beyond the edge of the plan", CVector3(3000, 0, 0), 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->ClearObjects();
        objects.clear();
        auto box = MakeObject(kFurniture, kDefaultFurniture);
        AddBox(*box, Material("box", 1, 1, 1), 100, 100, 100);
        box->SetPosition(c.position);
        Add(std::move(box));
        RenderMain();
        EXPECT_EQ(rs->GetFrameStatistics().drawCalls, c.drawCalls);
    }
}

} // namespace
