#include "editing/FrameRegionReader.h"

#include "core/GLQt.h"

CFrameRegionReader::~CFrameRegionReader()
{
    Release();
}

void CFrameRegionReader::Release()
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
    m_nFormat = 0;
    m_pContext = nullptr;
}

bool CFrameRegionReader::EnsureTarget(GLuint source, int width, int height)
{
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (current != m_pContext) {
        // Names of another context went (or go) with it.
        m_fbo = 0;
        m_colour = 0;
        m_nWidth = 0;
        m_nHeight = 0;
        m_nFormat = 0;
        m_pContext = current;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, source);
    GLint type = GL_NONE;
    glGetFramebufferAttachmentParameteriv(
        GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type != GL_RENDERBUFFER)
        return false;
    GLint name = 0;
    glGetFramebufferAttachmentParameteriv(
        GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    GLint format = 0;
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(name));
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    if (m_fbo && m_nWidth == width && m_nHeight == height && m_nFormat == format) {
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        return true;
    }
    if (!m_fbo)
        glGenFramebuffers(1, &m_fbo);
    if (!m_colour)
        glGenRenderbuffers(1, &m_colour);
    // A resolving blit needs the same colour format on both sides.
    glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GLenum(format), width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    m_nWidth = width;
    m_nHeight = height;
    m_nFormat = format;
    return complete;
}

QImage CFrameRegionReader::Read(GLuint source, const QRect& rect)
{
    if (rect.isEmpty() || !QOpenGLContext::currentContext() || !glBlitFramebuffer)
        return QImage();
    while (glGetError() != GL_NO_ERROR) { }
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    GLint previousRenderbuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);
    GLint samples = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, source);
    glGetIntegerv(GL_SAMPLES, &samples);
    // Read straight from the source when it has one sample per pixel, else from its resolved copy.
    GLuint readFrom = source;
    QRect readRect = rect;
    bool readable = samples == 0;
    if (!readable && EnsureTarget(source, rect.width(), rect.height())) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_fbo);
        glBlitFramebuffer(rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height(), 0,
            0, rect.width(), rect.height(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
        readFrom = m_fbo;
        readRect = QRect(0, 0, rect.width(), rect.height());
        readable = glGetError() == GL_NO_ERROR;
    }
    QImage picture;
    if (readable) {
        picture = QImage(rect.width(), rect.height(), QImage::Format_RGBX8888);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFrom);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, picture.bytesPerLine() / 4);
        glReadPixels(readRect.x(), readRect.y(), readRect.width(), readRect.height(), GL_RGBA,
            GL_UNSIGNED_BYTE, picture.bits());
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        if (glGetError() == GL_NO_ERROR)
            picture = std::move(picture).mirrored();
        else
            picture = QImage();
    }
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(previousRenderbuffer));
    glBindFramebuffer(GL_FRAMEBUFFER, source);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    return picture;
}
