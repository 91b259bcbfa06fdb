/*
 * Queues wall-side and floor material records onto the dispatcher's thread and delivers them there
 * only while they still match the document. A global counter, advanced at each watched Clear,
 * stamps the records, and delivery compares that stamp with the current value. Delivery then
 * checks that each wall pointer is still in the document's wall list, or that the room index is
 * within its room list. Posting copies the record into a shared pointer held by the queued call
 * and counts it as pending; delivery counts it down first, whether the record is emitted or
 * dropped.
 */
#include "projectfiles/XMLEvents.h"

#include "building/DataModel.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QtDebug>

#include <algorithm>
#include <atomic>

namespace {

// Starts at 1, so a record left at its default generation of 0 never matches.
std::atomic<std::uint64_t> g_generation { 1 };

} // namespace

std::uint64_t CurrentDocumentGeneration()
{
    return g_generation.load(std::memory_order_acquire);
}

std::uint64_t AdvanceDocumentGeneration()
{
    // fetch_add yields the old value, so adding 1 returns the generation now current, e.g. 1
    // becomes 2 and 2 is returned.
    return g_generation.fetch_add(1, std::memory_order_acq_rel) + 1;
}

void WatchDocumentClears(CDataModel& model)
{
    // The model keeps the mark, so a model made where a watched one had lived is watched too.
    static const char watchKey = 0;
    model.AddClearListener(&watchKey, [] { AdvanceDocumentGeneration(); });
}

XMLLoadEventDispatcher* XMLLoadEventDispatcher::Instance()
{
    // Built once, on the first call; with no application yet it stays on the calling thread,
    // otherwise it is moved to the application's thread so that queued deliveries run there.
    static XMLLoadEventDispatcher* const instance = [] {
        auto* dispatcher = new XMLLoadEventDispatcher;
        if (QCoreApplication* app = QCoreApplication::instance()) {
            if (dispatcher->thread() != app->thread())
                dispatcher->moveToThread(app->thread());
        }
        return dispatcher;
    }();
    return instance;
}

XMLLoadEventDispatcher::XMLLoadEventDispatcher(QObject* parent)
    : QObject(parent)
{
}

CDataModel* XMLLoadEventDispatcher::Document() const
{
    return m_pModel ? m_pModel : g_pDataModel;
}

void XMLLoadEventDispatcher::PostWallMaterial(const std::array<WallEvent, 2>& sides)
{
    auto copy = std::make_shared<std::array<WallEvent, 2>>(sides);
    ++m_nPending;
    QMetaObject::invokeMethod(
        this, [this, copy] { DeliverWall(copy); }, Qt::QueuedConnection);
}

void XMLLoadEventDispatcher::PostFloorMaterial(const RoomEvent& floor)
{
    auto copy = std::make_shared<RoomEvent>(floor);
    ++m_nPending;
    QMetaObject::invokeMethod(
        this, [this, copy] { DeliverFloor(copy); }, Qt::QueuedConnection);
}

void XMLLoadEventDispatcher::DeliverWall(std::shared_ptr<std::array<WallEvent, 2>> sides)
{
    --m_nPending;
    CDataModel* model = Document();
    const WallEvent& first = (*sides)[0];
    // Only side 1's stamp is compared, since both sides arrive in one post.
    if (first.generation != CurrentDocumentGeneration() || !model) {
        qInfo() << "XML project: a wall material of an earlier document is dropped";
        return;
    }
    const std::vector<CWall*>& walls = model->GetWalls();
    for (const WallEvent& side : *sides) {
        if (std::find(walls.begin(), walls.end(), side.wall) == walls.end()) {
            qInfo() << "XML project: a wall material whose wall is gone is dropped";
            return;
        }
    }
    WallEventPtr pointers[2] = { &(*sides)[0], &(*sides)[1] };
    emit wallPaperLoadFinished(pointers);
}

void XMLLoadEventDispatcher::DeliverFloor(std::shared_ptr<RoomEvent> floor)
{
    --m_nPending;
    CDataModel* model = Document();
    if (floor->generation != CurrentDocumentGeneration() || !model) {
        qInfo() << "XML project: a floor material of an earlier document is dropped";
        return;
    }
    // Negative indices are refused here as well as those at or past the room count, e.g. index 3
    // when there are three rooms.
    if (floor->roomIndex < 0 || size_t(floor->roomIndex) >= model->GetRooms().size()) {
        qInfo() << "XML project: a floor material for room" << floor->roomIndex
                << "is dropped, the document has no such room";
        return;
    }
    emit floorLoadFinished(floor.get());
}
