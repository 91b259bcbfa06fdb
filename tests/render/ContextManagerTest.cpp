/*
 * Checks how CContextManager keeps pairs of GL context and key, and what adding or removing a pair
 * does to the texture cache. The first test runs a table of add and remove steps against a bare
 * registry and checks each return value and entry count. The GL fixture builds a second context
 * with the test context's format and loads a small red picture through a CTextureMan. It then
 * registers that context and reads texels back, to see whether the cache uploaded its pictures
 * again and how many per-context names the cached texture holds.
 */
#include "render/ContextManager.h"

#include "core/GLQt.h"
#include "core/MaterialInfo.h"
#include "render/Texture.h"
#include "render/TextureMan.h"

#include "support/GLTestContext.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

TEST(ContextManager, PairsRegisterOnce)
{
    CContextManager registry;
    // Constructing a registry makes it the object that GetSingletonPtr returns.
    EXPECT_EQ(CContextManager::GetSingletonPtr(), &registry);
    QOpenGLContext a;
    QOpenGLContext b;

    struct Step
    {
        const char* name;
        bool add;
        QOpenGLContext* context;
        int key;
        int result;
        size_t registered;
    };
    // A new pair returns 1 and a known pair returns 0. Removal is expected to return 1 whether or
    // not the pair is registered, and only a registered pair lowers the count. A context counts
    // once per key, so a with keys 1 and 2 gives two entries.
    const Step steps[] = {
        { "add a", true, &a, 1, 1, 1 },
        { "add a again", true, &a, 1, 0, 1 },
        { "same context, other key", true, &a, 2, 1, 2 },
        { "add b", true, &b, 1, 1, 3 },
        { "remove unknown pair", false, &b, 7, 1, 3 },
        { "remove a/1", false, &a, 1, 1, 2 },
        { "remove a/1 again", false, &a, 1, 1, 2 },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.add ? registry.AddContext(s.context, s.key)
                        : registry.RemoveContext(s.context, s.key),
            s.result);
        EXPECT_EQ(registry.GetContexts().size(), s.registered);
    }
    // After a/1 is removed, the remaining entries keep their order: a/2 first, then b/1.
    EXPECT_EQ(registry.GetContexts()[0].context, &a);
    EXPECT_EQ(registry.GetContexts()[0].key, 2);
    EXPECT_EQ(registry.GetContexts()[1].context, &b);
}

namespace {

// A second, unshared context, as a second view would have.
class ContextManagerGL : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_testContext = QOpenGLContext::currentContext();
        // The surface only has to match the format so that m_other can be made current on it.
        m_surface.setFormat(m_testContext->format());
        m_surface.create();
        m_other.setFormat(m_testContext->format());
        ASSERT_TRUE(m_other.create());

        // A 4x4 opaque red picture, so every texel reads back 255 in red until something
        // overwrites it.
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(qRgb(255, 0, 0));
        const QString path = m_dir.filePath("red.png");
        ASSERT_TRUE(picture.save(path, "PNG"));
        m_texture = m_cache.GetTexture(path, MaterialInfo());
        ASSERT_NE(m_texture, nullptr);
        ASSERT_GT(m_texture->GetTextureId(), 0);
    }

    void TearDown() override
    {
        // The cache is emptied before the base teardown runs.
        m_cache.Clear();
        GLTest::TearDown();
    }

    // Runs GL work in the other context and makes the test context current again.
    template <typename Work> void InOtherContext(Work work)
    {
        ASSERT_TRUE(m_other.makeCurrent(&m_surface));
        work();
        m_other.doneCurrent();
        // Makes the test context current again after the work has switched contexts, so later GL
        // calls in the test go to the test context.
        ASSERT_TRUE(GLTestContext::Instance().MakeCurrent());
    }

    GLubyte FirstTexelRed()
    {
        // Holds 4x4 texels of 4 bytes each; byte 0 is the red channel of texel (0, 0).
        GLubyte texels[4 * 4 * 4] = {};
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_texture->GetTextureId()));
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        glBindTexture(GL_TEXTURE_2D, 0);
        return texels[0];
    }

    // Overwrites only texel (0, 0), so a red value of 255 afterwards shows that the picture was
    // uploaded again.
    void PaintFirstTexelBlack()
    {
        const GLubyte black[4] = { 0, 0, 0, 255 };
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_texture->GetTextureId()));
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, black);
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    QTemporaryDir m_dir;
    QOpenGLContext* m_testContext = nullptr;
    QOffscreenSurface m_surface;
    QOpenGLContext m_other;
    CTextureMan m_cache;
    // Members are destroyed in reverse order of declaration, so m_registry goes before m_cache.
    CContextManager m_registry;
    CTexture* m_texture = nullptr;
};

} // namespace

TEST_F(ContextManagerGL, AddingAContextUploadsTheCacheOnceAndSharesTheName)
{
    ASSERT_EQ(m_texture->GetContextNameCount(), 1);
    PaintFirstTexelBlack();

    // Registering a new pair makes the cache upload again: the black texel turns back to red, and
    // the texture gains a name for the second context.
    EXPECT_EQ(m_registry.AddContext(&m_other, 1), 1);
    EXPECT_EQ(FirstTexelRed(), 255) << "the cache uploads its pictures again";
    EXPECT_EQ(m_texture->GetContextNameCount(), 2);

    PaintFirstTexelBlack();
    EXPECT_EQ(m_registry.AddContext(&m_other, 1), 0);
    // The texel painted black stays black, so the duplicate pair triggered no upload.
    EXPECT_EQ(FirstTexelRed(), 0) << "a known pair does not notify the cache";
    EXPECT_EQ(m_texture->GetContextNameCount(), 2);
}

TEST_F(ContextManagerGL, RemovingAContextFreesTheNameThereAndRestoresTheCurrentOne)
{
    // Binding an unused number in the other context creates a texture object there under that
    // number. Both contexts then hold a texture called by the same name.
    const GLuint name = static_cast<GLuint>(m_texture->GetTextureId());
    // The same number names a texture of the other context too.
    InOtherContext([name] {
        glBindTexture(GL_TEXTURE_2D, name);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_TRUE(glIsTexture(name));
    });
    ASSERT_EQ(m_registry.AddContext(&m_other, 1), 1);
    ASSERT_EQ(m_texture->GetContextNameCount(), 2);

    // Removal has to delete the name in the other context. The checks that follow see whether the
    // previous context and its framebuffer binding came back afterwards.
    EXPECT_EQ(m_registry.RemoveContext(&m_other, 1), 1);

    EXPECT_EQ(QOpenGLContext::currentContext(), m_testContext);
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(static_cast<GLuint>(framebuffer), GLTestContext::Instance().Framebuffer());
    EXPECT_TRUE(glIsTexture(name)) << "the test context's texture is not the one removed";
    EXPECT_EQ(m_texture->GetTextureId(), static_cast<int>(name));
    EXPECT_EQ(m_texture->GetContextNameCount(), 1);
    // The name is gone only in the other context; the test context's texture keeps it.
    InOtherContext([name] { EXPECT_FALSE(glIsTexture(name)); });
}
