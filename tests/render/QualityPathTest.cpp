#include "render/QualityPath.h"

#include "RenderTestSupport.h"

#include "render/CameraMatrices.h"
#include "render/FrameBufferObject.h"
#include "render/ShaderProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace RenderTest;
using namespace ObjectType;

// The ground's vertices: a level square of side 2h at height y, as two triangles.
std::vector<float> GroundSquare(float h, float y)
{
    return { -h, y, -h, -h, y, h, h, y, h, -h, y, -h, h, y, h, h, y, -h };
}

TEST(QualityPathMathTest, LightVolumeIsFittedToTheGround)
{
    struct Case
    {
        const char* name;
        CVector3 light;
        std::vector<float> ground;
        bool fitted;
        float nearDistance, farDistance;
        float halfX, halfY;
    };
    const Case cases[] = {
        // Straight above: the eye at (0, 3000, 0) looks down with -z as up.
        { "1000 x 1000 at noon", { 0, 9000, 0 }, GroundSquare(500, 0), true, 2700, 3000, 500, 500 },
        { "deep ground", { 0, 9000, 0 }, GroundSquare(500, -3200), true, 5900, 6000, 500, 500 },
        { "ground near the eye", { 0, 9000, 0 }, GroundSquare(500, 2800), true, 1, 200, 500, 500 },
        { "no ground", { 0, 9000, 0 }, {}, false, 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CMatrix4 view = QualityPath::LightView(c.light);
        CMatrix4 projection;
        projection.SetElement(0, 42.0f);
        float farDistance = -1.0f;
        const bool fitted = QualityPath::FitLightVolume(view, c.ground, projection, farDistance);
        ASSERT_EQ(fitted, c.fitted);
        if (!fitted) {
            EXPECT_EQ(projection.GetElement(0), 42.0f) << "outputs untouched";
            EXPECT_EQ(farDistance, -1.0f);
            continue;
        }
        EXPECT_FLOAT_EQ(farDistance, c.farDistance);
        const CMatrix4 expected = CameraMatrices::Ortho(
            -c.halfX, c.halfX, -c.halfY, c.halfY, c.nearDistance, c.farDistance);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(projection.GetElement(i), expected.GetElement(i), 1e-5) << i;
        // The eye and the up vector of the light's view.
        const CVector4 eye = view.Inverse().TransformVector(CVector4(0, 0, 0, 1));
        EXPECT_NEAR(eye.y, 3000.0f, 1e-2);
        const CVector4 up = view.Inverse().TransformVector(CVector4(0, 1, 0, 0));
        EXPECT_NEAR(up.z, -1.0f, 1e-5);
    }
}

TEST(QualityPathMathTest, ShadowMapLightIsLightZeroOnlyInTheOrbitView)
{
    const CVector3 evening(0, 4000, -1000);
    EXPECT_EQ(QualityPath::ShadowLightPosition(CScene::kOrbitView, evening), evening);
    EXPECT_EQ(
        QualityPath::ShadowLightPosition(CScene::kWalkThroughView, evening), CVector3(0, 3000, 0));
}

TEST(QualityPathMathTest, FullScreenQuadIsShiftedHalfAPixel)
{
    const int viewport[4] = { 0, 0, 800, 600 };
    float corners[4][4];
    QualityPath::FullScreenQuadCorners(viewport, corners);
    EXPECT_FLOAT_EQ(corners[0][2], -1.000625f);
    EXPECT_NEAR(corners[0][3], -0.999167f, 1e-6);
    EXPECT_FLOAT_EQ(corners[2][0], 1.0f);
    EXPECT_FLOAT_EQ(corners[2][1], 1.0f);
    EXPECT_FLOAT_EQ(corners[2][2], 0.999375f);
}

TEST(QualityPathMathTest, CameraLookingStraightDownMirrorsWithMinusZUp)
{
    const CMatrix4 mirrored = QualityPath::MirroredView(CVector3(0, 500, 0), CVector3(0, -1, 0));
    const CVector4 up = mirrored.Inverse().TransformVector(CVector4(0, 1, 0, 0));
    EXPECT_NEAR(up.z, -1.0f, 1e-5);
    const CVector4 eye = mirrored.Inverse().TransformVector(CVector4(0, 0, 0, 1));
    EXPECT_NEAR(eye.y, -500.0f, 1e-3);
}

// Quality frames of a small home: a grey ground, a raised slab, a red box standing on a room floor.
class QualityPathTest : public RenderGLTest
{
protected:
    void SetUp() override
    {
        RenderGLTest::SetUp();
        if (HasFatalFailure())
            return;
        scene->SetViewMode(CScene::kOrbitView);
        scene->GetCurrentCamera()->SetEyeLookAt(CVector3(0, 300, 800), CVector3(0, 0, 0));
        auto ground = MakeObject(kBuilding, kFloor);
        AddRect(*ground, Material("ground", 0.3f, 0.3f, 0.3f), -1500, -1500, 1500, 1500, -1, false);
        Add(std::move(ground));
        auto floor = MakeObject(kBuilding, kRoomFloor);
        AddRect(*floor, Material("floor", 0.35f, 0.35f, 0.35f), -600, -600, 600, 600, 0, false);
        Add(std::move(floor));
        rs->SetRenderMode(RenderSetting::kQuality);
    }

    void TearDown() override
    {
        if (rs)
            rs->SetRenderMode(RenderSetting::kSpeed);
        RenderGLTest::TearDown();
    }

    CHomeObject* AddBox(const CVector3& centre, const CVector3& half, const MATERIAL3D& material)
    {
        auto box = MakeObject(kFurniture, kDefaultFurniture);
        RenderTest::AddBox(*box, material, half.x, half.y, half.z);
        box->SetPosition(centre);
        return Add(std::move(box));
    }
};

// The mirrored image, sampled where the lighting pass samples it for a floor point, shows what
// stands above the floor behind that point.
TEST_F(QualityPathTest, FloorPointReadsTheReflectionOfWhatStandsBehindIt)
{
    AddBox(CVector3(0, 50, -300), CVector3(100, 50, 50), Material("red", 1.0f, 0.0f, 0.0f));
    ASSERT_TRUE(rs->PrepareQualityPath()) << rs->GetQualityProblem().toStdString();
    RenderMain();
    ASSERT_EQ(rs->GetLastPath(), RenderPath::Deferred);

    // The eye (0, 300, 800) sees the box's mirror image point (0, -50, -250) through the floor
    // point (0, 0, -100); far to the side the floor mirrors nothing (the white clear colour).
    const CMatrix4& view = scene->GetCurrentCamera()->GetViewMatrix();
    cReflectionFBO* reflection = rs->GetReflectionFBO();
    ASSERT_NE(reflection, nullptr);
    const int w = reflection->GetWidth();
    const int h = reflection->GetHeight();
    EXPECT_EQ(w, GLTestContext::Instance().Width() / 2);
    std::vector<unsigned char> image(size_t(w) * h * 4);
    glBindTexture(GL_TEXTURE_2D, reflection->GetTexture(0));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
    glBindTexture(GL_TEXTURE_2D, 0);

    struct Case
    {
        const char* name;
        CVector3 floorPoint;
        Rgb expected;
    };
    const Case cases[] = {
        { "in front of the box", { 0, 0, -100 }, { 255, 0, 0 } },
        { "far to the side", { 250, 0, -100 }, { 255, 255, 255 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CVector4 eye = view.TransformVector(CVector4(c.floorPoint.x, 0, c.floorPoint.z, 1));
        const CVector4 tc = rs->GetRefTrans().TransformVector(eye);
        ASSERT_GT(tc.w, 0.0f);
        const int x = int(tc.x / tc.w * float(w));
        const int y = int(tc.y / tc.w * float(h));
        ASSERT_TRUE(x >= 0 && x < w && y >= 0 && y < h) << x << ", " << y;
        const unsigned char* p = &image[(size_t(y) * w + x) * 4];
        EXPECT_TRUE(ColourNear({ p[0], p[1], p[2] }, c.expected, 10));
    }
}

TEST_F(QualityPathTest, QualityFrameShadowsTheFloorWithoutGLErrors)
{
    AddBox(CVector3(0, 150, 0), CVector3(100, 10, 100), Material("slab", 0.6f, 0.5f, 0.4f));
    const CVector3 under(0, 0, 0);
    const CVector3 open(-250, 0, 0);
    GLint framebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);

    RenderMain();
    EXPECT_EQ(rs->GetLastPath(), RenderPath::Deferred);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLint after = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &after);
    EXPECT_EQ(after, framebuffer);
    const Rgb shadowed = PixelAt(under);
    const Rgb lit = PixelAt(open);

    EXPECT_LT(shadowed.r + 25, lit.r);
    EXPECT_GT(shadowed.r, 10) << "the ambient light still reaches the shadow";

    // The light's matrices and the ambient-occlusion inputs of that frame.
    EXPECT_FLOAT_EQ(rs->GetLightFarClipZ(), 3000.0f + 1.0f);
    EXPECT_EQ(rs->GetNoiseWidth(), 64u);
    EXPECT_EQ(rs->GetSSAOFBO()->GetWidth(), GLTestContext::Instance().Width());
    for (int slot : { ProgramSlot::kShadowMap, ProgramSlot::kGaussianBlur, ProgramSlot::kGBuffer,
             ProgramSlot::kSSAO }) {
        ASSERT_NE(rs->GetProgram(slot), nullptr);
        EXPECT_TRUE(rs->GetProgram(slot)->IsValid()) << slot;
    }
}

TEST_F(QualityPathTest, CornersAreDarkerThanOpenFloor)
{
    // A wall's foot: the floor right at the box is more occluded than the floor in the open.
    AddBox(CVector3(0, 100, -200), CVector3(300, 100, 20), Material("wall", 0.6f, 0.6f, 0.6f));
    RenderMain();
    const CVector3 corner(0, 0, -175);
    const CVector3 open(0, 0, 200);
    std::vector<unsigned char> occlusion(
        size_t(rs->GetSSAOFBO()->GetWidth()) * rs->GetSSAOFBO()->GetHeight());
    glBindTexture(GL_TEXTURE_2D, rs->GetSSAOFBO()->GetTexture(0));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, occlusion.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    const auto at = [&](const CVector3& p) {
        const QPoint s = Project(p);
        return int(occlusion[size_t(s.y()) * rs->GetSSAOFBO()->GetWidth() + s.x()]);
    };
    EXPECT_GT(at(open), 240);
    EXPECT_LT(at(corner), at(open) - 20);
}

TEST_F(QualityPathTest, NoGroundKeepsTheLastLightMatrices)
{
    RenderMain();
    const CMatrix4 kept = rs->GetLightProjTexCoord();
    const float far = rs->GetLightFarClipZ();
    for (CObject* object : scene->GetObjects()) {
        if (object->IsType(kBuilding, kFloor))
            scene->RemoveObject(object, false);
    }
    CMatrix4 view, projection;
    EXPECT_FALSE(rs->ComputeLightMatrices(view, projection));
    RenderMain();
    EXPECT_EQ(rs->GetLastPath(), RenderPath::Deferred);
    EXPECT_EQ(rs->GetLightProjTexCoord(), kept);
    EXPECT_EQ(rs->GetLightFarClipZ(), far);
}

// A design without ground has no light volume, not even the one of the design shown before it;
// the shadow map is read unfiltered with or without one: on a software renderer its anisotropic
// filtering made such frames take minutes.
TEST_F(QualityPathTest, ShadowMapWithoutLightVolumeIsReadUnfiltered)
{
    if (!GLEW_EXT_texture_filter_anisotropic)
        GTEST_SKIP() << "no anisotropic filtering";
    // The design shown before: its ground, and a roof over where the next design's box stands.
    AddBox(CVector3(0, 250, 0), CVector3(400, 10, 400), Material("roof", 0.5f, 0.5f, 0.5f));
    RenderMain();
    ASSERT_GT(rs->GetLightFarClipZ(), 0.0f);
    // Another one opened: the scene is cleared and lists a design without ground.
    scene->ClearObjects();
    AddBox(CVector3(0, 50, 0), CVector3(100, 50, 100), Material("box", 0.6f, 0.5f, 0.4f));
    const CVector3 boxTop(0, 100, 0);
    const auto anisotropy = [&]() {
        GLfloat value = 0.0f;
        glBindTexture(GL_TEXTURE_2D, rs->GetShadowMapFBO()->GetTexture(0));
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &value);
        glBindTexture(GL_TEXTURE_2D, 0);
        return value;
    };

    RenderMain();
    ASSERT_EQ(rs->GetLastPath(), RenderPath::Deferred);
    EXPECT_EQ(rs->GetLightFarClipZ(), 0.0f);
    EXPECT_EQ(anisotropy(), 1.0f);
    const Rgb withoutGround = PixelAt(boxTop);
    EXPECT_GT(withoutGround.r, 40) << "the box is lit";

    // The ground back: the shadow map is drawn, and still read without anisotropic filtering,
    // which read every texel under a grazing floor's pixels (a large design's frame took minutes
    // even with its light volume); nothing shadows the box.
    auto ground = MakeObject(kBuilding, kFloor);
    AddRect(*ground, Material("ground", 0.3f, 0.3f, 0.3f), -1500, -1500, 1500, 1500, -1, false);
    Add(std::move(ground));
    RenderMain();
    EXPECT_GT(rs->GetLightFarClipZ(), 0.0f);
    EXPECT_EQ(anisotropy(), 1.0f);
    EXPECT_TRUE(ColourNear(withoutGround, PixelAt(boxTop), 12))
        << "without ground the box showed the shadow of the design before";
}

// Objects the nearer ones hide are left out of the lit pass; one seen only through a gap a few
// pixels wide still shows there, and a hidden one leaves no trace.
TEST_F(QualityPathTest, HiddenObjectsAreLeftOutButOneSeenThroughAGapShows)
{
    const MATERIAL3D grey = Material("grey", 0.5f, 0.5f, 0.5f);
    AddBox(CVector3(-78, 100, 300), CVector3(75, 100, 10), grey);
    AddBox(CVector3(78, 100, 300), CVector3(75, 100, 10), grey);
    AddBox(CVector3(0, 100, 0), CVector3(60, 100, 60), Material("green", 0.1f, 0.9f, 0.1f));
    AddBox(CVector3(-78, 30, 200), CVector3(20, 30, 20), Material("red", 0.9f, 0.1f, 0.1f));

    RenderMain();
    ASSERT_EQ(rs->GetLastPath(), RenderPath::Deferred);
    const Rgb gap = PixelAt(CVector3(0, 150, 310));
    EXPECT_GT(gap.g, gap.r + 40) << gap.r << " " << gap.g << " " << gap.b;

    const int width = GLTestContext::Instance().Width();
    const int height = GLTestContext::Instance().Height();
    std::vector<unsigned char> picture(size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
    int red = 0;
    for (size_t i = 0; i < picture.size(); i += 4) {
        if (picture[i] > picture[i + 1] + 40 && picture[i] > picture[i + 2] + 40)
            ++red;
    }
    EXPECT_EQ(red, 0);
}

// A copy laid exactly over another (as a model's faces stored twice): the one drawn first shows,
// as under the plain depth test. The copy is hidden, yet selected: its red box is still drawn.
TEST_F(QualityPathTest, CopyLaidOverAnotherShowsTheFirstDrawnAndTheSelectionBox)
{
    AddBox(CVector3(0, 50, 0), CVector3(100, 50, 100), Material("green", 0.1f, 0.9f, 0.1f));
    CHomeObject* copy
        = AddBox(CVector3(0, 50, 0), CVector3(100, 50, 100), Material("blue", 0.1f, 0.1f, 0.9f));
    scene->SetSelectedObject(copy);

    RenderMain();
    ASSERT_EQ(rs->GetLastPath(), RenderPath::Deferred);
    const Rgb top = PixelAt(CVector3(0, 100, 0));
    EXPECT_GT(top.g, top.b + 40) << top.g << " " << top.b;

    // The box's front top edge, somewhere within a pixel of where it projects.
    const QPoint edge = Project(CVector3(0, 100, 100));
    int red = 0;
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            const Rgb p = ReadPixel(edge.x() + dx, edge.y() + dy);
            if (p.r > 200 && p.g < 60 && p.b < 60)
                ++red;
        }
    }
    EXPECT_GT(red, 0);
    scene->SetSelectedObject(nullptr);
}

// A shader file missing from the installation: the frame is drawn in speed mode, the user gets
// one non-modal notice, and asking for quality again once the file is back works.
TEST_F(QualityPathTest, MissingShaderFallsBackToSpeedWithANotice)
{
    QTemporaryDir copy;
    const QString shaders = copy.filePath(QStringLiteral("Shaders"));
    ASSERT_TRUE(QDir().mkpath(shaders));
    const QDir source(QStringLiteral(WENDMOOR_RESOURCES_DIR "/Shaders"));
    for (const QString& name : source.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(source.filePath(name), shaders + QLatin1Char('/') + name));
    ASSERT_TRUE(QFile::remove(shaders + QStringLiteral("/SSAOPass.ps")));
    SetRenderResourceRoot(copy.path());
    rs->ReleaseGL();

    testing::internal::CaptureStdout();
    RenderMain();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rs->GetRenderMode(), RenderSetting::kSpeed);
    EXPECT_EQ(rs->GetLastPath(), RenderPath::Forward);
    EXPECT_FALSE(rs->IsQualityPathAvailable());
    EXPECT_TRUE(rs->GetQualityProblem().contains(QLatin1String("SSAOPass.ps")));
    EXPECT_NE(printed.find("SSAOPass.ps"), std::string::npos);
    QCoreApplication::processEvents();
    QMessageBox* notice = rs->GetQualityNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_FALSE(notice->isModal());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The next frames stay in speed mode without a second notice.
    RenderMain();
    QCoreApplication::processEvents();
    EXPECT_EQ(rs->GetQualityNotice(), notice);
    notice->close();
    QCoreApplication::processEvents();

    ASSERT_TRUE(QFile::copy(
        source.filePath(QStringLiteral("SSAOPass.ps")), shaders + QStringLiteral("/SSAOPass.ps")));
    rs->SetRenderMode(RenderSetting::kQuality);
    RenderMain();
    EXPECT_EQ(rs->GetLastPath(), RenderPath::Deferred);
    EXPECT_TRUE(rs->IsQualityPathAvailable());
    rs->ReleaseGL();
}

} // namespace
