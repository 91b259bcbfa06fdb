/*
 * Tests two scene links. Removal hooks registered with AddSceneRemovalHook are called by
 * RemoveFromScene, and a single adder installed with SetSceneObjectAdder receives
 * AddObjectToScene. Plain functions record the objects they are handed in file-level vectors. The
 * fixture empties those vectors before each test and unregisters both hooks afterwards, so
 * registrations cannot leak between tests.
 */
#include "core/SceneHooks.h"

#include "core/HomeObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<CObject*> g_firstSeen;
std::vector<CObject*> g_secondSeen;

void FirstHook(CObject* object)
{
    g_firstSeen.push_back(object);
}

void SecondHook(CObject* object)
{
    g_secondSeen.push_back(object);
}

class SceneHooksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_firstSeen.clear();
        g_secondSeen.clear();
    }
    void TearDown() override
    {
        RemoveSceneRemovalHook(FirstHook);
        RemoveSceneRemovalHook(SecondHook);
    }
};

} // namespace

TEST_F(SceneHooksTest, EveryRegisteredHookHearsOnceAndUnregisteredNone)
{
    CHomeObject object;
    AddSceneRemovalHook(FirstHook);
    // FirstHook is registered twice but still sees one call per removal.
    AddSceneRemovalHook(FirstHook);
    AddSceneRemovalHook(SecondHook);
    RemoveFromScene(&object);
    EXPECT_EQ(g_firstSeen, std::vector<CObject*> { &object });
    EXPECT_EQ(g_secondSeen, std::vector<CObject*> { &object });

    // After FirstHook is unregistered, only SecondHook gains a call: 1 and 2.
    RemoveSceneRemovalHook(FirstHook);
    RemoveFromScene(&object);
    EXPECT_EQ(g_firstSeen.size(), 1u);
    EXPECT_EQ(g_secondSeen.size(), 2u);
}

TEST_F(SceneHooksTest, NullObjectAndNoHooksAreHarmless)
{
    AddSceneRemovalHook(FirstHook);
    // A null object reaches no hook.
    RemoveFromScene(nullptr);
    EXPECT_TRUE(g_firstSeen.empty());
    RemoveSceneRemovalHook(FirstHook);
    CHomeObject object;
    RemoveFromScene(&object);
    EXPECT_TRUE(g_firstSeen.empty());
}


namespace {

std::vector<CObject*> g_added;

// Ignores objects already listed. Because of that, the size of 1 after two adds and a null add
// shows that null was never forwarded.
void AddOnce(CObject* object)
{
    for (CObject* listed : g_added) {
        if (listed == object)
            return;
    }
    g_added.push_back(object);
}

} // namespace

TEST(SceneAdderTest, ReachesTheRegisteredSceneOnly)
{
    g_added.clear();
    CHomeObject object;
    AddObjectToScene(&object);
    EXPECT_TRUE(g_added.empty()) << "no scene registered";

    SetSceneObjectAdder(&AddOnce);
    AddObjectToScene(&object);
    AddObjectToScene(nullptr);
    AddObjectToScene(&object);
    ASSERT_EQ(g_added.size(), 1u);
    EXPECT_EQ(g_added[0], &object);

    // Passing nullptr uninstalls the adder, so later objects reach no scene.
    SetSceneObjectAdder(nullptr);
    CHomeObject other;
    AddObjectToScene(&other);
    EXPECT_EQ(g_added.size(), 1u);
}
