// Frame times of the main render system as the application draws its frames: the main pass and
// the overview map, into a framebuffer with the main view's samples, for fixed plan, orbit and
// walk-through poses, against a floor: one bare vertex-buffer pass over the triangles the main
// pass draws, in the same run. First a generated home at 1000 x 700: speed mode, with the camera
// still and moving (the eye nudged every frame, so the map follows it), then per pose speed with
// shadows (steady, and the frame after a furniture moved) and quality, each with its
// passes timed apart. Then the XML benchmark's project (544 walls, 1000 furniture, the ground the
// 3D views lay under it) in each mode, speed also moving, a steady walk and plan pan over it at
// walking speed, and edits each followed by such a move.

#include "BenchGridProject.h"
#include "BenchHome.h"

#include "building/DataModel.h"

#include "building/Furniture.h"
#include "core/FrameRequest.h"
#include "core/GLQt.h"
#include "core/HomeObject.h"
#include "core/Light.h"
#include "core/Object.h"
#include "editing/GLWidget.h"
#include "platform/GLContext.h"
#include "platform/MemoryTuning.h"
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
#include <iterator>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 700;
constexpr int kWarmUpFrames = 10;
// A quality frame in the walk-through at most this many times the floor, for the generated home
// and for the XML benchmark's project alike.
constexpr double kQualityWalkGoal = 6.0;
// A frame at walking speed at most this many times the bare pass, on average and at the 95th
// percentile.
constexpr double kWalkGoal = 2.0;

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Summary
{
    double min = 0.0;
    double median = 0.0;
    double p95 = 0.0;
    double max = 0.0;
};

Summary Summarise(std::vector<double> samples)
{
    Summary s;
    if (samples.empty())
        return s;
    std::sort(samples.begin(), samples.end());
    s.min = samples.front();
    s.max = samples.back();
    s.median = samples[samples.size() / 2];
    s.p95 = samples[std::min(samples.size() - 1,
        static_cast<size_t>(std::ceil(0.95 * static_cast<double>(samples.size()))) - 1)];
    return s;
}

// The eye's offset along x in frame i of a moving row: 10 units a frame, back and forth over 200.
float MovingOffset(int i)
{
    const int step = i % 40;
    return 10.0f * static_cast<float>(step < 20 ? step : 40 - step);
}

// A steady walk at the application's walking speed, as a user walks or pans: 50 units a frame
// around a square of 2500 units a side about (cx, cz), turning at its corners, one round in 200
// frames; the walker looks where it goes.
constexpr float kWalkStep = 50.0f;
constexpr int kWalkFrames = 200;
constexpr float kWalkSide = 2500.0f;

struct WalkPoint
{
    CVector3 at;
    CVector3 heading;
};

WalkPoint WalkAt(float cx, float cz, int frame)
{
    const float round = 4.0f * kWalkSide;
    float s = std::fmod(kWalkStep * static_cast<float>(frame), round);
    if (s < 0.0f)
        s += round;
    const int leg = static_cast<int>(s / kWalkSide);
    const float along = s - static_cast<float>(leg) * kWalkSide;
    const float h = 0.5f * kWalkSide;
    const CVector3 corners[4] = { CVector3(cx - h, 0, cz - h), CVector3(cx + h, 0, cz - h),
        CVector3(cx + h, 0, cz + h), CVector3(cx - h, 0, cz + h) };
    const CVector3 from = corners[leg % 4];
    const CVector3 to = corners[(leg + 1) % 4];
    const CVector3 heading = (to - from) * (1.0f / kWalkSide);
    return { from + heading * along, heading };
}

// Mean, 95th percentile and max of a row's samples.
struct Spread
{
    double mean = 0.0;
    double p95 = 0.0;
    double max = 0.0;
};

Spread SpreadOf(const std::vector<double>& samples)
{
    Spread s;
    if (samples.empty())
        return s;
    double sum = 0.0;
    for (const double v : samples)
        sum += v;
    s.mean = sum / static_cast<double>(samples.size());
    const Summary summary = Summarise(samples);
    s.p95 = summary.p95;
    s.max = summary.max;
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
    const std::function<void(std::vector<double>&)>& step, int warmUp = kWarmUpFrames)
{
    std::vector<std::vector<double>> samples(static_cast<size_t>(parts));
    std::vector<double> floorTimes;
    for (int i = 0; i < warmUp + frames; ++i) {
        std::vector<double> times;
        step(times);
        glFinish();
        const Clock::time_point floorStart = Clock::now();
        floor.Draw(scene);
        glFinish();
        const double floorTime = MillisecondsSince(floorStart);
        if (i < warmUp)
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

// A whole frame as the view draws it: both cameras, the main pass, the overview map.
void DrawFrame(CScene& scene, CImidientlyRS& rs, CAutoMapRenderSystem& map)
{
    ApplyCameras(scene);
    rs.Render(&scene);
    map.Render(&scene);
}

struct Pose
{
    const char* name;
    int viewMode;
    CVector3 eye;
    CVector3 lookAt;
    bool walkThrough; // the document draws walls walk-through fashion: ceilings shown
};

// The view's framebuffer: RGBA8 with depth and stencil, multisampled as the main view asks, and a
// single-sample copy the pictures are read from.
class ViewFramebuffer
{
public:
    ViewFramebuffer(int width, int height)
        : m_width(width)
        , m_height(height)
    {
        GLint most = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        m_samples = std::min<int>(GLWidget::kDefaultSamples, most);
        glGenFramebuffers(2, m_fbos);
        glGenRenderbuffers(3, m_buffers);
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbos[1]);
        glBindRenderbuffer(GL_RENDERBUFFER, m_buffers[2]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(
            GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_buffers[2]);
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbos[0]);
        glBindRenderbuffer(GL_RENDERBUFFER, m_buffers[0]);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, m_samples, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(
            GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_buffers[0]);
        glBindRenderbuffer(GL_RENDERBUFFER, m_buffers[1]);
        glRenderbufferStorageMultisample(
            GL_RENDERBUFFER, m_samples, GL_DEPTH24_STENCIL8, width, height);
        glFramebufferRenderbuffer(
            GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_buffers[1]);
        glViewport(0, 0, width, height);
        if (m_samples > 1)
            glEnable(GL_MULTISAMPLE);
    }
    ~ViewFramebuffer()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteRenderbuffers(3, m_buffers);
        glDeleteFramebuffers(2, m_fbos);
    }
    int Samples() const { return m_samples; }
    bool Complete() const
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbos[0]);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    void Save(const QString& path) const
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbos[0]);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_fbos[1]);
        glBlitFramebuffer(
            0, 0, m_width, m_height, 0, 0, m_width, m_height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbos[1]);
        QImage picture(m_width, m_height, QImage::Format_RGBA8888);
        glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, picture.bits());
        picture.mirrored().save(path);
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbos[0]);
    }

private:
    int m_width;
    int m_height;
    int m_samples = 0;
    GLuint m_fbos[2] = {};
    GLuint m_buffers[3] = {};
};

// An edit, then a move: a piece moved or a frame asked for while the camera stands still (the
// frame after it timed), then a walk or plan pan at walking speed (its first frame and the five
// after it timed), several times each, every frame against the bare pass over what its main pass
// drew.
constexpr int kEditCycles = 8;
constexpr int kFramesAfterFirstMove = 5;
// Walking frames between two edits, as a user walks on before the next edit.
constexpr int kFramesBetweenEdits = 20;

void EditThenMove(CScene& scene, CImidientlyRS& rs, CAutoMapRenderSystem& map,
    BenchGridProject& project, const Pose& plan, const Pose& walk,
    const std::function<void(const Pose&)>& usePose)
{
    std::printf("\nan edit, then a move at walking speed, speed mode: %d edits each (a piece moved "
                "and a frame asked for in turn), %d walking frames between them (ms)\n",
        kEditCycles, kFramesBetweenEdits);
    std::printf("%-10s %-20s %9s %9s %9s %8s %8s %11s\n", "move", "frame", "frame med",
        "frame max", "bare med", "med", "max", "map draws");
    CFurniture* piece = project.model->GetFurniture().empty()
        ? nullptr
        : *std::next(project.model->GetFurniture().begin(),
              static_cast<long>(project.model->GetFurniture().size() / 2));
    const float px = project.centreX, pz = project.centreZ;
    for (const Pose* pose : { &plan, &walk }) {
        usePose(*pose);
        const bool walking = pose->viewMode == CScene::kWalkThroughView;
        std::vector<CObject*> floorObjects;
        std::unique_ptr<FloorPass> floor;
        int frame = 0;
        const auto placeCamera = [&]() {
            const WalkPoint p = WalkAt(px, pz, frame);
            if (walking) {
                const CVector3 eye(p.at.x, pose->eye.y, p.at.z);
                scene.GetCurrentCamera()->SetEyeLookAt(
                    eye, eye + p.heading * 1000.0f + CVector3(0, -20, 0));
            } else {
                scene.GetCurrentCamera()->SetEyeLookAt(
                    CVector3(p.at.x, pose->eye.y, p.at.z), CVector3(p.at.x, 0, p.at.z));
            }
        };
        // A frame at the camera's place, and the bare pass over what its main pass drew.
        struct Sample
        {
            double frame = 0.0;
            double bare = 0.0;
            long long mapDraws = 0;
        };
        const auto timedFrame = [&]() {
            Sample s;
            s.frame = TimeCall([&]() { DrawFrame(scene, rs, map); });
            s.mapDraws = map.GetFrameStatistics().drawCalls;
            std::vector<CObject*> drawn = DrawnObjects(scene, pose->walkThrough);
            if (!floor || drawn != floorObjects) {
                floor.reset();
                floor = std::make_unique<FloorPass>(drawn);
                floorObjects = std::move(drawn);
            }
            s.bare = TimeCall([&]() { floor->Draw(scene); });
            return s;
        };
        const char* const names[] = { "still after the edit", "first move", "next five" };
        std::vector<Sample> samples[3];
        for (int warmUp = 0; warmUp < kWarmUpFrames; ++warmUp, ++frame) {
            placeCamera();
            timedFrame();
        }
        for (int cycle = 0; cycle < kEditCycles; ++cycle) {
            for (int i = 0; i < kFramesBetweenEdits; ++i, ++frame) {
                placeCamera();
                timedFrame();
            }
            placeCamera();
            if (piece && cycle % 2 == 0) {
                const CVector3 at = piece->GetPosition();
                piece->SetPosition(at + CVector3(cycle % 4 == 0 ? 30.0f : -30.0f, 0.0f, 0.0f));
            } else {
                RequestFrame();
            }
            samples[0].push_back(timedFrame());
            ++frame;
            placeCamera();
            samples[1].push_back(timedFrame());
            for (int i = 0; i < kFramesAfterFirstMove; ++i) {
                ++frame;
                placeCamera();
                samples[2].push_back(timedFrame());
            }
            ++frame;
        }
        usePose(*pose);
        for (int row = 0; row < 3; ++row) {
            std::vector<double> frames, bares, ratios;
            long long draws = 0;
            for (const Sample& s : samples[row]) {
                frames.push_back(s.frame);
                bares.push_back(s.bare);
                ratios.push_back(s.bare > 0.0 ? s.frame / s.bare : 0.0);
                draws = std::max(draws, s.mapDraws);
            }
            const Summary f = Summarise(frames);
            const Summary b = Summarise(bares);
            const Summary r = Summarise(ratios);
            std::printf("%-10s %-20s %9.1f %9.1f %9.1f %7.2fx %7.2fx %11lld\n",
                row == 0 ? (walking ? "walk" : "plan pan") : "", names[row], f.median, f.max,
                b.median, r.median, r.max, draws);
        }
    }
    std::printf("\nbare = one vertex-buffer pass over the triangles the frame's main pass drew; med "
                "and max = of the per-frame ratios frame / bare; map draws = the most draw calls "
                "the map made in one such frame\n");
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
    // Optional: a folder that receives a picture of each pose.
    const QString snapshots = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    // Optional: "home" or "project" runs that part alone; "speed" only the speed frames of both;
    // "walk" only the project's frames at walking speed; "edit" only its edits followed by a move.
    const std::string part = argc > 3 ? argv[3] : "all";
    const bool editOnly = part == "edit";
    const bool walkOnly = part == "walk" || editOnly;
    const bool homePart = part != "project" && !walkOnly;
    const bool projectPart = part != "home";
    const bool speedOnly = part == "speed";

    // Rows show as they are measured, also when the output goes to a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // As the application starts.
    KeepFreedMemoryForReuse();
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

    auto view = std::make_unique<ViewFramebuffer>(kWidth, kHeight);
    if (!view->Complete()) {
        std::fprintf(stderr, "bench: the view's framebuffer is incomplete\n");
        return 1;
    }
    glClearColor(0.2f, 0.2f, 0.25f, 1.0f);
    glEnable(GL_DEPTH_TEST);

    QWidget widget;
    widget.resize(kWidth, kHeight);
    CScene* scene = CScene::GetInstance();
    scene->SetGLWidget(&widget);
    scene->ResizeToView(kWidth, kHeight);
    // Light 0 as the GL view sets it up, with no view transform: the overview map sees it move
    // with its camera.
    CLight light;
    light.SetPosition(2000.0f, 2000.0f, 0.0f, 1.0f);
    light.SetAmbient(0.929412f, 0.964706f, 0.992157f);
    light.SetDiffuse(0.929412f, 0.964706f, 0.992157f);
    light.SetSpecular(0.3f, 0.3f, 0.3f);
    light.SetShininess(1.0f);
    light.SetLightId(GL_LIGHT0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    light.Apply();
    scene->GetLights().push_back(light);

    SetRenderResourceRoot(QStringLiteral(WENDMOOR_RESOURCES_DIR));
    CImidientlyRS* rs = CImidientlyRS::GetSingletonPtr();
    CAutoMapRenderSystem* map = CAutoMapRenderSystem::GetInstance();
    rs->InitShaders();
    rs->LoadSkyBox();
    rs->SetShadowEnabled(false);
    bool walkThroughFlag = false;
    rs->SetWalkThroughFlagSource([&walkThroughFlag]() { return walkThroughFlag; });

    const auto usePose = [&](const Pose& pose) {
        scene->SetViewMode(pose.viewMode);
        scene->GetCurrentCamera()->SetEyeLookAt(pose.eye, pose.lookAt);
        walkThroughFlag = pose.walkThrough;
    };
    if (homePart) {
        std::unique_ptr<BenchHome> home = BuildBenchHome(*scene);
        const float cx = home->centreX, cz = home->centreZ;
        std::printf("home: %zu walls with %d openings, %zu floor/ceiling/ground surfaces, %zu "
                    "furniture of %d triangles each; %d x %d with %d samples, %d frames per pose "
                    "after %d warm-up\n\n",
            home->walls.size(), home->openings, home->surfaces.size(), home->furniture.size(),
            kBenchFurnitureTriangles, kWidth, kHeight, view->Samples(), frames, kWarmUpFrames);

        const Pose poses[] = {
            { "plan", CScene::kPlanView, CVector3(cx, 1000, cz), CVector3(cx, 0, cz), false },
            { "orbit", CScene::kOrbitView, CVector3(cx - 1200, 1400, cz + 2200), CVector3(cx, 0, cz),
                false },
            // Standing in the first room, looking along the row through four doors.
            { "walk-through", CScene::kWalkThroughView, CVector3(60, 170, 200),
                CVector3(2000, 150, 200), true },
        };

        // The goals: a speed frame at most twice the floor in every view; a quality frame in the
        // walk-through at most six times.
        constexpr double kSpeedGoal = 2.0;
        constexpr double kShadowsTarget = 4.0;

        std::printf("%-20s %9s %9s %9s %9s %9s %9s %7s %11s %15s\n", "pose", "frame min",
            "frame med", "frame max", "map med", "floor med", "ratio", "", "draw calls",
            "triangles");
        bool speedWithinGoal = true;
        for (const Pose& pose : poses) {
            usePose(pose);
            FloorPass floor(DrawnObjects(*scene, pose.walkThrough));
            // Still, then moving: the eye nudged along x every frame (a pan in the plan, a walk
            // in the walk-through), sweeping back and forth so the floor's triangles stay in view.
            for (const bool moving : { false, true }) {
                std::vector<double> frameTimes, mainTimes, mapTimes, floorTimes, ratios;
                RenderFrameStatistics mainStats, mapStats;
                // Frame and floor alternate, so both meet the same load of the machine.
                for (int i = 0; i < kWarmUpFrames + frames; ++i) {
                    if (moving) {
                        const CVector3 nudge(MovingOffset(i), 0.0f, 0.0f);
                        scene->GetCurrentCamera()->SetEyeLookAt(
                            pose.eye + nudge, pose.lookAt + nudge);
                    }
                    glFinish();
                    const Clock::time_point start = Clock::now();
                    ApplyCameras(*scene);
                    rs->Render(scene);
                    glFinish();
                    const double main = MillisecondsSince(start);
                    const Clock::time_point mapStart = Clock::now();
                    map->Render(scene);
                    glFinish();
                    const double mapTime = MillisecondsSince(mapStart);
                    const double frameTime = MillisecondsSince(start);
                    if (i == kWarmUpFrames && !snapshots.isEmpty())
                        view->Save(snapshots + QLatin1Char('/') + QLatin1String(pose.name)
                            + (moving ? QStringLiteral("-moving.png") : QStringLiteral(".png")));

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
                usePose(pose);

                const Summary frame = Summarise(frameTimes);
                const Summary mapPass = Summarise(mapTimes);
                const Summary floorPass = Summarise(floorTimes);
                const double ratio = floorPass.median > 0.0 ? frame.median / floorPass.median : 0.0;
                const Summary pairRatio = Summarise(ratios);
                speedWithinGoal = speedWithinGoal && ratio <= kSpeedGoal;
                char name[32], draws[32], triangles[40];
                std::snprintf(name, sizeof name, "%s%s", pose.name, moving ? " moving" : "");
                std::snprintf(
                    draws, sizeof draws, "%d+%d", mainStats.drawCalls, mapStats.drawCalls);
                std::snprintf(triangles, sizeof triangles, "%lld+%lld", mainStats.triangles,
                    mapStats.triangles);
                std::printf("%-20s %9.2f %9.2f %9.2f %9.2f %9.2f %6.2fx %7s %11s %15s\n", name,
                    frame.min, frame.median, frame.max, mapPass.median, floorPass.median, ratio, "",
                    draws, triangles);
                std::printf("%-20s floor: %lld triangles in one call; per-frame ratios min %.2fx "
                            "median %.2fx max %.2fx\n",
                    "", floor.Triangles(), pairRatio.min, pairRatio.median, pairRatio.max);
            }
        }
        std::printf(
            "\nframe = main pass + overview map (ms, glFinish after each); ratio = frame median "
            "/ floor median; goal: speed frames at most %.1fx in every view: %s\n",
            kSpeedGoal, speedWithinGoal ? "met" : "NOT met");

        if (!speedOnly) {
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
            std::printf(
                "\nshadow data of %zu furniture built by their workers in %.1f ms (first frame "
                "included)\n\n",
                home->furniture.size(), workersTime);

            std::printf("%-13s %-22s %9s %9s %9s %9s %9s %9s %7s\n", "pose", "path", "frame med",
                "pass 1", "pass 2", "pass 3", "pass 4", "floor med", "ratio");
            bool shadowsWithinTarget = true;
            bool qualityWithinGoal = true;
            CFurniture* moved = home->furniture.front().get();
            const CVector3 movedHome = moved->GetPosition();
            for (const Pose& pose : poses) {
                usePose(pose);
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
                        std::printf("%s%s", p ? "; " : " passes: ", names[p]);
                    std::printf("\n");
                    return ratio;
                };

                // Forward with shadows, steady: the kept volumes are drawn. The passes: the frame
                // without its shadow part, then the counting and darkening on their own, then the
                // map.
                rs->SetShadowEnabled(true);
                const Timed steady
                    = TimeAgainstFloor(frames, 4, floor, *scene, [&](std::vector<double>& t) {
                          t.push_back(TimeCall([&]() { DrawFrame(*scene, *rs, *map); }));
                          rs->SetShadowEnabled(false);
                          const double bare = TimeCall([&]() {
                              ApplyCameras(*scene);
                              rs->Render(scene);
                          });
                          rs->SetShadowEnabled(true);
                          t.push_back(bare);
                          t.push_back(TimeCall([&]() { rs->RenderStencilShadows(); }));
                          t.push_back(TimeCall([&]() { map->Render(scene); }));
                      });
                const char* const steadyNames[4]
                    = { "main pass without shadows", "shadow volumes", "overview map", nullptr };
                shadowsWithinTarget = row("forward+shadows", steady, steadyNames) <= kShadowsTarget
                    && shadowsWithinTarget;

                // The frame after a furniture moved: its volume is built again from its 10 000
                // faces.
                int step = 0;
                const Timed afterMove
                    = TimeAgainstFloor(frames, 2, floor, *scene, [&](std::vector<double>& t) {
                          moved->SetPosition(movedHome + CVector3(float(++step % 2), 0.0f, 0.0f));
                          t.push_back(TimeCall([&]() { DrawFrame(*scene, *rs, *map); }));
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
                          t.push_back(TimeCall([&]() { DrawFrame(*scene, *rs, *map); }));
                          ApplyCameras(*scene);
                          rs->PrepareQualityPath();
                          t.push_back(TimeCall([&]() { rs->ReflectionPass(); }));
                          t.push_back(TimeCall([&]() { rs->ShadowMapPass(); }));
                          t.push_back(TimeCall([&]() { rs->GBufferSSAOPass(); }));
                          t.push_back(TimeCall([&]() { rs->LightingPass(); }));
                      });
                const char* const qualityNames[4] = { "reflection", "shadow map + blur",
                    "G-buffer + ambient occlusion", "lighting + see-through" };
                const double qualityRatio = row("quality", quality, qualityNames);
                if (pose.walkThrough)
                    qualityWithinGoal = qualityRatio <= kQualityWalkGoal;
                if (rs->GetLastPath() != RenderPath::Deferred)
                    std::printf("quality path unavailable: %s\n",
                        rs->GetQualityProblem().toLocal8Bit().constData());
                rs->SetRenderMode(RenderSetting::kSpeed);
            }
            std::printf(
                "\nframe = main pass + overview map; ratio = frame median / floor median; "
                "forward with shadows %.0fx (%s); goal: quality walk-through at most %.0fx (%s)\n",
                kShadowsTarget, shadowsWithinTarget ? "met" : "NOT met", kQualityWalkGoal,
                qualityWithinGoal ? "met" : "NOT met");
        }

        scene->ClearObjects();
        home.reset();
    }

    // The XML benchmark's project in each mode, as a user meets it after opening it: the whole
    // frame with the map, against the floor and against the speed frame of the same pose.
    if (projectPart) {
        std::unique_ptr<BenchGridProject> project = BuildBenchGridProject();
        const float px = project->centreX, pz = project->centreZ;
        const int projectFrames = std::max(3, frames / 10);
        const int projectWarmUp = 2;
        std::printf("\nXML benchmark project: %zu walls, %zu furniture, %d scene objects; %d "
                    "frames per pose after %d warm-up\n",
            project->model->GetWalls().size(), project->model->GetFurniture().size(),
            scene->GetObjectCount(), projectFrames, projectWarmUp);
        const Pose projectPoses[] = {
            { "plan", CScene::kPlanView, CVector3(px, 1000, pz), CVector3(px, 0, pz), false },
            { "orbit", CScene::kOrbitView, CVector3(px - 4000, 5000, pz + 7000),
                CVector3(px, 0, pz), false },
            { "walk-through", CScene::kWalkThroughView, CVector3(60, 170, 200),
                CVector3(2000, 150, 200), true },
        };
        std::printf("%-13s %-16s %9s %9s %9s %9s %8s\n", "pose", "mode", "frame min", "frame med",
            "frame max", "floor med", "ratio");
        double qualityWalkRatio = 0.0;
        for (const Pose& pose : projectPoses) {
            usePose(pose);
            FloorPass floor(DrawnObjects(*scene, pose.walkThrough));
            double speedMedian = 0.0;
            const struct
            {
                const char* name;
                int renderMode;
                bool shadows;
                bool moving; // the eye nudged every frame, as in the moving rows above
            } modes[] = {
                { "speed", RenderSetting::kSpeed, false, false },
                { "speed moving", RenderSetting::kSpeed, false, true },
                { "speed+shadows", RenderSetting::kSpeed, true, false },
                { "quality", RenderSetting::kQuality, false, false },
            };
            for (const auto& mode : modes) {
                if (walkOnly)
                    break;
                if ((mode.renderMode == RenderSetting::kQuality
                        && pose.viewMode == CScene::kPlanView)
                    || (speedOnly && (mode.shadows || mode.renderMode != RenderSetting::kSpeed)))
                    continue;
                rs->SetRenderMode(mode.renderMode);
                rs->SetShadowEnabled(mode.shadows);
                if (mode.shadows) {
                    // The workers' face data first, as the application waits for it once.
                    DrawFrame(*scene, *rs, *map);
                    QDeadlineTimer patience(300000);
                    while (rs->GetShadowThreadCount() > 0 && !patience.hasExpired()) {
                        QCoreApplication::processEvents();
                        QThread::msleep(1);
                    }
                }
                const bool quality = mode.renderMode == RenderSetting::kQuality;
                std::vector<double> all;
                int frame = 0;
                const Timed t = TimeAgainstFloor(
                    projectFrames, quality ? 6 : 1, floor, *scene,
                    [&](std::vector<double>& times) {
                        if (mode.moving) {
                            const CVector3 nudge(MovingOffset(frame++), 0.0f, 0.0f);
                            scene->GetCurrentCamera()->SetEyeLookAt(
                                pose.eye + nudge, pose.lookAt + nudge);
                        }
                        times.push_back(TimeCall([&]() { DrawFrame(*scene, *rs, *map); }));
                        all.push_back(times.back());
                        if (!quality)
                            return;
                        ApplyCameras(*scene);
                        rs->PrepareQualityPath();
                        times.push_back(TimeCall([&]() { rs->ReflectionPass(); }));
                        times.push_back(TimeCall([&]() { rs->ShadowMapPass(); }));
                        times.push_back(TimeCall([&]() { rs->GBufferSSAOPass(); }));
                        times.push_back(TimeCall([&]() { rs->LightingPass(); }));
                        times.push_back(TimeCall([&]() { map->Render(scene); }));
                    },
                    projectWarmUp);
                usePose(pose);
                if (!mode.shadows && !mode.moving && mode.renderMode == RenderSetting::kSpeed)
                    speedMedian = t.parts[0];
                if (quality && pose.walkThrough && t.floor > 0.0)
                    qualityWalkRatio = t.parts[0] / t.floor;
                const double best = *std::min_element(all.begin(), all.end());
                const double worst = *std::max_element(all.begin(), all.end());
                std::printf("%-13s %-16s %9.1f %9.1f %9.1f %9.1f %7.2fx", pose.name, mode.name,
                    best, t.parts[0], worst, t.floor, t.floor > 0.0 ? t.parts[0] / t.floor : 0.0);
                if (speedMedian > 0.0
                    && (mode.shadows || mode.moving || mode.renderMode != RenderSetting::kSpeed))
                    std::printf("  = %.2fx speed", t.parts[0] / speedMedian);
                std::printf("\n");
                if (quality)
                    std::printf("%-13s %-16s passes: reflection %.1f; shadow map + blur %.1f; "
                                "G-buffer + ambient occlusion %.1f; lighting + see-through "
                                "%.1f; overview map %.1f\n",
                        "", "", t.parts[1], t.parts[2], t.parts[3], t.parts[4], t.parts[5]);
                if (!snapshots.isEmpty()) {
                    // The timing loop ends with the floor pass: the mode's own frame first.
                    DrawFrame(*scene, *rs, *map);
                    view->Save(snapshots
                        + QStringLiteral("/project-%1-%2.png")
                              .arg(QLatin1String(pose.name), QLatin1String(mode.name)));
                }
            }
            rs->SetRenderMode(RenderSetting::kSpeed);
            rs->SetShadowEnabled(false);
        }
        if (!walkOnly)
            std::printf(
                "\nframe = main pass + overview map (ms); frame min and max include the warm-up, "
                "where a mode's first frame makes its programs and targets; goal: quality "
                "walk-through at most %.0fx the floor: %.2fx, %s\n",
                kQualityWalkGoal, qualityWalkRatio,
                qualityWalkRatio > 0.0 && qualityWalkRatio <= kQualityWalkGoal ? "met" : "NOT met");

        // At walking speed: the map follows the camera every frame over the whole design.
        std::printf("\nat walking speed, speed mode: %.0f units a frame around a square of %.0f, "
                    "%d frames after %d warm-up (ms)\n",
            kWalkStep, kWalkSide, kWalkFrames, kWarmUpFrames);
        std::printf("%-13s %9s %9s %9s %9s %9s %9s %8s %8s %9s\n", "move", "frame avg", "frame p95",
            "frame max", "bare avg", "bare p95", "bare max", "avg", "p95", "pictures");
        bool walkWithinGoal = true;
        rs->SetRenderMode(RenderSetting::kSpeed);
        rs->SetShadowEnabled(false);
        for (const Pose& pose : projectPoses) {
            if (pose.viewMode == CScene::kOrbitView || editOnly)
                continue;
            usePose(pose);
            const bool walking = pose.viewMode == CScene::kWalkThroughView;
            std::vector<double> frameTimes, bareTimes;
            std::vector<CObject*> floorObjects;
            std::unique_ptr<FloorPass> floor;
            long long pictures = 0;
            for (int i = -kWarmUpFrames; i < kWalkFrames; ++i) {
                const WalkPoint p = WalkAt(px, pz, i);
                if (walking) {
                    const CVector3 eye(p.at.x, pose.eye.y, p.at.z);
                    scene->GetCurrentCamera()->SetEyeLookAt(
                        eye, eye + p.heading * 1000.0f + CVector3(0, -20, 0));
                } else {
                    scene->GetCurrentCamera()->SetEyeLookAt(
                        CVector3(p.at.x, pose.eye.y, p.at.z), CVector3(p.at.x, 0, p.at.z));
                }
                const double frameTime = TimeCall([&]() { DrawFrame(*scene, *rs, *map); });
                // The bare pass over what this frame's main pass drew (built again, untimed,
                // when that changed).
                std::vector<CObject*> drawn = DrawnObjects(*scene, pose.walkThrough);
                if (!floor || drawn != floorObjects) {
                    floor.reset();
                    floor = std::make_unique<FloorPass>(drawn);
                    floorObjects = std::move(drawn);
                }
                const double bareTime = TimeCall([&]() { floor->Draw(*scene); });
                if (i < 0)
                    continue;
                // The map's own statistics: what it sent to GL in this frame.
                pictures += map->GetFrameStatistics().triangles > 2 ? 1 : 0;
                frameTimes.push_back(frameTime);
                bareTimes.push_back(bareTime);
            }
            usePose(pose);
            const Spread frame = SpreadOf(frameTimes);
            const Spread bare = SpreadOf(bareTimes);
            const double meanRatio = bare.mean > 0.0 ? frame.mean / bare.mean : 0.0;
            const double p95Ratio = bare.p95 > 0.0 ? frame.p95 / bare.p95 : 0.0;
            walkWithinGoal = walkWithinGoal && meanRatio <= kWalkGoal && p95Ratio <= kWalkGoal;
            std::printf("%-13s %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %7.2fx %7.2fx %9lld\n",
                walking ? "walk" : "plan pan", frame.mean, frame.p95, frame.max, bare.mean,
                bare.p95, bare.max, meanRatio, p95Ratio, pictures);
        }
        std::printf(
            "\nframe = main pass + overview map; bare = one vertex-buffer pass over the "
            "triangles the frame's main pass drew; avg and p95 = frame / bare; pictures "
            "= timed frames in which the map drew the home again; goal: avg and p95 at most "
            "%.1fx: %s\n",
            kWalkGoal, walkWithinGoal ? "met" : "NOT met");

        EditThenMove(*scene, *rs, *map, *project, projectPoses[0], projectPoses[2], usePose);
        scene->ClearObjects();
    }

    if (glGetError() != GL_NO_ERROR)
        std::printf("GL error pending at the end\n");

    // GL objects go while the context is current.
    rs->SetWalkThroughFlagSource(nullptr);
    rs->ReleaseGL();
    map->ReleaseGL();
    scene->Reset();
    view.reset();
    context.doneCurrent();
    return 0;
}
