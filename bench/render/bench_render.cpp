// Frame times of the main render system's forward path with the overview map, for fixed plan,
// orbit and walk-through poses of a generated home at 1000 x 700, against a floor: one bare
// vertex-buffer pass over the triangles the main pass draws, in the same run. Then, per pose, the forward path
// with shadows (steady, and the frame after a furniture moved) and the quality path, each with
// its passes timed apart, against the same floor.

#include "BenchHome.h"

#include "building/Furniture.h"
#include "core/GLQt.h"
#include "core/HomeObject.h"
#include "core/Light.h"
#include "core/Object.h"
#include "platform/GLContext.h"
#include "render/AutoMapRenderSystem.h"
#include "render/Camera.h"
#include "render/DrawHelpers.h"
#include "render/DrawMode.h"
#include "render/ImidientlyRS.h"
#include "render/RenderResources.h"
#include "render/Scene.h"
#include "render/ViewVolume.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 700;
constexpr int kWarmUpFrames = 10;

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Summary
{
    double median = 0.0;
    double p95 = 0.0;
};

Summary Summarise(std::vector<double> samples)
{
    Summary s;
    if (samples.empty())
        return s;
    std::sort(samples.begin(), samples.end());
    s.median = samples[samples.size() / 2];
    s.p95 = samples[std::min(samples.size() - 1,
        static_cast<size_t>(std::ceil(0.95 * static_cast<double>(samples.size()))) - 1)];
    return s;
}

// What the main pass draws from the scene's current camera: the application's own choice (ceilings
// only walk-through, objects wholly outside the view left out), so the floor draws no more than
// the frame does.
std::vector<CObject*> DrawnObjects(CScene& scene, bool walkThrough)
{
    scene.GetCurrentCamera()->LoadProjectionMatrix();
    scene.GetCurrentCamera()->LoadViewMatrix();
    const CViewVolume volume = CViewVolume::FromCurrentMatrices();
    std::vector<CObject*> drawn;
    for (CObject* object : scene.GetObjects()) {
        if (DrawHelpers::DrawnInMainPass(object, walkThrough, volume))
            drawn.push_back(object);
    }
    return drawn;
}

// The same triangles as the main pass, moved into scene space once and drawn from one vertex
// buffer with one call: positions and normals, light 0, no textures, no per-object state.
class FloorPass
{
public:
    // The objects the main pass draws from the current camera (see DrawnObjects).
    explicit FloorPass(const std::vector<CObject*>& objects)
    {
        std::vector<float> interleaved;
        std::vector<unsigned int> indices;
        for (const CObject* object : objects) {
            const unsigned int base = static_cast<unsigned int>(interleaved.size() / 6);
            const CVector3 t = object->GetPosition();
            const float a = object->GetRotationY() * 3.14159265f / 180.0f;
            const float c = std::cos(a), s = std::sin(a);
            const std::vector<float>& v = object->GetVertices();
            const std::vector<float>& n = object->GetNormals();
            for (size_t i = 0; i + 2 < v.size(); i += 3) {
                const float nx = i + 2 < n.size() ? n[i] : 0.0f;
                const float ny = i + 2 < n.size() ? n[i + 1] : 1.0f;
                const float nz = i + 2 < n.size() ? n[i + 2] : 0.0f;
                interleaved.insert(interleaved.end(),
                    { v[i] * c + v[i + 2] * s + t.x, v[i + 1] + t.y, -v[i] * s + v[i + 2] * c + t.z,
                        nx * c + nz * s, ny, -nx * s + nz * c });
            }
            const int mode = DrawModeFor(object->GetType(), object->GetSubType());
            for (const auto& [material, list] : object->GetIndexLists()) {
                if (mode == CHomeObject::kModeQuads) {
                    for (size_t i = 0; i + 3 < list.size(); i += 4) {
                        indices.insert(indices.end(),
                            { base + list[i], base + list[i + 1], base + list[i + 2],
                                base + list[i], base + list[i + 2], base + list[i + 3] });
                    }
                } else {
                    for (unsigned int index : list)
                        indices.push_back(base + index);
                }
            }
        }
        m_indexCount = static_cast<GLsizei>(indices.size());
        glGenBuffers(2, m_buffers);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)),
            interleaved.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
            static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned int)), indices.data(),
            GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    ~FloorPass() { glDeleteBuffers(2, m_buffers); }

    long long Triangles() const { return m_indexCount / 3; }

    void Draw(CScene& scene)
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        scene.GetCurrentCamera()->LoadProjectionMatrix();
        scene.GetCurrentCamera()->LoadViewMatrix();
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glDisable(GL_TEXTURE_2D);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[1]);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), nullptr);
        glNormalPointer(
            GL_FLOAT, 6 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
        glDrawElements(GL_TRIANGLES, m_indexCount, GL_UNSIGNED_INT, nullptr);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

private:
    GLuint m_buffers[2] = {};
    GLsizei m_indexCount = 0;
};

// Runs step and the floor pass in turn (so both meet the same load of the machine) and returns
// the medians of step's parts and of the floor, after the warm-up.
struct Timed
{
    std::vector<double> parts;
    double floor = 0.0;
};

Timed TimeAgainstFloor(int frames, int parts, FloorPass& floor, CScene& scene,
    const std::function<void(std::vector<double>&)>& step)
{
    std::vector<std::vector<double>> samples(static_cast<size_t>(parts));
    std::vector<double> floorTimes;
    for (int i = 0; i < kWarmUpFrames + frames; ++i) {
        std::vector<double> times;
        step(times);
        glFinish();
        const Clock::time_point floorStart = Clock::now();
        floor.Draw(scene);
        glFinish();
        const double floorTime = MillisecondsSince(floorStart);
        if (i < kWarmUpFrames)
            continue;
        for (int p = 0; p < parts && p < static_cast<int>(times.size()); ++p)
            samples[static_cast<size_t>(p)].push_back(times[static_cast<size_t>(p)]);
        floorTimes.push_back(floorTime);
    }
    Timed result;
    for (const std::vector<double>& part : samples)
        result.parts.push_back(Summarise(part).median);
    result.floor = Summarise(floorTimes).median;
    return result;
}

// Milliseconds of one call, finished on the GPU.
double TimeCall(const std::function<void()>& call)
{
    glFinish();
    const Clock::time_point start = Clock::now();
    call();
    glFinish();
    return MillisecondsSince(start);
}

void ApplyCameras(CScene& scene)
{
    scene.GetOverviewCamera()->Apply(&scene);
    scene.GetCurrentCamera()->Apply(&scene);
}

struct Pose
{
    const char* name;
    int viewMode;
    CVector3 eye;
    CVector3 lookAt;
    bool walkThrough; // the document draws walls walk-through fashion: ceilings shown
};

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
    // Optional: a folder that receives a picture of each pose.
    const QString snapshots = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    RequestCompatibilityContext();
    QApplication app(argc, argv);

    const QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    QOffscreenSurface surface;
    surface.setFormat(format);
    surface.create();
    QOpenGLContext context;
    context.setFormat(format);
    if (!context.create() || !context.makeCurrent(&surface)) {
        std::fprintf(stderr, "bench: no OpenGL context\n");
        return 1;
    }
    glewExperimental = GL_TRUE;
    const GLenum glewResult = glewInit();
    if (glewResult != GLEW_OK && glewResult != GLEW_ERROR_NO_GLX_DISPLAY) {
        std::fprintf(stderr, "bench: glewInit failed\n");
        return 1;
    }
    while (glGetError() != GL_NO_ERROR) { }
    std::printf("GL: %s | %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
        reinterpret_cast<const char*>(glGetString(GL_VERSION)));

    // The view's framebuffer: single-sample RGBA8 with depth and stencil.
    GLuint fbo = 0, buffers[2] = {};
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(2, buffers);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
    glFramebufferRenderbuffer(
        GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.2f, 0.2f, 0.25f, 1.0f);
    glEnable(GL_DEPTH_TEST);

    QWidget widget;
    widget.resize(kWidth, kHeight);
    CScene* scene = CScene::GetInstance();
    scene->SetGLWidget(&widget);
    scene->ResizeToView(kWidth, kHeight);
    CLight light;
    light.SetLightId(GL_LIGHT0);
    scene->GetLights().push_back(light);

    SetRenderResourceRoot(QStringLiteral(WENDMOOR_RESOURCES_DIR));
    CImidientlyRS* rs = CImidientlyRS::GetSingletonPtr();
    CAutoMapRenderSystem* map = CAutoMapRenderSystem::GetInstance();
    rs->InitShaders();
    rs->LoadSkyBox();
    rs->SetShadowEnabled(false);
    bool walkThroughFlag = false;
    rs->SetWalkThroughFlagSource([&walkThroughFlag]() { return walkThroughFlag; });

    std::unique_ptr<BenchHome> home = BuildBenchHome(*scene);
    const float cx = home->centreX, cz = home->centreZ;
    std::printf("home: %zu walls with %d openings, %zu floor/ceiling/ground surfaces, %zu "
                "furniture of %d triangles each; %d x %d, %d frames per pose after %d warm-up\n\n",
        home->walls.size(), home->openings, home->surfaces.size(), home->furniture.size(),
        kBenchFurnitureTriangles, kWidth, kHeight, frames, kWarmUpFrames);

    const Pose poses[] = {
        { "plan", CScene::kPlanView, CVector3(cx, 1000, cz), CVector3(cx, 0, cz), false },
        { "orbit", CScene::kOrbitView, CVector3(cx - 1200, 1400, cz + 2200), CVector3(cx, 0, cz),
            false },
        // Standing in the first room, looking along the row through four doors.
        { "walk-through", CScene::kWalkThroughView, CVector3(60, 170, 200),
            CVector3(2000, 150, 200), true },
    };

    std::printf("%-13s %9s %9s %9s %9s %9s %7s %11s %15s\n", "pose", "frame med", "frame p95",
        "main med", "map med", "floor med", "ratio", "draw calls", "triangles");
    bool allWithinTarget = true;
    for (const Pose& pose : poses) {
        scene->SetViewMode(pose.viewMode);
        scene->GetCurrentCamera()->SetEyeLookAt(pose.eye, pose.lookAt);
        walkThroughFlag = pose.walkThrough;

        std::vector<double> frameTimes, mainTimes, mapTimes, floorTimes, ratios;
        RenderFrameStatistics mainStats, mapStats;
        FloorPass floor(DrawnObjects(*scene, pose.walkThrough));
        // Frame and floor alternate, so both meet the same load of the machine.
        for (int i = 0; i < kWarmUpFrames + frames; ++i) {
            glFinish();
            const Clock::time_point start = Clock::now();
            scene->GetOverviewCamera()->Apply(scene);
            scene->GetCurrentCamera()->Apply(scene);
            rs->Render(scene);
            glFinish();
            const double main = MillisecondsSince(start);
            const Clock::time_point mapStart = Clock::now();
            map->Render(scene);
            glFinish();
            const double mapTime = MillisecondsSince(mapStart);
            const double frameTime = MillisecondsSince(start);
            if (i == kWarmUpFrames && !snapshots.isEmpty()) {
                QImage picture(kWidth, kHeight, QImage::Format_RGBA8888);
                glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, picture.bits());
                picture.mirrored().save(snapshots + QLatin1Char('/') + QLatin1String(pose.name)
                    + QStringLiteral(".png"));
            }

            glFinish();
            const Clock::time_point floorStart = Clock::now();
            floor.Draw(*scene);
            glFinish();
            const double floorTime = MillisecondsSince(floorStart);
            if (i >= kWarmUpFrames) {
                frameTimes.push_back(frameTime);
                mainTimes.push_back(main);
                mapTimes.push_back(mapTime);
                floorTimes.push_back(floorTime);
                ratios.push_back(frameTime / floorTime);
            }
        }
        mainStats = rs->GetFrameStatistics();
        mapStats = map->GetFrameStatistics();

        const Summary frame = Summarise(frameTimes);
        const Summary mainPass = Summarise(mainTimes);
        const Summary mapPass = Summarise(mapTimes);
        const Summary floorPass = Summarise(floorTimes);
        const double ratio = floorPass.median > 0.0 ? frame.median / floorPass.median : 0.0;
        const Summary pairRatio = Summarise(ratios);
        allWithinTarget = allWithinTarget && ratio <= 2.5;
        char draws[32], triangles[40];
        std::snprintf(draws, sizeof draws, "%d+%d", mainStats.drawCalls, mapStats.drawCalls);
        std::snprintf(
            triangles, sizeof triangles, "%lld+%lld", mainStats.triangles, mapStats.triangles);
        std::printf("%-13s %9.2f %9.2f %9.2f %9.2f %9.2f %6.2fx %11s %15s\n", pose.name,
            frame.median, frame.p95, mainPass.median, mapPass.median, floorPass.median, ratio,
            draws, triangles);
        std::printf("%-13s floor: %lld triangles in one call; median of the per-frame ratios "
                    "%.2fx\n",
            "", floor.Triangles(), pairRatio.median);
    }
    std::printf(
        "\nframe = main pass + overview map (ms, glFinish after each); ratio = frame median "
        "/ floor median; target 2.5x: %s\n",
        allWithinTarget ? "met" : "NOT met");

    // Shadows: the workers build every furniture's face data once, off the GUI thread.
    rs->SetShadowEnabled(true);
    const double workersTime = TimeCall([&]() {
        scene->SetViewMode(CScene::kOrbitView);
        ApplyCameras(*scene);
        rs->Render(scene);
        QDeadlineTimer patience(120000);
        while (rs->GetShadowThreadCount() > 0 && !patience.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
    });
    std::printf("\nshadow data of %zu furniture built by their workers in %.1f ms (first frame "
                "included)\n\n",
        home->furniture.size(), workersTime);

    std::printf("%-13s %-22s %9s %9s %9s %9s %9s %9s %7s\n", "pose", "path", "frame med", "pass 1",
        "pass 2", "pass 3", "pass 4", "floor med", "ratio");
    bool shadowsWithinTarget = true;
    bool qualityWithinTarget = true;
    CFurniture* moved = home->furniture.front().get();
    const CVector3 movedHome = moved->GetPosition();
    for (const Pose& pose : poses) {
        scene->SetViewMode(pose.viewMode);
        scene->GetCurrentCamera()->SetEyeLookAt(pose.eye, pose.lookAt);
        walkThroughFlag = pose.walkThrough;
        FloorPass floor(DrawnObjects(*scene, pose.walkThrough));
        const auto row = [&](const char* path, const Timed& t, const char* const names[4]) {
            const double ratio = t.floor > 0.0 ? t.parts[0] / t.floor : 0.0;
            std::printf("%-13s %-22s %9.2f", pose.name, path, t.parts[0]);
            for (size_t p = 1; p < 5; ++p) {
                if (p < t.parts.size())
                    std::printf(" %9.2f", t.parts[p]);
                else
                    std::printf(" %9s", "");
            }
            std::printf(" %9.2f %6.2fx\n", t.floor, ratio);
            std::printf("%-13s %-22s", "", "");
            for (int p = 0; p < 4 && names[p]; ++p)
                std::printf(" %s%s", p ? "; " : "passes: ", names[p]);
            std::printf("\n");
            return ratio;
        };

        // Forward with shadows, steady: the kept volumes are drawn. The passes: the frame without
        // its shadow part, then the counting and darkening on their own.
        rs->SetShadowEnabled(true);
        const Timed steady
            = TimeAgainstFloor(frames, 3, floor, *scene, [&](std::vector<double>& t) {
                  t.push_back(TimeCall([&]() {
                      ApplyCameras(*scene);
                      rs->Render(scene);
                  }));
                  rs->SetShadowEnabled(false);
                  const double bare = TimeCall([&]() {
                      ApplyCameras(*scene);
                      rs->Render(scene);
                  });
                  rs->SetShadowEnabled(true);
                  t.push_back(bare);
                  t.push_back(TimeCall([&]() { rs->RenderStencilShadows(); }));
              });
        const char* const steadyNames[4]
            = { "frame without shadows", "shadow volumes", nullptr, nullptr };
        shadowsWithinTarget
            = row("forward+shadows", steady, steadyNames) <= 4.0 && shadowsWithinTarget;

        // The frame after a furniture moved: its volume is built again from its 10 000 faces.
        int step = 0;
        const Timed afterMove
            = TimeAgainstFloor(frames, 2, floor, *scene, [&](std::vector<double>& t) {
                  moved->SetPosition(movedHome + CVector3(float(++step % 2), 0.0f, 0.0f));
                  t.push_back(TimeCall([&]() {
                      ApplyCameras(*scene);
                      rs->Render(scene);
                  }));
                  t.push_back(TimeCall([&]() { rs->RenderStencilShadows(); }));
              });
        moved->SetPosition(movedHome);
        const char* const movedNames[4]
            = { "shadow volumes, kept (steady)", nullptr, nullptr, nullptr };
        row("shadows, after a move", afterMove, movedNames);
        rs->SetShadowEnabled(false);

        // Quality: the frame, then each pass of it on its own.
        if (pose.viewMode == CScene::kPlanView)
            continue;
        rs->SetRenderMode(RenderSetting::kQuality);
        const Timed quality
            = TimeAgainstFloor(frames, 5, floor, *scene, [&](std::vector<double>& t) {
                  t.push_back(TimeCall([&]() {
                      ApplyCameras(*scene);
                      rs->Render(scene);
                  }));
                  ApplyCameras(*scene);
                  rs->PrepareQualityPath();
                  t.push_back(TimeCall([&]() { rs->ReflectionPass(); }));
                  t.push_back(TimeCall([&]() { rs->ShadowMapPass(); }));
                  t.push_back(TimeCall([&]() { rs->GBufferSSAOPass(); }));
                  t.push_back(TimeCall([&]() { rs->LightingPass(); }));
              });
        const char* const qualityNames[4] = { "reflection", "shadow map + blur",
            "G-buffer + ambient occlusion", "lighting + see-through" };
        qualityWithinTarget = row("quality", quality, qualityNames) <= 6.0 && qualityWithinTarget;
        if (rs->GetLastPath() != RenderPath::Deferred)
            std::printf("quality path unavailable: %s\n",
                rs->GetQualityProblem().toLocal8Bit().constData());
        rs->SetRenderMode(RenderSetting::kSpeed);
    }
    std::printf("\nratio = frame median / floor median; targets: forward with shadows 4x (%s), "
                "quality 6x (%s)\n",
        shadowsWithinTarget ? "met" : "NOT met", qualityWithinTarget ? "met" : "NOT met");
    if (glGetError() != GL_NO_ERROR)
        std::printf("GL error pending at the end\n");

    // GL objects go while the context is current.
    scene->ClearObjects();
    home.reset();
    rs->SetWalkThroughFlagSource(nullptr);
    rs->ReleaseGL();
    map->ReleaseGL();
    scene->Reset();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(2, buffers);
    glDeleteFramebuffers(1, &fbo);
    context.doneCurrent();
    return 0;
}
