#pragma once

// The depth the last frame left under a pixel of a GL view. The view keeps its framebuffer between
// frames, depth included; it may be multisampled (not readable), so the frame's depth is resolved
// into a single-sample framebuffer of our own when the first pick after a frame asks, and read
// from there. Resolving at the end of every frame instead would hold the frame until the renderer
// has finished it, however slow the frame.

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

    // A frame was drawn: its depth is in the view's framebuffer, the resolved one is stale.
    void FrameDrawn() { m_bCaptured = false; }
    // The view's context must be current. (x, y) are framebuffer pixels, y from the bottom.
    // 1.0 (the far plane) outside the frame or when its depth cannot be read.
    float ReadDepth(QOpenGLWidget* view, int x, int y);

    // Frees the resolve framebuffer (its context must be current) or forgets it.
    void Release();

private:
    // Resolves the depth of the view's framebuffer into our own.
    void CaptureFrame(QOpenGLWidget* view);
    bool EnsureResolveTarget(int width, int height);

    QOpenGLContext* m_pContext = nullptr;
    GLuint m_fbo = 0;
    GLuint m_depth = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bCaptured = false;
    bool m_bWarned = false;
};
