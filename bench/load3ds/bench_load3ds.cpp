// Loads 3DS files many times with our loader, lib3ds (raw chunk reading) and assimp (joined
// vertices and smooth normals), and prints median thread CPU ms per model, MB/s and our time
// relative to each (per file the median of each round's ratio; goals <= 0.3x lib3ds and
// <= 0.06x assimp).
// Usage: bench_load3ds [--only-ours] <file.3ds>...   Timing only: nothing here is a test.
// --only-ours skips the references (for profiling our loader alone).
#include "../BenchTiming.h"
#include "core/HomeObject.h"
#include "models/LoadHomeObject3ds.h"
#include "platform/MemoryTuning.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>

#include <QFileInfo>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Every round's samples of each loader, the loaders taking turns.
BenchTiming::Samples Measure(const std::vector<std::function<std::size_t()>>& loaders,
    std::vector<std::size_t>& results, double seconds = 3.0, int minRounds = 15)
{
    results.assign(loaders.size(), 0);
    std::vector<std::function<void()>> calls;
    for (std::size_t i = 0; i < loaders.size(); ++i)
        calls.push_back([&loaders, &results, i] { results[i] = loaders[i](); });
    return BenchTiming::TakeTurnSamples(calls, seconds, minRounds, 1.0);
}

std::size_t LoadOurs(const QString& path)
{
    CHomeObject object;
    LoadHomeObjectFrom3ds(&object, path);
    std::size_t indices = 0;
    for (const auto& entry : object.GetIndexLists())
        indices += entry.second.size();
    return indices / 3;
}

std::size_t LoadLib3ds(const std::string& path)
{
    Lib3dsFile* file = lib3ds_file_load(path.c_str());
    if (!file)
        return 0;
    std::size_t faces = 0;
    for (Lib3dsMesh* mesh = file->meshes; mesh; mesh = mesh->next)
        faces += mesh->faces;
    lib3ds_file_free(file);
    return faces;
}

std::size_t LoadAssimp(Assimp::Importer& importer, const std::string& path)
{
    const aiScene* scene
        = importer.ReadFile(path, aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals);
    if (!scene)
        return 0;
    std::size_t faces = 0;
    for (unsigned i = 0; i < scene->mNumMeshes; ++i)
        faces += scene->mMeshes[i]->mNumFaces;
    importer.FreeScene();
    return faces;
}

} // namespace

int main(int argc, char** argv)
{
    // The application's allocator settings, for all three readers alike.
    KeepFreedMemoryForReuse();
    int first = 1;
    const bool onlyOurs = argc > 1 && std::string(argv[1]) == "--only-ours";
    if (onlyOurs)
        ++first;
    if (argc <= first) {
        std::fprintf(stderr, "usage: %s [--only-ours] file.3ds...\n", argv[0]);
        return 2;
    }
    // Our loader's repair notes and missing-texture lines are not what is measured.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    Assimp::Importer importer;

    std::printf("%-36s %9s %8s | %9s %8s | %9s %8s | %9s %8s | %8s %8s\n", "file", "KiB", "faces",
        "ours ms", "MB/s", "lib3ds ms", "MB/s", "assimp ms", "MB/s", "/lib3ds", "/assimp");
    double totalOurs = 0, totalLib3ds = 0, totalAssimp = 0;
    for (int i = first; i < argc; ++i) {
        const std::string path = argv[i];
        const QString qpath = QString::fromLocal8Bit(argv[i]);
        const double megabytes = double(QFileInfo(qpath).size()) / (1024.0 * 1024.0);
        std::vector<std::function<std::size_t()>> loaders = { [&] { return LoadOurs(qpath); } };
        if (!onlyOurs) {
            loaders.push_back([&] { return LoadLib3ds(path); });
            loaders.push_back([&] { return LoadAssimp(importer, path); });
        }
        std::vector<std::size_t> faces;
        BenchTiming::Samples samples;
        try {
            samples = Measure(loaders, faces);
        } catch (const std::exception& e) {
            std::printf("%s: our loader failed: %s\n", path.c_str(), e.what());
            continue;
        }
        std::vector<double> ms;
        for (const std::vector<double>& cpu : samples.cpu)
            ms.push_back(BenchTiming::Median(cpu));
        const double ours = ms[0];
        const std::size_t facesOurs = faces[0];
        if (onlyOurs) {
            std::printf("%-36s %9.1f %8zu | %9.3f %8.1f\n", path.c_str(), megabytes * 1024.0,
                facesOurs, ours, megabytes / (ours / 1000.0));
            continue;
        }
        const double lib3ds = ms[1];
        const double assimp = ms[2];
        const std::size_t facesLib3ds = faces[1];
        const std::size_t facesAssimp = faces[2];
        totalOurs += ours;
        totalLib3ds += lib3ds;
        totalAssimp += assimp;
        const std::string name = QFileInfo(qpath).fileName().toStdString();
        std::printf("%-36s %9.1f %8zu | %9.3f %8.1f | %9.3f %8.1f | %9.3f %8.1f | %7.2fx %7.2fx\n",
            name.c_str(), megabytes * 1024.0, facesOurs, ours, megabytes / (ours / 1000.0), lib3ds,
            megabytes / (lib3ds / 1000.0), assimp, megabytes / (assimp / 1000.0),
            BenchTiming::MedianRatio(samples, 0, 1), BenchTiming::MedianRatio(samples, 0, 2));
        if (facesOurs != facesLib3ds || facesOurs != facesAssimp) {
            std::printf("%-36s faces read: ours %zu, lib3ds %zu, assimp %zu\n", "", facesOurs,
                facesLib3ds, facesAssimp);
        }
    }
    std::printf("%-36s %9s %8s | %9.3f %8s | %9.3f %8s | %9.3f %8s | %7.2fx %7.2fx\n", "all files",
        "", "", totalOurs, "", totalLib3ds, "", totalAssimp, "", totalOurs / totalLib3ds,
        totalOurs / totalAssimp);
    return 0;
}
