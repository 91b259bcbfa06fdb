// The quality path's other intermediate images: the scene mirrored in the floor plane for floor
// reflections, and a G-buffer of eye-space normals and positions from which the ambient-occlusion
// term is computed with the noise picture.

#include "render/ImidientlyRS.h"

#include "core/GL.h"
#include "core/Object.h"
#include "render/Camera.h"
#include "render/CameraMatrices.h"
#include "render/DrawHelpers.h"
#include "render/DrawMode.h"
#include "render/FrameBufferObject.h"
#include "render/GLError.h"
#include "render/NoiseTexture.h"
#include "render/QualityPath.h"
#include "render/RenderResources.h"
#include "render/Scene.h"
#include "render/ShaderProgram.h"
#include "render/ViewVolume.h"

using namespace DrawHelpers;

namespace QualityPath {

// Four axis directions, then four diagonals, as eight (x, y) pairs for SetUniform2fv.
const float kSampleKernel[16] = { 1, 0, -1, 0, 0, 1, 0, -1, -1, 1, 1, -1, -1, -1, 1, 1 };

CMatrix4 MirroredView(const CVector3& eye, const CVector3& direction)
{
    // A vertical view direction is parallel to +y, so its cross product with +y is zero. An up
    // vector along the view would leave the look-at basis undefined, so -z is used instead.
    const CVector3 up = direction.Cross(CVector3(0.0f, 1.0f, 0.0f)).SquaredLength() == 0.0f
        ? CVector3(0.0f, 0.0f, -1.0f)
        : CVector3(0.0f, 1.0f, 0.0f);
    const CVector3 mirroredEye(eye.x, -eye.y, eye.z);
    // The target is the mirrored eye plus the mirrored direction, so the mirrored camera looks the
    // same way reflected in y = 0.
    const CVector3 target(eye.x + direction.x, -eye.y - direction.y, eye.z + direction.z);
    return CameraMatrices::LookAt(mirroredEye, target, up);
}

CMatrix4 ReflectionTexture(
    const CMatrix4& projection, const CMatrix4& mirroredView, const CMatrix4& view)
{
    // Read right to left: the real camera's eye space goes back to world, into the mirrored view,
    // through the projection, then from clip -1..1 to 0..1.
    return BiasMatrix() * projection * mirroredView * view.Inverse();
}

} // namespace QualityPath

bool CImidientlyRS::LoadGBufferPrograms()
{
    // The SSAO program is loaded only when the G-buffer program loaded.
    return LoadProgram(ProgramSlot::kGBuffer, "GBufferPass.vs", "GBufferPassVertex",
               "GBufferPass.ps", "GBufferPassFragment")
        && LoadProgram(ProgramSlot::kSSAO, "FullScreenQuadPass.vs", "FullScreenQuadPassVertex",
            "SSAOPass.ps", "SSAOPassFragment");
}

bool CImidientlyRS::CreateReflectionFBO(int width, int height)
{
    // The first call creates the target. Later calls resize it and succeed only when it is
    // complete afterwards.
    if (!m_pReflectionFBO) {
        m_pReflectionFBO = std::make_unique<cReflectionFBO>(width, height);
        return m_pReflectionFBO->Create();
    }
    return m_pReflectionFBO->Resize(width, height) && m_pReflectionFBO->IsComplete();
}

bool CImidientlyRS::CreateGBufferResources(int width, int height)
{
    bool complete = true;
    if (!m_pGBufferFBO) {
        m_pGBufferFBO = std::make_unique<cGBufferFBO>(width, height);
        // Create and Resize are evaluated before the flag, so the second target is still made when
        // the first failed.
        complete = m_pGBufferFBO->Create() && complete;
    } else {
        complete = m_pGBufferFBO->Resize(width, height) && m_pGBufferFBO->IsComplete() && complete;
    }
    if (!m_pSSAOFBO) {
        m_pSSAOFBO = std::make_unique<cSSAOFBO>(width, height);
        complete = m_pSSAOFBO->Create() && complete;
    } else {
        complete = m_pSSAOFBO->Resize(width, height) && m_pSSAOFBO->IsComplete() && complete;
    }
    // The texture is loaded once. A zero texture name from a failed upload leads to another try on
    // the next call.
    if (!m_uNoiseTexture)
        LoadNoiseTexture();
    CheckGLError(__FILE__, __LINE__);
    // The noise texture does not count toward the result.
    return complete;
}

void CImidientlyRS::LoadNoiseTexture()
{
    const NoiseImage noise
        = LoadNoise(RenderResourcePath(QStringLiteral("RenderSystem/Texture/RandomNoise.bmp")));
    m_uNoiseTexture = CreateNoiseTexture(noise);
    // The size reaches the SSAO shader as g_vNoiseDim; the built-in fallback gives 64 x 64.
    m_nNoiseWidth = static_cast<unsigned int>(noise.width);
    m_nNoiseHeight = static_cast<unsigned int>(noise.height);
}

void CImidientlyRS::ReflectionPass()
{
    CCamera* camera = m_pScene ? m_pScene->GetCurrentCamera() : nullptr;
    if (!camera || !m_pReflectionFBO)
        return;
    // The reflection is drawn with fixed-function state, so any program left in use is dropped.
    glUseProgram(0);
    const CMatrix4& projection = camera->GetProjectionMatrix();
    const CMatrix4 mirrored = QualityPath::MirroredView(camera->GetEye(), camera->GetDirection());
    // This is computed from the camera's matrices before drawing and depends only on the camera,
    // not on what is drawn.
    m_mRefTrans = QualityPath::ReflectionTexture(projection, mirrored, camera->GetViewMatrix());

    m_pReflectionFBO->Bind();
    // Everything changed below, including the viewport and clear colour, is undone by the matching
    // pops.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    {
        const ScopedMatrices matrices(projection, mirrored);
        glViewport(0, 0, m_pReflectionFBO->GetWidth(), m_pReflectionFBO->GetHeight());
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glDisable(GL_STENCIL_TEST);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glEnable(GL_TEXTURE_2D);
        glActiveTexture(GL_TEXTURE0);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        // White where nothing is mirrored.
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        // Taken from the matrices in force inside this block, so culling uses the same view the
        // objects are drawn with.
        const CViewVolume mirroredVolume = CViewVolume::FromCurrentMatrices();
        for (const CObject* object : m_pScene->GetObjects()) {
            // Floors and ceilings would hide what stands on the floor.
            if (!object || object->GetVertices().empty() || IsGroundFloor(*object)
                || IsRoomFloor(*object) || IsCeiling(*object) || !mirroredVolume.MayShow(*object))
                continue;
            PointArrays(*object, false, true);
            glPushMatrix();
            PlaceObject(*object);
            const int drawMode = DrawModeFor(object->GetType(), object->GetSubType());
            for (const auto& [material, indices] : object->GetIndexLists()) {
                BindMaterialTexture(*object, material);
                // With GL_MODULATE the bound texture is multiplied by this diffuse colour.
                glColor4fv(material.GetDiffuse());
                DrawIndexList(drawMode, indices);
            }
            glPopMatrix();
        }

        DisableArrays();
    }
    glPopClientAttrib();
    glPopAttrib();
    m_pReflectionFBO->Unbind();
}

void CImidientlyRS::GBufferSSAOPass()
{
    cShaderProgram* gbuffer = m_pPrograms[ProgramSlot::kGBuffer].get();
    cShaderProgram* ssao = m_pPrograms[ProgramSlot::kSSAO].get();
    CCamera* camera = m_pScene ? m_pScene->GetCurrentCamera() : nullptr;
    // Both stages are skipped when a program, the camera or either target is missing.
    if (!gbuffer || !ssao || !camera || !m_pGBufferFBO || !m_pSSAOFBO)
        return;

    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    m_pGBufferFBO->Bind();
    gbuffer->Use();
    glViewport(0, 0, m_pGBufferFBO->GetWidth(), m_pGBufferFBO->GetHeight());
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glMatrixMode(GL_MODELVIEW);
    // Black with zero alpha wherever no geometry lands.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Ceilings are left out only in the orbit view; the other views keep them.
    const bool orbit = m_pScene->GetViewMode() == CScene::kOrbitView;
    const CViewVolume volume = CViewVolume::FromCurrentMatrices();
    for (const CObject* object : m_pScene->GetObjects()) {
        if (!object || object->GetVertices().empty() || (orbit && IsCeiling(*object))
            || !volume.MayShow(*object))
            continue;
        PointArrays(*object, true, false);
        glPushMatrix();
        PlaceObject(*object);
        const int drawMode = DrawModeFor(object->GetType(), object->GetSubType());
        // Only geometry is needed for normals and positions, so materials and textures are not
        // bound.
        for (const auto& entry : object->GetIndexLists())
            DrawIndexList(drawMode, entry.second);
        glPopMatrix();
    }
    DisableArrays();
    m_pGBufferFBO->Unbind();

    m_pSSAOFBO->Bind();
    ssao->Use();
    glViewport(0, 0, m_pSSAOFBO->GetWidth(), m_pSSAOFBO->GetHeight());
    glEnable(GL_TEXTURE_2D);
    // The quad covers every pixel once, so depth is neither tested nor cleared.
    glDisable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    glActiveTexture(GL_TEXTURE0);
    // Units 0, 1 and 2 match the sampler uniforms set just after each bind.
    glBindTexture(GL_TEXTURE_2D, m_pGBufferFBO->GetTexture(0));
    ssao->SetUniform1i("g_samNormal", 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, m_pGBufferFBO->GetTexture(1));
    ssao->SetUniform1i("g_samPosition", 1);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, m_uNoiseTexture);
    ssao->SetUniform1i("g_samNoise", 2);
    ssao->SetUniform2f("g_vNoiseDim", float(m_nNoiseWidth), float(m_nNoiseHeight));
    ssao->SetUniform2f(
        "g_vScreenDim", float(m_pSSAOFBO->GetWidth()), float(m_pSSAOFBO->GetHeight()));
    // Negated because eye space looks down -z, so the far plane lies at z = -far.
    ssao->SetUniform1f("g_fFarClipZ", -camera->GetFar());
    // A count of 8 reads all 16 floats of the kernel.
    ssao->SetUniform2fv("g_vSamples", 8, QualityPath::kSampleKernel);
    DrawFullScreenQuad();
    m_pSSAOFBO->Unbind();
    glUseProgram(0);
    glPopClientAttrib();
    glPopAttrib();
}

void CImidientlyRS::LoadViewTextureProgram(GLuint texture, int width, int height)
{
    cShaderProgram* program = m_pPrograms[ProgramSlot::kViewTexture].get();
    // Built on first use and kept in its slot, so the shaders are loaded only once even if linking
    // failed.
    if (!program) {
        auto made = std::make_unique<cShaderProgram>();
        // The fragment shader first, as the pass has always loaded it.
        made->LoadShader(RenderResourcePath(QStringLiteral("Shaders/ViewTexturePass.ps")),
            GL_FRAGMENT_SHADER, "ViewTexturePassFragment");
        made->LoadShader(RenderResourcePath(QStringLiteral("Shaders/FullScreenQuadPass.vs")),
            GL_VERTEX_SHADER, "FullScreenQuadPassVertex");
        made->Link("FullScreenQuadPassVertex", "ViewTexturePassFragment");
        program = made.get();
        m_pPrograms[ProgramSlot::kViewTexture] = std::move(made);
    }
    // An invalid program stays cached, and the call draws nothing.
    if (!program->IsValid())
        return;
    program->Use();
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_DEPTH_TEST);
    // The viewport is set to the given size and restored by glPopAttrib.
    glViewport(0, 0, width, height);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    program->SetUniform1i("g_samTex", 0);
    DrawFullScreenQuad();
    glPopAttrib();
    glUseProgram(0);
}
