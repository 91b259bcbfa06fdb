/*
 * Keeps a guarded pointer to the context its GL objects were made in, and runs the owner's release
 * callback once, in that context, when the context is about to be destroyed or the owner ties to a
 * new one. Every release path ends by dropping the tie and the signal connection.
 */
#include "render/ContextBoundRelease.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <cstdio>

CContextBoundRelease::CContextBoundRelease(std::function<void(bool)> release)
    : m_release(std::move(release))
{
}

CContextBoundRelease::~CContextBoundRelease()
{
    Untie();
}

void CContextBoundRelease::TieToCurrentContext()
{
    QOpenGLContext* current = QOpenGLContext::currentContext();
    // The old tie is released, in its own context, before the new one is taken.
    if (!current || current == m_context)
        return;
    ReleaseNow();
    m_context = current;
    // Direct: the slot must run before the native context goes, on the thread destroying it.
    m_connection = QObject::connect(
        current, &QOpenGLContext::aboutToBeDestroyed, [this]() { ReleaseNow(); });
}

bool CContextBoundRelease::IsTiedContextCurrent() const
{
    return m_context && QOpenGLContext::currentContext() == m_context;
}

bool CContextBoundRelease::IsTied() const
{
    return !m_context.isNull();
}

void CContextBoundRelease::ReleaseNow()
{
    QOpenGLContext* context = m_context;
    if (!context) {
        // Never tied, or the context is gone: there is nothing left to delete names in.
        if (m_release)
            m_release(false);
        Untie();
        return;
    }
    QOpenGLContext* previous = QOpenGLContext::currentContext();
    if (previous == context) {
        if (m_release)
            m_release(true);
        Untie();
        return;
    }

    QSurface* previousSurface = previous ? previous->surface() : nullptr;
    // Another context, or none, is current. The tied context borrows a temporary offscreen surface
    // of its own format, and the previous context is made current again afterwards.
    QOffscreenSurface surface;
    surface.setFormat(context->format());
    surface.create();
    if (context->makeCurrent(&surface)) {
        if (m_release)
            m_release(true);
        context->doneCurrent();
    } else {
        std::fprintf(stderr, "render: could not make the GL context current to free its objects\n");
        if (m_release)
            m_release(false);
    }
    // The previous context is restored only when it still had a surface to be made current on.
    if (previous && previousSurface)
        previous->makeCurrent(previousSurface);
    Untie();
}

void CContextBoundRelease::Untie()
{
    if (m_connection)
        QObject::disconnect(m_connection);
    m_connection = {};
    m_context = nullptr;
}
