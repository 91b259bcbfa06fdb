#pragma once

// Opening an XML project as the application does, with the document and designs around it; shared
// by the tests and the XML fuzzers, so no test framework here.

#include "building/DataModel.h"
#include "building/Furniture.h"
#include "building/Wall.h"
#include "building/WallDoor.h"
#include "building/WallJoining.h"
#include "core/Globals.h"
#include "models/support/Chunk3dsBuilder.h"
#include "projectfiles/XMLLoaderThreads.h"
#include "projectfiles/XMLProject.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <array>
#include <cstddef>

namespace XMLTest {

// A one-triangle 3DS model.
inline QByteArray TriangleModel()
{
    return Build3ds::File([](Chunk3dsBuilder& b) {
        Build3ds::Mesh(b, "part", Build3ds::Triangle(), { { 0, 1, 2 } });
    });
}

// A document registered as g_pDataModel (walls take their ids from it) while it lives.
class Document
{
public:
    Document()
        : m_previous(g_pDataModel)
    {
        g_pDataModel = &m_model;
        SetWallIdSource(&NextId);
    }
    ~Document()
    {
        m_model.Clear();
        SetWallIdSource(nullptr);
        g_pDataModel = m_previous;
    }
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    CDataModel& model() { return m_model; }

private:
    static int NextId() { return g_pDataModel->NextWallId(); }

    CDataModel m_model;
    CDataModel* m_previous;
};

inline const QString kDoorModel = QStringLiteral("./model/d1/door.3ds");
inline const QString kChairModel = QStringLiteral("./model/c1/chair.3ds");

// Two walls meeting at a mitred corner, a door of width 70 at 200 on the first, and a furniture
// of length 120 and width 60.
inline void BuildFixtureDesign(CDataModel& model)
{
    auto* first = new CWall();
    first->SetEndpoints(CPlanPoint(0, 0), CPlanPoint(400, 0), CWall::kSquareBoth);
    auto* second = new CWall();
    second->SetEndpoints(CPlanPoint(400, 0), CPlanPoint(400, 300), CWall::kSquareBoth);
    model.AddWall(first);
    model.AddWall(second);
    UpdateWallCorners(model.GetWalls(), first);
    CWallDoor* door = first->CreateDoor(200.0, 70.0);
    door->SetModelPath(kDoorModel);
    first->BuildMesh(0, 0.0, 0.0);
    second->BuildMesh(0, 0.0, 0.0);

    auto* chair = new CFurniture();
    chair->SetLength(120.0);
    chair->SetWidth(60.0);
    chair->SetHeight(80.0);
    chair->SetElevation(0.0);
    chair->SetCentre(100.0, 40.0, 150.0);
    chair->SetAngle(90.0);
    chair->SetModelName(kChairModel);
    chair->UpdateTransform();
    model.AddFurniture(chair);
}

// What a project holds, counted: walls, doors and windows, rooms, furniture.
inline std::array<std::size_t, 4> ElementCounts(CDataModel& model)
{
    std::size_t openings = 0;
    for (const CWall* wall : model.GetWalls())
        openings += std::size_t(wall->GetOpeningCount());
    return { model.GetWalls().size(), openings, model.GetRooms().size(),
        model.GetFurniture().size() };
}

// Loads the file as the application does: both loader threads, then the commit here. Returns
// whether the project was committed; report gets what was dropped and why it failed, and
// commitMs, when given, the milliseconds the commit took on this thread.
inline bool LoadProject(
    CDataModel& model, const QString& path, XMLLoadReport& report, qint64* commitMs = nullptr)
{
    WALLLoaderThread walls(path, 1, &model);
    FurnitureLoaderThread furniture(path, 1, &model);
    // Results arrive queued on this thread, as they do at the main window.
    QObject receiver;
    bool wallsDone = false;
    bool furnitureDone = false;
    QObject::connect(
        &walls, &WALLLoaderThread::WallLoadSuccess, &receiver, [&] { wallsDone = true; });
    QObject::connect(
        &walls, &WALLLoaderThread::WallLoadFailed, &receiver, [&] { wallsDone = true; });
    QObject::connect(&furniture, &FurnitureLoaderThread::FurnitureLoadSuccess, &receiver,
        [&] { furnitureDone = true; });
    QObject::connect(&furniture, &FurnitureLoaderThread::FurnitureLoadFailed, &receiver,
        [&] { furnitureDone = true; });
    if (!walls.preLoad(path)) {
        report = walls.Report();
        return false;
    }
    walls.start();
    furniture.start();
    QElapsedTimer timer;
    timer.start();
    while (!(wallsDone && furnitureDone) && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    walls.RequestStop();
    furniture.RequestStop();
    walls.wait();
    furniture.wait();
    report = walls.Report();
    report.dropped += furniture.Report().dropped;
    report.Refuse(furniture.Report().Refusal());
    if (report.Failed())
        return false;
    XMLProjectBatch batch;
    walls.TakeBatch(batch);
    furniture.TakeBatch(batch);
    QElapsedTimer commit;
    commit.start();
    const bool committed = CommitXMLProject(model, batch, path, report);
    if (commitMs)
        *commitMs = commit.elapsed();
    return committed;
}

} // namespace XMLTest
