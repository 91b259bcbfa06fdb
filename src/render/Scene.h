#pragma once

#include "core/Light.h"
#include "core/Singleton.h"

#include <memory>
#include <mutex>
#include <vector>

class CCamera;
class CObject;
class QWidget;

// The process-wide list of what is drawn and picked: the objects (not owned), the selection, the
// lights, the cameras of the three view modes and the GL selection buffer. One static instance
// exists before main; reach it through GetInstance.
class CScene : public cSingleton<CScene>
{
public:
    static constexpr int kPlanView = 0;
    static constexpr int kOrbitView = 1;
    static constexpr int kWalkThroughView = 2;
    static constexpr int kPickBufferSize = 1024;

    CScene();
    ~CScene();

    static CScene* GetInstance();

    // Appends without checking for duplicates. Loader threads may call it while the GUI paints.
    void AddObject(CObject* pObject);
    // Lists the object unless it is listed already (elements that add themselves again).
    void AddObjectOnce(CObject* pObject);
    // Takes out the first occurrence. With destroy set the caller hands the object over: a
    // furniture is destroyed only as the last user of its model, anything else at once.
    void RemoveObject(CObject* pObject, bool destroy);
    std::vector<CObject*> GetObjects() const;
    int GetObjectCount() const;
    // Empties the object list (deleting none of its objects) and the selection; the document
    // calls it when it is cleared.
    void ClearObjects();
    // Counts the clears: what is drawn from here on belongs to another design than what was
    // drawn before the count last changed.
    unsigned int GetClearCount() const { return m_nClearCount; }

    CObject* GetSelectedObject() const { return m_pSelectedObject; }
    void SetSelectedObject(CObject* pObject);

    unsigned int* GetPickBuffer() { return m_aPickBuffer.get(); }
    void ClearPickBuffer();

    std::vector<CLight>& GetLights() { return m_aLights; }
    bool HasLight(unsigned int glLight) const;
    void SetupLights();

    // Binds the GL view; the first call also creates the cameras and starts in the plan view.
    bool SetGLWidget(QWidget* pGLWidget);
    QWidget* GetGLWidget() const { return m_pGLWidget; }
    int GetViewWidth() const;
    int GetViewHeight() const;

    int GetViewMode() const { return m_nViewMode; }
    // Modes outside 0..2, or before the cameras exist, are ignored.
    void SetViewMode(int mode);
    CCamera* GetCurrentCamera() const { return m_pCurrentCamera; }
    CCamera* GetOverviewCamera() const { return m_pOverviewCamera; }
    CCamera* GetWalkThroughCamera() const { return m_pWalkThroughCamera; }
    // The cameras of one view mode, owned by the scene; empty for other modes.
    std::vector<CCamera*> GetCameras(int mode) const;

    // Every view turns to the plan point (x, z), as a project opens: the plan, overview and
    // walk-through cameras move there at their own heights; the orbit camera looks at the point
    // from its starting distance and angle. Nothing happens before the cameras exist.
    void CentreViewsOn(float x, float z);

    // The view volume (left, right, bottom, top, near, far) for every camera.
    void Resize(float left, float right, float bottom, float top, float zNear, float zFar);
    // The view's own volume for a view of width x height pixels; a height of 0 changes nothing.
    void ResizeToView(int width, int height);

    // The frame clock: the start time at SetGLWidget, then advanced by the walk-through camera.
    unsigned int GetStartTime() const { return m_nStartTime; }
    void SetStartTime(unsigned int time) { m_nStartTime = time; }

    // Back to the state before start-up (no objects, lights, cameras or GL view), for tests.
    void Reset();

private:
    void CreateCameras();
    void DestroyCameras();

    mutable std::mutex m_objectsMutex;
    std::vector<CObject*> m_aObjects;
    // Furniture handed over by RemoveObject while other furniture of the same model remained.
    std::vector<std::unique_ptr<CObject>> m_aRetiredFurniture;
    CObject* m_pSelectedObject = nullptr;
    unsigned int m_nClearCount = 0;
    std::unique_ptr<unsigned int[]> m_aPickBuffer;
    std::vector<CLight> m_aLights;
    int m_nViewMode = kPlanView;
    std::vector<std::unique_ptr<CCamera>> m_aCameras[3];
    CCamera* m_pWalkThroughCamera = nullptr;
    CCamera* m_pOverviewCamera = nullptr;
    CCamera* m_pCurrentCamera = nullptr;
    QWidget* m_pGLWidget = nullptr;
    unsigned int m_nStartTime = 0;
};
