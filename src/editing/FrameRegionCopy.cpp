/*
 * Keeps the colour of one rectangle of a framebuffer in a CFrameRegionTarget with the source's
 * sample count, and blits it back to the same place. Save records the rectangle and whether the
 * copy succeeded. Restore acts only when a copy is held, the rectangle is identical and the
 * target's context is current. Both calls leave the given framebuffer bound and the scissor test
 * as they found it.
 */
#include "editing/FrameRegionCopy.h"

#include "core/GLQt.h"

void CFrameRegionCopy::Release()
{
    m_target.Release();
    m_bSaved = false;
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
    // Ensure binds renderbuffers while querying the source, so the caller's binding is put back
    // afterwards.
    GLint previousRenderbuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);
    // A blit between multisampled framebuffers needs equal sample counts and no scaling; a
    // same-size copy of the samples keeps the restore exact.
    const auto samples = CFrameRegionTarget::Samples::kAsSource;
    if (m_target.Ensure(source, rect.width(), rect.height(), samples)) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_target.Framebuffer());
        glBlitFramebuffer(rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height(), 0,
            0, rect.width(), rect.height(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
        m_bSaved = glGetError() == GL_NO_ERROR;
    }
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(previousRenderbuffer));
    glBindFramebuffer(GL_FRAMEBUFFER, source);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    // The rectangle is recorded even when the copy failed; Restore still refuses because m_bSaved
    // is false.
    m_rect = rect;
    return m_bSaved;
}

bool CFrameRegionCopy::Restore(GLuint target, const QRect& rect)
{
    // After a resize the map region changes, so the old copy is refused and the caller draws a
    // full frame.
    if (!m_bSaved || rect != m_rect || QOpenGLContext::currentContext() != m_target.Context())
        return false;
    while (glGetError() != GL_NO_ERROR) { }
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_target.Framebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    glBlitFramebuffer(0, 0, rect.width(), rect.height(), rect.x(), rect.y(),
        rect.x() + rect.width(), rect.y() + rect.height(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    const bool restored = glGetError() == GL_NO_ERROR;
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    // A failed restore drops the copy, so later calls fail at once instead of trying again.
    m_bSaved = restored;
    return restored;
}
