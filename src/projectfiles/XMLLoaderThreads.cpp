#include "projectfiles/XMLLoaderThreads.h"

#include "building/DataModel.h"
#include "building/Furniture.h"
#include "building/Wall.h"
#include "projectfiles/FurnitureXMLStrategy.h"
#include "projectfiles/WallMeshShare.h"

#include <QtDebug>

#include <tinyxml2.h>

#include <mutex>
#include <vector>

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
    if (report.error.isEmpty()) {
        report.error = from.error;
        report.reason = from.reason;
    }
    report.cancelled = report.cancelled || from.cancelled;
}

// Documents preLoad parsed, waiting for the furniture thread of the same load, with the wall
// meshes that thread may help build. An entry leaves when that thread takes it or when the walls
// thread that offered it is destroyed.
struct OfferedDocument
{
    const WALLLoaderThread* owner;
    const CDataModel* model;
    QString path;
    std::shared_ptr<const tinyxml2::XMLDocument> document;
    std::shared_ptr<WallMeshShare> meshes;
};

std::mutex g_offerMutex;
std::vector<OfferedDocument> g_offers;

void Offer(OfferedDocument offered)
{
    std::lock_guard<std::mutex> lock(g_offerMutex);
    for (OfferedDocument& offer : g_offers) {
        if (offer.owner == offered.owner) {
            offer = std::move(offered);
            return;
        }
    }
    g_offers.push_back(std::move(offered));
}

bool TakeOffer(const CDataModel* model, const QString& path, OfferedDocument& taken)
{
    std::lock_guard<std::mutex> lock(g_offerMutex);
    for (auto it = g_offers.begin(); it != g_offers.end(); ++it) {
        if (it->model == model && it->path == path) {
            taken = std::move(*it);
            g_offers.erase(it);
            return true;
        }
    }
    return false;
}

void WithdrawOffer(const WALLLoaderThread* owner)
{
    OfferedDocument withdrawn;
    std::lock_guard<std::mutex> lock(g_offerMutex);
    for (auto it = g_offers.begin(); it != g_offers.end(); ++it) {
        if (it->owner == owner) {
            withdrawn = std::move(*it);
            g_offers.erase(it);
            return;
        }
    }
}

// tinyxml2 finishes a name on its first read, which writes to the node. When both threads walk
// the root's children of one document, those names are finished here, before the threads start;
// below the root each thread reads only the elements of its own kinds.
void FinishRootChildNames(const tinyxml2::XMLDocument& document)
{
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root)
        return;
    for (const tinyxml2::XMLNode* node = root->FirstChild(); node; node = node->NextSibling())
        node->Value();
}

} // namespace

// --- walls and rooms
// ------------------------------------------------------------------------------

XMLLoaderThreadBase::XMLLoaderThreadBase(const QString& path, int flag, CDataModel* model)
    : m_path(path)
    , m_flag(flag)
    , m_pModel(model)
{
}

XMLLoaderThreadBase::~XMLLoaderThreadBase()
{
    StopAndWait();
}

void XMLLoaderThreadBase::StopAndWait()
{
    RequestStop();
    wait();
    // Taking the lock the thread last released orders everything it wrote before this point,
    // members destroyed next included, in a way the thread checkers see too.
    std::lock_guard<std::mutex> lock(m_resultMutex);
}

void XMLLoaderThreadBase::RequestStop()
{
    m_stop.store(true);
    quit();
}

void XMLLoaderThreadBase::RunLoad(KeptThreadWork kind, const std::function<void()>& load,
    const std::function<void()>& reportNoPath)
{
    TraceStart();
    if (m_path.isEmpty()) {
        {
            std::lock_guard<std::mutex> lock(m_resultMutex);
            m_report.Refuse(NoProjectGivenRefusal());
        }
        reportNoPath();
    } else {
        RunOnKeptThread(kind, load);
    }
    exec();
    std::lock_guard<std::mutex> lock(m_resultMutex);
    m_pDocument.reset();
}

bool XMLLoaderThreadBase::ParseOwnCopy(
    const QString& path, std::shared_ptr<const tinyxml2::XMLDocument>& parsed)
{
    auto own = std::make_shared<tinyxml2::XMLDocument>();
    ProjectRefusal refusal;
    if (!ParseXMLProjectFile(path, *own, refusal)) {
        m_report.Refuse(refusal);
        return false;
    }
    parsed = std::move(own);
    return true;
}

XMLLoadReport XMLLoaderThreadBase::Report() const
{
    std::lock_guard<std::mutex> lock(m_resultMutex);
    return m_report;
}

void XMLLoaderThreadBase::HandOverCatalogue(XMLProjectBatch& batch)
{
    batch.catalogue.products.insert(batch.catalogue.products.end(),
        m_batch.catalogue.products.begin(), m_batch.catalogue.products.end());
    batch.catalogue.furnitureItems += m_batch.catalogue.furnitureItems;
    m_batch = XMLProjectBatch();
}

WALLLoaderThread::WALLLoaderThread(const QString& path, int flag, CDataModel* model)
    : XMLLoaderThreadBase(path, flag, model)
{
}

WALLLoaderThread::~WALLLoaderThread()
{
    WithdrawOffer(this);
    // The thread must not run on into this class's members while the base waits for it.
    StopAndWait();
}

bool WALLLoaderThread::preLoad(const QString& path)
{
    XMLProjectDocuments documents;
    ProjectRefusal refusal;
    if (!ParseXMLProjectParts(path, documents, refusal)) {
        m_report.Refuse(refusal);
        emit WallLoadFailed(path);
        return false;
    }
    return preLoad(path, std::move(documents));
}

bool WALLLoaderThread::preLoad(const QString& path, XMLProjectDocuments documents)
{
    XMLLoadReport refused;
    bool ok = documents.walls && documents.furniture;
    if (!ok)
        refused.Refuse(NotParsedRefusal());
    if (ok) {
        WallXMLStrategy walls(Document(m_pModel));
        ok = walls.loadViewCenter(documents.walls->RootElement());
        refused = walls.Report();
    }
    if (ok) {
        if (documents.walls == documents.furniture)
            FinishRootChildNames(*documents.walls);
        m_pPreParsed = std::move(documents.walls);
        m_preParsedPath = path;
        m_pMeshShare = std::make_shared<WallMeshShare>();
        Offer({ this, m_pModel ? m_pModel : g_pDataModel, path, std::move(documents.furniture),
            m_pMeshShare });
    }
    if (!ok) {
        m_report.error = refused.error;
        m_report.reason = refused.reason;
        emit WallLoadFailed(path);
        return false;
    }
    emit startLoadThread();
    return true;
}

void WALLLoaderThread::TakeBatch(XMLProjectBatch& batch)
{
    std::lock_guard<std::mutex> lock(m_resultMutex);
    batch.walls = std::move(m_batch.walls);
    batch.wallMaterials = std::move(m_batch.wallMaterials);
    batch.rooms = std::move(m_batch.rooms);
    HandOverCatalogue(batch);
}

void WALLLoaderThread::run()
{
    RunLoad(
        KeptThreadWork::WallsLoad, [this] { loadWallsAndRooms(m_path); },
        [this] { emit WallLoadFailed(m_path); });
}

void WALLLoaderThread::loadWallsAndRooms(const QString& path)
{
    // The report and the batch are written under the lock, released before each result signal.
    std::unique_lock<std::mutex> publish(m_resultMutex);
    std::shared_ptr<const tinyxml2::XMLDocument> parsed;
    std::shared_ptr<WallMeshShare> meshes;
    if (m_pPreParsed && m_preParsedPath == path) {
        parsed = std::move(m_pPreParsed);
        meshes = std::move(m_pMeshShare);
    } else if (!ParseOwnCopy(path, parsed)) {
        publish.unlock();
        emit WallLoadFailed(path);
        return;
    }
    const tinyxml2::XMLDocument& document = *parsed;
    CDataModel& model = Document(m_pModel);
    WallXMLStrategy walls(model);
    walls.SetStopFlag(&m_stop);
    walls.SetElementHook(m_elementHook);
    if (!meshes)
        meshes = std::make_shared<WallMeshShare>();
    meshes->Open();
    // On every way out the meshes are done (or the load stopped) and the helper is gone before
    // the walls are handed over or freed.
    struct CloseMeshes
    {
        WallMeshShare& share;
        const std::atomic<bool>& stop;
        ~CloseMeshes() { share.FinishAndClose(stop); }
    } closeMeshes { *meshes, m_stop };
    walls.LeaveMeshesToCaller();
    const bool wallsRead = walls.load(document.RootElement());
    if (wallsRead) {
        std::vector<CWall*> built;
        built.reserve(walls.Walls().size());
        for (const auto& wall : walls.Walls())
            built.push_back(wall.get());
        meshes->Publish(std::move(built));
    }
    AppendDropped(m_report, walls.Report());
    if (!wallsRead) {
        publish.unlock();
        emit WallLoadFailed(path);
        return;
    }
    RoomXMLStrategy rooms(model);
    rooms.SetStopFlag(&m_stop);
    rooms.SetElementHook(m_elementHook);
    const bool roomsRead = rooms.load(document.RootElement());
    AppendDropped(m_report, rooms.Report());
    if (!roomsRead) {
        publish.unlock();
        emit WallLoadFailed(path);
        return;
    }
    meshes->FinishAndClose(m_stop);
    m_batch.walls = std::move(walls.Walls());
    m_batch.wallMaterials = std::move(walls.Materials());
    m_batch.catalogue = std::move(walls.Catalogue());
    m_batch.rooms = std::move(rooms.Records());
    m_pDocument = std::move(parsed);
    publish.unlock();
    emit WallLoadSuccess();
}

// --- furniture
// ------------------------------------------------------------------------------------

FurnitureLoaderThread::FurnitureLoaderThread(const QString& path, int flag, CDataModel* model)
    : XMLLoaderThreadBase(path, flag, model)
{
}

FurnitureLoaderThread::~FurnitureLoaderThread()
{
    // The thread must not run on into this class's members while the base waits for it.
    StopAndWait();
}

void FurnitureLoaderThread::TakeBatch(XMLProjectBatch& batch)
{
    std::lock_guard<std::mutex> lock(m_resultMutex);
    batch.furniture = std::move(m_batch.furniture);
    batch.keptFurniture = std::move(m_batch.keptFurniture);
    HandOverCatalogue(batch);
}

void FurnitureLoaderThread::run()
{
    RunLoad(
        KeptThreadWork::FurnitureLoad, [this] { loadFurniture(m_path); },
        [this] { emit FurnitureLoadFailed(m_path); });
}

void FurnitureLoaderThread::loadFurniture(const QString& path)
{
    // The report and the batch are written under the lock, released before each result signal.
    std::unique_lock<std::mutex> publish(m_resultMutex);
    OfferedDocument offered;
    TakeOffer(m_pModel ? m_pModel : g_pDataModel, path, offered);
    std::shared_ptr<const tinyxml2::XMLDocument> parsed = std::move(offered.document);
    if (!parsed && !ParseOwnCopy(path, parsed)) {
        publish.unlock();
        emit FurnitureLoadFailed(path);
        return;
    }
    FurnitureXMLStrategy furniture(Document(m_pModel));
    furniture.SetStopFlag(&m_stop);
    furniture.SetElementHook(m_elementHook);
    const bool read = furniture.load(parsed->RootElement());
    AppendDropped(m_report, furniture.Report());
    if (!read) {
        publish.unlock();
        emit FurnitureLoadFailed(path);
        return;
    }
    m_batch.furniture = std::move(furniture.Furniture());
    m_batch.keptFurniture = std::move(furniture.KeptRecords());
    m_batch.catalogue = std::move(furniture.Catalogue());
    m_pDocument = std::move(parsed);
    publish.unlock();
    emit FurnitureLoadSuccess();
    if (offered.meshes)
        offered.meshes->Help(m_stop);
}
