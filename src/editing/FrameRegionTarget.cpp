/*
 * Keeps a framebuffer with one colour renderbuffer matched in internal format, and optionally
 * sample count, to colour attachment 0 of a source framebuffer. Ensure queries the source on each
 * call and reallocates storage only when size, sample count or format differ. When another context
 * is current, Ensure forgets the old names and makes new ones there. Release deletes the names
 * when their context is current, then resets the state through Forget.
 */
#include "editing/FrameRegionTarget.h"

#include "core/GLQt.h"

CFrameRegionTarget::~CFrameRegionTarget()
{
    Release();
}

void CFrameRegionTarget::Release()
{
    // Names exist only in their own context; in any other context they are just forgotten.
    if (m_pContext && QOpenGLContext::currentContext() == m_pContext) {
        if (m_fbo)
            glDeleteFramebuffers(1, &m_fbo);
        if (m_colour)
            glDeleteRenderbuffers(1, &m_colour);
    }
    Forget(nullptr);
}

void CFrameRegionTarget::Forget(QOpenGLContext* context)
{
    m_fbo = 0;
    m_colour = 0;
    m_nWidth = 0;
    m_nHeight = 0;
    // No queried sample count is negative, so the next Ensure always allocates storage.
    m_nSamples = -1;
    m_nFormat = 0;
    m_pContext = context;
}

bool CFrameRegionTarget::Ensure(GLuint source, int width, int height, Samples samples)
{
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (current != m_pContext) {
        // Names of another context went (or go) with it.
        Forget(current);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, source);
    GLint type = GL_NONE;
    glGetFramebufferAttachmentParameteriv(
        GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    // A texture attachment, or none at all, gives no renderbuffer to copy the format from.
    if (type != GL_RENDERBUFFER)
        return false;
    GLint name = 0;
    glGetFramebufferAttachmentParameteriv(
        GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    GLint sourceSamples = 0;
    GLint format = 0;
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(name));
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &sourceSamples);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    // kOne asks for 0 samples, which makes glRenderbufferStorageMultisample allocate single-sample
    // storage; a blit into it resolves the source.
    const GLint wanted = samples == Samples::kAsSource ? sourceSamples : 0;
    if (m_fbo && m_nWidth == width && m_nHeight == height && m_nSamples == wanted
        && m_nFormat == format) {
        // The renderbuffer binding is cleared here; callers put back their own.
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        return true;
    }
    if (!m_fbo)
        glGenFramebuffers(1, &m_fbo);
    if (!m_colour)
        glGenRenderbuffers(1, &m_colour);
    // Blits need the same colour format on both sides.
    glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, wanted, GLenum(format), width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    m_nWidth = width;
    m_nHeight = height;
    m_nSamples = wanted;
    m_nFormat = format;
    return complete;
}
