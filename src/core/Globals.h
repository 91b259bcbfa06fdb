#pragma once

#include <QString>

#include <atomic>

// The working directory recorded by the main window at start; model, texture and picture paths are
// built by putting it in front of a relative path that begins with its own separator.
extern QString g_szCurrentPath;

// Numbers the material names "Mtl_%d"; the loader threads and the GUI thread take numbers at once.
extern std::atomic<int> g_nMtlCounter;

// Takes the next unique material name.
QString NextMaterialName();
