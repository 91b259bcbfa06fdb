#pragma once

// The full rebuild of a document's rooms, floors and ceilings from the walls of a generated plan.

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

private:
    std::unique_ptr<CDataModel> m_model;
};
