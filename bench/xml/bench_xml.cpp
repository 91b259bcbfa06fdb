// Saves and opens a generated project: a 16 x 16 grid of rooms (about 500 walls, a door in every
// third wall) and 1000 furniture sharing ten textured models. The open is the application's own
// (ProjectCommands::loadXML with the 3D view for its texture pass) and is compared with tinyxml2
// reading and parsing the same file alone, in the same process with the same allocator settings.
// Models come in two sizes: one triangle (model reading nearly excluded) and about 1900
// triangles (model reading included); each has a 512 x 512 texture picture beside it.

#include "building/DataModel.h"
#include "building/Wall.h"
#include "core/Globals.h"
#include "editing/GLWidget.h"
#include "models/support/Chunk3dsBuilder.h"
#include "platform/GLContext.h"
#include "platform/MemoryTuning.h"
#include "projectfiles/GridDesign.h"
#include "projectfiles/XMLProject.h"
#include "render/RenderResources.h"
#include "render/Scene.h"
#include "shell/ProjectCommands.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <tinyxml2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib> // defines __GLIBC__ on glibc systems
#include <cstring>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr int kCells = 16;
constexpr int kCellSize = 400;
constexpr int kFurniture = 1000;
constexpr int kModels = 10;
// Reopens of one project over which memory in use must stay flat.
constexpr int kReopens = 15;

// A side x side grid of vertices, every face of the one material "skin", textured with the
// picture beside the model.
QByteArray GridModel(int side, const std::string& picture)
{
    Build3ds::Vertices vertices;
    Build3ds::Faces faces;
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
            vertices.push_back({ float(i), float(j), float((i * j) % 7) });
    for (int i = 0; i + 1 < side; ++i) {
        for (int j = 0; j + 1 < side; ++j) {
            const auto v = [side](int a, int b) { return std::uint16_t(a * side + b); };
            faces.push_back({ v(i, j), v(i + 1, j), v(i, j + 1) });
            faces.push_back({ v(i + 1, j), v(i + 1, j + 1), v(i, j + 1) });
        }
    }
    std::vector<std::array<float, 2>> uvs;
    for (const auto& v : vertices)
        uvs.push_back({ v[0] / float(side), v[1] / float(side) });
    std::vector<std::uint16_t> all(faces.size());
    for (size_t f = 0; f < faces.size(); ++f)
        all[f] = std::uint16_t(f);
    return Build3ds::File([&](Chunk3dsBuilder& b) {
        Build3ds::Material(b, "skin", picture);
        b.Begin(0x4000).Text("part").Begin(0x4100).Vertices(vertices).Mapping(uvs);
        b.BeginFaces(faces).FaceMaterials("skin", all).End();
        b.End().End();
    });
}

// A 512 x 512 picture of stripes, stored as JPEG as catalogue pictures are.
QByteArray Picture(int seed)
{
    QImage image(512, 512, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int i = 0; i < 16; ++i)
        painter.fillRect(0, i * 32, 512, 32, QColor::fromHsv((seed * 37 + i * 11) % 360, 120, 200));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// The ten models with their pictures and descriptions, in the project's folder.
void WriteModels(const QString& folder, int side)
{
    for (int m = 0; m < kModels; ++m) {
        const QString base = folder + QStringLiteral("/model/m%1/m%1").arg(m);
        WriteFile(base + QStringLiteral(".3ds"),
            GridModel(side, QStringLiteral("m%1.jpg").arg(m).toStdString()));
        WriteFile(base + QStringLiteral(".jpg"), Picture(m));
        WriteFile(base + QStringLiteral(".json"),
            QStringLiteral("{\"id\": \"m%1\", \"name\": \"item\", \"len\": 1200, \"width\": "
                           "600, \"height\": 800}")
                .arg(m)
                .toUtf8());
    }
}

int NextId()
{
    return g_pDataModel->NextWallId();
}

void BuildProject(CDataModel& model)
{
    GridDesign grid;
    grid.cells = kCells;
    grid.cellSize = kCellSize;
    grid.furniture = kFurniture;
    grid.doorModel = [](int k) { return QStringLiteral("./model/m%1/m%1.3ds").arg(k % kModels); };
    grid.furnitureModel
        = [](int i) { return QStringLiteral("./model/m%1/m%1.3ds").arg(i % kModels); };
    BuildGridDesign(model, grid);
}

// One open as the application runs it: ProjectCommands::loadXML, the path of File > Open once a
// file is chosen: the file read, parsed and checked for missing models off the GUI thread behind
// the busy dialog, both loader threads, the commit on this thread, the texture pass in the 3D
// view's context. Times from the call, read off the load's own hooks.
struct Phases
{
    double readStart = -1.0; // the reader thread starts reading the file
    double threadsFirst = -1.0; // first and last element the loader threads reached
    double threadsLast = -1.0;
    double committed = -1.0; // the texture pass starts: everything is in the document
    double textured = -1.0; // the texture pass ends
    double done = -1.0; // loadXML returned: the window is the user's again
    double firstFrame = -1.0; // the next frame of the 3D view, showing the design
};

class Opener
{
public:
    Opener(CDataModel& model, GLWidget& view)
        : m_view(view)
        , m_commands(&m_window, [](const QString&) {})
    {
        m_commands.setDocument(&model);
        m_commands.setMessagePresenter([this](QWidget*, const ProjectMessage& message) {
            std::printf("message: %s %s\n", qPrintable(message.title), qPrintable(message.text));
            ++m_messages;
            return message.defaultButton;
        });
        m_commands.setGLContextMaker([this] {
            m_view.makeCurrent();
            return true;
        });
        m_commands.setLoaderElementHook([this] {
            const qint64 now = m_timer.nsecsElapsed();
            qint64 none = -1;
            m_first.compare_exchange_strong(none, now);
            m_last.store(now);
        });
        QObject::connect(&m_commands, &ProjectCommands::textureBusy, [this](bool busy) {
            (busy ? m_phases.committed : m_phases.textured) = Ms();
        });
    }

    bool Open(const QString& path, Phases& phases)
    {
        m_phases = Phases();
        m_first = -1;
        m_last = -1;
        m_messages = 0;
        SetProjectParseObserver([this](const QString&) { m_readStart = m_timer.nsecsElapsed(); });
        m_timer.start();
        const bool loaded = m_commands.loadXML(path);
        m_phases.done = Ms();
        const long long frames = m_view.GetFrameCount();
        while (m_view.GetFrameCount() == frames)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        m_phases.firstFrame = Ms();
        SetProjectParseObserver(nullptr);
        m_phases.readStart = m_readStart / 1e6;
        m_phases.threadsFirst = m_first.load() / 1e6;
        m_phases.threadsLast = m_last.load() / 1e6;
        phases = m_phases;
        return loaded && m_messages == 0;
    }

private:
    double Ms() const { return m_timer.nsecsElapsed() / 1e6; }

    GLWidget& m_view;
    QWidget m_window;
    ProjectCommands m_commands;
    QElapsedTimer m_timer;
    Phases m_phases;
    std::atomic<qint64> m_readStart { -1 };
    std::atomic<qint64> m_first { -1 };
    std::atomic<qint64> m_last { -1 };
    int m_messages = 0;
};

// Reading the file and parsing it with tinyxml2, nothing else.
double BareParseMs(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    tinyxml2::XMLDocument document;
    document.Parse(bytes.constData(), size_t(bytes.size()));
    return timer.nsecsElapsed() / 1e6;
}

// Resident memory of this process in MB.
double ResidentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0.0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / 1048576.0 : 0.0;
}

// What the allocator holds, in MB: in use by the program, and heaps in all (in use plus what
// they keep freed for reuse). Zero where the C library does not say.
struct HeapMb
{
    double inUse = 0.0;
    double heaps = 0.0;
};

HeapMb AllocatorMb()
{
    HeapMb held;
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    held.inUse = double(info.uordblks + info.hblkhd) / 1048576.0;
    held.heaps = double(info.arena + info.hblkhd) / 1048576.0;
#endif
    return held;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // As the application starts: the allocator settings hold for the open and the bare parse
    // alike, both in this process.
    KeepFreedMemoryForReuse();
    RequestCompatibilityContext();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const bool lightOnly = argc > 2 && std::strcmp(argv[2], "light") == 0;
    // Optional: a folder that receives the project with its models, to open in the application.
    const QString keep = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    QTemporaryDir temporary;
    const QString folder = keep.isEmpty() ? temporary.path() : keep;
    QDir().mkpath(folder);
    g_szCurrentPath = folder;
    // The view's shaders and sky box come from the application's resources, as in the
    // application's working folder: without them the view draws a cheaper frame than the user's.
    SetRenderResourceRoot(QStringLiteral(WENDMOOR_RESOURCES_DIR));
    CDataModel model;
    g_pDataModel = &model;
    SetWallIdSource(&NextId);

    BuildProject(model);
    std::vector<double> saveMs;
    QByteArray text;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        text = WriteXMLProject(model);
        saveMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    const QString path = folder + QStringLiteral("/bench.xml");
    WriteFile(path, text);
    const size_t objects = model.GetFurniture().size() + model.GetWalls().size();
    std::printf("project: %zu walls, %zu furniture, %zu rooms, %lld bytes\n",
        model.GetWalls().size(), model.GetFurniture().size(), model.GetRooms().size(),
        static_cast<long long>(text.size()));
    model.Clear();
    (void)objects;

    std::vector<double> parseMs;
    for (int r = 0; r < runs; ++r)
        parseMs.push_back(BareParseMs(path));
    std::printf("save (build + print): %.2f ms\n", Median(saveMs));
    std::printf("tinyxml2 parse alone (read + parse): %.2f ms\n", Median(parseMs));

    // The application's 3D view: the texture pass makes the models' textures in its context.
    GLWidget view;
    view.resize(1000, 700);
    view.show();
    {
        QElapsedTimer shown;
        shown.start();
        while (view.GetFrameCount() == 0 && shown.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    Opener opener(model, view);

    const struct
    {
        const char* name;
        int side;
    } sizes[] = { { "1-triangle models", 2 }, { "1922-triangle models", 32 } };
    for (const auto& size : sizes) {
        if (lightOnly && size.side > 2)
            continue;
        WriteModels(folder, size.side);
        std::vector<double> openMs, ratios, readMs, threadsMs, commitMs, textureMs, frameMs,
            throughFrameMs;
        size_t walls = 0;
        size_t furniture = 0;
        size_t sceneObjects = 0;
        // Resident memory before the first open and with each open's design in the document.
        const double residentBefore = ResidentMb();
        std::vector<double> residentOpen;
        std::vector<HeapMb> heapsOpen;
        // The first open and kReopens more at least, for the memory rows.
        const int opens = std::max(runs, kReopens + 1);
        for (int r = 0; r < opens; ++r) {
            // A bare parse right before each open: on a shared machine the speed drifts, and
            // the ratio of neighbouring runs follows the open's own cost.
            const double bare = BareParseMs(path);
            Phases phases;
            if (!opener.Open(path, phases)) {
                std::printf("open failed\n");
                return 1;
            }
            walls = model.GetWalls().size();
            furniture = model.GetFurniture().size();
            sceneObjects = size_t(CScene::GetInstance()->GetObjectCount());
            openMs.push_back(phases.done);
            ratios.push_back(phases.done / bare);
            readMs.push_back(phases.readStart);
            threadsMs.push_back(phases.threadsLast);
            commitMs.push_back(phases.committed);
            textureMs.push_back(phases.textured - phases.committed);
            frameMs.push_back(phases.firstFrame - phases.done);
            throughFrameMs.push_back(phases.firstFrame);
            residentOpen.push_back(ResidentMb());
            heapsOpen.push_back(AllocatorMb());
            model.Clear();
            QCoreApplication::processEvents(); // drop the material records of the cleared load
        }
        // Each run's open divided by the bare parse taken just before it: both then meet the
        // same load on the machine.
        std::printf("open as the application runs it, %s: %.2fx parse (median of per-run "
                    "ratios; goal %s), %.2f ms (%zu walls, %zu furniture, %zu scene objects)\n",
            size.name, Median(ratios), size.side > 2 ? "open <= 150 ms" : "<= 15x",
            Median(openMs), walls, furniture, sceneObjects);
        std::printf("    from the call: reading starts %.2f, loader threads' last element %.2f, "
                    "committed %.2f; texture pass %.2f; the next frame of the view %.2f ms "
                    "later\n",
            Median(readMs), Median(threadsMs), Median(commitMs), Median(textureMs),
            Median(frameMs));
        // As the user sees it: from the call until the view has painted the design once.
        std::printf("    open through its first frame: %.2f ms (median of %zu opens)\n",
            Median(throughFrameMs), throughFrameMs.size());
        std::printf("    allocator in use with the design open, MB, open by open:");
        for (const HeapMb& held : heapsOpen)
            std::printf(" %.1f", held.inUse);
        std::printf("\n    in use over %zu reopens: %+.1f MB (last open against the first)\n",
            heapsOpen.size() - 1, heapsOpen.back().inUse - heapsOpen.front().inUse);
        if (residentOpen.size() >= 2) {
            std::printf("    memory with the design open: +%.1f MB after the first open (goal <= "
                        "+100 MB); last open %+.1f MB against the second\n",
                residentOpen.front() - residentBefore, residentOpen.back() - residentOpen[1]);
            // A growth of the heaps with the memory in use unchanged is memory kept freed.
            std::printf("    allocator, last open against the second: in use %+.1f MB, heaps "
                        "%+.1f MB\n",
                heapsOpen.back().inUse - heapsOpen[1].inUse,
                heapsOpen.back().heaps - heapsOpen[1].heaps);
        }
    }
    SetWallIdSource(nullptr);
    g_pDataModel = nullptr;
    return 0;
}
