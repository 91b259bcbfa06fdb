// A furniture item with a 5 MB package dropped onto the view, downloaded from the catalogue
// service running in this process, unpacked and placed, timed from the drop to the placed piece;
// beside it libcurl makes the same requests into the same kind of files. The download road is
// the drop to the package's last byte (description, sizes, ten parts); unpacking with gathering
// and placing (model and texture load) follow it and are also timed on their own. The longest pass
// of the GUI loop between the drop and the placed piece shows how long the view stood still. A
// first pass of both warms up and is not counted. Last, the picture's mipmap levels are uploaded
// into fresh memory as the placement uploads them, beside their storage made alone and then
// filled, to show which step the upload's time is in.

#include "CurlRoad.h"
#include "DemoModel.h"
#include "ZipPack.h"

#include "building/DataModel.h"
#include "building/Furniture.h"
#include "building/Wall.h"
#include "catalogue/CatalogueAddress.h"
#include "catalogue/DownloadControl.h"
#include "catalogue/ZipUnpack.h"
#include "core/GL.h"
#include "core/Globals.h"
#include "editing/FloatBarStyle.h"
#include "editing/GLWidget.h"
#include "models/TextureLevels.h"
#include "models/TexturePicture.h"
#include "models/Utils.h"
#include "platform/GLContext.h"
#include "platform/MemoryTuning.h"
#include "render/AutoMapRenderSystem.h"
#include "render/ImidientlyRS.h"
#include "render/RenderResources.h"
#include "render/Scene.h"
#include "support/LocalCatalogueService.h"

#include <QApplication>
#include <QBuffer>
#include <QChildEvent>
#include <QDir>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QTemporaryDir>
#include <QWindow>

#include <curl/curl.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Calls back with the view's download control the moment the view adopts it, before its thread
// starts: a fast download can end before the GUI loop would let the benchmark see the control.
class AdoptedControl : public QObject
{
public:
    explicit AdoptedControl(std::function<void(DownloadControl*)> adopted)
        : m_adopted(std::move(adopted))
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            if (auto* control = qobject_cast<DownloadControl*>(static_cast<QChildEvent*>(event)->child()))
                m_adopted(control);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(DownloadControl*)> m_adopted;
};

const QString kId = QStringLiteral("4242");

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// A 5 MB package: an armchair model in a folder with a photographic-noise texture that does not
// compress, as a maker's scanned fabric would.
QByteArray BuildPackage(const QString& scratch)
{
    DemoModel chair;
    chair.Material(QStringLiteral("cover"), QColor(150, 120, 90), QStringLiteral("fabric.jpg"));
    chair.Material(QStringLiteral("legs"), QColor(80, 60, 40));
    chair.Box(1, -380, -380, 0, -330, -330, 120).Box(1, 330, -380, 0, 380, -330, 120);
    chair.Box(1, -380, 330, 0, -330, 380, 120).Box(1, 330, 330, 0, 380, 380, 120);
    chair.Box(0, -400, -400, 120, 400, 400, 420).Box(0, -400, 220, 420, 400, 400, 850);
    chair.Box(0, -400, -400, 420, -250, 400, 640).Box(0, 250, -400, 420, 400, 400, 640);
    QImage noise(2100, 2100, QImage::Format_RGB32);
    quint32 state = 12345;
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            noise.setPixel(x, y, qRgb(int(state & 0xff), int((state >> 8) & 0xff), int((state >> 16) & 0xff)));
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "JPG", 95);
    const QString path = scratch + QStringLiteral("/package.zip");
    {
        ZipPack zip(path);
        zip.AddFolder("models/");
        zip.AddFile("models/armchair.3ds", Write3ds(chair));
        zip.AddFile("models/fabric.jpg", jpeg, false);
        zip.Close();
    }
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// Runs the GUI loop until done; longestPass (when given) gets the longest single pass of the loop,
// the longest time the view could not answer the user.
bool Wait(const std::function<bool()>& done, double* longestPass = nullptr)
{
    QDeadlineTimer deadline(60000);
    QElapsedTimer pass;
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        pass.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (longestPass)
            *longestPass = std::max(*longestPass, pass.nsecsElapsed() / 1e6);
    }
    return true;
}

// Uploads the levels into a new texture name, kept (as a placed piece keeps its texture): with
// storage, the levels' storage is made first without texels and filled afterwards, each step
// timed on its own; without, each level is uploaded as the placement uploads it.
GLuint UploadLevels(
    const std::vector<QImage>& levels, bool storageFirst, double* storageMs, double* fillMs)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    QElapsedTimer timer;
    timer.start();
    if (storageFirst) {
        for (std::size_t level = 0; level < levels.size(); ++level)
            glTexImage2D(GL_TEXTURE_2D, GLint(level), 3, levels[level].width(),
                levels[level].height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glFinish();
        *storageMs = timer.nsecsElapsed() / 1e6;
        timer.restart();
    }
    for (std::size_t level = 0; level < levels.size(); ++level) {
        const QImage& image = levels[level];
        if (storageFirst)
            glTexSubImage2D(GL_TEXTURE_2D, GLint(level), 0, 0, image.width(), image.height(),
                GL_RGBA, GL_UNSIGNED_BYTE, image.constBits());
        else
            glTexImage2D(GL_TEXTURE_2D, GLint(level), 3, image.width(), image.height(), 0, GL_RGBA,
                GL_UNSIGNED_BYTE, image.constBits());
    }
    glFinish();
    *fillMs = timer.nsecsElapsed() / 1e6;
    glBindTexture(GL_TEXTURE_2D, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return name;
}

} // namespace

int main(int argc, char** argv)
{
    // As the application starts.
    KeepFreedMemoryForReuse();
    RequestCompatibilityContext();
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    curl_global_init(CURL_GLOBAL_DEFAULT);

    QTemporaryDir dir;
    const QString catalogue = dir.filePath(QStringLiteral("catalogue"));
    const QString appFolder = dir.filePath(QStringLiteral("app"));
    const QByteArray package = BuildPackage(dir.path());
    QJsonObject description;
    description[QStringLiteral("name")] = QStringLiteral("扶手椅");
    description[QStringLiteral("categoryname")] = QStringLiteral("家具/客厅");
    description[QStringLiteral("width")] = 800;
    description[QStringLiteral("length")] = 800;
    description[QStringLiteral("height")] = 850;
    Write(catalogue + QStringLiteral("/items/%1/%1.json").arg(kId), QJsonDocument(description).toJson());
    Write(catalogue + QStringLiteral("/items/%1/%1.zip").arg(kId), package);
    std::printf("package: %.2f MB (a 3DS model and a %d KB texture in a folder)\n",
        package.size() / 1048576.0, int(package.size() / 1024));

    LocalCatalogueService service(catalogue);
    if (!service.IsListening())
        return 1;
    SetCatalogueServiceBase(service.Base());
    g_szCurrentPath = appFolder;
    const QString modelRoot = appFolder + QStringLiteral("/model");

    // The view on an empty document, as the application shows it.
    SetRenderResourceRoot(QStringLiteral(WENDMOOR_RESOURCES_DIR));
    SetFloatBarStyleFolder(QStringLiteral(WENDMOOR_RESOURCES_DIR "/style/bluestyle"));
    Utils::CreateInstance();
    CDataModel model;
    g_pDataModel = &model;
    SetWallIdSource([] { return g_pDataModel->NextWallId(); });
    CScene::GetInstance()->Reset();
    GLWidget view;
    view.resize(800, 800);
    view.show();
    Wait([&] { return view.windowHandle() && view.windowHandle()->isExposed(); });
    (void)view.grabFramebuffer();

    std::vector<double> curlMs, roadMs, downloadMs, afterMs, totalMs, unzipMs, loadMs, stallMs;
    // Pass -1 warms both roads up (first connections, first use of the network threads, cold
    // caches) and is not counted; every pass prints its pair, so a maximum shows its run.
    for (int run = -1; run < runs; ++run) {
        // The reference first, then ours, each into a fresh folder.
        QDir(modelRoot).removeRecursively();
        const QString curlFolder = dir.filePath(QStringLiteral("curl"));
        QDir(curlFolder).removeRecursively();
        QDir().mkpath(curlFolder);
        QElapsedTimer timer;
        timer.start();
        if (!CurlFetchItem(service.Base(), kId, curlFolder)) {
            std::fprintf(stderr, "curl failed\n");
            return 1;
        }
        curlMs.push_back(timer.nsecsElapsed() / 1e6);

        const size_t placedBefore = model.GetFurniture().size();
        // Moments taken where they happen (service and download threads), not when the busy
        // GUI thread gets to hear of them.
        std::atomic<qint64> firstRequest { -1 };
        std::atomic<qint64> lastByte { -1 };
        const QMetaObject::Connection logged = QObject::connect(&service.Service(),
            &CatalogueService::requestLogged, &service.Service(),
            [&](const QString&) {
                qint64 none = -1;
                firstRequest.compare_exchange_strong(none, timer.nsecsElapsed());
            },
            Qt::DirectConnection);
        QMimeData data;
        data.setText(kId);
        const QPoint centre(view.width() / 2, view.height() / 2);
        AdoptedControl adopted([&](DownloadControl* control) {
            QObject::connect(control, &DownloadControl::UpdateProgressDialog, control,
                [&](qint64 kind, qint64 done, qint64 total) {
                    // Parts report as they start: the package's last byte is the last report
                    // that covers everything started.
                    if (kind == 2 && done == total)
                        lastByte = timer.nsecsElapsed();
                },
                Qt::DirectConnection);
        });
        view.installEventFilter(&adopted);
        timer.restart();
        QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &enter);
        QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &drop);
        double longestPass = 0.0;
        if (!Wait([&] { return model.GetFurniture().size() > placedBefore; }, &longestPass)) {
            std::fprintf(stderr, "the item was not placed\n");
            return 1;
        }
        QObject::disconnect(logged);
        view.removeEventFilter(&adopted);
        if (lastByte < 0 || firstRequest < 0) {
            std::fprintf(stderr, "the first request or the package's last byte was not seen\n");
            return 1;
        }
        const double total = timer.nsecsElapsed() / 1e6;
        roadMs.push_back((lastByte - firstRequest) / 1e6);
        downloadMs.push_back(lastByte / 1e6);
        afterMs.push_back(total - lastByte / 1e6);
        totalMs.push_back(total);
        stallMs.push_back(longestPass);
        std::printf("  %-8s curl %7.2f ms  download road %7.2f ms  (%.2fx)\n",
            run < 0 ? "warm-up" : qPrintable(QStringLiteral("run %1").arg(run + 1)), curlMs.back(),
            roadMs.back(), roadMs.back() / curlMs.back());

        // The steps after the download on their own: unpacking, then reading the model with its
        // texture in the view's context.
        const QString unpacked = dir.filePath(QStringLiteral("unpacked"));
        QDir(unpacked).removeRecursively();
        QDir().mkpath(unpacked);
        timer.restart();
        unzFile zip = unzOpen64(QFile::encodeName(modelRoot + QStringLiteral("/%1/%1.zip").arg(kId)).constData());
        extractZipHere(zip, unpacked);
        unzClose(zip);
        unzipMs.push_back(timer.nsecsElapsed() / 1e6);
        view.makeCurrent();
        CFurniture piece;
        timer.restart();
        Utils::GetInstance()->Load3ds(&piece, modelRoot + QStringLiteral("/%1/%1.3DS").arg(kId));
        loadMs.push_back(timer.nsecsElapsed() / 1e6);
        view.doneCurrent();
        if (run < 0) {
            for (std::vector<double>* counted :
                { &curlMs, &roadMs, &downloadMs, &afterMs, &totalMs, &unzipMs, &loadMs, &stallMs })
                counted->clear();
        }
    }

    // Where the placement's upload time goes: the levels of the item's picture uploaded as the
    // placement does, beside the same levels' storage made first and filled afterwards, each into
    // a new texture kept to the end, so each finds fresh memory as a new drop does.
    std::vector<double> directMs, storageMs, fillMs;
    {
        view.makeCurrent();
        GLint maxTextureSize = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
        QDirIterator found(modelRoot, { QStringLiteral("fabric.jpg") }, QDir::Files,
            QDirIterator::Subdirectories);
        const QString picture = found.hasNext() ? found.next() : QString();
        const std::vector<QImage> levels
            = BuildTextureLevels(ReadTexturePicture(picture), TextureSizeLimit(maxTextureSize));
        std::vector<GLuint> names;
        if (levels.empty())
            std::fprintf(stderr, "the item's picture was not found for the upload steps\n");
        for (int run = 0; run < runs && !levels.empty(); ++run) {
            double storage = 0.0, fill = 0.0, direct = 0.0;
            names.push_back(UploadLevels(levels, false, nullptr, &direct));
            names.push_back(UploadLevels(levels, true, &storage, &fill));
            directMs.push_back(direct);
            storageMs.push_back(storage);
            fillMs.push_back(fill);
        }
        glDeleteTextures(GLsizei(names.size()), names.data());
        view.doneCurrent();
    }

    const double curl = Median(curlMs);
    const double road = Median(roadMs);
    std::printf("\nmedians of %d runs (ms)\n", runs);
    std::printf("  curl, same requests (HEAD+GET description, HEAD + 10 ranged parts): %8.2f\n", curl);
    std::printf("  download road, first request to the package's last byte:          %8.2f  (%.2fx curl)\n",
        road, curl > 0 ? road / curl : 0.0);
    std::vector<double> ratios;
    for (size_t i = 0; i < roadMs.size(); ++i)
        ratios.push_back(curlMs[i] > 0 ? roadMs[i] / curlMs[i] : 0.0);
    std::printf("  median of the per-run ratios (each run: curl, then ours):            %8.2fx\n", Median(ratios));
    const auto spread = [](const char* name, const std::vector<double>& values, const char* unit) {
        const auto [least, most] = std::minmax_element(values.begin(), values.end());
        std::printf("    %-30s min %8.2f%s  median %8.2f%s  max %8.2f%s\n", name, *least, unit,
            Median(values), unit, *most, unit);
    };
    spread("curl (ms)", curlMs, "");
    spread("download road (ms)", roadMs, "");
    spread("per-run ratio", ratios, "x");
    std::printf("  drop to the package's last byte (the drop waits for the GUI loop):  %8.2f\n", Median(downloadMs));
    std::printf("  then unpacking, gathering and placing:                               %8.2f\n", Median(afterMs));
    std::printf("  drop to placed piece (goal <= 250):                                  %8.2f\n", Median(totalMs));
    std::printf("  longest single pass of the GUI loop meanwhile:                       %8.2f\n", Median(stallMs));
    std::printf("  unpacking alone:                                                     %8.2f\n", Median(unzipMs));
    std::printf("  model and texture load alone:                                        %8.2f\n", Median(loadMs));
    std::printf("  the picture's levels uploaded as placed, into fresh memory:          %8.2f\n",
        Median(directMs));
    std::printf("    the same levels' storage made alone (no texels):                   %8.2f\n",
        Median(storageMs));
    std::printf("    then filled into that storage:                                     %8.2f\n",
        Median(fillMs));
    curl_global_cleanup();
    model.Clear();
    g_pDataModel = nullptr;
    return 0;
}
