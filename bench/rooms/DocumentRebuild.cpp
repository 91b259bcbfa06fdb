/*
 * Keeps one data model built from a plan's walls and rebuilds or searches its rooms on demand.
 * Load must run first, since every other method uses m_model. FindCyclesOnly and GraphNodes call
 * graph functions that take no arguments, so they see whatever graph the last search built.
 */
#include "DocumentRebuild.h"

#include "building/DataModel.h"
#include "building/Room.h"
#include "building/Wall.h"
#include "building/WallCycles.h"
#include "building/WallJoining.h"
#include "core/GraphCycle.h"

#include <vector>

DocumentRebuild::DocumentRebuild() = default;
DocumentRebuild::~DocumentRebuild() = default;

void DocumentRebuild::Load(const RoomPlan& plan)
{
    m_model = std::make_unique<CDataModel>();
    for (const PlanWall& w : plan.walls) {
        auto* wall = new CWall();
        wall->SetEndpoints(CPlanPoint(w.x1, w.y1), CPlanPoint(w.x2, w.y2), CWall::kSquareBoth);
        m_model->AddWall(wall);
    }
    // Corners are updated only after every wall is added, so each wall is joined against the full
    // list.
    for (CWall* wall : m_model->GetWalls())
        UpdateWallCorners(m_model->GetWalls(), wall);
    RebuildRooms(*m_model);
}

int DocumentRebuild::RebuildFromScratch()
{
    for (CRoom* room : m_model->m_aRoom)
        delete room;
    m_model->m_aRoom.clear();
    RebuildRooms(*m_model);
    return static_cast<int>(m_model->m_aRoom.size());
}

int DocumentRebuild::RebuildUnchanged()
{
    RebuildRooms(*m_model);
    return static_cast<int>(m_model->m_aRoom.size());
}

int DocumentRebuild::FindRooms()
{
    const int count = FindRoomCycles(m_model->GetWalls());
    std::vector<CPlanPoint> cycle;
    // Each cycle is read back and dropped, so the count includes the read-back work.
    for (int k = 0; k < count; ++k)
        GraphGetCycle(k, cycle);
    return count;
}

int DocumentRebuild::FindCyclesOnly()
{
    GraphFindCycles();
    return GraphCycleCount();
}

int DocumentRebuild::GraphNodes() const
{
    return GraphThreadTables().NodeCount();
}
