#pragma once

#include "core/GL.h"

#include <vector>

// Off-screen targets of the quality path: a frame buffer with a depth render buffer and one or
// two colour textures. The subclasses differ only in their textures' format and filtering and in
// how their size is given. Bind remembers the frame buffers bound before it and Unbind binds
// those again (the GL view draws into a frame buffer of its own, never 0). Objects are made with
// the view's context current and must be released with it current (Release), or forgotten when
// the context is gone (Forget). GUI thread only.
class cFrameBufferObject
{
public:
    cFrameBufferObject(int width, int height);
    // Releases what is left; the owner makes the context current first or forgets the names.
    virtual ~cFrameBufferObject();
    cFrameBufferObject(const cFrameBufferObject&) = delete;
    cFrameBufferObject& operator=(const cFrameBufferObject&) = delete;

    // Makes the GL objects (releasing earlier ones), attaches them and checks completeness. True
    // when the target is complete; an incomplete one is reported once on the console.
    virtual bool Create();
    // A new size: true at once when unchanged, otherwise the objects are made anew at that size.
    virtual bool Resize(int width, int height);
    // Makes this the render target with its colour attachments as draw buffers; false when it is
    // incomplete or was never created.
    virtual bool Bind();
    // Binds again the frame buffers that were bound when Bind was called.
    virtual void Unbind();
    // Binds the frame buffer with texture index alone at colour attachment 0 as the draw
    // buffer; Unbind restores as after Bind.
    virtual bool BindTexture(int index);
    // Deletes the textures, the depth buffer and the frame buffer; harmless when repeated.
    virtual void Release();
    // Drops the names without GL calls.
    void Forget();

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    GLuint GetTexture(int index) const;
    int GetTextureCount() const { return static_cast<int>(m_textures.size()); }
    GLuint GetFramebuffer() const { return m_frameBuffer; }
    bool IsComplete() const { return m_bComplete; }

protected:
    struct TextureFormat
    {
        GLint internalFormat;
        GLenum format;
        GLenum type;
        GLint filter;
    };
    // One entry per colour texture, in attachment order.
    virtual std::vector<TextureFormat> ColourFormats() const = 0;
    // Extra parameters for a freshly defined texture (bound on unit 0's target).
    virtual void ConfigureTexture() { }

    int m_width;
    int m_height;

private:
    void RememberBindings();

    GLuint m_frameBuffer = 0;
    GLuint m_depthBuffer = 0;
    std::vector<GLuint> m_textures;
    bool m_bComplete = false;
    bool m_bFailureReported = false;
    GLint m_previousDraw = 0;
    GLint m_previousRead = 0;
};

// One texture of a format given at construction, linear filtering: the blur target of the
// shadow map.
class cGaussianBlurFBO : public cFrameBufferObject
{
public:
    cGaussianBlurFBO(GLint internalFormat, GLenum format, GLenum type, int width, int height);

protected:
    std::vector<TextureFormat> ColourFormats() const override;

private:
    GLint m_internalFormat;
    GLenum m_format;
    GLenum m_type;
};

// Two half-float RGBA textures, nearest filtering: 0 eye-space normals, 1 eye-space positions.
class cGBufferFBO : public cFrameBufferObject
{
public:
    cGBufferFBO(int width, int height);

protected:
    std::vector<TextureFormat> ColourFormats() const override;
};

// One RGBA byte texture, linear filtering: the mirrored view for floor reflections.
class cReflectionFBO : public cFrameBufferObject
{
public:
    cReflectionFBO(int width, int height);

protected:
    std::vector<TextureFormat> ColourFormats() const override;
};

// One two-channel float texture (GL_RG32F) with the driver's largest anisotropy: the shadow map.
// Square, its side from the size index: 0 gives 256, 2 gives 1024, any other 512.
class cShadowMapFBO : public cFrameBufferObject
{
public:
    explicit cShadowMapFBO(int sizeIndex);

    // Takes the size index whose side matches (width, height); another size keeps the current
    // index and size.
    bool Resize(int width, int height) override;
    int GetSizeIndex() const { return m_nSizeIndex; }
    static int SideOfSizeIndex(int sizeIndex);
    // The driver's largest anisotropy, given to the texture when it is made; 1 without the
    // extension.
    float GetAnisotropy() const { return m_fAnisotropy; }
    // Sets the bound shadow-map texture's anisotropy: GetAnisotropy() when full, else 1. The
    // quality passes read it at 1 (the blur texel for texel, the lighting pass after the blur).
    void SetSamplingAnisotropy(bool full) const;

protected:
    std::vector<TextureFormat> ColourFormats() const override;
    void ConfigureTexture() override;

private:
    int m_nSizeIndex;
    float m_fAnisotropy = 1.0f;
};

// One single-channel byte texture, linear filtering: the ambient-occlusion term.
class cSSAOFBO : public cFrameBufferObject
{
public:
    cSSAOFBO(int width, int height);

protected:
    std::vector<TextureFormat> ColourFormats() const override;
};

// The status of the bound frame buffer: true when complete. Anything else prints, when asked,
// one line that begins with "[ERROR]" and names the status.
bool CheckFramebufferStatus(bool print = true);
// The line CheckFramebufferStatus prints for a status.
const char* FramebufferStatusText(GLenum status);
