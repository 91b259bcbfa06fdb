#pragma once

// The materials a project file names for wall sides and floors. The loaders cannot make textures,
// so the GUI thread hands these records to the 3D view once the loaded walls and rooms are in the
// document. A record names its wall by pointer or its room by index, so it is stamped with the
// document generation it belongs to and delivered only while that generation is current and the
// wall (or room index) is still in the document.

#include "core/Material3D.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CDataModel;
class CWall;

// One wall side's material as read from a "WallMaterial" element.
struct WallEvent
{
    double texWidth = 0.0;
    double texHeight = 0.0;
    double angle = 0.0; // radians
    int type = 0; // pattern code of the side's first item
    int face = 0; // 1 or 2 as written
    QString matPath; // file paths, each followed by ","
    CWall* wall = nullptr;
    std::uint64_t generation = 0;
};
using WallEventPtr = WallEvent*;

// One room's floor material as read from a "Floor" element.
struct RoomEvent
{
    int roomIndex = 0; // position in the document's room list
    MATERIAL3D material;
    int type = 0;
    double texWidth = 0.0;
    double texHeight = 0.0;
    double angle = 0.0; // radians
    QString matPath;
    std::uint64_t generation = 0;
};

// The generation of the document: advanced whenever the document is cleared and whenever a load is
// abandoned, so records made for earlier contents are recognised as stale.
std::uint64_t CurrentDocumentGeneration();
std::uint64_t AdvanceDocumentGeneration();
// Advances the generation at every Clear of the model (once per model, however often called).
void WatchDocumentClears(CDataModel& model);

// Delivers material records to the 3D view on the GUI thread. The records are queued and sent on
// the next turn of the event loop; a record that has gone stale by then (another generation, a
// wall no longer in the document, a room index beyond the room list) is dropped with a console
// line. The records passed to the signals stay owned by the dispatcher and are valid only during
// the call: receivers connect directly (same thread) and copy what they keep.
class XMLLoadEventDispatcher : public QObject
{
    Q_OBJECT

public:
    // The one dispatcher, living on the GUI thread.
    static XMLLoadEventDispatcher* Instance();

    // The document the records are checked against (g_pDataModel when none is set).
    void SetDocument(CDataModel* model) { m_pModel = model; }

    void PostWallMaterial(const std::array<WallEvent, 2>& sides);
    void PostFloorMaterial(const RoomEvent& floor);

    // Records posted but not yet delivered or dropped.
    int PendingCount() const { return m_nPending; }

signals:
    // Side 1 first; the array holds two records.
    void wallPaperLoadFinished(WallEventPtr* sides);
    void floorLoadFinished(RoomEvent* floor);

private:
    explicit XMLLoadEventDispatcher(QObject* parent = nullptr);
    void DeliverWall(std::shared_ptr<std::array<WallEvent, 2>> sides);
    void DeliverFloor(std::shared_ptr<RoomEvent> floor);
    CDataModel* Document() const;

    CDataModel* m_pModel = nullptr;
    int m_nPending = 0;
};
