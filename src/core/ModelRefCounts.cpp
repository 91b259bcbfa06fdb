/*
 * Keeps a user count per model in one function-local hash, and every call takes the same mutex.
 * Add makes a missing entry at 0 and then increments it. Release decrements it and erases the
 * entry at 0 or below, so a later Count reads 0 again.
 */
#include "core/ModelRefCounts.h"

#include <QHash>

#include <mutex>

namespace {
std::mutex g_mutex;
QHash<QString, int>& Counts()
{
    static QHash<QString, int> counts; // g_modelRefCounts
    return counts;
}
} // namespace

namespace ModelRefCounts {

int Add(const QString& modelKey)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return ++Counts()[modelKey];
}

bool Release(const QString& modelKey)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Counts().find(modelKey);
    if (it == Counts().end())
        return true;
    if (--it.value() <= 0) {
        Counts().erase(it);
        return true;
    }
    return false;
}

int Count(const QString& modelKey)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return Counts().value(modelKey, 0);
}

void Clear()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Counts().clear();
}

} // namespace ModelRefCounts
