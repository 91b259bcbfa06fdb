#pragma once

class CObject;

// Building elements that put themselves into the scene (a door or window once its model is
// loaded) reach it through the adder, which the scene registers. It must list an object at most
// once however often it is asked, and may be called from loader threads.
using SceneObjectAdder = void (*)(CObject* object);

void SetSceneObjectAdder(SceneObjectAdder adder);
// Lists the object in the scene; nothing for a null object or when no scene is registered.
void AddObjectToScene(CObject* object);

// Building elements that take an object out of the home (a wall deleting or handing back its
// doors and windows) tell whoever keeps pointers to it through these hooks: the scene registers
// one that drops the object from its lists, the document may register another; building does not
// link the scene.
using SceneRemovalHook = void (*)(CObject* object);

// Registering a hook twice keeps one entry.
void AddSceneRemovalHook(SceneRemovalHook hook);
void RemoveSceneRemovalHook(SceneRemovalHook hook);

// Calls every registered hook with the object, which stays alive; the caller then deletes it or
// keeps it. Nothing happens for a null object or without hooks.
void RemoveFromScene(CObject* object);

// The document empties the scene's object list (without destroying anything) when it is cleared;
// the scene registers how.
using SceneClearer = void (*)();
void SetSceneClearer(SceneClearer clearer);
// Nothing when no scene is registered.
void ClearSceneObjects();
