#include "core/ObjectWork.h"

#include <atomic>

namespace {
// Constant-initialised, so a static render system may register before main.
std::atomic<ObjectWorkWaiter> g_waiter { nullptr };
} // namespace

void SetObjectWorkWaiter(ObjectWorkWaiter waiter)
{
    g_waiter.store(waiter);
}

void WaitForObjectWork(CObject* object)
{
    if (const ObjectWorkWaiter waiter = g_waiter.load())
        waiter(object);
}
