/*
 * Asks the current Qt OpenGL context for GL_MAX_TEXTURE_SIZE and turns a positive answer into a
 * TextureSizeLimit; no context, or no positive answer, gives a default TextureLevelOneFits.
 */
#include "models/ContextTextureLimit.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

TextureLevelOneFits CurrentContextTextureSizeLimit()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return {};
    GLint maxTextureSize = 0;
    context->functions()->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    return maxTextureSize > 0 ? TextureSizeLimit(maxTextureSize) : TextureLevelOneFits();
}

TextureLevelOneFits TextureSizeLimitOf(const std::function<bool()>& makeCurrent)
{
    QOpenGLContext* previous = QOpenGLContext::currentContext();
    QSurface* previousSurface = previous ? previous->surface() : nullptr;
    TextureLevelOneFits fits;
    if (makeCurrent && makeCurrent())
        fits = CurrentContextTextureSizeLimit();
    QOpenGLContext* current = QOpenGLContext::currentContext();
    // The earlier context and surface are restored only when makeCurrent changed them; when none
    // was current before, the context left current is released instead.
    if (current != previous || (current && current->surface() != previousSurface)) {
        if (previous && previousSurface)
            previous->makeCurrent(previousSurface);
        else if (current)
            current->doneCurrent();
    }
    return fits;
}
