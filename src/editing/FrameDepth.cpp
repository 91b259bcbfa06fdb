/*
 * Resolves the depth of a view's default framebuffer into a single-sample framebuffer owned by the
 * reader, then reads one depth value from it. ReadDepth calls CaptureFrame lazily, when no capture
 * is held or another context is current. CaptureFrame sizes the resolve target through
 * EnsureResolveTarget, blits depth only, and records success in m_bCaptured, which FrameDrawn
 * clears. Each path that binds another framebuffer binds the view's default framebuffer again
 * before returning, so later drawing lands in the view. GL names belong to m_pContext and are
 * deleted only while that context is current.
 */
#include "editing/FrameDepth.h"

#include "core/GLQt.h"

#pragma push_macro("__GLEW_H__")
#undef __GLEW_H__
#include <QOpenGLWidget>
#pragma pop_macro("__GLEW_H__")

#include <cstdio>

CFrameDepthReader::~CFrameDepthReader()
{
    Release();
}

void CFrameDepthReader::Release()
{
    // Names can only be deleted in the context that made them; in any other case they are just
    // forgotten.
    if (m_pContext && QOpenGLContext::currentContext() == m_pContext) {
        if (m_fbo)
            glDeleteFramebuffers(1, &m_fbo);
        if (m_depth)
            glDeleteRenderbuffers(1, &m_depth);
    }
    m_fbo = 0;
    m_depth = 0;
    m_nWidth = 0;
    m_nHeight = 0;
    m_pContext = nullptr;
    m_bCaptured = false;
}

bool CFrameDepthReader::EnsureResolveTarget(int width, int height)
{
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (current != m_pContext) {
        // Names of another context went (or go) with it.
        m_fbo = 0;
        m_depth = 0;
        m_nWidth = 0;
        m_nHeight = 0;
        m_pContext = current;
    }
    if (m_fbo && m_nWidth == width && m_nHeight == height)
        return true;
    if (!m_fbo)
        glGenFramebuffers(1, &m_fbo);
    if (!m_depth)
        glGenRenderbuffers(1, &m_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
    // The widget's framebuffer keeps depth and stencil together; a resolve needs the same format.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glFramebufferRenderbuffer(
        GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depth);
    // The framebuffer has no colour attachment, so draw and read buffers must be GL_NONE for it to
    // count as complete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    m_nWidth = width;
    m_nHeight = height;
    return complete;
}

void CFrameDepthReader::CaptureFrame(QOpenGLWidget* view)
{
    m_bCaptured = false;
    // glBlitFramebuffer is a loaded function pointer and is null where the driver lacks it.
    if (!view || !QOpenGLContext::currentContext() || !glBlitFramebuffer)
        return;
    const qreal ratio = view->devicePixelRatioF();
    // Logical size times the device pixel ratio gives framebuffer pixels, e.g. 800×600 at 1.5
    // gives 1200×900.
    const int width = int(view->width() * ratio);
    const int height = int(view->height() * ratio);
    if (width <= 0 || height <= 0)
        return;
    // Drains older errors, so the glGetError after the blit reports only this capture's.
    while (glGetError() != GL_NO_ERROR) { }
    const GLuint viewFbo = view->defaultFramebufferObject();
    if (!EnsureResolveTarget(width, height)) {
        // EnsureResolveTarget left m_fbo bound.
        glBindFramebuffer(GL_FRAMEBUFFER, viewFbo);
        return;
    }
    // A blit is clipped by the scissor like any drawing.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, viewFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_fbo);
    // Depth blits require GL_NEAREST and matching depth formats on both sides, hence
    // GL_DEPTH24_STENCIL8 in the target.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, viewFbo);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        // Warns only once, because a failing blit would otherwise print on every pick.
        if (!m_bWarned) {
            std::printf("editing: the frame's depth could not be kept (GL error 0x%x)\n", error);
            std::fflush(stdout);
            m_bWarned = true;
        }
        return;
    }
    m_bCaptured = true;
}

float CFrameDepthReader::ReadDepth(QOpenGLWidget* view, int x, int y)
{
    if (!view || !QOpenGLContext::currentContext())
        return 1.0f;
    // A capture made in another context holds that context's names; capturing again makes new ones
    // here.
    if (!m_bCaptured || QOpenGLContext::currentContext() != m_pContext)
        CaptureFrame(view);
    if (!m_bCaptured || !m_fbo)
        return 1.0f;
    // Bounds are in framebuffer pixels: at 1200×900, x = 1200 is already outside.
    if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight)
        return 1.0f;
    while (glGetError() != GL_NO_ERROR) { }
    float depth = 1.0f;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    // Leaves the view's framebuffer bound for later drawing.
    glBindFramebuffer(GL_FRAMEBUFFER, view->defaultFramebufferObject());
    if (glGetError() != GL_NO_ERROR)
        return 1.0f;
    return depth;
}
