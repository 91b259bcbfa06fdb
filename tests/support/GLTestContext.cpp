/*
 * Builds one process-wide offscreen GL context on the first call to Instance. It loads the GL
 * entry points through GLEW and renders into its own 256×256 framebuffer with RGBA8 colour and a
 * depth-stencil buffer. m_valid is set only when every step succeeds. GLTest makes the context
 * current in SetUp and releases it in TearDown, so each test starts with that framebuffer and a
 * full viewport.
 */
#include "GLTestContext.h"

#include "OffscreenContext.h"

#include <cstdio>

GLTestContext& GLTestContext::Instance()
{
    static GLTestContext* instance = new GLTestContext; // lives until exit; Qt tears down GL itself
    return *instance;
}

GLTestContext::GLTestContext()
{
    m_context = std::make_unique<OffscreenContext>();
    if (!m_context->IsValid()) {
        std::fprintf(stderr, "GL test context: no OpenGL context could be made\n");
        return;
    }
    // GLX returns GLEW_OK; EGL returns GLEW_ERROR_NO_GLX_DISPLAY although every entry point loads.
    glewExperimental = GL_TRUE;
    const GLenum glewResult = glewInit();
    if (glewResult != GLEW_OK && glewResult != GLEW_ERROR_NO_GLX_DISPLAY) {
        std::fprintf(stderr, "GL test context: glewInit failed (%u)\n", glewResult);
        return;
    }
    // glewInit can leave GL error flags set. Draining them means a test's glGetError checks only
    // see errors from its own calls.
    while (glGetError() != GL_NO_ERROR) {
    }

    glGenFramebuffers(1, &m_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glGenRenderbuffers(1, &m_colour);
    glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, Width(), Height());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
    glGenRenderbuffers(1, &m_depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, Width(), Height());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              m_depthStencil);
    // Every early return leaves m_valid false, and MakeCurrent then refuses the context.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "GL test context: framebuffer incomplete\n");
        return;
    }
    glViewport(0, 0, Width(), Height());
    m_valid = true;
}

GLTestContext::~GLTestContext() = default;

bool GLTestContext::MakeCurrent()
{
    if (!m_valid || !m_context->MakeCurrent())
        return false;
    // A previous test may have left another framebuffer or viewport bound, so both are restored on
    // every call.
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glViewport(0, 0, Width(), Height());
    return true;
}

void GLTestContext::DoneCurrent()
{
    if (m_context)
        m_context->DoneCurrent();
}

void GLTest::SetUp()
{
    // A fatal failure in SetUp makes gtest skip the test body, so no GL call runs without a
    // current context.
    if (!GLTestContext::Instance().MakeCurrent())
        GTEST_FAIL() << "no OpenGL context available (is an X display running?)";
    // Clears error flags left over from earlier tests that share the same context.
    while (glGetError() != GL_NO_ERROR) {
    }
}

void GLTest::TearDown()
{
    GLTestContext::Instance().DoneCurrent();
}
