#pragma once

#include "core/GL.h"

#include <gtest/gtest.h>

#include <memory>

class OffscreenContext;

// A current compatibility-profile GL context on an offscreen surface, rendering into its own FBO,
// so GL code can be tested without a window. One context is shared by all tests of a process.
class GLTestContext
{
public:
    static GLTestContext& Instance();

    bool IsValid() const { return m_valid; }
    bool MakeCurrent();
    void DoneCurrent();
    GLuint Framebuffer() const { return m_fbo; }
    int Width() const { return 256; }
    int Height() const { return 256; }

private:
    GLTestContext();
    ~GLTestContext();

    std::unique_ptr<OffscreenContext> m_context;
    GLuint m_fbo = 0;
    GLuint m_colour = 0;
    GLuint m_depthStencil = 0;
    bool m_valid = false;
};

// Fixture for tests that need a current context; fails when none can be made.
class GLTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};
