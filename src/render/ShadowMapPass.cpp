// The quality path's shadow map: light 0's view and orthographic volume fitted to the ground,
// the scene's depth moments rendered from the light, and a separable blur of the result.

#include "render/ImidientlyRS.h"

#include "core/GL.h"
#include "core/Object.h"
#include "render/Camera.h"
#include "render/CameraMatrices.h"
#include "render/DrawHelpers.h"
#include "render/DrawMode.h"
#include "render/FrameBufferObject.h"
#include "render/QualityPath.h"
#include "render/Scene.h"
#include "render/ShaderProgram.h"

#include <algorithm>
#include <limits>

using namespace DrawHelpers;

namespace QualityPath {

// Maps the light's clip coordinates from -1..1 into texture range 0..1 (-1 → 0, 0 → 0.5, 1 → 1),
// so the projected position can index the shadow map.
const CMatrix4& BiasMatrix()
{
    static const CMatrix4 bias(0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f,
        0.0f, 0.5f, 0.5f, 0.5f, 1.0f);
    return bias;
}

CVector3 ShadowLightPosition(int viewMode, const CVector3& light0)
{
    // The orbit view casts from light 0; the plan and walk-through views use a fixed light 3000
    // units straight above the origin.
    return viewMode == CScene::kOrbitView ? light0 : CVector3(0.0f, 3000.0f, 0.0f);
}

CMatrix4 LightView(const CVector3& light)
{
    // The eye sits on the light's direction at kLightDistance and looks at the origin. For a light
    // straight overhead, such as (0, 3000, 0), the view direction is vertical and a y-up vector
    // would be parallel to it, so -z is used as up.
    const CVector3 eye = light.Normalized() * kLightDistance;
    const CVector3 up
        = eye.x == 0.0f && eye.z == 0.0f ? CVector3(0.0f, 0.0f, -1.0f) : CVector3(0.0f, 1.0f, 0.0f);
    return CameraMatrices::LookAt(eye, CVector3(0.0f, 0.0f, 0.0f), up);
}

bool FitLightVolume(const CMatrix4& lightView, const std::vector<float>& groundVertices,
    CMatrix4& lightProjection, float& farDistance)
{
    const float big = std::numeric_limits<float>::max();
    float minX = big, minY = big, nearZ = big;
    float maxX = -big, maxY = -big, farZ = -big;
    bool any = false;
    // Every ground vertex is transformed twice, at its own height and lifted by
    // kLightVolumeHeight, so the box also holds what stands on the ground. Light view space looks
    // down -z, so -p.z is the distance from the light.
    for (float lift : { 0.0f, kLightVolumeHeight }) {
        // The condition i + 2 < size skips an incomplete trailing triple.
        for (size_t i = 0; i + 2 < groundVertices.size(); i += 3) {
            const CVector4 p = lightView.TransformVector(CVector4(
                groundVertices[i], groundVertices[i + 1] + lift, groundVertices[i + 2], 1.0f));
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
            nearZ = std::min(nearZ, -p.z);
            farZ = std::max(farZ, -p.z);
            any = true;
        }
    }
    // After the clamps far can end up at or below near, for example when the whole ground lies
    // beyond kMaxLightFar; the test below rejects that.
    farZ = std::min(farZ, kMaxLightFar);
    nearZ = std::max(nearZ, 1.0f);
    // A ground seen edge-on from the light, or beyond its reach, gives no volume.
    if (!any || !(maxX > minX) || !(maxY > minY) || !(farZ > nearZ))
        return false;
    farDistance = farZ;
    lightProjection = CameraMatrices::Ortho(minX, maxX, minY, maxY, nearZ, farZ);
    return true;
}

void FullScreenQuadCorners(const int viewport[4], float corners[4][4])
{
    // Each corner is (u, v, x, y): texture coordinates from 0 to 1 and positions from -1 to 1,
    // shifted by -0.5/w in x and +0.5/h in y. For a viewport of (0, 0, 800, 600) that gives
    // 0.000625 and about 0.000833; a zero width or height gets no shift.
    const float w = float(viewport[2] - viewport[0]);
    const float h = float(viewport[3] - viewport[1]);
    const float hx = w != 0.0f ? 0.5f / w : 0.0f;
    const float hy = h != 0.0f ? 0.5f / h : 0.0f;
    const float quad[4][4] = {
        { 0.0f, 0.0f, -1.0f - hx, -1.0f + hy },
        { 1.0f, 0.0f, 1.0f - hx, -1.0f + hy },
        { 1.0f, 1.0f, 1.0f - hx, 1.0f + hy },
        { 0.0f, 1.0f, -1.0f - hx, 1.0f + hy },
    };
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            corners[i][j] = quad[i][j];
    }
}

} // namespace QualityPath

bool CImidientlyRS::LoadShadowPrograms()
{
    // The && operator stops at the first failure, so the blur program is not loaded when the
    // shadow program fails.
    return LoadProgram(ProgramSlot::kShadowMap, "ShadowMapPass.vs", "ShadowMapPassVertex",
               "ShadowMapPass.ps", "ShadowMapPassFragment")
        && LoadProgram(ProgramSlot::kGaussianBlur, "FullScreenQuadPass.vs",
            "FullScreenQuadPassVertex", "GaussianBlurPass.ps", "GaussianBlurPassFragment");
}

bool CImidientlyRS::CreateShadowMapFBOs(int sizeIndex)
{
    // The same size index recreates nothing and only reports whether both targets are complete.
    if (m_pShadowMapFBO && m_pShadowMapFBO->GetSizeIndex() == sizeIndex)
        return m_pShadowMapFBO->IsComplete() && m_pBlurFBO && m_pBlurFBO->IsComplete();
    if (m_pShadowMapFBO && m_pBlurFBO) {
        const int side = cShadowMapFBO::SideOfSizeIndex(sizeIndex);
        // The shadow map is resized first so the blur target takes its actual size; both resizes
        // always run before the results are combined.
        const bool shadowMap = m_pShadowMapFBO->Resize(side, side);
        return m_pBlurFBO->Resize(m_pShadowMapFBO->GetWidth(), m_pShadowMapFBO->GetHeight())
            && shadowMap;
    }
    m_pShadowMapFBO = std::make_unique<cShadowMapFBO>(sizeIndex);
    const bool shadowMap = m_pShadowMapFBO->Create();
    // A two-channel 32-bit float target holds the two depth moments. It is created even when the
    // shadow map creation failed.
    m_pBlurFBO = std::make_unique<cGaussianBlurFBO>(
        GL_RG32F, GL_RG, GL_FLOAT, m_pShadowMapFBO->GetWidth(), m_pShadowMapFBO->GetHeight());
    return m_pBlurFBO->Create() && shadowMap;
}

bool CImidientlyRS::ComputeLightMatrices(CMatrix4& lightView, CMatrix4& lightProjection)
{
    // Without a camera the method fails and leaves the stored light matrices as they were.
    if (!m_pScene || !m_pScene->GetCurrentCamera())
        return false;
    const CVector3 light0
        = m_pScene->GetLights().empty() ? CVector3() : m_pScene->GetLights().front().GetPosition();
    const CMatrix4 view
        = QualityPath::LightView(QualityPath::ShadowLightPosition(m_pScene->GetViewMode(), light0));

    const CObject* ground = nullptr;
    for (const CObject* object : m_pScene->GetObjects()) {
        if (object && IsGroundFloor(*object)) {
            ground = object;
            break;
        }
    }
    CMatrix4 projection;
    float farDistance = 0.0f;
    // When the fit fails within the same design (clear count unchanged), the last successful
    // matrices stay in use, so shadows keep their last volume.
    if (!ground
        || !QualityPath::FitLightVolume(view, ground->GetVertices(), projection, farDistance)) {
        // Another design's volume would shadow this one with what stood in the other.
        if (m_nLightVolumeDesign != m_pScene->GetClearCount()) {
            m_fLightFarClipZ = 0.0f;
            m_mInvViewLightView = CMatrix4();
            m_mLightProjTexCoord = CMatrix4();
        }
        return false;
    }
    // Records which design the stored volume belongs to.
    m_nLightVolumeDesign = m_pScene->GetClearCount();
    lightView = view;
    lightProjection = projection;
    m_fLightFarClipZ = farDistance;
    // Takes a point from the current camera's eye space back to world space and then into the
    // light's view.
    m_mInvViewLightView = view * m_pScene->GetCurrentCamera()->GetViewMatrix().Inverse();
    m_mLightProjTexCoord = QualityPath::BiasMatrix() * projection;
    return true;
}

bool CImidientlyRS::ShadowMapPass()
{
    cShaderProgram* program = m_pPrograms[ProgramSlot::kShadowMap].get();
    if (!program || !m_pShadowMapFBO || !ComputeLightMatrices(m_mLightView, m_mLightProjection))
        return false;
    program->Use();
    // Passed negated, as the far plane's z in light view space, which looks down -z.
    program->SetUniform1f("g_fLightFarClipZ", -m_fLightFarClipZ);

    m_pShadowMapFBO->Bind();
    // Every state change below is undone by the matching pops after drawing.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    // Nothing drawn means as far as the light reaches: both moments at their largest.
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    {
        const ScopedMatrices matrices(m_mLightProjection, m_mLightView);
        glViewport(0, 0, m_pShadowMapFBO->GetWidth(), m_pShadowMapFBO->GetHeight());
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_VERTEX_ARRAY);

        for (const CObject* object : m_pScene->GetObjects()) {
            // Ceilings, windows and doors cast no shadow, and objects without vertices have
            // nothing to draw.
            if (!object || object->GetVertices().empty() || IsCeiling(*object) || IsWindow(*object)
                || IsDoor(*object))
                continue;
            glPushMatrix();
            PlaceObject(*object);
            glVertexPointer(3, GL_FLOAT, 0, object->GetVertices().data());
            const int drawMode = DrawModeFor(object->GetType(), object->GetSubType());
            // Every index list of an object is drawn with the draw mode of its type and subtype.
            for (const auto& entry : object->GetIndexLists())
                DrawIndexList(drawMode, entry.second);
            glPopMatrix();
        }

        glDisableClientState(GL_VERTEX_ARRAY);
    }
    glPopClientAttrib();
    glPopAttrib();
    m_pShadowMapFBO->Unbind();

    // Each successful shadow pass is blurred; glUseProgram(0) then leaves no program bound.
    BlurPass();
    glUseProgram(0);
    return true;
}

void CImidientlyRS::BlurPass()
{
    // Runs a separable blur: a horizontal pass reads the shadow map into the blur target with a
    // step of (1/width, 0), then a vertical pass writes back into the shadow map with (0,
    // 1/height). For a 1024-pixel map each step is 1/1024, and the result ends up in the shadow
    // map's texture.
    cShaderProgram* program = m_pPrograms[ProgramSlot::kGaussianBlur].get();
    if (!program || !m_pShadowMapFBO || !m_pBlurFBO)
        return;
    const float width = float(m_pShadowMapFBO->GetWidth());
    const float height = float(m_pShadowMapFBO->GetHeight());
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    m_pBlurFBO->Bind();
    program->Use();
    glViewport(0, 0, m_pBlurFBO->GetWidth(), m_pBlurFBO->GetHeight());
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_pShadowMapFBO->GetTexture(0));
    m_pShadowMapFBO->SetSamplingAnisotropy(false);
    program->SetUniform1i("g_samTex", 0);
    program->SetUniform2f("g_vUVBias", 1.0f / width, 0.0f);
    DrawFullScreenQuad();
    m_pBlurFBO->Unbind();

    m_pShadowMapFBO->Bind();
    // Texture unit 0 is still active and the blur program still current, so only the source
    // texture and the step change.
    glBindTexture(GL_TEXTURE_2D, m_pBlurFBO->GetTexture(0));
    program->SetUniform1i("g_samTex", 0);
    program->SetUniform2f("g_vUVBias", 0.0f, 1.0f / height);
    DrawFullScreenQuad();
    m_pShadowMapFBO->Unbind();
    glPopAttrib();
}

void CImidientlyRS::DrawFullScreenQuad()
{
    GLint viewport[4] = { 0, 0, 0, 0 };
    glGetIntegerv(GL_VIEWPORT, viewport);
    float corners[4][4];
    QualityPath::FullScreenQuadCorners(viewport, corners);
    // The corners run counter-clockwise, so the quad survives back-face culling with CCW front
    // faces; the polygon bit restores culling, front face and polygon mode afterwards.
    glPushAttrib(GL_POLYGON_BIT);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glBegin(GL_QUADS);
    for (const auto& corner : corners) {
        glTexCoord2f(corner[0], corner[1]);
        glVertex3f(corner[2], corner[3], -1.0f);
    }
    glEnd();
    glPopAttrib();
}
