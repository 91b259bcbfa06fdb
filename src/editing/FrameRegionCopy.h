#pragma once

// A copy of one rectangle of a GL view's framebuffer, kept in a framebuffer of our own with the
// same colour format and sample count, and put back on demand. The walk-through arrow blends over
// the corner map, so redrawing the arrow alone for its pulse first puts back the map as it was
// drawn without it.

#include "core/GL.h"
#include "editing/FrameRegionTarget.h"

#include <QRect>

class CFrameRegionCopy
{
public:
    CFrameRegionCopy() = default;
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
    CFrameRegionTarget m_target;
    QRect m_rect;
    bool m_bSaved = false;
};
