/*
 * Reads one rectangle of a framebuffer's colour into a QImage. A single-sample source is read in
 * place. A multisampled source is first resolved through m_target with Samples::kOne and then read
 * from its origin. GL delivers rows bottom first, so the picture is mirrored before it is
 * returned. The renderbuffer binding, the source binding and the scissor test are restored on
 * every path.
 */
#include "editing/FrameRegionReader.h"

#include "core/GLQt.h"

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
    // With the source bound, GL_SAMPLES reports its sample count; 0 means glReadPixels can read it
    // directly.
    glGetIntegerv(GL_SAMPLES, &samples);
    // Read straight from the source when it has one sample per pixel, else from its resolved copy.
    GLuint readFrom = source;
    QRect readRect = rect;
    bool readable = samples == 0;
    if (!readable
        && m_target.Ensure(
            source, rect.width(), rect.height(), CFrameRegionTarget::Samples::kOne)) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_target.Framebuffer());
        glBlitFramebuffer(rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height(), 0,
            0, rect.width(), rect.height(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
        readFrom = m_target.Framebuffer();
        // The resolved copy holds only the rectangle, starting at (0, 0).
        readRect = QRect(0, 0, rect.width(), rect.height());
        readable = glGetError() == GL_NO_ERROR;
    }
    QImage picture;
    if (readable) {
        // RGBX8888 stores four bytes per pixel in the same order as GL_RGBA with unsigned bytes.
        picture = QImage(rect.width(), rect.height(), QImage::Format_RGBX8888);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFrom);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // The row length is given in pixels: 30 pixels make 120 bytes per line, so 30.
        glPixelStorei(GL_PACK_ROW_LENGTH, picture.bytesPerLine() / 4);
        glReadPixels(readRect.x(), readRect.y(), readRect.width(), readRect.height(), GL_RGBA,
            GL_UNSIGNED_BYTE, picture.bits());
        // Puts the default row length back so other reads in this context are unaffected.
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
