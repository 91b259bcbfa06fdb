// Shadows of the forward path: shadow workers that build furniture face data, and stencil shadow
// volumes counted with depth-pass (front faces up, back faces down) and darkened where the count
// is not zero.

#include "render/ImidientlyRS.h"

#include "core/GL.h"
#include "core/HomeObject.h"
#include "core/ModelData.h"
#include "render/CalFurnitureShadowThread.h"
#include "render/DrawHelpers.h"
#include "render/DrawMode.h"
#include "render/Scene.h"
#include "render/ShadowVolume.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QThread>
#include <QWidget>

using namespace DrawHelpers;

namespace {

CHomeObject* AsHomeObject(CObject* object)
{
    return dynamic_cast<CHomeObject*>(object);
}

// Only the 28 low bits of the count decide, as the counting passes leave them.
constexpr GLuint kShadowCountMask = 0x0FFFFFFF;

// The share of its colour a pixel in shadow keeps.
constexpr GLfloat kShadowShare = 0.5f;

} // namespace

CImidientlyRS::CasterKind CImidientlyRS::CasterKindOf(const CObject& object)
{
    if (object.GetType() == ObjectType::kFurniture)
        return CasterKind::Furniture;
    if (IsGroundFloor(object))
        return CasterKind::Ground;
    if (IsWall(object))
        return CasterKind::Wall;
    if (IsDoor(object))
        return CasterKind::Door;
    return CasterKind::None;
}

QProgressDialog* CImidientlyRS::GetShadowDialog() const
{
    return m_pShadowDialog;
}

bool CImidientlyRS::IsShadowPending(const CObject* furniture) const
{
    return m_shadowWorkers.count(const_cast<CObject*>(furniture)) != 0;
}

void CImidientlyRS::UpdateShadows()
{
    // While walls are being drawn the shadows wait.
    if (IsWalkThroughFlagSet())
        return;
    ComputeFurnitureShadows();
}

void CImidientlyRS::ComputeFurnitureShadows()
{
    if (!m_pScene)
        return;
    if (!m_bShadowEnabled) {
        for (CObject* object : m_pScene->GetObjects()) {
            if (!object || CasterKindOf(*object) == CasterKind::None || IsShadowPending(object))
                continue;
            CHomeObject* home = AsHomeObject(object);
            if (home && home->GetCastShadow() != 0)
                home->SetCastShadow(false);
        }
        return;
    }

    StartShadowThreads();
    if (!m_pShadowDialog && m_bShadowThreadsStarted) {
        // Window-modal and opened from the event loop: the frame goes on, the user waits.
        QWidget* view = m_pScene->GetGLWidget();
        auto* dialog = new QProgressDialog(
            tr("正在计算阴影"), QString(), 0, 0, view ? view->window() : nullptr);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        m_pShadowDialog = dialog;
        QMetaObject::invokeMethod(dialog, "open", Qt::QueuedConnection);
    }
    RenderStencilShadows();
}

void CImidientlyRS::StartShadowThreads()
{
    if (!m_pScene)
        return;
    const bool on = m_bShadowEnabled != 0;
    for (CObject* object : m_pScene->GetObjects()) {
        const CasterKind kind = object ? CasterKindOf(*object) : CasterKind::None;
        CHomeObject* home = kind == CasterKind::None ? nullptr : AsHomeObject(object);
        if (!home || home->GetCastShadow() != 0)
            continue;
        if (kind != CasterKind::Furniture) {
            home->SetCastShadow(on);
            continue;
        }
        if (IsShadowPending(object))
            continue;
        if (!m_bQuitHooked && QCoreApplication::instance()) {
            connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                [this]() { WaitForShadowWorkers(nullptr); });
            m_bQuitHooked = true;
        }
        m_bShadowThreadsStarted = true;
        ++m_nShadowThreads;
        auto* worker = new CalFurnitureShadowThread(home, on);
        // Pending before the thread runs: no frame reads the faces it writes.
        m_shadowWorkers[object] = worker;
        connect(
            worker, &CalFurnitureShadowThread::myfinished, this, &CImidientlyRS::finishCalShadow);
        worker->start();
    }
}

void CImidientlyRS::finishCalShadow(CHomeObject* furniture)
{
    // Called from the worker's own report, so its thread object is deleted later.
    RetireShadowWorker(furniture, false);
}

void CImidientlyRS::WaitForShadowWorkers(CObject* furniture)
{
    if (furniture) {
        RetireShadowWorker(furniture, true);
    } else {
        while (!m_shadowWorkers.empty())
            RetireShadowWorker(m_shadowWorkers.begin()->first, true);
    }
    DeleteFinishedWorkers();
}

void CImidientlyRS::WaitForObjectWorkers(CObject* object)
{
    CImidientlyRS* self = GetSingletonPtr();
    if (!self || QThread::currentThread() != self->thread())
        return;
    self->WaitForShadowWorkers(object);
}

void CImidientlyRS::RetireShadowWorker(CObject* furniture, bool now)
{
    const auto it = m_shadowWorkers.find(furniture);
    if (it == m_shadowWorkers.end())
        return;
    CalFurnitureShadowThread* worker = it->second;
    m_shadowWorkers.erase(it);
    worker->wait();
    disconnect(worker, nullptr, this, nullptr);
    if (now)
        delete worker;
    else
        m_finishedWorkers.push_back(worker);
    if (--m_nShadowThreads <= 0) {
        m_nShadowThreads = 0;
        m_bShadowThreadsStarted = false;
        CloseShadowDialog();
    }
    // The furniture casts from the next frame on.
    RequestFrame();
}

void CImidientlyRS::DeleteFinishedWorkers()
{
    for (CalFurnitureShadowThread* worker : m_finishedWorkers)
        delete worker;
    m_finishedWorkers.clear();
}

void CImidientlyRS::CloseShadowDialog()
{
    if (!m_pShadowDialog)
        return;
    QProgressDialog* dialog = m_pShadowDialog;
    m_pShadowDialog = nullptr;
    dialog->cancel();
    dialog->close();
    delete dialog;
}

void CImidientlyRS::RequestFrame()
{
    ::RequestFrame();
}

std::vector<CImidientlyRS::ShadowCaster> CImidientlyRS::CollectShadowCasters() const
{
    std::vector<ShadowCaster> casters;
    if (!m_pScene)
        return casters;
    for (CObject* object : m_pScene->GetObjects()) {
        const CasterKind kind = object ? CasterKindOf(*object) : CasterKind::None;
        if (kind == CasterKind::None || !object->GetModelData())
            continue;
        if (kind == CasterKind::Furniture) {
            // Its faces are only complete once the worker has reported.
            const CHomeObject* home = dynamic_cast<const CHomeObject*>(object);
            if (IsShadowPending(object) || !home || home->GetCastShadow() == 0)
                continue;
        }
        if (HasSeeThroughMaterial(*object))
            continue;
        casters.push_back({ object, kind });
    }
    return casters;
}

void CImidientlyRS::UpdateShadowVolumes(
    const std::vector<ShadowCaster>& casters, const CVector3& light)
{
    const bool lightKept = m_nShadowTimeOfDay == m_nTimeOfDay && m_shadowLight == light;
    // The times of day light the scene by a direction (w = 0): the volumes follow that light.
    const bool directional = m_pScene->GetLights().front().GetPosition4()[3] == 0.0f;
    for (const ShadowCaster& caster : casters) {
        CObject& object = *caster.object;
        const bool wall = caster.kind == CasterKind::Wall;
        const CVector3 position = object.GetPosition();
        const float turn = object.GetRotationY();
        if (!wall && lightKept && object.ShadowPosition() == position
            && object.ShadowRotation().y == turn)
            continue;
        const CVector3 lightHere
            = ShadowVolume::LightInObjectSpace(light, position, turn, directional);
        const ShadowVolume::LitTest test = caster.kind == CasterKind::Furniture
            ? ShadowVolume::LitTest::GeometricNormal
            : ShadowVolume::LitTest::FacePlane;
        for (t3DObject& part : object.GetModelData()->objects) {
            // A wall's one shadow object is always used; ready-made shadow meshes never are.
            if (!wall && IsShadowMeshRecord(part)) {
                part.volumeVertices.clear();
                part.volumeIndices.clear();
                continue;
            }
            ShadowVolume::UpdateLitFaces(part, lightHere, test, directional);
            ShadowVolume::BuildVolume(part, lightHere, directional);
        }
        if (!wall) {
            object.ShadowPosition() = position;
            object.ShadowRotation() = object.GetRotation();
        }
    }
    m_nShadowTimeOfDay = m_nTimeOfDay;
    m_shadowLight = light;
}

void CImidientlyRS::DrawShadowVolumes(const std::vector<ShadowCaster>& casters, bool groundOnly)
{
    for (const ShadowCaster& caster : casters) {
        if (groundOnly && caster.kind != CasterKind::Ground)
            continue;
        glPushMatrix();
        PlaceObject(*caster.object);
        for (const t3DObject& part : caster.object->GetModelData()->objects) {
            if (part.volumeIndices.empty() || part.volumeVertices.empty())
                continue;
            glVertexPointer(3, GL_FLOAT, 0, part.volumeVertices.data());
            glDrawElements(GL_QUADS, static_cast<GLsizei>(part.volumeIndices.size()),
                GL_UNSIGNED_INT, part.volumeIndices.data());
            CountDraw(GL_QUADS, static_cast<long long>(part.volumeIndices.size()));
        }
        glPopMatrix();
    }
}

void CImidientlyRS::DrawDarkFaces(const std::vector<ShadowCaster>& casters)
{
    std::vector<unsigned int> dark;
    for (const ShadowCaster& caster : casters) {
        // The ground's faces lie under the floor it shows, or are not drawn at all.
        if (caster.kind == CasterKind::Ground)
            continue;
        glPushMatrix();
        PlaceObject(*caster.object);
        for (const t3DObject& part : caster.object->GetModelData()->objects) {
            if (part.volumeVertices.empty())
                continue;
            ShadowVolume::DarkFaces(part, dark);
            if (dark.empty())
                continue;
            glVertexPointer(3, GL_FLOAT, 0, part.volumeVertices.data());
            glDrawElements(
                GL_TRIANGLES, static_cast<GLsizei>(dark.size()), GL_UNSIGNED_INT, dark.data());
            CountDraw(GL_TRIANGLES, static_cast<long long>(dark.size()));
        }
        glPopMatrix();
    }
}

void CImidientlyRS::RenderStencilShadows()
{
    if (!m_pScene || m_pScene->GetLights().empty())
        return;
    const CVector3 light = m_pScene->GetLights().front().GetPosition();
    const std::vector<ShadowCaster> casters = CollectShadowCasters();

    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glStencilMask(~0u);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    UpdateShadowVolumes(casters, light);

    // Counting: only the stencil buffer changes.
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 1, ~0u);
    // A volume starts on its caster's lit faces: pushed back a little, its sides that lie in such
    // a face never count against the face itself (a wall's tiles would otherwise show streaks).
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    glFrontFace(GL_CCW);
    DrawShadowVolumes(casters, false);
    glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
    glFrontFace(GL_CW);
    DrawShadowVolumes(casters, false);
    // The ground's own volumes clear what they pass, seen from either side.
    glDisable(GL_CULL_FACE);
    glStencilOp(GL_KEEP, GL_KEEP, GL_ZERO);
    DrawShadowVolumes(casters, true);
    // A face turned away from the light gets none of it: the lighting left it its ambient colour,
    // and darkening it again turned it grey (the reveals of a doorway at noon, the front of the
    // house in the evening). Where such a face is the surface seen, its count is cleared: drawn
    // from its front only, nudged towards the eye by a few depth steps so that it passes against
    // itself but not against a surface in front of it. (A slope-scaled nudge lifted faces that
    // lie a little under the ground above it on the screen.)
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glPolygonOffset(0.0f, -4.0f);
    glDepthFunc(GL_LEQUAL);
    DrawDarkFaces(casters);
    glDisableClientState(GL_VERTEX_ARRAY);

    // Darkening: every covered pixel keeps half its colour. (Multiplying a colour by itself would
    // leave white, and a saturated floor, without any shadow.)
    glDisable(GL_POLYGON_OFFSET_FILL);
    glFrontFace(GL_CCW);
    glStencilFunc(GL_NOTEQUAL, 0, kShadowCountMask);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_SRC_COLOR);
    glColor4f(kShadowShare, kShadowShare, kShadowShare, 1.0f);
    {
        const ScopedMatrices identity { CMatrix4(), CMatrix4() };
        glBegin(GL_QUADS);
        glVertex2f(-1.0f, -1.0f);
        glVertex2f(1.0f, -1.0f);
        glVertex2f(1.0f, 1.0f);
        glVertex2f(-1.0f, 1.0f);
        glEnd();
    }

    glPopClientAttrib();
    glPopAttrib();
}
