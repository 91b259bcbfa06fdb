#include "render/Scene.h"

#include "core/FrameRequest.h"
#include "core/GL.h"
#include "core/ModelRefCounts.h"
#include "core/SceneHooks.h"
#include "core/Object.h"
#include "platform/Clock.h"
#include "platform/GLContext.h"
#include "render/3DDiyViewCamera.h"
#include "render/FirstPersonCamera.h"
#include "render/TopOrthoViewCamera.h"

#include <QWidget>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iterator>

// The scene exists before main and needs neither GL nor the application object.
CScene g_scene;

namespace {

struct FixedLight
{
    GLenum light;
    GLfloat position[4];
    GLfloat specular[4];
};

// Lights that brighten the 3D views, with ambient (0, 0, 0, 1) and diffuse (0.1, 0.1, 0.1, 1).
const FixedLight kFixedLights[] = {
    { GL_LIGHT1, { 0.0f, 150.0f, 0.0f, 1.0f }, { 0.3f, 0.3f, 0.3f, 1.0f } },
    { GL_LIGHT2, { -5000.0f, 5000.0f, 5000.0f, 1.0f }, { 0.0f, 0.0f, 0.0f, 1.0f } },
    { GL_LIGHT3, { 5000.0f, 5000.0f, 5000.0f, 1.0f }, { 0.0f, 0.0f, 0.0f, 1.0f } },
    { GL_LIGHT4, { 5000.0f, 5000.0f, -5000.0f, 1.0f }, { 0.0f, 0.0f, 0.0f, 1.0f } },
    { GL_LIGHT5, { -5000.0f, 5000.0f, -5000.0f, 1.0f }, { 0.0f, 0.0f, 0.0f, 1.0f } },
};

// Building elements reach the scene through the core hooks; the scene is their only listener.
void ListInScene(CObject* object)
{
    if (CScene* scene = CScene::GetInstance())
        scene->AddObjectOnce(object);
}

void DropFromScene(CObject* object)
{
    if (CScene* scene = CScene::GetInstance())
        scene->RemoveObject(object, false);
}

void ClearScene()
{
    if (CScene* scene = CScene::GetInstance())
        scene->ClearObjects();
}

} // namespace

CScene* CScene::GetInstance()
{
    return GetSingletonPtr();
}

CScene::CScene()
    : m_aPickBuffer(new unsigned int[kPickBufferSize]())
{
    SetSceneObjectAdder(&ListInScene);
    AddSceneRemovalHook(&DropFromScene);
    SetSceneClearer(&ClearScene);
}

// The scene deletes only what it owns: the cameras and the furniture handed over by
// RemoveObject. Objects still listed belong to whoever added them (the document deletes its
// objects and takes them out of the list before it goes), so nothing is freed twice.
CScene::~CScene()
{
    SetSceneObjectAdder(nullptr);
    RemoveSceneRemovalHook(&DropFromScene);
    SetSceneClearer(nullptr);
}

void CScene::AddObject(CObject* pObject)
{
    assert(pObject);
    if (!pObject)
        return;
    {
        std::lock_guard<std::mutex> lock(m_objectsMutex);
        m_aObjects.push_back(pObject);
    }
    RequestFrame();
}

void CScene::AddObjectOnce(CObject* pObject)
{
    if (!pObject)
        return;
    {
        std::lock_guard<std::mutex> lock(m_objectsMutex);
        if (std::find(m_aObjects.begin(), m_aObjects.end(), pObject) != m_aObjects.end())
            return;
        m_aObjects.push_back(pObject);
    }
    RequestFrame();
}

void CScene::RemoveObject(CObject* pObject, bool destroy)
{
    if (!pObject)
        return;
    {
        std::lock_guard<std::mutex> lock(m_objectsMutex);
        const auto it = std::find(m_aObjects.begin(), m_aObjects.end(), pObject);
        if (it == m_aObjects.end())
            return;
        m_aObjects.erase(it);
    }
    RequestFrame();
    if (m_pSelectedObject == pObject)
        m_pSelectedObject = nullptr;
    if (!destroy)
        return;

    std::unique_ptr<CObject> object(pObject);
    if (object->GetType() != ObjectType::kFurniture)
        return;
    // Furniture of one model share one mesh, so the others are only let go with the last one.
    const QString modelKey = object->GetModelKey();
    if (!ModelRefCounts::Release(modelKey)) {
        m_aRetiredFurniture.push_back(std::move(object));
        return;
    }
    m_aRetiredFurniture.erase(std::remove_if(m_aRetiredFurniture.begin(), m_aRetiredFurniture.end(),
                                  [&modelKey](const std::unique_ptr<CObject>& retired) {
                                      return retired->GetModelKey() == modelKey;
                                  }),
        m_aRetiredFurniture.end());
}

std::vector<CObject*> CScene::GetObjects() const
{
    std::lock_guard<std::mutex> lock(m_objectsMutex);
    return m_aObjects;
}

int CScene::GetObjectCount() const
{
    std::lock_guard<std::mutex> lock(m_objectsMutex);
    return static_cast<int>(m_aObjects.size());
}

void CScene::ClearObjects()
{
    {
        std::lock_guard<std::mutex> lock(m_objectsMutex);
        m_aObjects.clear();
    }
    m_pSelectedObject = nullptr;
    m_aRetiredFurniture.clear();
    ++m_nClearCount;
    RequestFrame();
}

void CScene::SetSelectedObject(CObject* pObject)
{
    if (m_pSelectedObject == pObject)
        return;
    m_pSelectedObject = pObject;
    RequestFrame();
}

void CScene::ClearPickBuffer()
{
    std::fill(m_aPickBuffer.get(), m_aPickBuffer.get() + kPickBufferSize, 0u);
}

bool CScene::HasLight(unsigned int glLight) const
{
    return std::any_of(m_aLights.begin(), m_aLights.end(),
        [glLight](const CLight& light) { return light.GetLightId() == glLight; });
}

void CScene::SetupLights()
{
    if (!HasCurrentGLContext())
        return;
    for (const CLight& light : m_aLights)
        light.Apply();
    if (m_nViewMode == kPlanView)
        return;
    const GLfloat ambient[4] = { 0.0f, 0.0f, 0.0f, 1.0f };
    const GLfloat diffuse[4] = { 0.1f, 0.1f, 0.1f, 1.0f };
    for (const FixedLight& fixed : kFixedLights) {
        glLightfv(fixed.light, GL_AMBIENT, ambient);
        glLightfv(fixed.light, GL_DIFFUSE, diffuse);
        glLightfv(fixed.light, GL_SPECULAR, fixed.specular);
        glLightfv(fixed.light, GL_POSITION, fixed.position);
    }
    for (const FixedLight& fixed : kFixedLights)
        glEnable(fixed.light);
    glEnable(GL_LIGHT0);
}

bool CScene::SetGLWidget(QWidget* pGLWidget)
{
    assert(pGLWidget);
    if (!pGLWidget)
        return false;
    m_pGLWidget = pGLWidget;
    if (m_pCurrentCamera) {
        // GL set-up runs again when the view is re-created (reparenting): keep the cameras and
        // the user's view, only tell the cameras about the widget.
        for (auto& cameras : m_aCameras) {
            for (auto& camera : cameras)
                camera->SetWidget(pGLWidget);
        }
    } else {
        m_nViewMode = kPlanView;
        CreateCameras();
    }
    m_nStartTime = Clock::NowMs();
    return true;
}

namespace {

// The orbit camera's starting eye, relative to the point it looks at.
const CVector3 kOrbitEyeOffset(0.0f, 2000.0f, 2000.0f);

void MoveEyeOver(CCamera& camera, float x, float z)
{
    CVector3 eye = camera.GetEye();
    eye.x = x;
    eye.z = z;
    camera.SetEye(eye);
    camera.UpdateViewMatrix();
}

} // namespace

void CScene::CentreViewsOn(float x, float z)
{
    if (!m_pCurrentCamera)
        return;
    for (int mode = kPlanView; mode <= kWalkThroughView; ++mode) {
        for (const auto& camera : m_aCameras[mode]) {
            if (mode == kOrbitView) {
                // Moving the orbit camera's eye alone left it inside or beyond the home,
                // looking away from it.
                const CVector3 centre(x, 0.0f, z);
                camera->SetEyeLookAt(centre + kOrbitEyeOffset, centre);
            } else {
                MoveEyeOver(*camera, x, z);
            }
        }
    }
    RequestFrame();
}

void CScene::CreateCameras()
{
    auto plan = std::make_unique<CTopOrthoViewCamera>(m_pGLWidget);
    plan->SetEyeLookAt(CVector3(0.0f, 1000.0f, 0.0f), CVector3(0.0f, 0.0f, 0.0f));
    plan->SetZoom(1.0f);
    plan->SetMouseOptions(true, false, true, false, false, false);
    plan->SetSpeeds(0.01f, 1.0f, 0.001f);

    auto overview = std::make_unique<CTopOrthoViewCamera>(m_pGLWidget);
    overview->SetEyeLookAt(CVector3(0.0f, 1000.0f, 0.0f), CVector3(0.0f, 0.0f, 0.0f));
    overview->SetZoom(1.0f);
    overview->SetMouseOptions(true, false, false, false, false, false);
    overview->SetSpeeds(0.01f, 1.0f, 0.001f);

    auto orbit = std::make_unique<C3DDiyViewCamera>(m_pGLWidget);
    orbit->SetEyeLookAt(kOrbitEyeOffset, CVector3(0.0f, 0.0f, 0.0f));
    orbit->SetZoom(1.0f);
    orbit->SetMouseOptions(true, false, true, false, false, false);
    orbit->SetSpeeds(0.1f, 1.0f, 1.0f);

    auto walker = std::make_unique<CFirstPersonCamera>(m_pGLWidget);
    walker->SetEyeLookAt(CVector3(0.0f, 170.0f, 1.0f), CVector3(0.0f, 170.0f, 0.0f));
    walker->SetZoom(1.0f);
    walker->SetMouseOptions(false, false, true, false, false, false);
    walker->SetSpeeds(0.1f, 0.5f, 1.0f);

    m_pCurrentCamera = plan.get();
    m_pOverviewCamera = overview.get();
    m_pWalkThroughCamera = walker.get();
    m_aCameras[kPlanView].push_back(std::move(plan));
    m_aCameras[kPlanView].push_back(std::move(overview));
    m_aCameras[kOrbitView].push_back(std::move(orbit));
    m_aCameras[kWalkThroughView].push_back(std::move(walker));
}

void CScene::DestroyCameras()
{
    m_pCurrentCamera = nullptr;
    m_pOverviewCamera = nullptr;
    m_pWalkThroughCamera = nullptr;
    for (auto& cameras : m_aCameras)
        cameras.clear();
}

int CScene::GetViewWidth() const
{
    return m_pGLWidget ? m_pGLWidget->width() : 0;
}

int CScene::GetViewHeight() const
{
    return m_pGLWidget ? m_pGLWidget->height() : 0;
}

void CScene::SetViewMode(int mode)
{
    if (mode < kPlanView || mode > kWalkThroughView || !m_pCurrentCamera)
        return;
    if (mode == m_nViewMode)
        return;
    if (m_nViewMode == kWalkThroughView)
        m_pWalkThroughCamera = m_pCurrentCamera;
    m_nViewMode = mode;
    // Modes 0 and 1 come back to the first camera of their list (the plan camera, not the
    // overview camera).
    m_pCurrentCamera
        = mode == kWalkThroughView ? m_pWalkThroughCamera : m_aCameras[mode].front().get();
    RequestFrame();
}

std::vector<CCamera*> CScene::GetCameras(int mode) const
{
    std::vector<CCamera*> cameras;
    if (mode < kPlanView || mode > kWalkThroughView)
        return cameras;
    for (const auto& camera : m_aCameras[mode])
        cameras.push_back(camera.get());
    return cameras;
}

// Only the right and top of the volume matter: the plan views keep a fixed height, the
// perspective views take the aspect.
void CScene::Resize(
    float /*left*/, float right, float /*bottom*/, float top, float zNear, float zFar)
{
    const float halfWidth = top != 0.0f ? std::fabs(1000.0f * right / top) : 1.0f;
    const float aspect = top != 0.0f ? right / top : 1.0f;
    // The plan view spans 2000 units from bottom to top at zoom 1.
    for (auto& camera : m_aCameras[kPlanView])
        camera->SetFrustum(-halfWidth, halfWidth, 1000.0f, -1000.0f, zNear, zFar);
    if (!m_aCameras[kOrbitView].empty())
        m_aCameras[kOrbitView].front()->SetPerspective(45.0f, aspect, zNear, zFar);
    for (auto& camera : m_aCameras[kWalkThroughView])
        camera->SetPerspective(45.0f, aspect, zNear, zFar);
}

void CScene::ResizeToView(int width, int height)
{
    if (height == 0)
        return;
    // In floating point: an integer quotient would make a 1366 x 768 view square.
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    Resize(-aspect, aspect, -1.0f, 1.0f, 1.0f, 10000.0f);
}

void CScene::Reset()
{
    ClearObjects();
    ClearPickBuffer();
    m_aLights.clear();
    DestroyCameras();
    m_nViewMode = kPlanView;
    m_pGLWidget = nullptr;
    m_nStartTime = 0;
}
