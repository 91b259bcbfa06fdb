#pragma once

// Reads one rectangle of a GL view's framebuffer back into a picture. The view's framebuffer may
// be multisampled, which glReadPixels cannot read: the rectangle is first resolved into a
// single-sample framebuffer of our own, kept between reads.

#include "core/GL.h"
#include "editing/FrameRegionTarget.h"

#include <QImage>
#include <QRect>

class CFrameRegionReader
{
public:
    CFrameRegionReader() = default;
    CFrameRegionReader(const CFrameRegionReader&) = delete;
    CFrameRegionReader& operator=(const CFrameRegionReader&) = delete;

    // The rectangle (framebuffer pixels, y from the bottom) of the framebuffer `source`, which is
    // left bound, top row first; a null picture when it cannot be read (no colour renderbuffer,
    // a GL error).
    QImage Read(GLuint source, const QRect& rect);

    // Frees the framebuffer (its context must be current) or forgets it.
    void Release() { m_target.Release(); }

private:
    CFrameRegionTarget m_target;
};
