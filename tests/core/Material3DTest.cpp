/*
 * Tests MATERIAL3D: its default colours, how transparency is stored, ordering by name, 0–255
 * colour input, and name fields cut to length. It also checks how textures are requested through
 * the global ITextureSource, and what Apply and ApplyDefaultMaterial leave in OpenGL state.
 * Texture tests install a recording source for the test's duration, so requested paths and bind
 * calls can be counted.
 */
#include "core/Color.h"
#include "core/Globals.h"
#include "core/Material3D.h"
#include "core/TextureSource.h"

#include "support/GLTestContext.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(Material3D, DefaultMaterial)
{
    MATERIAL3D m;
    EXPECT_STREQ(m.GetName(), "defmat");
    EXPECT_FALSE(m.HasTextureFile());
    EXPECT_EQ(m.GetTexture(), nullptr);
    const float ambient[4] = {0.6f, 0.6f, 0.6f, 1.0f};
    const float diffuse[4] = {1, 1, 1, 1};
    const float specular[4] = {0, 0, 0, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(m.GetAmbient()[i], ambient[i]);
        EXPECT_FLOAT_EQ(m.GetDiffuse()[i], diffuse[i]);
        EXPECT_FLOAT_EQ(m.GetSpecular()[i], specular[i]);
    }
    EXPECT_FLOAT_EQ(m.GetShininess(), 1.0f);
    EXPECT_FLOAT_EQ(m.GetTransparency(), 1.0f);
}

TEST(Material3D, TransparencyStoresAFractionAndSetsAlphas)
{
    struct Case {
        float percent, stored, alpha;
    };
    // Percent becomes a fraction, and each alpha is 1 - percent/10000. For example, 50 stores 0.5
    // and sets the alphas to 1 - 0.005 = 0.995.
    const Case cases[] = {{100, 1.0f, 0.99f}, {0, 0.0f, 1.0f}, {50, 0.5f, 0.995f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        MATERIAL3D m;
        // SetTransparency returns the previous value, and the default is 1.0.
        EXPECT_FLOAT_EQ(m.SetTransparency(c.percent), 1.0f); // the old value
        EXPECT_FLOAT_EQ(m.GetTransparency(), c.stored);
        EXPECT_FLOAT_EQ(m.GetAmbient()[3], c.alpha);
        EXPECT_FLOAT_EQ(m.GetDiffuse()[3], c.alpha);
        EXPECT_FLOAT_EQ(m.GetSpecular()[3], c.alpha);
    }
}

TEST(Material3D, OrderedByNameOnly)
{
    MATERIAL3D a, b, c;
    a.SetName("oak");
    b.SetName("oak");
    b.SetDiffuse(0.1f, 0.2f, 0.3f);
    c.SetName("pine");
    // b has a different diffuse but the same name, so neither orders before the other and the two
    // act as one key.
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(a < c);
    EXPECT_FALSE(c < a);
}

TEST(Material3D, Colours255)
{
    MATERIAL3D m;
    // Colour channels are divided by 255, for example 128/255 ≈ 0.50196. Alpha is already a
    // fraction and passes through as 0.5.
    m.SetDiffuse255(CColor(255, 128, 0, 0.5f));
    EXPECT_FLOAT_EQ(m.GetDiffuse()[0], 1.0f);
    EXPECT_NEAR(m.GetDiffuse()[1], 0.50196f, 1e-5);
    EXPECT_FLOAT_EQ(m.GetDiffuse()[2], 0.0f);
    EXPECT_FLOAT_EQ(m.GetDiffuse()[3], 0.5f);
}

// Names and texture files longer than the fixed fields used to overrun them.
TEST(Material3D, LongNamesAreCutToTheField)
{
    const std::string longName(1000, 'x');
    MATERIAL3D m;
    m.SetName(longName.c_str());
    // kNameSize - 1 characters are kept, which leaves room for the terminator. The texture file
    // field is cut the same way.
    EXPECT_EQ(std::strlen(m.GetName()), size_t(MATERIAL3D::kNameSize - 1));
    m.SetTexture(longName.c_str());
    EXPECT_EQ(std::strlen(m.GetTextureFile()), size_t(MATERIAL3D::kNameSize - 1));
}

namespace {

class RecordingSource : public ITextureSource
{
public:
    // Records each path and returns a non-null pointer to dummy, which the tests only compare with
    // nullptr.
    CTexture* AcquireTexture(const QString& path) override
    {
        requested << path;
        return reinterpret_cast<CTexture*>(&dummy);
    }
    void BindTexture(CTexture*) override { ++binds; }

    QStringList requested;
    int binds = 0;
    int dummy = 0;
};

// Installs the source for one scope and clears it afterwards, so no test leaves a pointer to a
// destroyed stack object in the global.
class ScopedSource
{
public:
    explicit ScopedSource(ITextureSource* source) { SetTextureSource(source); }
    ~ScopedSource() { SetTextureSource(nullptr); }
};

} // namespace

TEST(Material3D, TextureIsAcquiredUnderTheModelTextureFolder)
{
    RecordingSource source;
    ScopedSource scope(&source);
    g_szCurrentPath = QStringLiteral("/home/user/design");

    MATERIAL3D m;
    m.SetTexture("oak.jpg");
    ASSERT_EQ(source.requested.size(), 1);
    // The path is built as the current path, then "/model/texture/", then the file name.
    EXPECT_EQ(source.requested[0], QStringLiteral("/home/user/design/model/texture/oak.jpg"));
    EXPECT_NE(m.GetTexture(), nullptr);

    // An empty name clears the texture without asking the source again, so the request count stays
    // at 1.
    m.SetTexture("");
    EXPECT_EQ(m.GetTexture(), nullptr);
    EXPECT_EQ(source.requested.size(), 1);
    g_szCurrentPath.clear();
}

TEST(Material3D, TextureRepeatIsReportedOnlyWithATexture)
{
    MATERIAL3D m;
    m.SetTextureRepeat(2.0f, 3.0f);
    bool has = true;
    float u = 0, v = 0;
    // A repeat set before any texture is kept but not reported. has turns true, with u=2 and v=3,
    // only once a texture file exists.
    m.GetTextureRepeat(has, u, v);
    EXPECT_FALSE(has);
    m.SetTexture("a.jpg");
    m.GetTextureRepeat(has, u, v);
    EXPECT_TRUE(has);
    EXPECT_FLOAT_EQ(u, 2.0f);
    EXPECT_FLOAT_EQ(v, 3.0f);
}

class Material3DGL : public GLTest
{
};

TEST_F(Material3DGL, ApplySetsAlphaFromStoredTransparency)
{
    MATERIAL3D m;
    m.SetShininess(0.5f);
    m.Apply();
    float diffuse[4] = {};
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    EXPECT_FLOAT_EQ(diffuse[0], 1.0f);
    // Apply writes diffuse alpha as 1 - stored transparency, so the default of 1 gives 0.
    EXPECT_FLOAT_EQ(diffuse[3], 0.0f); // 1 - stored transparency of 1
    float shininess = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    // Shininess is stored as a fraction and scaled by 128, the top of GL's range: 0.5 * 128 = 64.
    EXPECT_FLOAT_EQ(shininess, 64.0f);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Material3DGL, ApplyBindsATexturedMaterial)
{
    RecordingSource source;
    ScopedSource scope(&source);
    MATERIAL3D m;
    m.SetTexture("tile.jpg");
    m.Apply();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(source.binds, 1);
    glDisable(GL_TEXTURE_2D);
}

TEST_F(Material3DGL, DefaultMaterialState)
{
    glEnable(GL_TEXTURE_2D);
    // Texturing is enabled beforehand to show that ApplyDefaultMaterial turns it off. Its
    // shininess of 25.6 equals 0.2 * 128.
    ApplyDefaultMaterial();
    float ambient[4] = {};
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    EXPECT_FLOAT_EQ(ambient[0], 0.2f);
    float shininess = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_FLOAT_EQ(shininess, 25.6f);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}
