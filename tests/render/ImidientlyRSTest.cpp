/*
 * Tests the render system's lighting, sky and GL object lifetime. Setting the time of day moves
 * light 0 at once and refills the sky textures, which are made once and kept; a face whose file is
 * missing falls back to dark blue with a warning. The sky, the white texture and the lighting
 * program are freed by ReleaseGL or when their context goes, and the next frame makes them again.
 * A frame picks the forward or deferred path from the render mode and the view, and leaves the
 * framebuffer, viewport and program as it found them. ReadLevel and FirstTexelOf compare a
 * texture's first texel with the picture it came from.
 */
#include "RenderTestSupport.h"

#include "core/GLQt.h"
#include "render/TimeOfDay.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace RenderTest;

// Level-0 size and first texel of a texture.
struct TextureLevel
{
    int width = 0;
    int height = 0;
    // Stays zero when level 0 has no size, because the read is then skipped.
    Rgb texel {};
};

// Reads level 0's size and first texel, then binds again the 2D texture that was bound before.
TextureLevel ReadLevel(GLuint texture)
{
    TextureLevel level;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &level.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &level.height);
    if (level.width > 0 && level.height > 0) {
        // Holds width × height RGBA bytes; for example, 128 × 128 × 4 = 65536.
        std::vector<unsigned char> pixels(static_cast<size_t>(level.width) * level.height * 4);
        // Rows are read tightly packed, with no padding between them.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        level.texel = { pixels[0], pixels[1], pixels[2] };
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return level;
}

// The picture's texel that GL keeps first: its bottom-left pixel.
Rgb FirstTexelOf(const QString& path)
{
    const QImage image = QImageReader(path).read();
    // Qt rows start at the top, so the bottom-left pixel is in row height - 1.
    const QColor c = image.pixelColor(0, image.height() - 1);
    return { c.red(), c.green(), c.blue() };
}

class ImidientlyRSTest : public RenderGLTest
{
};

TEST(ImidientlyRSAssets, EverySkyFaceOfTheTableIsInTheResources)
{
    for (int code : { RenderSetting::kMorning, RenderSetting::kNoon, RenderSetting::kEvening }) {
        const TimeOfDayLighting* day = FindTimeOfDay(code);
        ASSERT_TRUE(day);
        // Each face named for each of the three times of day must load and be square.
        for (const char* file : day->skyFiles) {
            SCOPED_TRACE(file);
            const QImage image
                = QImageReader(QStringLiteral(WENDMOOR_RESOURCES_DIR "/") + file).read();
            EXPECT_FALSE(image.isNull());
            EXPECT_EQ(image.width(), image.height());
        }
    }
    QFile noise(QStringLiteral(WENDMOOR_RESOURCES_DIR "/RenderSystem/Texture/RandomNoise.bmp"));
    ASSERT_TRUE(noise.open(QIODevice::ReadOnly));
    const QByteArray bytes = noise.readAll();
    // The whole header must be there before the offsets below can be read.
    ASSERT_GE(bytes.size(), 54);
    // A 24-bit bitmap with the 54-byte header: the pass reads width, height and rows by offset.
    EXPECT_EQ(bytes.left(2), QByteArray("BM"));
    // By the bitmap format, byte 10 starts the pixel data offset and byte 28 the bits per pixel;
    // only their low bytes are compared.
    EXPECT_EQ(static_cast<unsigned char>(bytes[10]), 54);
    EXPECT_EQ(static_cast<unsigned char>(bytes[28]), 24);
}

TEST_F(ImidientlyRSTest, TimeOfDayColoursLightZeroAtOnce)
{
    struct Case
    {
        const char* name;
        int code;
        float positionZ;
        float ambientR;
    };
    // Each time of day sets light 0's z position and its ambient red. The w component stays 0,
    // which makes the light a direction.
    const Case cases[] = {
        { "evening", RenderSetting::kEvening, -1000.0f, 0.988235f },
        { "morning", RenderSetting::kMorning, 1000.0f, 0.815686f },
        { "noon", RenderSetting::kNoon, 0.0f, 0.929412f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rs->SetTimeOfDay(c.code);
        EXPECT_EQ(rs->GetTimeOfDay(), c.code);
        const CLight& light = scene->GetLights().front();
        EXPECT_FLOAT_EQ(light.GetPosition4()[2], c.positionZ);
        EXPECT_FLOAT_EQ(light.GetPosition4()[3], 0.0f);
        EXPECT_NEAR(light.GetAmbient()[0], c.ambientR, 1e-6);
    }
    // A code outside the table leaves the light as it was.
    rs->SetTimeOfDay(11119);
    // The loop ended on noon, so noon's ambient red must still be there.
    EXPECT_NEAR(scene->GetLights().front().GetAmbient()[0], 0.929412f, 1e-6);
}

// Every change of the time of day used to make seven new textures and keep the old ones.
TEST_F(ImidientlyRSTest, SkyTexturesAreMadeOnceAndFilledAgain)
{
    // The names from before any change; every change must reuse them.
    GLuint names[SkyFace::kCount];
    for (int face = 0; face < SkyFace::kCount; ++face)
        names[face] = rs->GetSkyTexture(face);
    const GLuint white = rs->GetWhiteTexture();
    ASSERT_NE(names[0], 0u);
    ASSERT_NE(white, 0u);

    struct Case
    {
        int code;
        const char* upFile;
    };
    const Case cases[] = {
        { RenderSetting::kEvening, "SkyBox/UpEvening1.jpg" },
        { RenderSetting::kMorning, "SkyBox/upmorning.bmp" },
        { RenderSetting::kNoon, "SkyBox/UpNoon.jpg" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upFile);
        rs->SetTimeOfDay(c.code);
        // With the context current, the upload happens inside SetTimeOfDay, so nothing is left
        // pending.
        EXPECT_FALSE(rs->IsSkyUploadPending());
        for (int face = 0; face < SkyFace::kCount; ++face)
            EXPECT_EQ(rs->GetSkyTexture(face), names[face]);
        EXPECT_EQ(rs->GetWhiteTexture(), white);
        const TextureLevel up = ReadLevel(rs->GetSkyTexture(SkyFace::kUp));
        // The uploaded up face must match its file's first texel within 2 per channel.
        EXPECT_TRUE(ColourNear(
            up.texel, FirstTexelOf(QStringLiteral(WENDMOOR_RESOURCES_DIR "/") + c.upFile), 2));
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ImidientlyRSTest, WhiteTextureSamplesOpaqueWhiteUnderMipmapFilters)
{
    const TextureLevel white = ReadLevel(rs->GetWhiteTexture());
    EXPECT_EQ(white.width, 1);
    EXPECT_TRUE(ColourNear(white.texel, { 255, 255, 255 }, 0));
    unsigned char alpha[4] = {};
    glBindTexture(GL_TEXTURE_2D, rs->GetWhiteTexture());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, alpha);
    // Alpha is read separately because TextureLevel keeps only RGB.
    EXPECT_EQ(alpha[3], 255);
    GLint maxLevel = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
    // A maximum level of 0 makes level 0 alone a complete texture, so mipmap minification filters
    // do not sample levels that were never uploaded.
    EXPECT_EQ(maxLevel, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(ImidientlyRSTest, MissingSkyFaceFallsBackToDarkBlueWithAWarning)
{
    // A resource root that holds every noon face except the up face.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("SkyBox")));
    const TimeOfDayLighting* noon = FindTimeOfDay(RenderSetting::kNoon);
    for (int face = 0; face < SkyFace::kCount; ++face) {
        if (face == SkyFace::kUp)
            continue;
        ASSERT_TRUE(QFile::copy(QStringLiteral(WENDMOOR_RESOURCES_DIR "/") + noon->skyFiles[face],
            dir.filePath(noon->skyFiles[face])));
    }
    // Points the render system at the temporary root for the loads below.
    SetRenderResourceRoot(dir.path());

    testing::internal::CaptureStdout();
    rs->SetTimeOfDay(RenderSetting::kNoon);
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_NE(out.find("Could not read image file, using single-color instead."), std::string::npos)
        << out;
    EXPECT_NE(out.find("UpNoon.jpg"), std::string::npos) << out;
    // Only the missing face is warned about; the down face loaded.
    EXPECT_EQ(out.find("DownNoon.jpg"), std::string::npos) << out;

    const TextureLevel up = ReadLevel(rs->GetSkyTexture(SkyFace::kUp));
    EXPECT_EQ(up.width, 128);
    EXPECT_EQ(up.height, 128);
    // The fallback face is 128 × 128, filled with (0, 0, 20).
    EXPECT_TRUE(ColourNear(up.texel, { 0, 0, 20 }, 0));
    const TextureLevel down = ReadLevel(rs->GetSkyTexture(SkyFace::kDown));
    // The down face keeps its file's width, so one missing face leaves the others as loaded.
    EXPECT_EQ(
        down.width, QImageReader(dir.filePath(noon->skyFiles[SkyFace::kDown])).size().width());
}

TEST_F(ImidientlyRSTest, SettingGLUpTwiceKeepsOneSetOfObjects)
{
    const GLuint sky = rs->GetSkyTexture(0);
    const GLuint white = rs->GetWhiteTexture();
    ASSERT_TRUE(rs->GetLightingProgram().IsValid());
    // The program handle is kept to check below that the old program does not outlive the new one.
    const GLhandleARB program = rs->GetLightingProgram().GetProgram();

    // Runs setup a second time: shaders, sky and shadows.
    EXPECT_TRUE(rs->InitShaders());
    rs->LoadSkyBox();
    rs->SetShadowEnabled(false);

    EXPECT_EQ(rs->GetSkyTexture(0), sky);
    EXPECT_EQ(rs->GetWhiteTexture(), white);
    EXPECT_TRUE(rs->GetLightingProgram().IsValid());
    // The first program was freed when the second was built.
    EXPECT_FALSE(program != rs->GetLightingProgram().GetProgram() && glIsProgram(program));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// GL objects used to be deleted by the static destructor after main, with no context left.
TEST_F(ImidientlyRSTest, ObjectsAreFreedWhileTheirContextIsStillThere)
{
    // A second context on an offscreen surface, made current so that the render system's next
    // setup happens there.
    QOffscreenSurface surface;
    surface.setFormat(QSurfaceFormat::defaultFormat());
    surface.create();
    auto other = std::make_unique<QOpenGLContext>();
    other->setFormat(QSurfaceFormat::defaultFormat());
    ASSERT_TRUE(other->create());
    ASSERT_TRUE(other->makeCurrent(&surface));

    // Set up in the new context: what the first context held is freed there first.
    EXPECT_TRUE(rs->InitShaders());
    rs->LoadSkyBox();
    const GLuint sky = rs->GetSkyTexture(SkyFace::kUp);
    ASSERT_NE(sky, 0u);
    ASSERT_TRUE(glIsTexture(sky));
    ASSERT_TRUE(rs->GetLightingProgram().IsValid());

    other.reset(); // the context goes; the render system frees its objects before it does
    // With that context gone, every name reads 0 and the sky is marked for upload with the next
    // frame.
    EXPECT_EQ(rs->GetSkyTexture(SkyFace::kUp), 0u);
    EXPECT_EQ(rs->GetWhiteTexture(), 0u);
    EXPECT_FALSE(rs->GetLightingProgram().IsValid());
    EXPECT_TRUE(rs->IsSkyUploadPending());

    // Back in the test's context, the next frame makes everything anew there.
    ASSERT_TRUE(GLTestContext::Instance().MakeCurrent());
    RenderMain();
    EXPECT_NE(rs->GetWhiteTexture(), 0u);
    EXPECT_NE(rs->GetSkyTexture(SkyFace::kUp), 0u);
    EXPECT_TRUE(rs->GetLightingProgram().IsValid());
    EXPECT_FALSE(rs->IsSkyUploadPending());
}

TEST_F(ImidientlyRSTest, ReleaseFreesEverythingInTheContext)
{
    const GLuint sky = rs->GetSkyTexture(SkyFace::kDown);
    const GLuint white = rs->GetWhiteTexture();
    // ReleaseGL runs with the test's context current, so the names it deletes stop being textures
    // there.
    rs->ReleaseGL();
    EXPECT_FALSE(glIsTexture(sky));
    EXPECT_FALSE(glIsTexture(white));
    EXPECT_EQ(rs->GetWhiteTexture(), 0u);
    EXPECT_FALSE(rs->GetLightingProgram().IsValid());
}

TEST_F(ImidientlyRSTest, TimeOfDayWithoutTheContextWaitsForTheNextFrame)
{
    // With no context current, SetTimeOfDay cannot upload: it only moves the light and marks the
    // sky as pending.
    GLTestContext::Instance().DoneCurrent();
    rs->SetTimeOfDay(RenderSetting::kEvening);
    // The light changes at once, the sky with the next frame.
    EXPECT_FLOAT_EQ(scene->GetLights().front().GetPosition4()[2], -1000.0f);
    EXPECT_TRUE(rs->IsSkyUploadPending());

    ASSERT_TRUE(GLTestContext::Instance().MakeCurrent());
    // The next frame with a context current does the pending upload.
    RenderMain();
    EXPECT_FALSE(rs->IsSkyUploadPending());
    EXPECT_TRUE(ColourNear(ReadLevel(rs->GetSkyTexture(SkyFace::kUp)).texel,
        FirstTexelOf(QStringLiteral(WENDMOOR_RESOURCES_DIR "/SkyBox/UpEvening1.jpg")), 2));
}

TEST_F(ImidientlyRSTest, FramePathFollowsRenderModeAndView)
{
    struct Case
    {
        const char* name;
        int renderMode;
        int viewMode;
        RenderPath path;
    };
    // Only quality mode in the orbit view is deferred; speed mode or the plan view draws forward.
    const Case cases[] = {
        { "speed in the orbit view", RenderSetting::kSpeed, CScene::kOrbitView,
            RenderPath::Forward },
        { "quality in the plan view", RenderSetting::kQuality, CScene::kPlanView,
            RenderPath::Forward },
        { "quality in the orbit view", RenderSetting::kQuality, CScene::kOrbitView,
            RenderPath::Deferred },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rs->SetRenderMode(c.renderMode);
        scene->SetViewMode(c.viewMode);
        RenderMain();
        EXPECT_EQ(rs->GetLastPath(), c.path);
    }
}

TEST_F(ImidientlyRSTest, FrameLeavesFramebufferProgramAndViewportAsFound)
{
    scene->SetViewMode(CScene::kOrbitView);
    // Six slots: 0 is the draw framebuffer, 1 to 4 are the viewport's x, y, width and height, and
    // 5 is the current program.
    GLint before[6] = {};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &before[0]);
    glGetIntegerv(GL_VIEWPORT, &before[1]);
    glGetIntegerv(GL_CURRENT_PROGRAM, &before[5]);
    // A full frame must leave all six as found, so a host that draws after it keeps its own target
    // and program.
    RenderWithMap();
    GLint after[6] = {};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &after[0]);
    glGetIntegerv(GL_VIEWPORT, &after[1]);
    glGetIntegerv(GL_CURRENT_PROGRAM, &after[5]);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(after[i], before[i]) << i;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
