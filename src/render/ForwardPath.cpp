// The forward path of the main render system: fixed-function lighting with the scene's lights,
// one client-array draw per material, a red box around the selection and a blended second pass
// for see-through materials.

#include "render/ImidientlyRS.h"

#include "core/GL.h"
#include "core/HomeObject.h"
#include "core/Object.h"
#include "render/DrawHelpers.h"
#include "render/DrawMode.h"
#include "render/Scene.h"
#include "render/ViewVolume.h"

#include <utility>

using namespace DrawHelpers;

namespace {

// The ground outside noon: a plain grey that does not take the low coloured light.
void ApplyGroundColours(const MATERIAL3D& material)
{
    const GLfloat diffuse[4] = { 0.2f, 0.2f, 0.2f, 1.0f };
    const GLfloat specular[4] = { 0.0f, 0.0f, 0.0f, 1.0f };
    const GLfloat ambient[4] = { 0.6f, 0.6f, 0.6f, 1.0f };
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialf(GL_FRONT, GL_SHININESS, material.GetShininess());
}

} // namespace

void CImidientlyRS::BindMaterialTexture(const CObject& object, const MATERIAL3D& material) const
{
    GLuint name = 0;
    if (material.HasTextureSlot())
        name = object.GetTextureName(material.GetTextureSlot());
    // A texture that was never uploaded would sample as nothing; white keeps the colour.
    glBindTexture(GL_TEXTURE_2D, name ? name : m_uWhiteTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

void CImidientlyRS::DrawIndexList(int drawMode, const std::vector<unsigned int>& indices)
{
    if (indices.empty())
        return;
    glDrawElements(static_cast<GLenum>(drawMode), static_cast<GLsizei>(indices.size()),
        GL_UNSIGNED_INT, indices.data());
    CountDraw(drawMode, static_cast<long long>(indices.size()));
}

void CImidientlyRS::DrawSelectionBox(CObject& object)
{
    glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_DEPTH_BUFFER_BIT);
    // The box's top and bottom lie in the object's own faces; they must not lose to them.
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    glColor3f(1.0f, 0.0f, 0.0f);
    // Measured again when the mesh changed since the last measure; the box is the object's own.
    object.DrawBoundingBox();
    glEnable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    glEnable(GL_TEXTURE_2D);
    glPopAttrib();
}

void CImidientlyRS::DrawForward()
{
    if (!m_pScene)
        return;
    CScene& scene = *m_pScene;
    const std::vector<CObject*> objects = scene.GetObjects();
    CObject* const selected = scene.GetSelectedObject();
    const bool drawCeilings = IsWalkThroughFlagSet();
    const bool greyGround = m_nTimeOfDay != RenderSetting::kNoon;
    m_seeThrough.clear();

    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);

    if (scene.GetViewMode() != CScene::kPlanView)
        DrawSkyBox();

    glEnable(GL_LIGHTING);
    scene.SetupLights();

    const CViewVolume volume = CViewVolume::FromCurrentMatrices();
    for (CObject* object : objects) {
        if (!DrawnInMainPass(object, drawCeilings, volume))
            continue;
        const int drawMode = DrawModeFor(object->GetType(), object->GetSubType());
        const bool ground = greyGround && IsGroundFloor(*object);

        glPushMatrix();
        PlaceObject(*object);
        PointArrays(*object);
        for (const auto& [material, indices] : std::as_const(*object).GetIndexLists()) {
            if (IsSeeThrough(material)) {
                // The whole object goes to the blended pass; what was drawn stays drawn.
                m_seeThrough.push_back(object);
                break;
            }
            glEnable(GL_TEXTURE_2D);
            BindMaterialTexture(*object, material);
            if (ground)
                ApplyGroundColours(material);
            else
                ApplyMaterialColours(material);
            DrawIndexList(drawMode, indices);
        }
        DisableArrays();
        if (object == selected)
            DrawSelectionBox(*object);
        glPopMatrix();
    }

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    DrawSeeThroughObjects();
    glPopAttrib();

    UpdateShadows();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_uWhiteTexture);
}

void CImidientlyRS::DrawSeeThroughObjects()
{
    for (CObject* object : m_seeThrough) {
        const int drawMode = DrawModeFor(object->GetType(), object->GetSubType());
        glPushMatrix();
        PlaceObject(*object);
        PointArrays(*object);
        for (const auto& [material, indices] : std::as_const(*object).GetIndexLists()) {
            const bool seeThrough = IsSeeThrough(material);
            if (seeThrough) {
                glDepthMask(GL_FALSE);
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_COLOR, GL_DST_ALPHA);
            }
            glEnable(GL_TEXTURE_2D);
            BindMaterialTexture(*object, material);
            ApplyMaterialColours(material);
            DrawIndexList(drawMode, indices);
            if (seeThrough) {
                glDisable(GL_BLEND);
                glDepthMask(GL_TRUE);
            }
        }
        DisableArrays();
        glPopMatrix();
    }
    m_seeThrough.clear();
}

void CImidientlyRS::DrawObjectGeometry(CObject& drawn)
{
    const CObject& object = drawn; // read-only: copies of one model keep sharing their arrays
    if (object.GetVertices().empty())
        return;
    const int drawMode = DrawModeFor(object.GetType(), object.GetSubType());
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, object.GetVertices().data());
    PlaceObject(object);
    CImidientlyRS* self = GetSingletonPtr();
    for (const auto& [material, indices] : object.GetIndexLists()) {
        if (indices.empty())
            continue;
        glDrawElements(static_cast<GLenum>(drawMode), static_cast<GLsizei>(indices.size()),
            GL_UNSIGNED_INT, indices.data());
        if (self)
            self->CountDraw(drawMode, static_cast<long long>(indices.size()));
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopMatrix();
}

void CImidientlyRS::DrawForSelection(CScene* scene)
{
    if (!scene)
        return;
    m_pScene = scene;
    GLuint name = 1;
    for (CObject* object : scene->GetObjects()) {
        // Every object takes a name, so name n is the n-th object of the list.
        glLoadName(name++);
        if (object && object->GetType() == ObjectType::kFurniture
            && !std::as_const(*object).GetVertices().empty())
            DrawObjectGeometry(*object);
    }
}
