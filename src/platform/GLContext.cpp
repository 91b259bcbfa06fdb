/*
 * Checks for a current OpenGL context on this thread and sets the process-wide default surface
 * format taken by contexts created afterwards.
 */
#include "platform/GLContext.h"

#include <QSurfaceFormat>

#include <QOpenGLContext>

bool HasCurrentGLContext()
{
    return QOpenGLContext::currentContext() != nullptr;
}

void RequestCompatibilityContext()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
}
