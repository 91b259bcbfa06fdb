/*
 * Keeps the scene's adder and clearer as atomic function pointers, and its removal hooks in a list
 * guarded by a mutex, so building code can reach the scene without linking it. A later Set call
 * replaces the earlier pointer. Until a scene registers, adding, clearing and removing do nothing.
 */
#include "core/SceneHooks.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

// Constant-initialised, so the scene may register from its constructor before main.
std::atomic<SceneObjectAdder> g_adder{nullptr};
std::atomic<SceneClearer> g_clearer{nullptr};
std::mutex g_hooksMutex;

// A function-local static is built on first use, so a hook registered during static initialisation
// still finds the list ready.
std::vector<SceneRemovalHook>& Hooks()
{
    static std::vector<SceneRemovalHook> hooks;
    return hooks;
}

} // namespace

void SetSceneObjectAdder(SceneObjectAdder adder)
{
    g_adder.store(adder);
}

void AddObjectToScene(CObject* object)
{
    if (!object)
        return;
    if (const SceneObjectAdder adder = g_adder.load())
        adder(object);
}

void AddSceneRemovalHook(SceneRemovalHook hook)
{
    if (!hook)
        return;
    std::lock_guard<std::mutex> lock(g_hooksMutex);
    if (std::find(Hooks().begin(), Hooks().end(), hook) == Hooks().end())
        Hooks().push_back(hook);
}

void RemoveSceneRemovalHook(SceneRemovalHook hook)
{
    std::lock_guard<std::mutex> lock(g_hooksMutex);
    // Removing a hook that was never added leaves the list as it was.
    Hooks().erase(std::remove(Hooks().begin(), Hooks().end(), hook), Hooks().end());
}

void RemoveFromScene(CObject* object)
{
    if (!object)
        return;
    std::vector<SceneRemovalHook> hooks;
    {
        // A hook may register or remove hooks itself, so it runs on a copy outside the lock.
        std::lock_guard<std::mutex> lock(g_hooksMutex);
        hooks = Hooks();
    }
    for (SceneRemovalHook hook : hooks)
        hook(object);
}

void SetSceneClearer(SceneClearer clearer)
{
    g_clearer.store(clearer);
}

void ClearSceneObjects()
{
    if (const SceneClearer clearer = g_clearer.load())
        clearer();
}
