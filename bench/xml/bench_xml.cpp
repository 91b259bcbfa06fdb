// Saves and loads a generated project: a 16 x 16 grid of rooms (about 500 walls, a door in every
// third wall) and 1000 furniture sharing ten models. Load = both loader threads plus the commit on
// this thread (rooms rebuilt), as the application does it; it is compared with tinyxml2 parsing
// the same file alone. Models come in two sizes: one triangle (model reading nearly excluded)
// and about 1900 triangles (model reading included).

#include "building/DataModel.h"
#include "building/Wall.h"
#include "core/Globals.h"
#include "models/support/Chunk3dsBuilder.h"
#include "platform/MemoryTuning.h"
#include "projectfiles/FurnitureXMLStrategy.h"
#include "projectfiles/GridDesign.h"
#include "projectfiles/XMLLoaderThreads.h"
#include "projectfiles/XMLProject.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <tinyxml2.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kCells = 16;
constexpr int kCellSize = 400;
constexpr int kFurniture = 1000;
constexpr int kModels = 10;

QByteArray GridModel(int side)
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
    return Build3ds::File([&](Chunk3dsBuilder& b) { Build3ds::Mesh(b, "part", vertices, faces); });
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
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

struct Phases
{
    double preLoad = 0.0; // parse and view centre on this thread
    double wallsFirst = 0.0; // first and last element the walls thread reached
    double wallsLast = 0.0;
    double furnitureFirst = 0.0;
    double furnitureLast = 0.0;
    double threads = 0.0; // preLoad until both loaders reported
    double commit = 0.0;
    double done = 0.0; // committed, threads asked to stop: the load as the window sees it
};

// Times of the first and last element a loader thread reached, from the element hook.
struct ElementClock
{
    const QElapsedTimer* timer = nullptr;
    std::atomic<qint64> first { -1 };
    std::atomic<qint64> last { -1 };

    void Tick()
    {
        const qint64 now = timer->nsecsElapsed();
        qint64 none = -1;
        first.compare_exchange_strong(none, now);
        last.store(now);
    }
};

bool Load(CDataModel& model, const QString& path, size_t& walls, size_t& furniture, Phases& phases)
{
    QElapsedTimer timer;
    timer.start();
    WALLLoaderThread wallLoader(path, 1, &model);
    FurnitureLoaderThread furnitureLoader(path, 1, &model);
    ElementClock wallClock, furnitureClock;
    wallClock.timer = furnitureClock.timer = &timer;
    wallLoader.SetElementHook([&wallClock] { wallClock.Tick(); });
    furnitureLoader.SetElementHook([&furnitureClock] { furnitureClock.Tick(); });
    // Waits as the main window's busy dialog does: in an event loop that the results end.
    QEventLoop loop;
    int done = 0;
    bool failed = false;
    const auto finished = [&] {
        if (++done == 2)
            loop.quit();
    };
    const auto failure = [&] {
        failed = true;
        loop.quit();
    };
    QObject::connect(&wallLoader, &WALLLoaderThread::WallLoadSuccess, &loop, finished);
    QObject::connect(
        &furnitureLoader, &FurnitureLoaderThread::FurnitureLoadSuccess, &loop, finished);
    QObject::connect(&wallLoader, &WALLLoaderThread::WallLoadFailed, &loop, failure);
    QObject::connect(&furnitureLoader, &FurnitureLoaderThread::FurnitureLoadFailed, &loop, failure);
    if (!wallLoader.preLoad(path))
        return false;
    phases.preLoad = timer.nsecsElapsed() / 1e6;
    wallLoader.start(QThread::HighestPriority);
    furnitureLoader.start(QThread::HighestPriority);
    loop.exec();
    if (failed)
        return false;
    phases.threads = timer.nsecsElapsed() / 1e6;
    phases.wallsFirst = wallClock.first.load() / 1e6;
    phases.wallsLast = wallClock.last.load() / 1e6;
    phases.furnitureFirst = furnitureClock.first.load() / 1e6;
    phases.furnitureLast = furnitureClock.last.load() / 1e6;
    // As the application does it: the batches are taken and committed, then the threads are
    // asked to stop; they free the parsed file on their own, and the window goes on. The load
    // ends there; the threads are waited for when they go out of scope.
    XMLProjectBatch batch;
    wallLoader.TakeBatch(batch);
    furnitureLoader.TakeBatch(batch);
    XMLLoadReport report;
    QElapsedTimer commitTimer;
    commitTimer.start();
    const bool committed = CommitXMLProject(model, batch, path, report);
    phases.commit = commitTimer.nsecsElapsed() / 1e6;
    wallLoader.RequestStop();
    furnitureLoader.RequestStop();
    phases.done = timer.nsecsElapsed() / 1e6;
    walls = model.GetWalls().size();
    furniture = model.GetFurniture().size();
    return committed;
}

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

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    KeepFreedMemoryForReuse(); // as the application starts
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QTemporaryDir folder;
    g_szCurrentPath = folder.path();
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
    const QString path = folder.path() + QStringLiteral("/bench.xml");
    WriteFile(path, text);
    std::printf("project: %zu walls, %zu furniture, %zu rooms, %lld bytes\n",
        model.GetWalls().size(), model.GetFurniture().size(), model.GetRooms().size(),
        static_cast<long long>(text.size()));
    model.Clear();

    std::vector<double> parseMs;
    for (int r = 0; r < runs; ++r)
        parseMs.push_back(BareParseMs(path));
    const double parse = Median(parseMs);
    std::printf("save (build + print): %.2f ms\n", Median(saveMs));
    std::printf("tinyxml2 parse alone: %.2f ms\n", parse);

    const struct
    {
        const char* name;
        int side;
    } sizes[] = { { "1-triangle models", 2 }, { "1922-triangle models", 32 } };
    const bool lightOnly = argc > 2 && std::strcmp(argv[2], "light") == 0;
    for (const auto& size : sizes) {
        if (lightOnly && size.side > 2)
            continue;
        const QByteArray model3ds = GridModel(size.side);
        for (int m = 0; m < kModels; ++m) {
            const QString base = folder.path() + QStringLiteral("/model/m%1/m%1").arg(m);
            WriteFile(base + QStringLiteral(".3ds"), model3ds);
            WriteFile(base + QStringLiteral(".json"),
                QStringLiteral(
                    "{\"id\": \"m%1\", \"name\": \"item\", \"len\": 1200, \"width\": 600, "
                    "\"height\": 800}")
                    .arg(m)
                    .toUtf8());
        }
        std::vector<double> loadMs, threadMs, commitMs, preLoadMs, wallsFirstMs, wallsLastMs,
            furnitureFirstMs, furnitureLastMs, ratios;
        size_t walls = 0;
        size_t furniture = 0;
        for (int r = 0; r < runs; ++r) {
            // A bare parse right before each load: on a shared machine the speed drifts, and
            // the ratio of neighbouring runs follows the load's own cost.
            const double bare = BareParseMs(path);
            Phases phases;
            if (!Load(model, path, walls, furniture, phases)) {
                std::printf("load failed\n");
                return 1;
            }
            loadMs.push_back(phases.done);
            ratios.push_back(loadMs.back() / bare);
            threadMs.push_back(phases.threads);
            preLoadMs.push_back(phases.preLoad);
            wallsFirstMs.push_back(phases.wallsFirst);
            wallsLastMs.push_back(phases.wallsLast);
            furnitureFirstMs.push_back(phases.furnitureFirst);
            furnitureLastMs.push_back(phases.furnitureLast);
            commitMs.push_back(phases.commit);
            model.Clear();
            QCoreApplication::processEvents(); // drop the material records of the cleared load
        }
        // Where the threads' time goes: each step once more on this thread.
        {
            QElapsedTimer step;
            step.start();
            QString error;
            tinyxml2::XMLDocument document;
            ParseXMLProjectFile(path, document, error);
            const double parsed = step.nsecsElapsed() / 1e6;
            step.restart();
            WallXMLStrategy wallStrategy(model);
            wallStrategy.load(document.RootElement());
            const double wallsMs = step.nsecsElapsed() / 1e6;
            step.restart();
            RoomXMLStrategy roomStrategy(model);
            roomStrategy.load(document.RootElement());
            const double roomsMs = step.nsecsElapsed() / 1e6;
            step.restart();
            FurnitureXMLStrategy furnitureStrategy(model);
            furnitureStrategy.load(document.RootElement());
            const double furnitureMs = step.nsecsElapsed() / 1e6;
            step.restart();
            wallStrategy.Walls().clear();
            furnitureStrategy.Furniture().clear();
            std::printf("    single thread: parse %.2f, walls %.2f, rooms %.2f, furniture %.2f, "
                        "freeing %.2f ms\n",
                parsed, wallsMs, roomsMs, furnitureMs, step.nsecsElapsed() / 1e6);
            model.Clear();
        }
        const double load = Median(loadMs);
        std::printf("load (parse + build + commit), %s: %.2f ms = %.2fx parse (%zu walls, %zu "
                    "furniture); median of per-run ratios (bare parse just before) %.2fx\n",
            size.name, load, load / parse, walls, furniture, Median(ratios));
        std::printf(
            "    threads (parse + build, two threads): %.2f ms, commit on this thread: %.2f ms\n",
            Median(threadMs), Median(commitMs));
        std::printf("    from the start: preLoad done %.2f; walls thread elements %.2f to %.2f; "
                    "furniture thread elements %.2f to %.2f ms\n",
            Median(preLoadMs), Median(wallsFirstMs), Median(wallsLastMs), Median(furnitureFirstMs),
            Median(furnitureLastMs));
    }
    SetWallIdSource(nullptr);
    g_pDataModel = nullptr;
    return 0;
}
