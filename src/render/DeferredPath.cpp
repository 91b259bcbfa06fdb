// The quality path: its programs and targets, made on its first frame; the fall-back to speed
// mode when one cannot be made; and the final pass through the per-pixel lighting program.

#include "render/ImidientlyRS.h"

#include "core/GL.h"
#include "core/Object.h"
#include "render/DrawHelpers.h"
#include "render/DrawMode.h"
#include "render/FrameBufferObject.h"
#include "render/QualityPath.h"
#include "render/RenderResources.h"
#include "render/Scene.h"
#include "render/ShaderProgram.h"
#include "render/ViewVolume.h"

#include <QMessageBox>
#include <QWidget>
#include <algorithm>

#include <cstdio>
#include <utility>
#include <vector>

using namespace DrawHelpers;

void CImidientlyRS::SetRenderMode(int code)
{
    // Storing the mode alone is not enough after a fall-back: PrepareQualityPath keeps refusing
    // until the retry flag below is set.
    m_nRenderMode = code;
    // The user asks again: the installation may have been mended since.
    if (code == RenderSetting::kQuality && m_bQualityUnavailable)
        m_bQualityRetry = true;
    RequestFrame();
}

QMessageBox* CImidientlyRS::GetQualityNotice() const
{
    return m_pQualityNotice;
}

// A slot outside 0..kCount-1, or one never loaded or released since, gives null.
cShaderProgram* CImidientlyRS::GetProgram(int slot) const
{
    if (slot < 0 || slot >= ProgramSlot::kCount)
        return nullptr;
    return m_pPrograms[slot].get();
}

bool CImidientlyRS::LoadProgram(int slot, const char* vertexFile, const char* vertexName,
    const char* fragmentFile, const char* fragmentName)
{
    // A slot is built once and kept even when invalid, so later calls reuse the failed program
    // instead of rebuilding it; only ReleaseQualityGL empties the slot.
    if (!m_pPrograms[slot]) {
        auto program = std::make_unique<cShaderProgram>();
        const QString folder = QStringLiteral("Shaders/");
        program->LoadShader(
            RenderResourcePath(folder + QLatin1String(vertexFile)), GL_VERTEX_SHADER, vertexName);
        program->LoadShader(RenderResourcePath(folder + QLatin1String(fragmentFile)),
            GL_FRAGMENT_SHADER, fragmentName);
        program->Link(vertexName, fragmentName);
        m_pPrograms[slot] = std::move(program);
    }
    cShaderProgram& program = *m_pPrograms[slot];
    // Only the first failure is recorded. Later ones leave the message alone, so the notice names
    // the program that failed first.
    if (!program.IsValid() && m_qualityProblem.isEmpty()) {
        m_qualityProblem = program.GetError().isEmpty()
            ? QStringLiteral("%1 + %2 could not be built").arg(vertexFile, fragmentFile)
            : program.GetError();
    }
    return program.IsValid();
}

// With no context current, each live program and frame buffer is told to Forget before it is
// destroyed, and the noise texture and the queries are not deleted through GL. Their names are
// simply dropped.
void CImidientlyRS::ReleaseQualityGL(bool contextCurrent)
{
    for (auto& program : m_pPrograms) {
        if (program && !contextCurrent)
            program->Forget();
        program.reset();
    }
    cFrameBufferObject* targets[] = { m_pShadowMapFBO.get(), m_pBlurFBO.get(),
        m_pReflectionFBO.get(), m_pGBufferFBO.get(), m_pSSAOFBO.get() };
    for (cFrameBufferObject* target : targets) {
        if (target && !contextCurrent)
            target->Forget();
    }
    m_pShadowMapFBO.reset();
    m_pBlurFBO.reset();
    m_pReflectionFBO.reset();
    m_pGBufferFBO.reset();
    m_pSSAOFBO.reset();
    // This texture and the query names are deleted only with the context current. In both cases
    // the fields are emptied, so nothing keeps a stale name.
    if (m_uNoiseTexture && contextCurrent)
        glDeleteTextures(1, &m_uNoiseTexture);
    m_uNoiseTexture = 0;
    if (!m_hiddenQueries.empty() && contextCurrent)
        glDeleteQueries(GLsizei(m_hiddenQueries.size()), m_hiddenQueries.data());
    m_hiddenQueries.clear();
    m_nNoiseWidth = 0;
    m_nNoiseHeight = 0;
}

bool CImidientlyRS::PrepareQualityPath()
{
    // A retry wipes the earlier failure and every quality resource, then rebuilds the lighting
    // program if needed, so each program and target is made afresh below.
    if (m_bQualityRetry) {
        m_bQualityRetry = false;
        m_bQualityUnavailable = false;
        m_qualityProblem.clear();
        ReleaseQualityGL(true);
        if (!m_lightingProgram.IsValid())
            LoadLightingProgram();
    }
    // After a fall-back this stays false every frame until SetRenderMode asks for quality again.
    if (m_bQualityUnavailable)
        return false;
    if (!m_lightingProgram.IsValid()) {
        FallBackToSpeed(QStringLiteral(
            "the per-pixel lighting program (Shaders/per_pixel_lighting.vs, .fs) could not be "
            "built"));
        return false;
    }
    // The shadow, G-buffer and depth pre-pass programs are built in that order, and the first
    // failure stops the chain. m_qualityProblem already holds its reason from LoadProgram.
    if (!LoadShadowPrograms() || !LoadGBufferPrograms()
        || !LoadProgram(ProgramSlot::kDepthPrePass, "DepthPrePass.vs", "DepthPrePassVertex",
            "DepthPrePass.ps", "DepthPrePassFragment")) {
        FallBackToSpeed(m_qualityProblem);
        return false;
    }
    GLint viewport[4] = { 0, 0, 0, 0 };
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int width = viewport[2];
    const int height = viewport[3];
    // A viewport narrower or shorter than 2 pixels, such as a minimised window, is not a failure.
    // This frame is drawn forward, and the next frame tries again.
    if (width < 2 || height < 2)
        return false;
    struct Target
    {
        const char* name;
        bool complete;
    };
    // All three targets are created before any is checked. The reflection target is half size, so
    // 1280x720 gives 640x360, and the first incomplete target in this order names the problem.
    const Target targets[] = {
        { "shadow map", CreateShadowMapFBOs(2) },
        { "reflection", CreateReflectionFBO(width / 2, height / 2) },
        { "G-buffer and ambient occlusion", CreateGBufferResources(width, height) },
    };
    for (const Target& target : targets) {
        if (!target.complete) {
            FallBackToSpeed(QStringLiteral("the %1 frame buffer is incomplete")
                                .arg(QLatin1String(target.name)));
            return false;
        }
    }
    return true;
}

void CImidientlyRS::FallBackToSpeed(const QString& problem)
{
    // Forcing the mode to speed also drops the user's choice; only a later SetRenderMode(kQuality)
    // sets the retry.
    m_bQualityUnavailable = true;
    m_qualityProblem = problem;
    m_nRenderMode = RenderSetting::kSpeed;
    std::printf("render: quality mode is unavailable (%s); the view is drawn in speed mode\n",
        problem.toLocal8Bit().constData());
    std::fflush(stdout);
    ShowQualityNotice();
}

void CImidientlyRS::ShowQualityNotice()
{
    // At most one notice is shown at a time. A repeated fall-back while one is open changes
    // nothing on screen, though the console line is still printed.
    if (m_pQualityNotice && m_pQualityNotice->isVisible())
        return;
    QWidget* view = m_pScene ? m_pScene->GetGLWidget() : nullptr;
    // Without a window to belong to (a tool drawing off-screen) the console line is the notice.
    if (!view)
        return;
    auto* notice = new QMessageBox(QMessageBox::Warning, tr("渲染方式"),
        tr("效果优先模式无法使用，已改为速度优先。"), QMessageBox::Ok, view->window());
    // The full reason goes to the expandable details, and the main text stays short.
    notice->setDetailedText(m_qualityProblem);
    notice->setWindowModality(Qt::NonModal);
    // The box deletes itself when closed.
    notice->setAttribute(Qt::WA_DeleteOnClose);
    m_pQualityNotice = notice;
    // Shown from the event loop, not from inside the frame.
    QMetaObject::invokeMethod(notice, "show", Qt::QueuedConnection);
}

void CImidientlyRS::DrawDeferred()
{
    // The forward path draws this frame whenever the quality path cannot be prepared, and
    // m_lastPath records which path ran.
    if (!PrepareQualityPath()) {
        m_lastPath = RenderPath::Forward;
        DrawForward();
        return;
    }
    // Reflection, shadow map and G-buffer/SSAO are rendered first, because the lighting pass
    // samples their textures.
    ReflectionPass();
    ShadowMapPass();
    GBufferSSAOPass();
    LightingPass();
}

void CImidientlyRS::LightingPass()
{
    // All three targets the lighting program samples must exist, or the frame is left undrawn.
    if (!m_pScene || !m_pShadowMapFBO || !m_pReflectionFBO || !m_pSSAOFBO)
        return;
    CScene& scene = *m_pScene;
    const std::vector<CObject*> objects = scene.GetObjects();
    CObject* const selected = scene.GetSelectedObject();
    const bool drawCeilings = IsWalkThroughFlagSet();
    const bool walkThrough = scene.GetViewMode() == CScene::kWalkThroughView;
    // The list is filled here from the visible objects and emptied by DrawSeeThroughObjects at the
    // end of this pass.
    m_seeThrough.clear();

    // Everything changed below, including the client arrays, is restored by the matching pops at
    // the end.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glUseProgram(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glMatrixMode(GL_MODELVIEW);
    // The sky is drawn with fixed function, before the lighting program is in use.
    DrawSkyBox();

    m_lightingProgram.Use();
    glEnable(GL_TEXTURE_2D);
    const struct
    {
        GLenum unit;
        GLuint texture;
        const char* sampler;
    } images[] = {
        { GL_TEXTURE1, m_pShadowMapFBO->GetTexture(0), "g_samShadowMap" },
        { GL_TEXTURE2, m_pReflectionFBO->GetTexture(0), "g_samReflectionMap" },
        { GL_TEXTURE3, m_pSSAOFBO->GetTexture(0), "g_samSSAO" },
    };
    for (const auto& image : images) {
        glActiveTexture(image.unit);
        glBindTexture(GL_TEXTURE_2D, image.texture);
        // The SSAO texture on unit 3 keeps whatever filtering and wrapping it was made with. Only
        // the shadow and reflection maps are set to linear, clamped sampling.
        if (image.unit != GL_TEXTURE3) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        // The sampler takes the unit index, so GL_TEXTURE1..3 become 1..3.
        m_lightingProgram.SetSampler(int(image.unit - GL_TEXTURE0), image.sampler);
    }
    // The map has one level, so a software renderer's anisotropic filter reads every texel
    // under a pixel's footprint instead of a coarser level: a large design's frame took minutes
    // with its light volume, and with none (where the shader does not use the value) each
    // fragment read the whole texture. The blur has already spread the moments over nine
    // texels, which is the filtering the shadows need.
    glActiveTexture(GL_TEXTURE1);
    m_pShadowMapFBO->SetSamplingAnisotropy(false);
    m_lightingProgram.SetUniformMatrix4fv("g_mInvViewLightViewMatrix", m_mInvViewLightView);
    m_lightingProgram.SetUniformMatrix4fv("g_mLightProjTexCoordMatrix", m_mLightProjTexCoord);
    m_lightingProgram.SetUniform1f("g_fLightFarClipZ", -m_fLightFarClipZ);
    // Half a texel of the SSAO target, with y negated. A 640x360 target gives (0.00078125,
    // -0.0013889).
    m_lightingProgram.SetUniform2fv("g_vTexelBias",
        VECTOR2D(0.5f / float(m_pSSAOFBO->GetWidth()), -0.5f / float(m_pSSAOFBO->GetHeight())));
    m_lightingProgram.SetUniformMatrix4fv("g_mRefTransMatrix", m_mRefTrans);

    glEnable(GL_LIGHTING);
    scene.SetupLights();
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    // The material texture is bound on unit 0 for each index list below.
    m_lightingProgram.SetSampler(0, "Texture");

    const GLfloat wallAmbient[4] = { 0.7f, 0.7f, 0.7f, 1.0f };
    // Nearest first: behind the walk-through's nearest walls lie most of the home's rooms, and
    // what the nearer objects hide is found and left out below. The blended pass keeps the
    // scene's order.
    const CViewVolume volume = CViewVolume::FromCurrentMatrices();
    // Each visible object is paired with its nearest distance from MayShow. The stable sort keeps
    // scene order among objects at equal distance.
    std::vector<std::pair<float, CObject*>> drawn;
    drawn.reserve(objects.size());
    for (CObject* object : objects) {
        float nearest = 0.0f;
        if (!DrawnInMainPass(object, drawCeilings, volume, &nearest))
            continue;
        drawn.emplace_back(nearest, object);
        if (HasSeeThroughMaterial(*object))
            m_seeThrough.push_back(object);
    }
    std::stable_sort(
        drawn.begin(), drawn.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CObject*> nearestFirst;
    nearestFirst.reserve(drawn.size());
    for (const auto& entry : drawn)
        nearestFirst.push_back(entry.second);
    // A software renderer with multisampling shades every fragment a triangle covers, hidden or
    // not, and from inside a room nearly every object is hidden. A depth-only pass finds them
    // cheaply; the lit pass then starts from a cleared depth buffer as before.
    nearestFirst = KeepUnhiddenObjects(nearestFirst);
    // The pre-pass filled depth for the culling queries, so it is cleared to start the lit pass.
    glClear(GL_DEPTH_BUFFER_BIT);
    // Use is needed again because KeepUnhiddenObjects ends with program 0 bound.
    m_lightingProgram.Use();
    for (CObject* object : nearestFirst) {
        const bool wall = IsWall(*object);
        m_lightingProgram.SetUniform1i("WALL", wall ? 1 : 0);
        m_lightingProgram.SetUniform1f(
            "g_fRefFactor", IsRoomFloor(*object) ? QualityPath::kRoomFloorReflection : 0.0f);
        const int drawMode = DrawModeFor(object->GetType(), object->GetSubType());

        glPushMatrix();
        PlaceObject(*object);
        PointArrays(*object);
        // Materials from the first see-through one onward are not drawn here.
        // DrawSeeThroughObjects draws every list of such an object later.
        for (const auto& [material, indices] : std::as_const(*object).GetIndexLists()) {
            if (IsSeeThrough(material))
                break;
            BindMaterialTexture(*object, material);
            ApplyMaterialColours(material);
            // In walk-through view this overrides the ambient ApplyMaterialColours just set, so
            // walls read lighter.
            if (wall && walkThrough)
                glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, wallAmbient);
            DrawIndexList(drawMode, indices);
        }
        DisableArrays();
        if (object == selected) {
            // The red box is fixed-function colour, not a lit surface.
            m_lightingProgram.Unuse();
            DrawSelectionBox(*object);
            m_lightingProgram.Use();
        }
        glPopMatrix();
    }

    m_lightingProgram.Unuse();
    // Units 1 and 2 are unbound before the blended pass, which binds its own textures on unit 0.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    // The blended pass runs before the pops, so it still has this pass's lights and matrix mode.
    DrawSeeThroughObjects();
    glPopClientAttrib();
    glPopAttrib();
}

std::vector<CObject*> CImidientlyRS::KeepUnhiddenObjects(const std::vector<CObject*>& objects)
{
    cShaderProgram* depths = m_pPrograms[ProgramSlot::kDepthPrePass].get();
    // Without a usable depth program, nothing is culled and every object is lit.
    if (!depths || !depths->IsValid())
        return objects;
    CObject* const selected = m_pScene ? m_pScene->GetSelectedObject() : nullptr;
    // Query names only grow and are kept across frames, one per list position. For example, 10
    // names and 14 objects generate 4 more at positions 10 to 13.
    if (m_hiddenQueries.size() < objects.size()) {
        const size_t had = m_hiddenQueries.size();
        m_hiddenQueries.resize(objects.size());
        glGenQueries(GLsizei(objects.size() - had), m_hiddenQueries.data() + had);
    }
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    depths->Use();
    // Only depth is written, so occluders fill the buffer in nearest-first order and later objects
    // behind them pass no samples.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_TRUE);
    for (size_t i = 0; i < objects.size(); ++i) {
        const CObject& object = *objects[i];
        const int drawMode = DrawModeFor(object.GetType(), object.GetSubType());
        glBeginQuery(GL_SAMPLES_PASSED, m_hiddenQueries[i]);
        glPushMatrix();
        PlaceObject(object);
        // Depth needs positions only, so normals and texture coordinates stay off.
        PointArrays(object, false, false);
        for (const auto& [material, indices] : object.GetIndexLists()) {
            if (IsSeeThrough(material))
                break;
            DrawIndexList(drawMode, indices);
        }
        glPopMatrix();
        glEndQuery(GL_SAMPLES_PASSED);
    }
    glPopClientAttrib();
    glPopAttrib();
    glUseProgram(0);

    std::vector<CObject*> unhidden;
    for (size_t i = 0; i < objects.size(); ++i) {
        GLuint samples = 0;
        // GL_QUERY_RESULT waits for each result, so this loop stalls until the pre-pass has
        // finished on the GPU.
        glGetQueryObjectuiv(m_hiddenQueries[i], GL_QUERY_RESULT, &samples);
        // The selection box may show where its object does not.
        if (samples > 0 || objects[i] == selected)
            unhidden.push_back(objects[i]);
    }
    // Survivors keep their nearest-first order.
    return unhidden;
}
