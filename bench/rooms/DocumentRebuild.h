#pragma once

// The application's room finding and the full rebuild of a document's rooms, floors and ceilings,
// from the walls of a generated plan.

#include "RoomPlans.h"

#include <memory>

class CDataModel;

class DocumentRebuild
{
public:
    DocumentRebuild();
    ~DocumentRebuild();

    // Makes a document holding the plan's walls (joined, meshed) and finds its rooms once.
    void Load(const RoomPlan& plan);
    // Every room dropped, then found again with new floors and ceilings (the old surfaces are
    // compared and survive, as after an edit that touches every room). Returns the room count.
    int RebuildFromScratch();
    // A rebuild of the unchanged document: every room is found again and kept.
    int RebuildUnchanged();
    // The room finding RebuildRooms does: loose walls set aside, free ends trimmed, the walls cut
    // into the graph, its cycles found and read back. Returns the room count.
    int FindRooms();
    // The cycle search alone, on the graph FindRooms left.
    int FindCyclesOnly();
    int GraphNodes() const;

private:
    std::unique_ptr<CDataModel> m_model;
};
