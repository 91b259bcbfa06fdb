// GL set-up, resize and the frame of the view.

#include "editing/GLWidget.h"

#include "building/DataModel.h"
#include "building/Furniture.h"
#include "core/FrameRequest.h"
#include "core/GLQt.h"
#include "core/Light.h"
#include "editing/MyFloatUI.h"
#include "editing/MyFloatUI2.h"
#include "editing/ObjectPicker.h"
#include "editing/ObjectPickerSlot.h"
#include "editing/Teminator.h"
#include "editing/TextureFloatUI.h"
#include "render/AutoMapRenderSystem.h"
#include "render/Camera.h"
#include "render/ImidientlyRS.h"
#include "render/Scene.h"
#include "render/TopOrthoViewCamera.h"

#include <QKeyEvent>
#include <QSurfaceFormat>
#include <QTimer>

#include <algorithm>

#include <cstdio>

GLWidget* GLWidget::_instance = nullptr;

namespace {

constexpr float kPickerNear = 4.0f;
constexpr float kPickerFar = 1000.0f;
// Frames while animating: about one per refresh of a 60 Hz display. The arrow's pulse alone, a
// fade-in once a second, takes 10 steps a second, shown in the map corner's own window: a frame
// of the view, however small, has the whole window composed again, which a software renderer
// pays for in full.
constexpr int kFrameIntervalMs = 16;
constexpr int kArrowFrameIntervalMs = 100;
constexpr int kArrowStepsPerPulse = 1000 / kArrowFrameIntervalMs;
// The corner map's picture is completed in idle steps once no frame came for this long: a drag
// or a walk draws its parts in its own frames instead.
constexpr int kMapPictureIdleMs = 30;

void ScheduleFrameOfTheView()
{
    if (GLWidget* view = GLWidget::GetInstance())
        view->ScheduleFrame();
}

} // namespace

GLWidget::GLWidget(QWidget* parent)
    : QOpenGLWidget(parent)
{
    _instance = this;
    SetFrameRequestHandler(&ScheduleFrameOfTheView);
    m_pFrameTimer = new QTimer(this);
    m_pFrameTimer->setSingleShot(true);
    m_pFrameTimer->setTimerType(Qt::PreciseTimer);
    connect(m_pFrameTimer, &QTimer::timeout, this, [this] {
        const bool arrowOnly = OnlyTheArrowMoves() && !IsFrameAsked();
        if (arrowOnly) {
            QElapsedTimer step;
            step.start();
            if (ShowArrowStepInCorner(kArrowStepsPerPulse)) {
                m_pFrameTimer->start(
                    int(std::max<qint64>(0, kArrowFrameIntervalMs - step.elapsed())));
                return;
            }
        }
        m_bArrowOnlyFrame = arrowOnly;
        m_bTimedFramePending = true;
        update();
    });
    m_pMapPictureTimer = new QTimer(this);
    m_pMapPictureTimer->setSingleShot(true);
    connect(m_pMapPictureTimer, &QTimer::timeout, this, [this] { ContinueMapPicture(); });
    // A frame on screen shows the map itself, with an arrow of its own.
    connect(this, &QOpenGLWidget::frameSwapped, this, [this] {
        if (m_bFrameOverCorner)
            HideMapCorner();
    });
    // The picture stays in the framebuffer between frames, so the arrow's pulse can redraw the
    // arrow alone.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSamples(kDefaultSamples);
    setFormat(format);
    // The picture is opaque; an alpha channel would let the window behind shine through.
    setTextureFormat(GL_RGB8);
    setAcceptDrops(true);
    setFocusPolicy(Qt::ClickFocus);
    if (CTeminator* editor = CTeminator::GetInstance()) {
        editor->SetWindow(this);
        editor->ResetDrawing();
    }
    m_pFloatUI = new MyFloatUI(this);
    m_pFloatUI->hide();
    m_pFloatUI2 = new MyFloatUI2(this);
    m_pFloatUI2->hide();
    connect(m_pFloatUI, &MyFloatUI::copyClicked, this, &GLWidget::copySelectObject);
    connect(m_pFloatUI, &MyFloatUI::deleteClicked, this, &GLWidget::deleteSelectObject);
    connect(m_pFloatUI, &MyFloatUI::paraSettingClicked, this, &GLWidget::setModelParameter);
    connect(m_pFloatUI, &MyFloatUI::cancelClicked, this, &GLWidget::hideFloatUi);
    connect(m_pFloatUI2, &MyFloatUI2::finishBtnClicked, this, &GLWidget::finishDrawWall);
    connect(m_pFloatUI2, &MyFloatUI2::cancelBtnClicked, this, &GLWidget::cancelDrawWall);
    setupMaterials();
    // Named directly, so the static picker is linked into every program using the view.
    if (ObjectPicker* picker = ObjectPicker::GetInstance()) {
        picker->AttachView(this);
        // A selection that vanished (its furniture deleted, the document cleared) takes its bar.
        picker->SetSelectionDroppedHandler([this]() { hideFloatUi(); });
    }
    if (IObjectPicker* picker = GetObjectPicker())
        picker->SetViewport(width(), height(), kPickerNear, kPickerFar);
    // A click in the corner map jumps to the walk-through: the edit controller follows it as it
    // follows the right pane's view button.
    CTopOrthoViewCamera::SetViewModeListener([this](int viewMode) {
        if (CTeminator* editor = CTeminator::GetInstance())
            editor->SetMode(viewMode);
        emit viewModeChanged(viewMode);
    });
}

GLWidget::~GLWidget()
{
    cancelItemDownloadOnClose();
    delete m_pMapCorner.data();
    if (_instance == this)
        CTopOrthoViewCamera::SetViewModeListener({});
    if (ObjectPicker* picker = ObjectPicker::GetInstance())
        picker->DetachView(this);
    if (context())
        makeCurrent();
    if (CTeminator* editor = CTeminator::GetInstance())
        editor->DetachWindow(this);
    m_mapPicture.Release();
    m_mapCornerReader.Release();
    releaseMaterials();
    if (context())
        doneCurrent();
    if (_instance == this) {
        _instance = nullptr;
        SetFrameRequestHandler(nullptr);
    }
}

void GLWidget::ReportContextProfileOnce()
{
    if (m_bProfileReported)
        return;
    m_bProfileReported = true;
    const QSurfaceFormat f = context()->format();
    const bool compatible = f.profile() == QSurfaceFormat::CompatibilityProfile
        || f.majorVersion() < 3 || (f.majorVersion() == 3 && f.minorVersion() == 0)
        || f.testOption(QSurfaceFormat::DeprecatedFunctions);
    if (!compatible) {
        std::printf("editing: the GL view got a %d.%d core context; immediate-mode drawing and "
                    "picking need a compatibility context\n",
            f.majorVersion(), f.minorVersion());
        std::fflush(stdout);
    }
}

void GLWidget::initializeGL()
{
    ReportContextProfileOnce();
    m_bFullFrameWanted = true;
    m_mapPicture.Release();
    m_mapCornerReader.Release();
    m_arrowStepPictures.clear();
    glewExperimental = GL_TRUE;
    const GLenum glew = glewInit();
    if (glew != GLEW_OK && glew != GLEW_ERROR_NO_GLX_DISPLAY) {
        std::printf("editing: GLEW could not be initialised: %s\n",
            reinterpret_cast<const char*>(glewGetErrorString(glew)));
        std::fflush(stdout);
    }
    while (glGetError() != GL_NO_ERROR) { }

    glClearColor(0.937255f, 0.925490f, 0.815686f, 1.0f);
    glClearDepth(1.0);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);

    CScene* scene = CScene::GetInstance();
    // Set-up runs again when the view is re-created; the scene keeps one light 0.
    if (!scene->HasLight(GL_LIGHT0)) {
        CLight light;
        light.SetPosition(2000.0f, 2000.0f, 0.0f, 1.0f);
        light.SetAmbient(0.929412f, 0.964706f, 0.992157f);
        light.SetDiffuse(0.929412f, 0.964706f, 0.992157f);
        light.SetSpecular(0.3f, 0.3f, 0.3f);
        light.SetShininess(1.0f);
        light.SetLightId(GL_LIGHT0);
        light.Apply();
        scene->GetLights().push_back(light);
    } else {
        for (CLight& light : scene->GetLights())
            light.Apply();
    }
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_NORMALIZE);

    scene->SetGLWidget(this);
    if (CTeminator* editor = CTeminator::GetInstance()) {
        editor->SetWindow(this);
        editor->ResetDrawing();
    }

    // Named directly, so the static render systems are linked into every program using the view.
    CImidientlyRS* renderer = &g_imidientlyRS;
    m_pRenderSystem = renderer;
    if (renderer) {
        renderer->InitShaders();
        renderer->LoadSkyBox();
        renderer->SetShadowEnabled(false);
    }
    if (IObjectPicker* picker = GetObjectPicker())
        picker->SetViewport(width(), height(), kPickerNear, kPickerFar);
}

void GLWidget::resizeGL(int width, int height)
{
    m_bFullFrameWanted = true;
    if (IObjectPicker* picker = GetObjectPicker())
        picker->SetViewport(width, height, kPickerNear, kPickerFar);
    const qreal ratio = devicePixelRatioF();
    glViewport(0, 0, int(width * ratio), int(height * ratio));
    if (height == 0)
        return;
    const float aspect = float(width) / float(height);
    CScene::GetInstance()->Resize(-aspect, aspect, -1.0f, 1.0f, 1.0f, 10000.0f);
}

void GLWidget::paintGL()
{
    CScene* scene = CScene::GetInstance();
    if (!m_pRenderSystem)
        return;
    m_frameClock.start();
    // Only a wall action the edit controller carries out in this frame needs a frame after it:
    // any other input is shown by this one, and a second frame would double what a slow frame
    // holds the window for.
    const CTeminator* editor = CTeminator::GetInstance();
    const bool followUp = m_bInputSinceFrame && editor && editor->HasPendingWallAction();
    m_bInputSinceFrame = false;
    const bool arrowOnly = m_bArrowOnlyFrame && !m_bFullFrameWanted;
    m_bArrowOnlyFrame = false;
    m_bTimedFramePending = false;
    m_bFullFrameWanted = false;
    m_bFrameOverCorner = true;
    m_arrowStepPictures.clear();
    if (arrowOnly && m_mapPicture.Restore(defaultFramebufferObject(), MapRegion())) {
        glEnable(GL_MULTISAMPLE);
        g_autoMapRenderSystem.RenderArrow(scene);
        glDisable(GL_MULTISAMPLE);
        ++m_nArrowOnlyFrameCount;
    } else {
        if (CCamera* overview = scene->GetOverviewCamera())
            overview->Apply(scene);
        if (CCamera* current = scene->GetCurrentCamera())
            current->Apply(scene);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawOverlay(this);
    }
    ++m_nFrameCount;
    if (g_autoMapRenderSystem.HasPictureWork())
        m_pMapPictureTimer->start(kMapPictureIdleMs);
    if (followUp) {
        ScheduleFrame();
    } else if (IsAnimating()) {
        const int interval = OnlyTheArrowMoves() ? kArrowFrameIntervalMs : kFrameIntervalMs;
        const qint64 spent = m_frameClock.elapsed();
        m_pFrameTimer->start(int(std::max<qint64>(0, interval - spent)));
    }
}

void GLWidget::ContinueMapPicture()
{
    if (!g_autoMapRenderSystem.HasPictureWork() || !context() || !isVisible())
        return;
    const CScene* scene = CScene::GetInstance();
    const CCamera* current = scene ? scene->GetCurrentCamera() : nullptr;
    // A frame on its way draws the parts itself (and begins the picture again after a change).
    if (IsFrameAsked() || m_bTimedFramePending || FrameHold::Active()
        || (current && current->IsMovingByKeys()) || ContinuousFrames::Wanted())
        return;
    makeCurrent();
    const bool progressed = g_autoMapRenderSystem.ContinuePicture(CScene::GetInstance());
    doneCurrent();
    if (progressed && g_autoMapRenderSystem.HasPictureWork())
        m_pMapPictureTimer->start(0);
}

void GLWidget::paintEvent(QPaintEvent* event)
{
    if (FrameHold::Active())
        return;
    QOpenGLWidget::paintEvent(event);
}

void GLWidget::ScheduleFrame()
{
    m_bFullFrameWanted = true;
    update();
}

void GLWidget::ScheduleInputFrame()
{
    m_bInputSinceFrame = true;
    m_bFullFrameWanted = true;
    ScheduleFrame();
}

bool GLWidget::OnlyTheArrowMoves() const
{
    const CScene* scene = CScene::GetInstance();
    const CCamera* current = scene ? scene->GetCurrentCamera() : nullptr;
    return g_autoMapRenderSystem.IsArrowPulsing() && !(current && current->IsMovingByKeys())
        && !ContinuousFrames::Wanted();
}

QRect GLWidget::MapRegion() const
{
    // The map sets its viewport from the view's size as the scene reports it.
    const QRect map = CAutoMapRenderSystem::ViewportFor(
        width(), height(), g_autoMapRenderSystem.IsPanelPinned());
    const qreal ratio = devicePixelRatioF();
    return map.intersected(QRect(0, 0, int(width() * ratio), int(height() * ratio)));
}

bool GLWidget::IsFramePending() const
{
    return IsFrameAsked() || m_bTimedFramePending || m_pFrameTimer->isActive();
}

bool GLWidget::IsAnimating() const
{
    const CScene* scene = CScene::GetInstance();
    const CCamera* current = scene ? scene->GetCurrentCamera() : nullptr;
    return (current && current->IsMovingByKeys()) || g_autoMapRenderSystem.IsArrowPulsing()
        || ContinuousFrames::Wanted();
}

void GLWidget::drawOverlay(QOpenGLWidget* widget)
{
    CScene* scene = CScene::GetInstance();
    if (m_bAntiAliasing)
        glEnable(GL_MULTISAMPLE);
    else
        glDisable(GL_MULTISAMPLE);
    m_pRenderSystem->Render(scene);
    if (CTeminator* editor = CTeminator::GetInstance()) {
        editor->Draw(widget);
        editor->FrameDrawn();
    }
    // The map's depth clear stays in its corner: the picks read the main view's depth after the
    // frame.
    const QRect mapRegion = MapRegion();
    glEnable(GL_SCISSOR_TEST);
    glScissor(mapRegion.x(), mapRegion.y(), mapRegion.width(), mapRegion.height());
    if (scene->GetViewMode() == CScene::kWalkThroughView) {
        // The map without the arrow is kept: the arrow's pulse redraws only the arrow over it.
        g_autoMapRenderSystem.RenderWithoutArrow(scene);
        m_mapPicture.Save(widget->defaultFramebufferObject(), MapRegion());
        g_autoMapRenderSystem.RenderArrow(scene);
    } else {
        m_mapPicture.Forget();
        g_autoMapRenderSystem.Render(scene);
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_MULTISAMPLE);
}

void GLWidget::SetAntiAliasing(bool on)
{
    m_bAntiAliasing = on;
    ScheduleFrame();
}

QPoint GLWidget::ToFramebufferPoint(const QPointF& logical) const
{
    const QPointF p = logical * devicePixelRatioF();
    return QPoint(int(p.x()), int(p.y()));
}

void GLWidget::SetWallFloatBarHandler(WallFloatBarHandler handler)
{
    m_wallFloatBarHandler = std::move(handler);
}

void GLWidget::showWallFloatUi(int x, int y, bool show)
{
    m_bWallFloatBarShown = show;
    m_ptWallFloatBar = show ? QPoint(x, y) : QPoint();
    if (show) {
        m_pFloatUI->hide();
        m_pFloatUI2->showAt(x + 10, y + 4);
    } else {
        m_pFloatUI2->hide();
    }
    if (m_wallFloatBarHandler)
        m_wallFloatBarHandler(x, y, show);
}

// --- slots --------------------------------------------------------------------------------------

namespace {

// The scene's selection when it is a furniture item of the document, else null.
CFurniture* SelectedDocumentFurniture()
{
    CObject* selected = CScene::GetInstance()->GetSelectedObject();
    if (!selected || selected->GetType() != ObjectType::kFurniture || !g_pDataModel)
        return nullptr;
    for (CFurniture* furniture : g_pDataModel->GetFurniture()) {
        if (static_cast<CObject*>(furniture) == selected)
            return furniture;
    }
    return nullptr;
}

} // namespace

void GLWidget::copySelectObject()
{
    CFurniture* source = SelectedDocumentFurniture();
    if (!source)
        return;
    if (context())
        makeCurrent();
    auto* copy = new CFurniture();
    copy->CloneFrom(*source);
    copy->CopyMeshFrom(*source);
    g_pDataModel->AddFurniture(copy);
    g_pDataModel->m_furnitureList.Merge(copy->GetMaterialInfos());
    ScheduleFrame();
}

void GLWidget::deleteSelectObject()
{
    hideFloatUi();
    CScene* scene = CScene::GetInstance();
    CObject* selected = scene->GetSelectedObject();
    if (!selected)
        return;
    if (context())
        makeCurrent();
    if (CFurniture* furniture = SelectedDocumentFurniture()) {
        // The document's deletion also lets the model's reference count go and tells the
        // picker, the panes and the scene through the removal hooks.
        g_pDataModel->DeleteFurniture(furniture);
    } else {
        // Not the document's: whoever added it still owns it, so it only leaves the scene.
        scene->RemoveObject(selected, false);
    }
    scene->SetSelectedObject(nullptr);
    if (IObjectPicker* picker = GetObjectPicker())
        picker->Reset();
    ScheduleFrame();
}

void GLWidget::setModelParameter()
{
    if (CFurniture* furniture = SelectedDocumentFurniture())
        emit modelParameterRequested(furniture);
}

void GLWidget::changeWallLength(int length)
{
    if (CTeminator* editor = CTeminator::GetInstance())
        editor->ChangeWallLength(length);
    ScheduleFrame();
}

void GLWidget::changeWallWidth(int width, bool bChangeAll)
{
    if (CTeminator* editor = CTeminator::GetInstance())
        editor->ChangeWallWidth(width, bChangeAll);
    ScheduleFrame();
}

void GLWidget::changeWallHeight(int height, bool bChangeAll)
{
    if (CTeminator* editor = CTeminator::GetInstance())
        editor->ChangeWallHeight(height, bChangeAll);
    ScheduleFrame();
}

void GLWidget::finishDrawWall()
{
    showWallFloatUi(0, 0, false);
    if (CTeminator* editor = CTeminator::GetInstance())
        editor->FinishDrawWall();
    emit UncheckedDrawWallBtn();
}

void GLWidget::cancelDrawWall()
{
    showWallFloatUi(0, 0, false);
    if (CTeminator* editor = CTeminator::GetInstance())
        editor->CancelDrawWall();
    ScheduleFrame();
}

void GLWidget::hideFloatUi()
{
    if (m_pFloatUI)
        m_pFloatUI->hide();
}

void GLWidget::hideViewBars()
{
    hideFloatUi();
    if (m_pTextureFloatUI)
        m_pTextureFloatUI->closeAndHide();
    showWallFloatUi(0, 0, false);
}

void GLWidget::UpdateWidgetGL()
{
    ScheduleFrame();
}

void GLWidget::OnTextDropped(const QString& text, const QPoint& windowPoint)
{
    if (text.isEmpty())
        return;
    emit textDropped(text, windowPoint);
}
