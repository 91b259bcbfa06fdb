/*
 * Builds small scenes and reads back pixels for the render tests. RenderGLTest prepares the
 * singleton scene and render system with one light and the source tree's resources, and starts in
 * speed mode without shadows. Tests add geometry built by AddRect or AddBox through Add, which
 * keeps ownership in the fixture. RenderMain draws a frame. PixelAt then projects a scene point
 * through the current camera and reads the bound framebuffer there, with y counted from the
 * bottom.
 */
#pragma once

// Small scenes and pixel reading for the render-system tests.

#include "support/GLTestContext.h"

#include "core/HomeObject.h"
#include "core/Light.h"
#include "core/Material3D.h"
#include "render/AutoMapRenderSystem.h"
#include "render/Camera.h"
#include "render/ImidientlyRS.h"
#include "render/RenderResources.h"
#include "render/Scene.h"

#include <QPoint>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <vector>

namespace RenderTest {

// Channels range from 0 to 255 as read back by ReadPixel.
struct Rgb
{
    int r, g, b;
};

// Every channel must differ by at most tolerance, inclusive. For example, (250, 5, 5) matches
// (255, 0, 0) at tolerance 5.
inline bool Near(const Rgb& a, const Rgb& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance
        && std::abs(a.b - b.b) <= tolerance;
}

// Returning an AssertionResult lets EXPECT_TRUE print both colours when the check fails.
inline ::testing::AssertionResult ColourNear(const Rgb& actual, const Rgb& expected, int tolerance)
{
    if (Near(actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "pixel (" << actual.r << ", " << actual.g << ", " << actual.b << ") expected ("
        << expected.r << ", " << expected.g << ", " << expected.b << ") within " << tolerance;
}

// (x, y) in GL convention: y from the bottom of the framebuffer.
inline Rgb ReadPixel(int x, int y)
{
    unsigned char p[4] = { 0, 0, 0, 0 };
    // Sets tight packing, which stays set for later reads in the context.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    // Alpha is read but dropped.
    return { p[0], p[1], p[2] };
}

// Ambient equals diffuse and specular is zero, so a lit surface shows no highlight on top of its
// colour.
inline MATERIAL3D Material(const char* name, float r, float g, float b)
{
    MATERIAL3D material;
    material.SetName(name);
    material.SetDiffuse(r, g, b);
    material.SetAmbient(r, g, b);
    material.SetSpecular(0.0f, 0.0f, 0.0f);
    return material;
}

// The caller owns the object until it is passed to the fixture's Add.
inline std::unique_ptr<CHomeObject> MakeObject(int classCode, int subType)
{
    auto object = std::make_unique<CHomeObject>();
    object->SetClassCode(classCode);
    object->SetSubType(subType);
    return object;
}

// A level rectangle at height y facing up, from (x0, z0) to (x1, z1), added to the object as one
// quad (mode CHomeObject::kModeQuads) or as two triangles.
inline void AddRect(CHomeObject& object, const MATERIAL3D& material, float x0, float z0, float x1,
    float z1, float y, bool asQuad)
{
    object.SetMaterial(material);
    // One upward normal is set before the vertices.
    object.SetNormal(0.0f, 1.0f, 0.0f);
    // Each corner holds x, z, u and v. From (x0, z0) through (x0, z1) to (x1, z1) the corners run
    // counter-clockwise seen from above when x0 < x1 and z0 < z1.
    const float corners[4][4]
        = { { x0, z0, 0, 0 }, { x0, z1, 0, 1 }, { x1, z1, 1, 1 }, { x1, z0, 1, 0 } };
    if (asQuad) {
        object.BeginPrimitive(CHomeObject::kModeQuads);
        for (const auto& c : corners) {
            object.AddTexCoord(c[2], c[3]);
            object.AddVertex(c[0], y, c[1]);
        }
    } else {
        object.BeginPrimitive(CHomeObject::kModeTriangles);
        // The quad is split along the diagonal from corner 0 to corner 2.
        for (int i : { 0, 1, 2, 0, 2, 3 }) {
            object.AddTexCoord(corners[i][2], corners[i][3]);
            object.AddVertex(corners[i][0], y, corners[i][1]);
        }
    }
    object.EndPrimitive();
}

// An axis-aligned box of triangles around the origin (half extents hx, hy, hz).
inline void AddBox(CHomeObject& object, const MATERIAL3D& material, float hx, float hy, float hz)
{
    // Builds six faces of two triangles each, 36 vertices in all, with all texture coordinates at
    // zero.
    object.SetMaterial(material);
    object.BeginPrimitive(CHomeObject::kModeTriangles);
    struct Face
    {
        float n[3];
        float c[4][3];
    };
    // Each face's corners run counter-clockwise seen from outside, matching its normal.
    const Face faces[] = {
        { { 0, 1, 0 }, { { -hx, hy, -hz }, { -hx, hy, hz }, { hx, hy, hz }, { hx, hy, -hz } } },
        { { 0, -1, 0 },
            { { -hx, -hy, -hz }, { hx, -hy, -hz }, { hx, -hy, hz }, { -hx, -hy, hz } } },
        { { 0, 0, 1 }, { { -hx, -hy, hz }, { hx, -hy, hz }, { hx, hy, hz }, { -hx, hy, hz } } },
        { { 0, 0, -1 },
            { { hx, -hy, -hz }, { -hx, -hy, -hz }, { -hx, hy, -hz }, { hx, hy, -hz } } },
        { { 1, 0, 0 }, { { hx, -hy, hz }, { hx, -hy, -hz }, { hx, hy, -hz }, { hx, hy, hz } } },
        { { -1, 0, 0 },
            { { -hx, -hy, -hz }, { -hx, -hy, hz }, { -hx, hy, hz }, { -hx, hy, -hz } } },
    };
    for (const Face& f : faces) {
        // The face's normal is set before its six vertices.
        object.SetNormal(f.n[0], f.n[1], f.n[2]);
        for (int i : { 0, 1, 2, 0, 2, 3 }) {
            object.AddTexCoord(0.0f, 0.0f);
            object.AddVertex(f.c[i][0], f.c[i][1], f.c[i][2]);
        }
    }
    object.EndPrimitive();
}

// Where a scene point lands in a viewport of width x height at (0, 0), GL convention.
inline QPoint Project(const CCamera& camera, const CVector3& p, int width, int height)
{
    const GLint viewport[4] = { 0, 0, width, height };
    GLdouble model[16], projection[16];
    for (int i = 0; i < 16; ++i) {
        // gluProject takes doubles, so both camera matrices are copied element by element in
        // stored order.
        model[i] = camera.GetViewMatrix().m[i];
        projection[i] = camera.GetProjectionMatrix().m[i];
    }
    GLdouble x = 0, y = 0, z = 0;
    gluProject(p.x, p.y, p.z, model, projection, viewport, &x, &y, &z);
    // The window coordinates are truncated, not rounded, so 399.7 becomes 399. Depth is discarded.
    return QPoint(static_cast<int>(x), static_cast<int>(y));
}

// An RGBA8 + depth/stencil framebuffer of its own size, bound while the object lives; the one
// bound before is bound again afterwards.
class ScopedFramebuffer
{
public:
    ScopedFramebuffer(int width, int height)
    {
        // The previous binding and viewport are saved so the destructor can restore them.
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_previous);
        glGetIntegerv(GL_VIEWPORT, m_previousViewport);
        glGenFramebuffers(1, &m_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        // One renderbuffer holds the colours and the other the depth and stencil.
        glGenRenderbuffers(2, m_buffers);
        glBindRenderbuffer(GL_RENDERBUFFER, m_buffers[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(
            GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_buffers[0]);
        glBindRenderbuffer(GL_RENDERBUFFER, m_buffers[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glFramebufferRenderbuffer(
            GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_buffers[1]);
        // Completeness is only recorded. Callers check IsComplete before trusting any pixels.
        m_complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // The viewport is set to the buffer size, so a draw fills exactly this buffer.
        glViewport(0, 0, width, height);
    }
    ~ScopedFramebuffer()
    {
        // The previous framebuffer is bound again before this one's names are deleted.
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_previous));
        glDeleteRenderbuffers(2, m_buffers);
        glDeleteFramebuffers(1, &m_fbo);
        glViewport(m_previousViewport[0], m_previousViewport[1], m_previousViewport[2],
            m_previousViewport[3]);
    }
    // A copy would delete the same GL names a second time.
    ScopedFramebuffer(const ScopedFramebuffer&) = delete;
    ScopedFramebuffer& operator=(const ScopedFramebuffer&) = delete;

    bool IsComplete() const { return m_complete; }
    GLuint Name() const { return m_fbo; }

private:
    GLint m_previous = 0;
    GLint m_previousViewport[4] = {};
    GLuint m_fbo = 0;
    GLuint m_buffers[2] = {};
    bool m_complete = false;
};

// A scene with a view of the given size, light 0 and the resources of the source tree, drawn by
// the global render systems the way the GL view draws them. Objects added through Add belong to
// the fixture.
class RenderGLTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // A fatal failure in the GL context setup leaves every member null, which TearDown allows
        // for.
        if (HasFatalFailure())
            return;
        // The resource root is set before InitShaders, which loads from it.
        SetRenderResourceRoot(QStringLiteral(WENDMOOR_RESOURCES_DIR));
        scene = CScene::GetInstance();
        // The scene is a singleton, so Reset keeps the previous test's objects and settings out of
        // this one.
        scene->Reset();
        scene->SetGLWidget(&widget);
        ResizeView(GLTestContext::Instance().Width(), GLTestContext::Instance().Height());
        CLight light;
        light.SetLightId(GL_LIGHT0);
        // Light 0 is the only light the fixture adds.
        scene->GetLights().push_back(light);

        rs = CImidientlyRS::GetSingletonPtr();
        rs->SetScene(scene);
        // The render system is also a singleton. Its mode, shadows, walk-through flag source and
        // time of day are set again for each test.
        rs->SetRenderMode(RenderSetting::kSpeed);
        rs->SetShadowEnabled(false);
        rs->SetWalkThroughFlagSource(nullptr);
        rs->InitShaders();
        rs->SetTimeOfDay(RenderSetting::kNoon);

        map = CAutoMapRenderSystem::GetInstance();
        map->SetPanelPinned(true);

        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        // Every test starts with a black clear colour and depth testing on.
        glEnable(GL_DEPTH_TEST);
    }

    void TearDown() override
    {
        // The scene is reset before the owned objects are destroyed, because it was given raw
        // pointers to them.
        if (scene)
            scene->Reset();
        if (rs)
            rs->SetWalkThroughFlagSource(nullptr);
        objects.clear();
        // The resource root is cleared so a later test cannot read this one's.
        SetRenderResourceRoot(QString());
        GLTest::TearDown();
    }

    void ResizeView(int width, int height)
    {
        widget.resize(width, height);
        if (scene)
            scene->ResizeToView(width, height);
    }

    CHomeObject* Add(std::unique_ptr<CHomeObject> object)
    {
        // The fixture keeps ownership and the scene receives a raw pointer. The returned pointer
        // stays valid until TearDown.
        CHomeObject* raw = object.get();
        objects.push_back(std::move(object));
        scene->AddObject(raw);
        return raw;
    }

    // One frame of the GL view: both cameras applied, then the main picture.
    void RenderMain()
    {
        // The overview camera is applied first and the current camera second, then the frame is
        // drawn.
        scene->GetOverviewCamera()->Apply(scene);
        scene->GetCurrentCamera()->Apply(scene);
        rs->Render(scene);
    }

    void RenderWithMap()
    {
        RenderMain();
        map->Render(scene);
    }

    QPoint Project(const CVector3& p) const
    {
        // Uses the widget size, which ResizeView keeps equal to the scene's view.
        return RenderTest::Project(*scene->GetCurrentCamera(), p, widget.width(), widget.height());
    }

    // The colour the last frame shows at a scene point.
    Rgb PixelAt(const CVector3& p) const
    {
        // Reads whatever framebuffer is bound, at the truncated projected position.
        const QPoint s = Project(p);
        return ReadPixel(s.x(), s.y());
    }

    CScene* scene = nullptr;
    CImidientlyRS* rs = nullptr;
    CAutoMapRenderSystem* map = nullptr;
    QWidget widget;
    std::vector<std::unique_ptr<CHomeObject>> objects;
};

} // namespace RenderTest
