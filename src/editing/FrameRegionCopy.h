#pragma once

// A copy of one rectangle of a GL view's framebuffer, kept in a framebuffer of our own with the
// same colour format and sample count, and put back on demand. The walk-through arrow blends over
// the corner map, so redrawing the arrow alone for its pulse first puts back the map as it was
// drawn without it.

#include "core/GL.h"

#include <QRect>

class QOpenGLContext;

class CFrameRegionCopy
{
public:
    CFrameRegionCopy() = default;
    ~CFrameRegionCopy();
    CFrameRegionCopy(const CFrameRegionCopy&) = delete;
    CFrameRegionCopy& operator=(const CFrameRegionCopy&) = delete;

    // Copies the rectangle (framebuffer pixels, y from the bottom) of the framebuffer `source`,
    // which is left bound. False when no copy can be made (no colour renderbuffer, a GL error);
    // the copy is then dropped.
    bool Save(GLuint source, const QRect& rect);
    // Puts the copy back into `target` (left bound); false without a copy of this rectangle.
    bool Restore(GLuint target, const QRect& rect);
    void Forget() { m_bSaved = false; }

    // Frees the framebuffer (its context must be current) or forgets it.
    void Release();

private:
    bool EnsureTarget(GLuint source, int width, int height);

    QOpenGLContext* m_pContext = nullptr;
    GLuint m_fbo = 0;
    GLuint m_colour = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    GLint m_nSamples = -1;
    GLint m_nFormat = 0;
    QRect m_rect;
    bool m_bSaved = false;
};
