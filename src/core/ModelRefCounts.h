#pragma once

#include <QString>

// How many furniture objects use each model. Copies of one model share their GL textures, so the
// scene destroys a removed furniture only when it was the last user. Loader threads add users
// while the GUI thread removes them, hence the lock inside.
namespace ModelRefCounts {

// Counts one more user of the model; returns the new count.
int Add(const QString& modelKey);
// Counts one user less; true when it was the last one (or the model was never counted).
bool Release(const QString& modelKey);
int Count(const QString& modelKey);
void Clear();

} // namespace ModelRefCounts
