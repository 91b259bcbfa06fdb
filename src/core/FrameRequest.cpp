#include "core/FrameRequest.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace {

// Constant-initialised, so a request made before main finds no handler rather than garbage.
std::atomic<FrameRequestHandler> g_handler { nullptr };
// One hand-over to the GUI thread in flight at a time: a loader building thousands of objects
// must not flood the event queue.
std::atomic<bool> g_passOnPending { false };
std::atomic<unsigned int> g_revision { 0 };

bool OnGuiThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return !application || QThread::currentThread() == application->thread();
}

} // namespace

std::atomic<int> ContinuousFrames::s_nHolders { 0 };

void SetFrameRequestHandler(FrameRequestHandler handler)
{
    g_handler.store(handler);
}

unsigned int FrameRequestRevision()
{
    return g_revision.load();
}

void RequestFrame()
{
    g_revision.fetch_add(1);
    if (!g_handler.load())
        return;
    if (OnGuiThread()) {
        if (const FrameRequestHandler handler = g_handler.load())
            handler();
        return;
    }
    if (g_passOnPending.exchange(true))
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            g_passOnPending.store(false);
            RequestFrame();
        },
        Qt::QueuedConnection);
}

ContinuousFrames::ContinuousFrames()
{
    if (s_nHolders.fetch_add(1) == 0)
        RequestFrame();
}

ContinuousFrames::~ContinuousFrames()
{
    s_nHolders.fetch_sub(1);
}

bool ContinuousFrames::Wanted()
{
    return s_nHolders.load() > 0;
}

int FrameHold::s_nHolders = 0;

FrameHold::FrameHold()
{
    ++s_nHolders;
}

FrameHold::~FrameHold()
{
    if (--s_nHolders == 0)
        RequestFrame();
}

bool FrameHold::Active()
{
    return s_nHolders > 0;
}
