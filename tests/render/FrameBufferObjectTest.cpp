/*
 * Tests the renderer's frame buffer objects in a live GL context. Each kind of target must build
 * complete, with the expected number, format and size of textures. Bind and Unbind must hand the
 * draw framebuffer back to whatever was bound before. The shadow map must snap its side to its
 * size table, and the status check must report an incomplete framebuffer through its return value
 * and one printed line. TextureLevel and Binding read GL state and put back the texture binding
 * they touch, so the cases can run one after another in one context.
 */
#include "render/FrameBufferObject.h"

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using RenderTest::ScopedFramebuffer;

// Reads one level-0 parameter of a 2D texture, then binds the texture that was bound before, so a
// query in the middle of a test leaves GL_TEXTURE_2D as found.
GLint TextureLevel(GLuint texture, GLenum parameter)
{
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, parameter, &value);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return value;
}

// Reads one integer of GL state, such as a framebuffer or draw-buffer binding, without changing
// it.
GLint Binding(GLenum which)
{
    GLint name = 0;
    glGetIntegerv(which, &name);
    return name;
}

class FrameBufferObjectTest : public GLTest
{
};

TEST_F(FrameBufferObjectTest, EveryTargetIsCompleteInItsFormat)
{
    // One kind of target with what its textures must be: how many, their internal format and their
    // level-0 size.
    struct Case
    {
        const char* name;
        std::unique_ptr<cFrameBufferObject> target;
        int textures;
        GLint internalFormat;
        int width, height;
    };
    // The shadow map is given only a size index, and index 0 must come out 256 by 256; the blur
    // target is checked in the same format it was made with.
    Case cases[] = {
        { "blur", std::make_unique<cGaussianBlurFBO>(GL_RG32F, GL_RG, GL_FLOAT, 64, 64), 1,
            GL_RG32F, 64, 64 },
        { "G-buffer", std::make_unique<cGBufferFBO>(100, 60), 2, GL_RGBA16F, 100, 60 },
        { "reflection", std::make_unique<cReflectionFBO>(50, 30), 1, GL_RGBA8, 50, 30 },
        { "shadow map", std::make_unique<cShadowMapFBO>(0), 1, GL_RG32F, 256, 256 },
        { "ambient occlusion", std::make_unique<cSSAOFBO>(100, 60), 1, GL_R8, 100, 60 },
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.target->Create());
        EXPECT_TRUE(c.target->IsComplete());
        ASSERT_EQ(c.target->GetTextureCount(), c.textures);
        for (int i = 0; i < c.textures; ++i) {
            EXPECT_EQ(TextureLevel(c.target->GetTexture(i), GL_TEXTURE_INTERNAL_FORMAT),
                c.internalFormat);
            EXPECT_EQ(TextureLevel(c.target->GetTexture(i), GL_TEXTURE_WIDTH), c.width);
            EXPECT_EQ(TextureLevel(c.target->GetTexture(i), GL_TEXTURE_HEIGHT), c.height);
        }
        // Asking for one past the last texture must give name 0; for example, the G-buffer has 2
        // textures and is asked for index 2.
        EXPECT_EQ(c.target->GetTexture(c.textures), 0u);
        // Each case's objects are freed before the next case is built.
        c.target->Release();
    }
    // Any GL error raised while creating, querying or releasing any target stays pending and fails
    // here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The view draws into a frame buffer of its own: a pass that bound 0 afterwards would send the
// rest of the frame nowhere.
TEST_F(FrameBufferObjectTest, UnbindRestoresTheFramebufferBoundBefore)
{
    // This framebuffer plays the view's own, bound before the G-buffer exists, so after each step
    // the expected binding is its name and not 0.
    ScopedFramebuffer view(32, 32);
    ASSERT_TRUE(view.IsComplete());
    cGBufferFBO gbuffer(32, 32);
    ASSERT_TRUE(gbuffer.Create());
    // Create must also leave the view's framebuffer bound, not the one it has just built.
    EXPECT_EQ(Binding(GL_DRAW_FRAMEBUFFER_BINDING), GLint(view.Name())) << "Create too";

    ASSERT_TRUE(gbuffer.Bind());
    EXPECT_EQ(Binding(GL_DRAW_FRAMEBUFFER_BINDING), GLint(gbuffer.GetFramebuffer()));
    // Bind must route fragment outputs 0 and 1 to the two colour attachments; otherwise the second
    // texture would get nothing.
    EXPECT_EQ(Binding(GL_DRAW_BUFFER0), GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(Binding(GL_DRAW_BUFFER1), GL_COLOR_ATTACHMENT1);
    // Both attachments take what is drawn.
    glClearColor(0.25f, 0.5f, -2.0f, 3.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    gbuffer.Unbind();
    EXPECT_EQ(Binding(GL_DRAW_FRAMEBUFFER_BINDING), GLint(view.Name()));
    EXPECT_EQ(Binding(GL_READ_FRAMEBUFFER_BINDING), GLint(view.Name()));
    for (int i = 0; i < 2; ++i) {
        std::vector<GLfloat> texels(32 * 32 * 4);
        glBindTexture(GL_TEXTURE_2D, gbuffer.GetTexture(i));
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
        // Picks the texel at column 7, row 5: (5 * 32 + 7) * 4 = 652 is the first of its four
        // floats. Blue and alpha are checked because -2 and 3 lie outside 0..1 and come back
        // unchanged only from a float format.
        const GLfloat* texel = &texels[(5 * 32 + 7) * 4];
        EXPECT_FLOAT_EQ(texel[2], -2.0f) << "attachment " << i;
        EXPECT_FLOAT_EQ(texel[3], 3.0f) << "attachment " << i;
    }
    // The texture binding and the clear colour are set back so that later tests do not inherit
    // this test's state.
    glBindTexture(GL_TEXTURE_2D, 0);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);

    // After BindTexture(1), Unbind must again give back the view's framebuffer.
    ASSERT_TRUE(gbuffer.BindTexture(1));
    gbuffer.Unbind();
    EXPECT_EQ(Binding(GL_DRAW_FRAMEBUFFER_BINDING), GLint(view.Name()));
    gbuffer.Release();
    // A second Release must raise no GL error, which is checked at the end. After release, the
    // framebuffer name is 0 and Bind fails.
    gbuffer.Release();
    EXPECT_EQ(gbuffer.GetFramebuffer(), 0u);
    EXPECT_FALSE(gbuffer.Bind());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(FrameBufferObjectTest, ShadowMapSizeFollowsItsSizeIndex)
{
    // Size index 2 gives 1024 on a side before anything is created.
    cShadowMapFBO shadowMap(2);
    EXPECT_EQ(shadowMap.GetWidth(), 1024);
    ASSERT_TRUE(shadowMap.Create());
    const GLuint texture = shadowMap.GetTexture(0);

    struct Step
    {
        const char* name;
        int width, height;
        int sizeIndex;
        int side;
    };
    // The steps run in order, each from the state the last one left. 512 is in the table at index
    // 1; 300 is not, so the index and side stay at 512; 256 is index 0.
    const Step steps[] = {
        { "a size of the table", 512, 512, 1, 512 },
        { "a size outside the table keeps the last", 300, 300, 1, 512 },
        { "the smallest", 256, 256, 0, 256 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_TRUE(shadowMap.Resize(step.width, step.height));
        EXPECT_EQ(shadowMap.GetSizeIndex(), step.sizeIndex);
        EXPECT_EQ(shadowMap.GetWidth(), step.side);
        EXPECT_EQ(TextureLevel(shadowMap.GetTexture(0), GL_TEXTURE_WIDTH), step.side);
        EXPECT_TRUE(shadowMap.IsComplete());
    }
    EXPECT_NE(texture, 0u);
    // The same size again makes nothing new.
    const GLuint kept = shadowMap.GetTexture(0);
    EXPECT_TRUE(shadowMap.Resize(256, 256));
    EXPECT_EQ(shadowMap.GetTexture(0), kept);
    // An index beyond the table, here 7, gives 512 on a side.
    EXPECT_EQ(cShadowMapFBO(7).GetWidth(), 512);
    shadowMap.Release();
}

TEST_F(FrameBufferObjectTest, IncompleteFramebufferIsReportedOnlyAsAFailure)
{
    GLuint empty = 0;
    // The framebuffer bound before is kept, so the empty one can be unbound and deleted before the
    // expectations run and the context is left as found even if they fail.
    GLint previous = Binding(GL_FRAMEBUFFER_BINDING);
    glGenFramebuffers(1, &empty);
    glBindFramebuffer(GL_FRAMEBUFFER, empty);
    testing::internal::CaptureStdout();
    // A framebuffer with nothing attached is incomplete: the check returns false and prints
    // exactly one line naming the missing attachment.
    EXPECT_FALSE(CheckFramebufferStatus());
    const std::string failure = testing::internal::GetCapturedStdout();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &empty);
    EXPECT_EQ(failure, "[ERROR] Framebuffer incomplete: No image is attached to FBO.\n");

    testing::internal::CaptureStdout();
    // With the earlier framebuffer bound again, the check must pass and print nothing.
    EXPECT_TRUE(CheckFramebufferStatus());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "complete binds are silent";
    // A value that is not a framebuffer status falls through to the generic message.
    EXPECT_STREQ(FramebufferStatusText(0x1234), "[ERROR] Unknow error.");
}

} // namespace
