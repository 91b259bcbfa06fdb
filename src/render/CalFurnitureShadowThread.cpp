#include "render/CalFurnitureShadowThread.h"

#include "core/HomeObject.h"

CalFurnitureShadowThread::CalFurnitureShadowThread(CHomeObject* furniture, bool on)
    : m_pFurniture(furniture)
    , m_bOn(on)
{
    // The thread object lives on the GUI thread, so the slot runs there, queued.
    connect(this, &QThread::finished, this, &CalFurnitureShadowThread::doWithFinished);
}

CalFurnitureShadowThread::~CalFurnitureShadowThread()
{
    // Destroying a running QThread aborts the program; the owner waits first, this is the guard.
    wait();
}

void CalFurnitureShadowThread::run()
{
    if (m_pFurniture)
        m_pFurniture->SetCastShadow(m_bOn);
}

void CalFurnitureShadowThread::doWithFinished()
{
    emit myfinished(m_pFurniture);
}
