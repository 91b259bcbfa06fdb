#include "editing/FrameRegionReader.h"

#include "support/ColourFramebuffer.h"
#include "support/GLTestContext.h"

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

void Fill(const QRect& rect, float r, float g, float b)
{
    glEnable(GL_SCISSOR_TEST);
    glScissor(rect.x(), rect.y(), rect.width(), rect.height());
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

} // namespace

using FrameRegionReaderTest = GLTest;

// The map corner's window shows the rectangle as it is on screen: top row first, the rectangle's
// own pixels, whatever the view's samples.
TEST_F(FrameRegionReaderTest, ReadsTheRectangleTopRowFirst)
{
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    for (const int samples : { 0, std::min(4, int(maxSamples)) }) {
        SCOPED_TRACE(samples);
        Framebuffer view(samples);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        Fill(QRect(0, 0, kSize, kSize), 0.0f, 0.0f, 1.0f);
        const QRect region(40, 8, 16, 12);
        Fill(region, 1.0f, 0.0f, 0.0f);
        // The rectangle's top row (GL rows count from the bottom) is green.
        Fill(QRect(region.x(), region.y() + region.height() - 1, region.width(), 1), 0.0f, 1.0f,
            0.0f);
        glEnable(GL_SCISSOR_TEST); // a scissor left on must not clip the read
        glScissor(0, 0, 1, 1);
        CFrameRegionReader reader;
        for (int read = 0; read < 2; ++read) { // the second read reuses the reader's framebuffer
            const QImage picture = reader.Read(view.fbo, region);
            ASSERT_EQ(picture.size(), region.size());
            EXPECT_EQ(picture.pixel(0, 0), qRgb(0, 255, 0));
            EXPECT_EQ(picture.pixel(15, 0), qRgb(0, 255, 0));
            EXPECT_EQ(picture.pixel(0, 1), qRgb(255, 0, 0));
            EXPECT_EQ(picture.pixel(15, 11), qRgb(255, 0, 0));
        }
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
        glDisable(GL_SCISSOR_TEST);
        EXPECT_TRUE(reader.Read(view.fbo, QRect()).isNull());
        reader.Release();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLTestContext::Instance().Framebuffer());
}
