#include "projectfiles/XMLLoaderThreads.h"

#include "building/DataModel.h"
#include "building/Furniture.h"
#include "building/Wall.h"
#include "projectfiles/FurnitureXMLStrategy.h"

#include <QtDebug>

#include <tinyxml2.h>

namespace {

CDataModel& Document(CDataModel* model)
{
    Q_ASSERT(model || g_pDataModel);
    return model ? *model : *g_pDataModel;
}

void TraceStart()
{
    qDebug() << "In Running current thread id:" << QThread::currentThreadId();
}

void AppendDropped(XMLLoadReport& report, const XMLLoadReport& from)
{
    report.dropped += from.dropped;
    if (report.error.isEmpty())
        report.error = from.error;
    report.cancelled = report.cancelled || from.cancelled;
}

} // namespace

// --- walls and rooms
// ------------------------------------------------------------------------------

WALLLoaderThread::WALLLoaderThread(const QString& path, int flag, CDataModel* model)
    : m_path(path)
    , m_flag(flag)
    , m_pModel(model)
{
}

WALLLoaderThread::~WALLLoaderThread()
{
    RequestStop();
    wait();
}

bool WALLLoaderThread::preLoad(const QString& path)
{
    auto document = std::make_unique<tinyxml2::XMLDocument>();
    QString error;
    bool ok = ParseXMLProjectFile(path, *document, error);
    if (ok) {
        WallXMLStrategy walls(Document(m_pModel));
        ok = walls.loadViewCenter(document->RootElement());
        error = walls.Report().error;
    }
    if (ok) {
        m_pPreParsed = std::move(document);
        m_preParsedPath = path;
    }
    if (!ok) {
        m_report.error = error;
        emit WallLoadFailed(path);
        return false;
    }
    emit startLoadThread();
    return true;
}

void WALLLoaderThread::RequestStop()
{
    m_stop.store(true);
    quit();
}

void WALLLoaderThread::TakeBatch(XMLProjectBatch& batch)
{
    batch.walls = std::move(m_batch.walls);
    batch.wallMaterials = std::move(m_batch.wallMaterials);
    batch.rooms = std::move(m_batch.rooms);
    batch.catalogue.products.insert(batch.catalogue.products.end(),
        m_batch.catalogue.products.begin(), m_batch.catalogue.products.end());
    batch.catalogue.furnitureItems += m_batch.catalogue.furnitureItems;
    m_batch = XMLProjectBatch();
}

void WALLLoaderThread::run()
{
    TraceStart();
    if (m_path.isEmpty()) {
        m_report.error = QStringLiteral("no project file given");
        emit WallLoadFailed(m_path);
    } else {
        loadWallsAndRooms(m_path);
    }
    exec();
}

void WALLLoaderThread::loadWallsAndRooms(const QString& path)
{
    std::unique_ptr<tinyxml2::XMLDocument> parsed;
    if (m_pPreParsed && m_preParsedPath == path) {
        parsed = std::move(m_pPreParsed);
    } else {
        parsed = std::make_unique<tinyxml2::XMLDocument>();
        QString error;
        if (!ParseXMLProjectFile(path, *parsed, error)) {
            m_report.error = error;
            emit WallLoadFailed(path);
            return;
        }
    }
    const tinyxml2::XMLDocument& document = *parsed;
    CDataModel& model = Document(m_pModel);
    WallXMLStrategy walls(model);
    walls.SetStopFlag(&m_stop);
    walls.SetElementHook(m_elementHook);
    const bool wallsRead = walls.load(document.RootElement());
    AppendDropped(m_report, walls.Report());
    if (!wallsRead) {
        emit WallLoadFailed(path);
        return;
    }
    RoomXMLStrategy rooms(model);
    rooms.SetStopFlag(&m_stop);
    rooms.SetElementHook(m_elementHook);
    const bool roomsRead = rooms.load(document.RootElement());
    AppendDropped(m_report, rooms.Report());
    if (!roomsRead) {
        emit WallLoadFailed(path);
        return;
    }
    m_batch.walls = std::move(walls.Walls());
    m_batch.wallMaterials = std::move(walls.Materials());
    m_batch.catalogue = std::move(walls.Catalogue());
    m_batch.rooms = std::move(rooms.Records());
    emit WallLoadSuccess();
}

// --- furniture
// ------------------------------------------------------------------------------------

FurnitureLoaderThread::FurnitureLoaderThread(const QString& path, int flag, CDataModel* model)
    : m_path(path)
    , m_flag(flag)
    , m_pModel(model)
{
}

FurnitureLoaderThread::~FurnitureLoaderThread()
{
    RequestStop();
    wait();
}

void FurnitureLoaderThread::RequestStop()
{
    m_stop.store(true);
    quit();
}

void FurnitureLoaderThread::TakeBatch(XMLProjectBatch& batch)
{
    batch.furniture = std::move(m_batch.furniture);
    batch.catalogue.products.insert(batch.catalogue.products.end(),
        m_batch.catalogue.products.begin(), m_batch.catalogue.products.end());
    batch.catalogue.furnitureItems += m_batch.catalogue.furnitureItems;
    m_batch = XMLProjectBatch();
}

void FurnitureLoaderThread::run()
{
    TraceStart();
    if (m_path.isEmpty()) {
        m_report.error = QStringLiteral("no project file given");
        emit FurnitureLoadFailed(m_path);
    } else {
        loadFurniture(m_path);
    }
    exec();
}

void FurnitureLoaderThread::loadFurniture(const QString& path)
{
    tinyxml2::XMLDocument document;
    QString error;
    if (!ParseXMLProjectFile(path, document, error)) {
        m_report.error = error;
        emit FurnitureLoadFailed(path);
        return;
    }
    FurnitureXMLStrategy furniture(Document(m_pModel));
    furniture.SetStopFlag(&m_stop);
    furniture.SetElementHook(m_elementHook);
    const bool read = furniture.load(document.RootElement());
    AppendDropped(m_report, furniture.Report());
    if (!read) {
        emit FurnitureLoadFailed(path);
        return;
    }
    m_batch.furniture = std::move(furniture.Furniture());
    m_batch.catalogue = std::move(furniture.Catalogue());
    emit FurnitureLoadSuccess();
}
