#pragma once

// The depth the last frame left under a pixel of a GL view. The view's framebuffer may be
// multisampled (not readable) and may have its depth discarded once the frame is shown, so the
// frame's depth is resolved into a single-sample framebuffer of our own at the end of each frame,
// and read from there.

#include "core/GL.h"

class QOpenGLContext;
class QOpenGLWidget;

class CFrameDepthReader
{
public:
    CFrameDepthReader() = default;
    ~CFrameDepthReader();
    CFrameDepthReader(const CFrameDepthReader&) = delete;
    CFrameDepthReader& operator=(const CFrameDepthReader&) = delete;

    // At the end of a frame, with the view's framebuffer bound: keeps the frame's depth.
    void CaptureFrame(QOpenGLWidget* view);
    // The view's context must be current. (x, y) are framebuffer pixels, y from the bottom.
    // 1.0 (the far plane) outside the captured frame or when nothing was captured.
    float ReadDepth(QOpenGLWidget* view, int x, int y);

    // Frees the resolve framebuffer (its context must be current) or forgets it.
    void Release();

private:
    bool EnsureResolveTarget(int width, int height);

    QOpenGLContext* m_pContext = nullptr;
    GLuint m_fbo = 0;
    GLuint m_depth = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bCaptured = false;
    bool m_bWarned = false;
};
