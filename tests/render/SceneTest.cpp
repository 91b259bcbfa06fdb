/*
 * Checks the scene singleton: its object list with ownership and model reference counts, the
 * cameras it builds once it is given a widget, view-mode switching, resizing of the camera
 * volumes, and the fixed-function lights. The scene is shared by every test, so each fixture
 * resets it before and after a test. SceneTest also clears the global model counts and pins the
 * clock at 42000 so start times can be compared exactly. SceneGL needs a real GL context. It binds
 * the widget in SetUp so that cameras exist, and it switches off all eight lights on both sides of
 * each test so light state does not carry between tests.
 */
#include "render/Scene.h"

#include "core/ModelRefCounts.h"
#include "core/SceneHooks.h"
#include "core/Object.h"
#include "platform/Clock.h"
#include "render/3DDiyViewCamera.h"
#include "render/FirstPersonCamera.h"
#include "render/TopOrthoViewCamera.h"
#include "support/GLTestContext.h"

#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// A scene object that reports its own destruction.
class TrackedObject : public CObject
{
public:
    // Furniture registers its model key with ModelRefCounts, as a loaded piece would, so the
    // scene's removal path finds a counted model. Building objects are never counted. The
    // destruction counter is held by the test, so deletions can be counted after the object is
    // gone.
    TrackedObject(int classCode, QString modelKey, int* destroyed)
        : m_modelKey(std::move(modelKey))
        , m_destroyed(destroyed)
    {
        SetClassCode(classCode);
        if (classCode == ObjectType::kFurniture)
            ModelRefCounts::Add(m_modelKey);
    }
    // The counter must outlive the object. Each test below declares it before the objects it
    // tracks.
    ~TrackedObject() override { ++*m_destroyed; }
    // Placement hooks do nothing, since these tests only exercise list handling and never move an
    // object.
    void UpdateTransform() override { }
    void UpdateFromTransform() override { }
    // The furniture tests expect removal to change the count kept under this same key.
    QString GetModelKey() const override { return m_modelKey; }

private:
    QString m_modelKey;
    int* m_destroyed;
};

class SceneTest : public ::testing::Test
{
protected:
    // The singleton outlives every fixture, so it is reset here as well as in TearDown. The widget
    // size of 1000 x 700 is what SetGLWidgetCreatesTheCameras expects back as the view width and
    // height.
    void SetUp() override
    {
        scene->Reset();
        ModelRefCounts::Clear();
        widget.resize(1000, 700);
    }
    void TearDown() override
    {
        scene->Reset();
        ModelRefCounts::Clear();
    }

    // SetGLWidget stamps the scene's start time from this clock: 42000 here, and 42500 after
    // Advance(500).
    ScopedManualClock clock { 42000 };
    CScene* scene = CScene::GetInstance();
    QWidget widget;
};

class SceneGL : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        scene->Reset();
        widget.resize(1000, 700);
        // Binding the widget creates the cameras, so SetViewMode in the GL tests has a camera to
        // switch to.
        scene->SetGLWidget(&widget);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // glIsEnabled checks must then see only what SetupLights turned on.
        for (int i = 0; i < 8; ++i)
            glDisable(GL_LIGHT0 + i);
    }
    void TearDown() override
    {
        for (int i = 0; i < 8; ++i)
            glDisable(GL_LIGHT0 + i);
        scene->Reset();
        GLTest::TearDown();
    }

    CScene* scene = CScene::GetInstance();
    QWidget widget;
};

} // namespace

// The instance exists before any widget or object is given to it, and both accessors return the
// same pointer.
TEST(SceneInstance, ExistsBeforeAnythingIsBuilt)
{
    ASSERT_NE(CScene::GetInstance(), nullptr);
    EXPECT_EQ(CScene::GetInstance(), CScene::GetSingletonPtr());
}

TEST_F(SceneTest, StartsEmptyWithoutCamerasOrView)
{
    EXPECT_EQ(scene->GetObjectCount(), 0);
    EXPECT_EQ(scene->GetSelectedObject(), nullptr);
    EXPECT_TRUE(scene->GetLights().empty());
    EXPECT_EQ(scene->GetCurrentCamera(), nullptr);
    EXPECT_EQ(scene->GetOverviewCamera(), nullptr);
    EXPECT_EQ(scene->GetGLWidget(), nullptr);
    EXPECT_EQ(scene->GetViewMode(), CScene::kPlanView);
    EXPECT_EQ(scene->GetStartTime(), 0u);
    EXPECT_EQ(scene->GetViewWidth(), 0);
    const unsigned int* buffer = scene->GetPickBuffer();
    // ASSERT stops at the first non-zero entry and reports its index.
    for (int i = 0; i < CScene::kPickBufferSize; ++i)
        ASSERT_EQ(buffer[i], 0u) << i;
}

TEST_F(SceneTest, PickBufferClearsAllEntries)
{
    unsigned int* buffer = scene->GetPickBuffer();
    // Setting the first and last entries checks that clearing covers the whole range, including
    // its end.
    buffer[0] = 7;
    buffer[CScene::kPickBufferSize - 1] = 9;
    scene->ClearPickBuffer();
    EXPECT_EQ(buffer[0], 0u);
    EXPECT_EQ(buffer[CScene::kPickBufferSize - 1], 0u);
}

TEST_F(SceneTest, SetGLWidgetCreatesTheCameras)
{
    ASSERT_TRUE(scene->SetGLWidget(&widget));
    EXPECT_EQ(scene->GetStartTime(), 42000u);
    EXPECT_EQ(scene->GetViewWidth(), 1000);
    EXPECT_EQ(scene->GetViewHeight(), 700);
    // Group 0 holds the plan and overview cameras, group 1 the orbit camera and group 2 the
    // walk-through. ASSERT guards the indexing below.
    ASSERT_EQ(scene->GetCameras(0).size(), 2u);
    ASSERT_EQ(scene->GetCameras(1).size(), 1u);
    ASSERT_EQ(scene->GetCameras(2).size(), 1u);

    struct Case
    {
        const char* name;
        CCamera* camera;
        CVector3 eye, lookAt;
        int dragButtons;
        float rotate, move, wheel;
    };
    // Each row gives a camera's starting eye, look-at, drag-button bit mask and speeds. The
    // walk-through starts one unit behind its look-at point at height 170, looking along -z.
    const Case cases[] = {
        { "plan", scene->GetCameras(0)[0], { 0, 1000, 0 }, { 0, 0, 0 }, 1 | 2, 0.01f, 1.0f,
            0.001f },
        { "overview", scene->GetCameras(0)[1], { 0, 1000, 0 }, { 0, 0, 0 }, 1, 0.01f, 1.0f,
            0.001f },
        { "orbit", scene->GetCameras(1)[0], { 0, 2000, 2000 }, { 0, 0, 0 }, 1 | 2, 0.1f, 1.0f,
            1.0f },
        { "walk-through", scene->GetCameras(2)[0], { 0, 170, 1 }, { 0, 170, 0 }, 2, 0.1f, 0.5f,
            1.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.camera->GetEye(), c.eye);
        EXPECT_EQ(c.camera->GetLookAt(), c.lookAt);
        EXPECT_EQ(c.camera->GetDragButtons(), c.dragButtons);
        EXPECT_FALSE(c.camera->GetRecentreCursor());
        EXPECT_FALSE(c.camera->GetVerticalMove());
        EXPECT_FLOAT_EQ(c.camera->GetRotateSpeed(), c.rotate);
        EXPECT_FLOAT_EQ(c.camera->GetMoveSpeed(), c.move);
        EXPECT_FLOAT_EQ(c.camera->GetWheelSpeed(), c.wheel);
        EXPECT_FLOAT_EQ(c.camera->GetZoom(), 1.0f);
        EXPECT_EQ(c.camera->GetWidget(), &widget);
    }
    EXPECT_NE(dynamic_cast<CTopOrthoViewCamera*>(scene->GetCameras(0)[0]), nullptr);
    EXPECT_NE(dynamic_cast<CTopOrthoViewCamera*>(scene->GetCameras(0)[1]), nullptr);
    EXPECT_NE(dynamic_cast<C3DDiyViewCamera*>(scene->GetCameras(1)[0]), nullptr);
    EXPECT_NE(dynamic_cast<CFirstPersonCamera*>(scene->GetCameras(2)[0]), nullptr);
    // After binding, the plan camera is current and the mode stays plan view.
    EXPECT_EQ(scene->GetCurrentCamera(), scene->GetCameras(0)[0]);
    EXPECT_EQ(scene->GetOverviewCamera(), scene->GetCameras(0)[1]);
    EXPECT_EQ(scene->GetWalkThroughCamera(), scene->GetCameras(2)[0]);
    EXPECT_EQ(scene->GetViewMode(), CScene::kPlanView);
}

// GL set-up may run twice (the view re-created by Qt); the cameras were made a second time.
TEST_F(SceneTest, SecondSetGLWidgetKeepsTheCameras)
{
    // The second call rebinds the existing cameras to the new widget, keeps the current camera and
    // mode, and restamps the start time: 42000 + 500 = 42500.
    scene->SetGLWidget(&widget);
    scene->SetViewMode(CScene::kOrbitView);
    CCamera* orbit = scene->GetCurrentCamera();
    const std::vector<CCamera*> before = scene->GetCameras(0);

    QWidget other;
    clock.Advance(500);
    scene->SetGLWidget(&other);

    EXPECT_EQ(scene->GetCameras(0), before);
    EXPECT_EQ(scene->GetCurrentCamera(), orbit);
    EXPECT_EQ(scene->GetViewMode(), CScene::kOrbitView);
    EXPECT_EQ(orbit->GetWidget(), &other);
    EXPECT_EQ(scene->GetGLWidget(), &other);
    EXPECT_EQ(scene->GetStartTime(), 42500u);
}

TEST_F(SceneTest, ViewModesSwitchCameras)
{
    // Before the view exists there are no cameras to switch to.
    scene->SetViewMode(CScene::kOrbitView);
    EXPECT_EQ(scene->GetViewMode(), CScene::kPlanView);
    EXPECT_EQ(scene->GetCurrentCamera(), nullptr);

    scene->SetGLWidget(&widget);
    CCamera* plan = scene->GetCameras(0)[0];
    CCamera* orbit = scene->GetCameras(1)[0];
    CCamera* walker = scene->GetCameras(2)[0];

    struct Step
    {
        const char* name;
        int mode;
        int expectedMode;
        CCamera* expectedCamera;
    };
    // The steps run in order and each one starts from the state the last left. Mode 0 always
    // returns to the first camera of group 0, never the overview. Modes outside 0 to 2 leave both
    // mode and camera unchanged.
    const Step steps[] = {
        { "to the orbit view", 1, 1, orbit },
        { "back to the plan camera, not the overview", 0, 0, plan },
        { "to the walk-through", 2, 2, walker },
        { "the same mode again", 2, 2, walker },
        { "mode 3 is ignored", 3, 2, walker },
        { "mode -1 is ignored", -1, 2, walker },
        { "back to plan", 0, 0, plan },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        scene->SetViewMode(s.mode);
        EXPECT_EQ(scene->GetViewMode(), s.expectedMode);
        EXPECT_EQ(scene->GetCurrentCamera(), s.expectedCamera);
    }
}

TEST_F(SceneTest, WalkThroughKeepsItsPlaceAcrossModes)
{
    // Holding W while the clock advances 200 and the camera is applied moves the eye. Switching to
    // plan and back must return the same camera object with the moved eye, so a mode switch never
    // resets it.
    scene->SetGLWidget(&widget);
    scene->SetViewMode(CScene::kWalkThroughView);
    CCamera* walker = scene->GetCurrentCamera();
    walker->HandleKey(Qt::Key_W, QEvent::KeyPress, nullptr);
    clock.Advance(200);
    walker->Apply(scene);
    walker->HandleKey(Qt::Key_W, QEvent::KeyRelease, nullptr);
    const CVector3 walked = walker->GetEye();
    ASSERT_NE(walked, CVector3(0, 170, 1));

    scene->SetViewMode(CScene::kPlanView);
    scene->SetViewMode(CScene::kWalkThroughView);
    EXPECT_EQ(scene->GetCurrentCamera(), walker);
    EXPECT_EQ(scene->GetCurrentCamera()->GetEye(), walked);
}

TEST_F(SceneTest, ResizeGivesEveryCameraItsVolume)
{
    scene->SetGLWidget(&widget);
    auto* plan = dynamic_cast<CTopOrthoViewCamera*>(scene->GetCameras(0)[0]);
    auto* overview = dynamic_cast<CTopOrthoViewCamera*>(scene->GetCameras(0)[1]);
    CCamera* orbit = scene->GetCameras(1)[0];
    CCamera* walker = scene->GetCameras(2)[0];

    struct Case
    {
        const char* name;
        float right, top;
        float halfWidth, aspect;
    };
    // Resize is called with (-right, right, -top, top, 1, 10000). The orthographic cameras keep a
    // half-height of 1000 and take a half-width of 1000 x |right / top|, so 1.5 : 1 gives 1500 and
    // a top of -1 gives 2000. The perspective cameras take right / top as aspect (1.5 and -2), a
    // vertical view angle of 45 and the far plane passed in. With a top of 0 the aspect becomes 1
    // and the orthographic half-width 1.
    const Case cases[] = {
        { "1.5 : 1", 1.5f, 1.0f, 1500.0f, 1.5f },
        { "negative top", 2.0f, -1.0f, 2000.0f, -2.0f },
        { "top 0", 1.5f, 0.0f, 1.0f, 1.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->Resize(-c.right, c.right, -c.top, c.top, 1.0f, 10000.0f);
        for (CTopOrthoViewCamera* camera : { plan, overview }) {
            EXPECT_FLOAT_EQ(camera->GetLeft(), -c.halfWidth);
            EXPECT_FLOAT_EQ(camera->GetRight(), c.halfWidth);
            EXPECT_FLOAT_EQ(camera->GetTop(), 1000.0f);
            EXPECT_FLOAT_EQ(camera->GetBottom(), -1000.0f);
        }
        for (CCamera* camera : { orbit, walker }) {
            EXPECT_FLOAT_EQ(camera->GetAspect(), c.aspect);
            EXPECT_FLOAT_EQ(camera->GetFovY(), 45.0f);
            EXPECT_FLOAT_EQ(camera->GetFar(), 10000.0f);
        }
    }
}

// An integer quotient of width and height made a 1366 x 768 view square.
TEST_F(SceneTest, ResizeToViewUsesAFloatingAspect)
{
    scene->SetGLWidget(&widget);
    scene->ResizeToView(1366, 768);
    // 1366 / 768 is about 1.7786, so the plan camera's right edge is about 1778.6 and the orbit
    // camera's aspect is the same ratio. The walk-through near plane is expected at 2.4142135 /
    // 1.7786, about 1.357.
    const float aspect = 1366.0f / 768.0f;
    auto* plan = dynamic_cast<CTopOrthoViewCamera*>(scene->GetCameras(0)[0]);
    EXPECT_NEAR(plan->GetRight(), 1000.0f * aspect, 1e-2f);
    EXPECT_FLOAT_EQ(scene->GetCameras(1)[0]->GetAspect(), aspect);
    EXPECT_NEAR(scene->GetCameras(2)[0]->GetNear(), 2.4142135f / aspect, 1e-5f);

    // A height of 0 keeps the previous volume.
    scene->ResizeToView(800, 0);
    EXPECT_NEAR(plan->GetRight(), 1000.0f * aspect, 1e-2f);
}

// The steps share state. A null object and one that was never listed change nothing even with
// destroy set; the outsider lives on the stack, so deleting it would be invalid. Removing the wall
// without destroy leaves it to the test. Removing the selected room clears the selection and
// deletes it.
TEST_F(SceneTest, RemoveObjectTable)
{
    int destroyed = 0;
    auto* wall = new TrackedObject(ObjectType::kBuilding, QString(), &destroyed);
    auto* room = new TrackedObject(ObjectType::kBuilding, QString(), &destroyed);
    TrackedObject outsider(ObjectType::kBuilding, QString(), &destroyed);
    scene->AddObject(wall);
    scene->AddObject(room);
    scene->SetSelectedObject(room);

    struct Step
    {
        const char* name;
        CObject* object;
        bool destroy;
        int count, destroyed;
        CObject* selected;
    };
    const Step steps[] = {
        { "null object", nullptr, true, 2, 0, room },
        { "object not in the list, destroy set", &outsider, true, 2, 0, room },
        { "another object keeps the selection, caller keeps it", wall, false, 1, 0, room },
        { "the selected object: selection cleared, destroyed", room, true, 0, 1, nullptr },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        scene->RemoveObject(s.object, s.destroy);
        EXPECT_EQ(scene->GetObjectCount(), s.count);
        EXPECT_EQ(destroyed, s.destroyed);
        EXPECT_EQ(scene->GetSelectedObject(), s.selected);
    }
    // The wall was removed without destroy, so the test still owns it. Deleting it brings the
    // count to 2, which shows the scene had not deleted it.
    delete wall;
    EXPECT_EQ(destroyed, 2);
}

TEST_F(SceneTest, FurnitureOfOneModelIsDestroyedWithItsLastUser)
{
    int destroyed = 0;
    const QString model = QStringLiteral("/models/chair.3ds");
    CObject* chairs[3];
    // Each constructor adds one count, so three chairs on one model give a count of 3. Each
    // removal with destroy lowers the count by one. While the count is above zero the scene holds
    // the removed chairs undeleted.
    for (CObject*& chair : chairs) {
        chair = new TrackedObject(ObjectType::kFurniture, model, &destroyed);
        scene->AddObject(chair);
    }
    ASSERT_EQ(ModelRefCounts::Count(model), 3);

    scene->RemoveObject(chairs[0], true);
    EXPECT_EQ(ModelRefCounts::Count(model), 2);
    scene->RemoveObject(chairs[1], true);
    EXPECT_EQ(ModelRefCounts::Count(model), 1);
    EXPECT_EQ(destroyed, 0); // their mesh is still drawn by the third
    EXPECT_EQ(scene->GetObjectCount(), 1);

    scene->RemoveObject(chairs[2], true);
    EXPECT_EQ(ModelRefCounts::Count(model), 0);
    // The last one goes, and with it the two the scene held on to.
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(scene->GetObjectCount(), 0);
}

// A furniture whose model was never counted (count would drop to -1) was kept for ever.
TEST_F(SceneTest, UncountedFurnitureIsDestroyed)
{
    int destroyed = 0;
    auto* chair = new TrackedObject(ObjectType::kFurniture, QStringLiteral("a"), &destroyed);
    // Clearing after construction erases the count the constructor added, so the removal finds the
    // model uncounted. It must delete the chair at once and leave the count at 0.
    ModelRefCounts::Clear();
    scene->AddObject(chair);
    scene->RemoveObject(chair, true);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(ModelRefCounts::Count(QStringLiteral("a")), 0);
}

TEST_F(SceneTest, ClearingTheObjectsDeletesOnlyWhatTheSceneOwns)
{
    int destroyed = 0;
    const QString model = QStringLiteral("sofa");
    // The listed building and the second sofa live on the stack, so the scene never owns them.
    // Removing the first sofa hands it to the scene, which holds it because the second sofa keeps
    // the count at 1. ClearObjects empties the list and the selection and deletes only that held
    // sofa. The stack objects add their own counts later, at scope end, after the check.
    TrackedObject listed(ObjectType::kBuilding, QString(), &destroyed);
    auto* first = new TrackedObject(ObjectType::kFurniture, model, &destroyed);
    TrackedObject second(ObjectType::kFurniture, model, &destroyed);
    scene->AddObject(&listed);
    scene->AddObject(first);
    scene->AddObject(&second);
    scene->SetSelectedObject(&listed);
    scene->RemoveObject(first, true); // handed over, kept while the sofa model is in use

    scene->ClearObjects();
    EXPECT_EQ(scene->GetObjectCount(), 0);
    EXPECT_EQ(scene->GetSelectedObject(), nullptr);
    EXPECT_EQ(destroyed, 1); // only the handed-over sofa
}

TEST_F(SceneTest, BuildingElementsReachTheSceneThroughTheCoreHooks)
{
    int destroyed = 0;
    TrackedObject door(ObjectType::kBuilding, QString(), &destroyed);
    // Adding through the core hook twice leaves a single entry, unlike AddObject, which keeps
    // duplicates (see the next test). RemoveFromScene also clears the selection.
    AddObjectToScene(&door);
    AddObjectToScene(&door); // a door whose model is loaded again
    ASSERT_EQ(scene->GetObjectCount(), 1);
    scene->SetSelectedObject(&door);

    RemoveFromScene(&door);
    EXPECT_EQ(scene->GetObjectCount(), 0);
    EXPECT_EQ(scene->GetSelectedObject(), nullptr);
    EXPECT_EQ(destroyed, 0); // the element deletes it itself
}

TEST_F(SceneTest, DuplicatesAreRemovedOneAtATime)
{
    int destroyed = 0;
    TrackedObject a(ObjectType::kBuilding, QString(), &destroyed);
    TrackedObject b(ObjectType::kBuilding, QString(), &destroyed);
    // AddObject keeps the duplicate. RemoveObject takes out only the first occurrence of a, which
    // leaves the order b, a.
    scene->AddObject(&a);
    scene->AddObject(&b);
    scene->AddObject(&a);
    scene->RemoveObject(&a, false);
    EXPECT_EQ(scene->GetObjects(), (std::vector<CObject*> { &b, &a }));
}

TEST_F(SceneTest, LoaderThreadsMayAddWhileTheListIsRead)
{
    int destroyed = 0;
    constexpr int kPerThread = 500;
    // The unique_ptrs own every object and free them at scope end. ClearObjects below empties the
    // scene's list before that happens.
    std::vector<std::unique_ptr<TrackedObject>> objects;
    for (int i = 0; i < 2 * kPerThread; ++i)
        objects.push_back(
            std::make_unique<TrackedObject>(ObjectType::kBuilding, QString(), &destroyed));
    auto add = [&](int first) {
        for (int i = first; i < first + kPerThread; ++i)
            scene->AddObject(objects[i].get());
    };
    // Two threads each add 500 distinct objects while this thread reads the list 100 times. A read
    // never sees more than 1000 entries, and the final count of 1000 shows that no add was lost.
    std::thread a(add, 0);
    std::thread b(add, kPerThread);
    for (int i = 0; i < 100; ++i)
        EXPECT_LE(scene->GetObjects().size(), objects.size());
    a.join();
    b.join();
    EXPECT_EQ(scene->GetObjectCount(), 2 * kPerThread);
    scene->ClearObjects();
}

TEST_F(SceneTest, LightsAreKeptByValue)
{
    CLight light;
    light.SetLightId(GL_LIGHT0);
    // GetLights gives a modifiable list that holds copies, and HasLight matches entries by their
    // light id.
    scene->GetLights().push_back(light);
    EXPECT_TRUE(scene->HasLight(GL_LIGHT0));
    EXPECT_FALSE(scene->HasLight(GL_LIGHT1));
}

TEST_F(SceneGL, PlanViewAppliesOnlyTheListedLights)
{
    CLight light;
    light.SetLightId(GL_LIGHT0);
    scene->GetLights().push_back(light);
    // After SetUp the scene is in plan view, where only the listed light is enabled and lights 1
    // to 5 stay off.
    scene->SetupLights();
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    for (int i = 1; i <= 5; ++i)
        EXPECT_FALSE(glIsEnabled(GL_LIGHT0 + i)) << i;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SceneGL, OtherViewsAddFiveFixedLights)
{
    // Outside plan view, lights 0 to 5 are all enabled. The table gives the fixed values of lights
    // 1 to 5: light 1 sits at (0, 150, 0) with a blue specular of 0.3, and lights 2 to 5 sit 5000
    // out on both axes and 5000 up, with no specular. The w of 1 makes each light positional.
    scene->SetViewMode(CScene::kOrbitView);
    scene->SetupLights();
    for (int i = 0; i <= 5; ++i)
        EXPECT_TRUE(glIsEnabled(GL_LIGHT0 + i)) << i;

    struct Case
    {
        GLenum light;
        float position[4];
        float specular;
    };
    const Case cases[] = {
        { GL_LIGHT1, { 0, 150, 0, 1 }, 0.3f },
        { GL_LIGHT2, { -5000, 5000, 5000, 1 }, 0.0f },
        { GL_LIGHT3, { 5000, 5000, 5000, 1 }, 0.0f },
        { GL_LIGHT4, { 5000, 5000, -5000, 1 }, 0.0f },
        { GL_LIGHT5, { -5000, 5000, -5000, 1 }, 0.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.light - GL_LIGHT0);
        float position[4], ambient[4], diffuse[4], specular[4];
        // GL returns positions in eye space. SetUp loaded the identity modelview, so they read
        // back as they were set.
        glGetLightfv(c.light, GL_POSITION, position);
        glGetLightfv(c.light, GL_AMBIENT, ambient);
        glGetLightfv(c.light, GL_DIFFUSE, diffuse);
        glGetLightfv(c.light, GL_SPECULAR, specular);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(position[i], c.position[i]);
        EXPECT_FLOAT_EQ(ambient[0], 0.0f);
        EXPECT_FLOAT_EQ(ambient[3], 1.0f);
        EXPECT_FLOAT_EQ(diffuse[1], 0.1f);
        EXPECT_FLOAT_EQ(specular[2], c.specular);
        EXPECT_FLOAT_EQ(specular[3], 1.0f);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
