/*
 * Builds and drives off-screen render targets: a frame buffer with one depth render buffer and as
 * many colour textures as the subclass's ColourFormats lists, each texture at the colour
 * attachment of its index. Create makes everything at the current size, and Resize runs Create
 * again when the size changes. Bind or BindTexture make the target current after saving the draw
 * and read frame-buffer bindings, and Unbind restores them, so each of those calls is paired with
 * an Unbind. Release deletes the GL names and Forget only drops them. Create and Bind share the
 * latched m_bFailureReported flag, so they print a completeness failure only until one of them has
 * reported one.
 */
#include "render/FrameBufferObject.h"

#include <cstdio>
#include <cstring>

namespace {

// Shadow-map sides in size-index order. SideOfSizeIndex and cShadowMapFBO::Resize both read this
// table, so index 0, 1 and 2 give 256, 512 and 1024.
constexpr int kShadowMapSides[] = { 256, 512, 1024 };

// Reads one integer binding such as a frame-buffer or texture name. It starts at 0, so 0 is
// returned if the query writes nothing.
GLint CurrentBinding(GLenum which)
{
    GLint name = 0;
    glGetIntegerv(which, &name);
    return name;
}

} // namespace

// Maps a glCheckFramebufferStatus result to the line CheckFramebufferStatus prints. Any status not
// listed falls to the default text.
const char* FramebufferStatusText(GLenum status)
{
    switch (status) {
    case GL_FRAMEBUFFER_COMPLETE:
        return "Framebuffer complete.";
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
        return "[ERROR] Framebuffer incomplete: Attachment is NOT complete.";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
        return "[ERROR] Framebuffer incomplete: No image is attached to FBO.";
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT:
        return "[ERROR] Framebuffer incomplete: Attached images have different dimensions.";
    case GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT:
        return "[ERROR] Framebuffer incomplete: Color attached images have different internal "
               "formats.";
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER:
        return "[ERROR] Framebuffer incomplete: Draw buffer.";
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER:
        return "[ERROR] Framebuffer incomplete: Read buffer.";
    case GL_FRAMEBUFFER_UNSUPPORTED:
        return "[ERROR] Unsupported by FBO implementation.";
    default:
        return "[ERROR] Unknow error.";
    }
}

// Checks whatever is bound to GL_FRAMEBUFFER at the moment of the call, so the caller binds first.
// Flushing makes the line appear at once even when stdout is buffered.
bool CheckFramebufferStatus(bool print)
{
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE)
        return true;
    if (print) {
        std::printf("%s\n", FramebufferStatusText(status));
        std::fflush(stdout);
    }
    return false;
}

// --- cFrameBufferObject -------------------------------------------------------------------------

cFrameBufferObject::cFrameBufferObject(int width, int height)
    : m_width(width)
    , m_height(height)
{
}

cFrameBufferObject::~cFrameBufferObject()
{
    Release();
}

GLuint cFrameBufferObject::GetTexture(int index) const
{
    if (index < 0 || index >= GetTextureCount())
        return 0;
    return m_textures[static_cast<size_t>(index)];
}

void cFrameBufferObject::RememberBindings()
{
    m_previousDraw = CurrentBinding(GL_DRAW_FRAMEBUFFER_BINDING);
    m_previousRead = CurrentBinding(GL_READ_FRAMEBUFFER_BINDING);
}

// Release comes first, so calling Create again never leaks the earlier names. A size of zero or
// less, or a driver without glGenFramebuffers, returns false before any GL object is made.
bool cFrameBufferObject::Create()
{
    Release();
    m_bComplete = false;
    if (m_width <= 0 || m_height <= 0 || !glGenFramebuffers)
        return false;
    // The four bindings are saved so that Create leaves the GL state as it found it; they are
    // restored after the if block whether or not setup succeeded.
    const GLint previousDraw = CurrentBinding(GL_DRAW_FRAMEBUFFER_BINDING);
    const GLint previousRead = CurrentBinding(GL_READ_FRAMEBUFFER_BINDING);
    const GLint previousRenderbuffer = CurrentBinding(GL_RENDERBUFFER_BINDING);
    const GLint previousTexture = CurrentBinding(GL_TEXTURE_BINDING_2D);

    glGenFramebuffers(1, &m_frameBuffer);
    glGenRenderbuffers(1, &m_depthBuffer);
    const std::vector<TextureFormat> formats = ColourFormats();
    m_textures.assign(formats.size(), 0);
    glGenTextures(static_cast<GLsizei>(m_textures.size()), m_textures.data());
    // Setup runs only when the frame buffer, the depth buffer and the first texture all got names.
    // Otherwise m_bComplete stays false, and any names that were made are kept until the next
    // Release.
    if (m_frameBuffer && m_depthBuffer && !m_textures.empty() && m_textures[0]) {
        glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
        // The depth buffer is 24-bit and has the same size as the colour textures, which
        // completeness requires.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, m_width, m_height);
        glFramebufferRenderbuffer(
            GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
        for (size_t i = 0; i < formats.size(); ++i) {
            const TextureFormat& f = formats[i];
            glBindTexture(GL_TEXTURE_2D, m_textures[i]);
            // A null data pointer only allocates storage; the contents stay undefined until the
            // first draw.
            glTexImage2D(GL_TEXTURE_2D, 0, f.internalFormat, m_width, m_height, 0, f.format, f.type,
                nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f.filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f.filter);
            // Only level 0 exists, which keeps the texture complete whatever filter is used.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            // The hook runs while this texture is bound; cShadowMapFBO uses it to set anisotropy
            // and to record the driver's maximum.
            ConfigureTexture();
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i),
                GL_TEXTURE_2D, m_textures[i], 0);
        }
        std::vector<GLenum> drawBuffers;
        for (size_t i = 0; i < formats.size(); ++i)
            drawBuffers.push_back(GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i));
        // Every colour attachment is a draw buffer. For the G-buffer this means attachments 0 and
        // 1, so a fragment shader can write to both outputs in one pass.
        glDrawBuffers(static_cast<GLsizei>(drawBuffers.size()), drawBuffers.data());
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        // A failure is printed only when none has been reported before. The flag is never cleared,
        // not even by Release or Forget.
        m_bComplete = CheckFramebufferStatus(!m_bFailureReported);
        m_bFailureReported = m_bFailureReported || !m_bComplete;
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderbuffer));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    return m_bComplete;
}

// With an unchanged size this returns true and makes no GL call.
bool cFrameBufferObject::Resize(int width, int height)
{
    if (width == m_width && height == m_height)
        return true;
    m_width = width;
    m_height = height;
    return Create();
}

// All textures are attached again because BindTexture may have left only one texture, at
// attachment 0. Bind restores the full layout before setting the draw buffers.
bool cFrameBufferObject::Bind()
{
    if (!m_frameBuffer)
        return false;
    RememberBindings();
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    std::vector<GLenum> drawBuffers;
    for (size_t i = 0; i < m_textures.size(); ++i) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i),
            GL_TEXTURE_2D, m_textures[i], 0);
        drawBuffers.push_back(GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i));
    }
    glDrawBuffers(static_cast<GLsizei>(drawBuffers.size()), drawBuffers.data());
    m_bComplete = CheckFramebufferStatus(!m_bFailureReported);
    m_bFailureReported = m_bFailureReported || !m_bComplete;
    return m_bComplete;
}

// Detaches every colour attachment, then puts the chosen texture at attachment 0. For example,
// index 1 of the G-buffer detaches attachment 1 and draws texture 1 through attachment 0. The
// result is returned without updating m_bComplete or the failure latch.
bool cFrameBufferObject::BindTexture(int index)
{
    if (!m_frameBuffer || index < 0 || index >= GetTextureCount())
        return false;
    RememberBindings();
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    for (size_t i = 0; i < m_textures.size(); ++i) {
        glFramebufferTexture2D(
            GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i), GL_TEXTURE_2D, 0, 0);
    }
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
        m_textures[static_cast<size_t>(index)], 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    return CheckFramebufferStatus(!m_bFailureReported);
}

// The draw and read bindings are restored separately, because the saved bindings can name
// different frame buffers.
void cFrameBufferObject::Unbind()
{
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_previousDraw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(m_previousRead));
}

// Only non-zero frame-buffer and render-buffer names are deleted. Texture names of 0 are ignored
// by glDeleteTextures. Forget then clears the names, so a second Release makes no GL call.
void cFrameBufferObject::Release()
{
    if (!m_textures.empty())
        glDeleteTextures(static_cast<GLsizei>(m_textures.size()), m_textures.data());
    if (m_depthBuffer)
        glDeleteRenderbuffers(1, &m_depthBuffer);
    if (m_frameBuffer)
        glDeleteFramebuffers(1, &m_frameBuffer);
    Forget();
}

void cFrameBufferObject::Forget()
{
    m_textures.clear();
    m_depthBuffer = 0;
    m_frameBuffer = 0;
    m_bComplete = false;
}

// --- the targets --------------------------------------------------------------------------------

cGaussianBlurFBO::cGaussianBlurFBO(
    GLint internalFormat, GLenum format, GLenum type, int width, int height)
    : cFrameBufferObject(width, height)
    , m_internalFormat(internalFormat)
    , m_format(format)
    , m_type(type)
{
}

std::vector<cFrameBufferObject::TextureFormat> cGaussianBlurFBO::ColourFormats() const
{
    return { { m_internalFormat, m_format, m_type, GL_LINEAR } };
}

cGBufferFBO::cGBufferFBO(int width, int height)
    : cFrameBufferObject(width, height)
{
}

std::vector<cFrameBufferObject::TextureFormat> cGBufferFBO::ColourFormats() const
{
    return { { GL_RGBA16F, GL_RGBA, GL_FLOAT, GL_NEAREST },
        { GL_RGBA16F, GL_RGBA, GL_FLOAT, GL_NEAREST } };
}

cReflectionFBO::cReflectionFBO(int width, int height)
    : cFrameBufferObject(width, height)
{
}

std::vector<cFrameBufferObject::TextureFormat> cReflectionFBO::ColourFormats() const
{
    return { { GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_LINEAR } };
}

// Any index other than 0 or 2 gives the middle side. For example, 1, 7 and -1 all give 512.
int cShadowMapFBO::SideOfSizeIndex(int sizeIndex)
{
    if (sizeIndex == 0)
        return kShadowMapSides[0];
    if (sizeIndex == 2)
        return kShadowMapSides[2];
    return kShadowMapSides[1];
}

cShadowMapFBO::cShadowMapFBO(int sizeIndex)
    : cFrameBufferObject(SideOfSizeIndex(sizeIndex), SideOfSizeIndex(sizeIndex))
    , m_nSizeIndex(sizeIndex)
{
}

// The index changes only when the requested size is square and in the table. For example,
// 1024×1024 sets index 2, while 800×600 keeps the current index and resizes to its side, which the
// base Resize then treats as unchanged.
bool cShadowMapFBO::Resize(int width, int height)
{
    for (int index = 0; index < 3; ++index) {
        if (width == kShadowMapSides[index] && height == kShadowMapSides[index]) {
            m_nSizeIndex = index;
            break;
        }
    }
    const int side = SideOfSizeIndex(m_nSizeIndex);
    return cFrameBufferObject::Resize(side, side);
}

std::vector<cFrameBufferObject::TextureFormat> cShadowMapFBO::ColourFormats() const
{
    return { { GL_RG32F, GL_RG, GL_FLOAT, GL_LINEAR } };
}

// m_fAnisotropy keeps its initial 1 when the extension is missing. Otherwise it holds the driver
// maximum, which is queried again for each Create.
void cShadowMapFBO::ConfigureTexture()
{
    // A driver without the extension keeps plain filtering.
    if (!GLEW_EXT_texture_filter_anisotropic)
        return;
    GLfloat largest = 1.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
    m_fAnisotropy = largest;
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, largest);
}

// This acts on the texture bound to GL_TEXTURE_2D on the active unit, so the caller binds the
// shadow map first.
void cShadowMapFBO::SetSamplingAnisotropy(bool full) const
{
    // Software renderers take every anisotropic sample even where texels meet pixels one to one.
    if (GLEW_EXT_texture_filter_anisotropic)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, full ? m_fAnisotropy : 1.0f);
}

cSSAOFBO::cSSAOFBO(int width, int height)
    : cFrameBufferObject(width, height)
{
}

std::vector<cFrameBufferObject::TextureFormat> cSSAOFBO::ColourFormats() const
{
    return { { GL_R8, GL_RED, GL_UNSIGNED_BYTE, GL_LINEAR } };
}
