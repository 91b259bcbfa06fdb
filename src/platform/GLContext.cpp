#include "platform/GLContext.h"

#include <QOpenGLContext>

bool HasCurrentGLContext()
{
    return QOpenGLContext::currentContext() != nullptr;
}
