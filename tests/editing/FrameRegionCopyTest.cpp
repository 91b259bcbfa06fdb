#include "editing/FrameRegionCopy.h"

#include "support/ColourFramebuffer.h"
#include "support/GLTestContext.h"

#include <array>

namespace {

constexpr int kSize = 64;

// A framebuffer like the view's, kSize square.
struct Framebuffer : ColourFramebuffer
{
    explicit Framebuffer(int samples)
        : ColourFramebuffer(samples, kSize)
    {
    }
};

// The pixel at (x, y), resolved through a single-sample framebuffer.
std::array<unsigned char, 4> Pixel(const Framebuffer& from, int x, int y)
{
    Framebuffer resolved(0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved.fbo);
    glBlitFramebuffer(0, 0, kSize, kSize, 0, 0, kSize, kSize, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, resolved.fbo);
    std::array<unsigned char, 4> pixel {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

} // namespace

using FrameRegionCopyTest = GLTest;

// The corner map is redrawn alone over what the copy put back; the rest of the picture must stay
// as the last full frame left it, multisampled or not.
TEST_F(FrameRegionCopyTest, PutsBackTheRectangleItSavedAndNothingElse)
{
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    for (const int samples : { 0, std::min(4, int(maxSamples)) }) {
        SCOPED_TRACE(samples);
        Framebuffer view(samples);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        view.Fill(1.0f, 0.0f, 0.0f);
        const QRect region(40, 8, 16, 12);
        CFrameRegionCopy copy;
        ASSERT_TRUE(copy.Save(view.fbo, region));
        view.Fill(0.0f, 1.0f, 0.0f);
        glEnable(GL_SCISSOR_TEST); // a scissor left on must not clip the copy
        glScissor(0, 0, 1, 1);
        EXPECT_FALSE(copy.Restore(view.fbo, QRect(0, 0, 16, 12))); // another rectangle
        ASSERT_TRUE(copy.Restore(view.fbo, region));
        glDisable(GL_SCISSOR_TEST);
        EXPECT_EQ(Pixel(view, 40, 8)[0], 255);
        EXPECT_EQ(Pixel(view, 55, 19)[0], 255);
        EXPECT_EQ(Pixel(view, 39, 8)[1], 255);
        EXPECT_EQ(Pixel(view, 56, 19)[1], 255);
        EXPECT_EQ(Pixel(view, 40, 20)[1], 255);
        copy.Release();
        EXPECT_FALSE(copy.Restore(view.fbo, region));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLTestContext::Instance().Framebuffer());
}
