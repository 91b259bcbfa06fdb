#pragma once

// A framebuffer of our own with one colour renderbuffer in the colour format of a view's
// framebuffer, made in the context current when it is asked for: where the region copies and
// reads of a view's framebuffer blit a rectangle to.

#include "core/GL.h"

class QOpenGLContext;

class CFrameRegionTarget
{
public:
    enum class Samples { kAsSource, kOne };

    CFrameRegionTarget() = default;
    ~CFrameRegionTarget();
    CFrameRegionTarget(const CFrameRegionTarget&) = delete;
    CFrameRegionTarget& operator=(const CFrameRegionTarget&) = delete;

    // Makes (or keeps) a width × height target with the colour format of `source`'s colour
    // renderbuffer, multisampled as the source (blits copy samples one to one) or single-sampled
    // (a resolving blit). Leaves `source` bound; false when its colour attachment is no
    // renderbuffer or the target is incomplete.
    bool Ensure(GLuint source, int width, int height, Samples samples);

    GLuint Framebuffer() const { return m_fbo; }
    QOpenGLContext* Context() const { return m_pContext; }

    // Frees the framebuffer (its context must be current) or forgets it.
    void Release();

private:
    void Forget(QOpenGLContext* context);

    QOpenGLContext* m_pContext = nullptr;
    GLuint m_fbo = 0;
    GLuint m_colour = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    GLint m_nSamples = -1;
    GLint m_nFormat = 0;
};
