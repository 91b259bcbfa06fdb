#pragma once

// A shown GL view on a fresh document, frames pumped on demand, and plan points turned into
// window points through the plan camera, so the tests drive the real widget with synthetic
// events.

#include "building/DataModel.h"
#include "building/Wall.h"
#include "core/Matrix4.h"
#include "editing/FloatBarStyle.h"
#include "editing/GLWidget.h"
#include "editing/Teminator.h"
#include "render/AutoMapRenderSystem.h"
#include "render/Camera.h"
#include "render/ImidientlyRS.h"
#include "render/RenderResources.h"
#include "render/Scene.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

// Runs the event loop for a while, as the application idles.
inline void RunEvents(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

class EditorFixture : public ::testing::Test
{
protected:
    static constexpr int kViewSize = 800;
    // Half the plan's height on screen: 1 unit per 0.8 pixel at this zoom.
    static constexpr float kPlanZoom = 0.5f;

    void SetUp() override
    {
        SetRenderResourceRoot(QStringLiteral(WENDMOOR_RESOURCES_DIR));
        SetFloatBarStyleFolder(QStringLiteral(WENDMOOR_RESOURCES_DIR "/style/bluestyle"));
        m_model = std::make_unique<CDataModel>();
        g_pDataModel = m_model.get();
        SetWallIdSource([]() { return g_pDataModel ? g_pDataModel->NextWallId() : 0; });
        g_imidientlyRS.SetWalkThroughFlagSource(
            []() { return g_pDataModel && g_pDataModel->IsWalkThrough(); });
        CScene::GetInstance()->Reset();
        // The corner map stays in the upper right corner, away from the plan the tests draw on.
        CAutoMapRenderSystem::GetInstance()->SetPanelPinned(false);

        m_view = std::make_unique<GLWidget>();
        m_view->resize(kViewSize, kViewSize);
        m_view->show();
        ASSERT_TRUE(WaitUntilExposed());
        Frame();
        CCamera* plan = CScene::GetInstance()->GetCurrentCamera();
        ASSERT_NE(plan, nullptr);
        plan->SetZoom(kPlanZoom);
        CScene::GetInstance()->ResizeToView(m_view->width(), m_view->height());
        Frame();
    }

    void TearDown() override
    {
        Editor().SetMode(0);
        Editor().EnableDrawWall(false);
        m_view.reset();
        CScene::GetInstance()->Reset();
        m_model.reset();
        g_pDataModel = nullptr;
        SetWallIdSource(nullptr);
    }

    bool WaitUntilExposed()
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 5000) {
            QApplication::processEvents();
            if (m_view->windowHandle() && m_view->windowHandle()->isExposed())
                return true;
        }
        return false;
    }

    static CTeminator& Editor() { return *CTeminator::GetInstance(); }
    CDataModel& Model() { return *m_model; }
    GLWidget& View() { return *m_view; }

    // One frame: paintGL runs, recorded wall actions are carried out.
    void Frame() { (void)m_view->grabFramebuffer(); }

    // The window point (logical pixels) of the plan point (x, z) at height 0.
    QPointF ToWindow(float x, float z) const
    {
        const CCamera* camera = CScene::GetInstance()->GetCurrentCamera();
        const CVector4 eye = camera->GetViewMatrix() * CVector4(x, 0.0f, z, 1.0f);
        const CVector4 clip = camera->GetProjectionMatrix() * eye;
        const double nx = clip.x / clip.w;
        const double ny = clip.y / clip.w;
        const double w = m_view->width();
        const double h = m_view->height();
        return QPointF((nx + 1.0) / 2.0 * w, h - (ny + 1.0) / 2.0 * h);
    }

    // The corner map's rectangle in the view's coordinates (the map's viewport has y from the
    // bottom).
    QRect MapCorner() const
    {
        const QRect map = CAutoMapRenderSystem::ViewportFor(
            m_view->width(), m_view->height(), g_autoMapRenderSystem.IsPanelPinned());
        return QRect(map.x(), m_view->height() - map.y() - map.height(), map.width(), map.height());
    }

    void SendMouse(QEvent::Type type, float x, float z, Qt::MouseButton button,
        Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF local = ToWindow(x, z);
        QMouseEvent event(type, local, m_view->mapToGlobal(local), button, buttons, modifiers);
        QApplication::sendEvent(m_view.get(), &event);
    }
    void Hover(float x, float z) { SendMouse(QEvent::MouseMove, x, z, Qt::NoButton, Qt::NoButton); }
    void Press(float x, float z, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        SendMouse(QEvent::MouseButtonPress, x, z, Qt::LeftButton, Qt::LeftButton, modifiers);
    }
    void DragTo(float x, float z, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        SendMouse(QEvent::MouseMove, x, z, Qt::NoButton, Qt::LeftButton, modifiers);
    }
    void Release(float x, float z, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        SendMouse(QEvent::MouseButtonRelease, x, z, Qt::LeftButton, Qt::NoButton, modifiers);
    }
    // One wall gesture: hover at the start, press, drag, release, then the frame that builds it.
    void DrawWall(
        float x1, float z1, float x2, float z2, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Hover(x1, z1);
        Press(x1, z1);
        Frame();
        DragTo((x1 + x2) / 2, (z1 + z2) / 2, modifiers);
        Frame();
        DragTo(x2, z2, modifiers);
        Frame();
        Release(x2, z2, modifiers);
        Frame();
    }

    void StartDrawing()
    {
        Editor().SetMode(0);
        Editor().EnableDrawWall(true);
    }

    // A wall put straight into the document (no drawing gesture).
    CWall* AddWall(int x1, int z1, int x2, int z2)
    {
        auto* wall = new CWall();
        wall->SetEndpoints(CPlanPoint(x1, z1), CPlanPoint(x2, z2), CWall::kSquareBoth);
        m_model->AddWall(wall);
        wall->CreateModelData();
        UpdateWallCorners(m_model->GetWalls(), wall);
        wall->BuildMesh(0, 10000.0, 1000.0);
        return wall;
    }

private:
    std::unique_ptr<CDataModel> m_model;
    std::unique_ptr<GLWidget> m_view;
};
