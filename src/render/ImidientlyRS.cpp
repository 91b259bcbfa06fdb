/*
 * Renders the scene with the fixed-function pipeline plus a per-pixel lighting shader, through the
 * global g_imidientlyRS instance. Its GL objects (a white texture, six sky-face textures, the
 * lighting program and the quality targets) belong to the Qt context it is tied to;
 * m_contextRelease calls FreeGL when that context goes away. InitShaders needs a current context
 * and must come before lighting is used. SetTimeOfDay and LoadSkyBox can be called without a
 * context, because m_bSkyUploadPending defers the sky upload to the next Render with the tied
 * context current. Render stores the scene, restores GL objects lost to a new context, and hands
 * drawing to the deferred or forward path.
 */
#include "render/ImidientlyRS.h"

#include "core/GLQt.h"
#include "core/GeometryDrawer.h"
#include "core/Light.h"
#include "core/ObjectWork.h"
#include "render/CalFurnitureShadowThread.h"
#include "render/Camera.h"
#include "render/FrameBufferObject.h"
#include "render/GLError.h"
#include "render/RenderResources.h"
#include "render/Scene.h"
#include "render/ShaderProgram.h"
#include "render/Texture.h"

#include <QImageReader>
#include <QProgressDialog>

#include <cassert>
#include <cstdio>

// Built before main, after the corner map and before the scene; makes no GL call.
CImidientlyRS g_imidientlyRS;

namespace {

// Side of the single-colour face that stands in for a sky picture that cannot be read.
constexpr int kFallbackSkySize = 128;
// The dark blue of that face: 32-bit RGB pixels of value 20.
constexpr unsigned int kFallbackSkyPixel = 20;

// Half the edge of the sky cube. DrawSkyBox translates the cube to the eye, so the camera always
// sits at its centre.
constexpr float kSkyHalfSize = 100.0f;

// One corner of a sky quad: its position followed by its texture coordinates.
struct SkyCorner
{
    float x, y, z, s, t;
};

// One face of the sky cube: the normal given to glNormal3fv, then four corners in drawing order.
struct SkyQuad
{
    float normal[3];
    SkyCorner corners[4];
};

constexpr float kH = kSkyHalfSize;

// Faces in texture order: down, left, back, up, front, right.
const SkyQuad kSkyQuads[SkyFace::kCount] = {
    { { 0, 1, 0 },
        { { -kH, -kH, kH, 0, 0 }, { kH, -kH, kH, 1, 0 }, { kH, -kH, -kH, 1, 1 },
            { -kH, -kH, -kH, 0, 1 } } },
    { { 1, 0, 0 },
        { { -kH, -kH, kH, 1, 0 }, { -kH, -kH, -kH, 0, 0 }, { -kH, kH, -kH, 0, 1 },
            { -kH, kH, kH, 1, 1 } } },
    { { 0, 0, 1 },
        { { -kH, -kH, -kH, 1, 0 }, { kH, -kH, -kH, 0, 0 }, { kH, kH, -kH, 0, 1 },
            { -kH, kH, -kH, 1, 1 } } },
    { { 0, -1, 0 },
        { { -kH, kH, -kH, 0, 0 }, { kH, kH, -kH, 0, 1 }, { kH, kH, kH, 1, 1 },
            { -kH, kH, kH, 1, 0 } } },
    { { 0, 0, -1 },
        { { -kH, -kH, kH, 0, 0 }, { kH, -kH, kH, 1, 0 }, { kH, kH, kH, 1, 1 },
            { -kH, kH, kH, 0, 1 } } },
    { { -1, 0, 0 },
        { { kH, -kH, kH, 0, 0 }, { kH, -kH, -kH, 1, 0 }, { kH, kH, -kH, 1, 1 },
            { kH, kH, kH, 0, 1 } } },
};

// Used when a face image cannot be read, so that every face still receives an image and its
// mipmaps.
QImage FallbackSkyFace()
{
    QImage image(kFallbackSkySize, kFallbackSkySize, QImage::Format_RGB32);
    image.fill(kFallbackSkyPixel);
    return image;
}

// The scene whose first light the time of day colours.
CScene* LightScene(CScene* stored)
{
    // Prefers the scene stored by Render and falls back to the CScene instance before any frame
    // has been drawn.
    return stored ? stored : CScene::GetInstance();
}

} // namespace

// The release callback receives whether the tied context is still current, so FreeGL can choose
// between deleting and forgetting. The constructor also registers the static geometry drawer and
// work waiter, which the destructor removes in reverse order.
CImidientlyRS::CImidientlyRS()
    : m_contextRelease([this](bool contextCurrent) { FreeGL(contextCurrent); })
{
    SetObjectGeometryDrawer(&CImidientlyRS::DrawObjectGeometry);
    SetObjectWorkWaiter(&CImidientlyRS::WaitForObjectWorkers);
}

CImidientlyRS::~CImidientlyRS()
{
    SetObjectWorkWaiter(nullptr);
    SetObjectGeometryDrawer(nullptr);
    // Normally done when the application quits; a thread object must not die running.
    WaitForShadowWorkers(nullptr);
    // No GL after main: whatever was not freed with its context is only forgotten.
    ReleaseQualityGL(false);
}

// Without a current context this returns false and keeps any earlier tie.
bool CImidientlyRS::TieToCurrentContext()
{
    if (!QOpenGLContext::currentContext())
        return false;
    m_contextRelease.TieToCurrentContext();
    return true;
}

// Only the first sky name is tested before deleting all six, because UploadSkyBox generates the
// six together. The names are zeroed in both branches, so nothing later deletes a name from a
// context that is gone.
void CImidientlyRS::FreeGL(bool contextCurrent)
{
    if (contextCurrent) {
        if (m_uWhiteTexture)
            glDeleteTextures(1, &m_uWhiteTexture);
        if (m_uSkyTextures[0])
            glDeleteTextures(SkyFace::kCount, m_uSkyTextures);
        m_lightingProgram.Release();
    } else {
        m_lightingProgram.Forget();
    }
    ReleaseQualityGL(contextCurrent);
    m_uWhiteTexture = 0;
    for (GLuint& name : m_uSkyTextures)
        name = 0;
    // A new context needs the faces again.
    m_bSkyUploadPending = true;
}

void CImidientlyRS::ReleaseGL()
{
    m_contextRelease.ReleaseNow();
}

// The table is evaluated on every call, but printing happens only until some entry has been
// reported missing. If everything is present, the flag stays false and later calls check again.
void CImidientlyRS::ReportMissingEntryPoints()
{
    struct EntryPoint
    {
        const char* name;
        bool present;
    };
    // Shader objects count as present only when both the extension flag and the two functions
    // loaded.
    const EntryPoint entryPoints[] = {
        { "glActiveTexture", glActiveTexture != nullptr },
        { "glGenerateMipmap (gluBuild2DMipmaps is used instead)", glGenerateMipmap != nullptr },
        { "GL_ARB_shader_objects",
            GLEW_ARB_shader_objects && glCreateShaderObjectARB && glUseProgramObjectARB },
        { "GL_ARB_vertex_shader", GLEW_ARB_vertex_shader != 0 },
        { "GL_ARB_fragment_shader", GLEW_ARB_fragment_shader != 0 },
    };
    if (m_bMissingEntryPointsReported)
        return;
    for (const EntryPoint& entry : entryPoints) {
        if (entry.present)
            continue;
        std::printf("render: the GL driver lacks %s\n", entry.name);
        m_bMissingEntryPointsReported = true;
    }
    std::fflush(stdout);
}

// The order matters: tie to the context, initialise GLEW, drain its stray errors, report missing
// entry points, then load the program.
bool CImidientlyRS::InitShaders()
{
    if (!TieToCurrentContext()) {
        std::printf("render: InitShaders needs a current GL context\n");
        return false;
    }
    // GLX answers GLEW_OK; an EGL context answers "no GLX display" although every entry point
    // loads, which is harmless.
    glewExperimental = GL_TRUE;
    const GLenum glewResult = glewInit();
    if (glewResult != GLEW_OK && glewResult != GLEW_ERROR_NO_GLX_DISPLAY) {
        std::printf("render: GLEW could not be initialised: %s\n",
            reinterpret_cast<const char*>(glewGetErrorString(glewResult)));
        std::fflush(stdout);
        return false;
    }
    // GLEW's extension probe may leave an error behind on some drivers; it is not ours.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) { }
    ReportMissingEntryPoints();
    // The flag is set before the load, so Render retries the program in any later context even if
    // this load fails.
    m_bLightingWanted = true;
    return LoadLightingProgram();
}

bool CImidientlyRS::LoadLightingProgram()
{
    return m_lightingProgram.Load(
        RenderResourcePath(QStringLiteral("Shaders/per_pixel_lighting.vs")),
        RenderResourcePath(QStringLiteral("Shaders/per_pixel_lighting.fs")));
}

void CImidientlyRS::SetTimeOfDay(int code)
{
    m_nTimeOfDay = code;
    LoadSkyBox();
    RequestFrame();
}

void CImidientlyRS::SetWalkThroughFlagSource(WalkThroughFlagSource source)
{
    m_walkThroughFlag = std::move(source);
}

bool CImidientlyRS::IsWalkThroughFlagSet() const
{
    // Returns false when no source has been set.
    return m_walkThroughFlag && m_walkThroughFlag();
}

// Out-of-range faces return 0, as does every face before the first upload.
GLuint CImidientlyRS::GetSkyTexture(int face) const
{
    if (face < 0 || face >= SkyFace::kCount)
        return 0;
    return m_uSkyTextures[face];
}

// The first light is coloured at once, while the textures are uploaded now only if the tied
// context is current, or if nothing is tied yet and a context can be tied. Otherwise the pending
// flag makes the next Render upload them.
void CImidientlyRS::LoadSkyBox()
{
    if (CScene* scene = LightScene(m_pScene)) {
        std::vector<CLight>& lights = scene->GetLights();
        if (!lights.empty())
            ApplyTimeOfDay(m_nTimeOfDay, lights.front());
    }
    m_bSkyUploadPending = true;
    // The settings dialog may call this between frames, when the view's context is not current.
    if (m_contextRelease.IsTiedContextCurrent()
        || (!m_contextRelease.IsTied() && TieToCurrentContext()))
        UploadSkyBox();
}

// Created lazily, once per context. The texture binding is saved and restored so the caller's
// state is left as it was.
void CImidientlyRS::EnsureWhiteTexture()
{
    if (m_uWhiteTexture)
        return;
    m_uWhiteTexture = CreateWhiteTexture();
    if (!m_uWhiteTexture)
        return;
    // One level only: complete under the mipmap filters the render paths set on whatever they
    // bind, so it samples as opaque white everywhere.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, m_uWhiteTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

void CImidientlyRS::UploadSkyBox()
{
    // The flag is cleared first: one attempt per request, whatever happens below.
    m_bSkyUploadPending = false;
    // The pushes restore the enable bits, the texture binding, the texture-environment state and
    // the unpack settings when the upload finishes.
    glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_TEXTURE_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glEnable(GL_TEXTURE_2D);
    EnsureWhiteTexture();
    if (!m_uSkyTextures[0])
        glGenTextures(SkyFace::kCount, m_uSkyTextures);

    const TimeOfDayLighting* day = FindTimeOfDay(m_nTimeOfDay);
    // For a time code with no entry, the six names are generated but given no image.
    if (day) {
        // The unpack state is reset so that rows are read tightly from the first pixel. RGBA8888
        // rows are a multiple of 4 bytes, so an alignment of 4 always matches.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        for (int face = 0; face < SkyFace::kCount; ++face) {
            const QString path = RenderResourcePath(QString::fromLatin1(day->skyFiles[face]));
            QImageReader reader(path);
            QImage image = reader.read();
            if (image.isNull()) {
                std::printf("Could not read image file, using single-color instead. (%s: %s)\n",
                    path.toLocal8Bit().constData(), reader.errorString().toLocal8Bit().constData());
                std::fflush(stdout);
                image = FallbackSkyFace();
            }
            // GL's layout: RGBA bytes, bottom row first.
            m_skyImage = image.convertToFormat(QImage::Format_RGBA8888).mirrored();
            glBindTexture(GL_TEXTURE_2D, m_uSkyTextures[face]);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            // A mipmapped minification filter needs the full level chain, and both branches below
            // build it.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            if (glGenerateMipmap) {
                // Alpha is dropped: GL stores the RGBA bytes as RGB8.
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, m_skyImage.width(), m_skyImage.height(), 0,
                    GL_RGBA, GL_UNSIGNED_BYTE, m_skyImage.constBits());
                glGenerateMipmap(GL_TEXTURE_2D);
            } else {
                // gluBuild2DMipmaps scales a non-power-of-two image to a power-of-two size before
                // building the levels.
                gluBuild2DMipmaps(GL_TEXTURE_2D, 3, m_skyImage.width(), m_skyImage.height(),
                    GL_RGBA, GL_UNSIGNED_BYTE, m_skyImage.constBits());
            }
        }
    }
    glPopClientAttrib();
    glPopAttrib();
    CheckGLError(__FILE__, __LINE__);
}

void CImidientlyRS::DrawSkyBox()
{
    // Needs a scene, a current camera and uploaded faces. Before Render has stored a scene,
    // nothing is drawn.
    if (!m_pScene || !m_pScene->GetCurrentCamera() || !m_uSkyTextures[0])
        return;
    const CVector3 eye = m_pScene->GetCurrentCamera()->GetEye();

    // All attributes and the model-view matrix are pushed, so the caller's state comes back after
    // drawing.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(eye.x, eye.y, eye.z);
    // Depth writes are off, so the sky never hides geometry drawn after it, while depth testing
    // still lets earlier geometry cover it.
    glDepthMask(GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    for (int face = 0; face < SkyFace::kCount; ++face) {
        const SkyQuad& quad = kSkyQuads[face];
        glBindTexture(GL_TEXTURE_2D, m_uSkyTextures[face]);
        glBegin(GL_QUADS);
        glNormal3fv(quad.normal);
        for (const SkyCorner& c : quad.corners) {
            glTexCoord2f(c.s, c.t);
            glVertex3f(c.x, c.y, c.z);
        }
        glEnd();
    }
    // Six faces counted as six draw calls, and two triangles per quad give twelve.
    m_frameStatistics.drawCalls += SkyFace::kCount;
    m_frameStatistics.triangles += 2 * SkyFace::kCount;
    glPopMatrix();
    glPopAttrib();
}

void CImidientlyRS::Render(CScene* scene)
{
    assert(scene && "pScene");
    if (!scene)
        return;
    m_pScene = scene;
    // Clearing the error frame lets each error print once per frame; the statistics restart at
    // zero for this frame's counts.
    BeginGLErrorFrame();
    ResetFrameStatistics();
    DeleteFinishedWorkers();
    // Drawn in another context than the one set up (the view re-created its context without
    // setting GL up again): make everything anew in this one.
    if (QOpenGLContext::currentContext() && !m_contextRelease.IsTiedContextCurrent()) {
        TieToCurrentContext();
        if (m_bLightingWanted)
            LoadLightingProgram();
    }
    // The sky and white texture are restored only while the tied context is current.
    if (m_contextRelease.IsTiedContextCurrent()) {
        if (m_bSkyUploadPending)
            UploadSkyBox();
        EnsureWhiteTexture();
    }
    Draw();
    CheckGLError(__FILE__, __LINE__);
}

void CImidientlyRS::Draw()
{
    if (!m_pScene)
        return;
    // The path is chosen every frame from the render mode and the scene's view mode, and kept in
    // m_lastPath.
    m_lastPath = SelectRenderPath(m_nRenderMode, m_pScene->GetViewMode());
    if (m_lastPath == RenderPath::Deferred)
        DrawDeferred();
    else
        DrawForward();
}
