#include "editing/FrameRegionCopy.h"

#include "core/GLQt.h"

CFrameRegionCopy::~CFrameRegionCopy()
{
    Release();
}

void CFrameRegionCopy::Release()
{
    if (m_pContext && QOpenGLContext::currentContext() == m_pContext) {
        if (m_fbo)
            glDeleteFramebuffers(1, &m_fbo);
        if (m_colour)
            glDeleteRenderbuffers(1, &m_colour);
    }
    m_fbo = 0;
    m_colour = 0;
    m_nWidth = 0;
    m_nHeight = 0;
    m_nSamples = -1;
    m_nFormat = 0;
    m_pContext = nullptr;
    m_bSaved = false;
}

bool CFrameRegionCopy::EnsureTarget(GLuint source, int width, int height)
{
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (current != m_pContext) {
        // Names of another context went (or go) with it.
        m_fbo = 0;
        m_colour = 0;
        m_nWidth = 0;
        m_nHeight = 0;
        m_nSamples = -1;
        m_pContext = current;
    }
    // The copy must match the source's colour buffer exactly: multisampled blits copy samples
    // one to one.
    glBindFramebuffer(GL_FRAMEBUFFER, source);
    GLint type = GL_NONE;
    glGetFramebufferAttachmentParameteriv(
        GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type != GL_RENDERBUFFER)
        return false;
    GLint name = 0;
    glGetFramebufferAttachmentParameteriv(
        GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    GLint samples = 0;
    GLint format = 0;
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(name));
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    if (m_fbo && m_nWidth == width && m_nHeight == height && m_nSamples == samples
        && m_nFormat == format) {
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        return true;
    }
    if (!m_fbo)
        glGenFramebuffers(1, &m_fbo);
    if (!m_colour)
        glGenRenderbuffers(1, &m_colour);
    glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GLenum(format), width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    m_nWidth = width;
    m_nHeight = height;
    m_nSamples = samples;
    m_nFormat = format;
    return complete;
}

bool CFrameRegionCopy::Save(GLuint source, const QRect& rect)
{
    m_bSaved = false;
    if (rect.isEmpty() || !QOpenGLContext::currentContext() || !glBlitFramebuffer)
        return false;
    while (glGetError() != GL_NO_ERROR) { }
    // Blits are clipped by the scissor test.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    GLint previousRenderbuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);
    if (EnsureTarget(source, rect.width(), rect.height())) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_fbo);
        glBlitFramebuffer(rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height(), 0,
            0, rect.width(), rect.height(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
        m_bSaved = glGetError() == GL_NO_ERROR;
    }
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(previousRenderbuffer));
    glBindFramebuffer(GL_FRAMEBUFFER, source);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    m_rect = rect;
    return m_bSaved;
}

bool CFrameRegionCopy::Restore(GLuint target, const QRect& rect)
{
    if (!m_bSaved || rect != m_rect || QOpenGLContext::currentContext() != m_pContext)
        return false;
    while (glGetError() != GL_NO_ERROR) { }
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    glBlitFramebuffer(0, 0, rect.width(), rect.height(), rect.x(), rect.y(),
        rect.x() + rect.width(), rect.y() + rect.height(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    const bool restored = glGetError() == GL_NO_ERROR;
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    m_bSaved = restored;
    return restored;
}
