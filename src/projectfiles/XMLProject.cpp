/*
 * Moves a finished load batch into the data model and the scene on the calling thread, and writes
 * the document back out as project XML. CommitXMLProject consumes the batch: walls and furniture
 * change owner, wall materials are stamped with the document generation and posted, and room
 * records are matched last, after the rooms are rebuilt. WriteXMLProject runs the wall, furniture
 * and room strategies in that order on one root.
 */
#include "projectfiles/XMLProject.h"

#include "building/DataModel.h"
#include "building/Furniture.h"
#include "building/Wall.h"
#include "core/SceneHooks.h"
#include "projectfiles/FurnitureXMLStrategy.h"

#include <QtDebug>

#include <tinyxml2.h>

// These are defaulted here rather than in the header because the unique_ptr members need CWall and
// CFurniture to be complete types when they are destroyed or move-assigned.
XMLProjectBatch::XMLProjectBatch() = default;
XMLProjectBatch::~XMLProjectBatch() = default;
XMLProjectBatch::XMLProjectBatch(XMLProjectBatch&&) noexcept = default;
XMLProjectBatch& XMLProjectBatch::operator=(XMLProjectBatch&&) noexcept = default;

bool CommitXMLProject(
    CDataModel& model, XMLProjectBatch& batch, const QString& projectPath, XMLLoadReport& report)
{
    WatchDocumentClears(model);
    // The walls are kept in batch order, because wallMaterials refers to walls by their index in
    // the batch, not by pointer.
    std::vector<CWall*> committed;
    committed.reserve(batch.walls.size());
    for (auto& wall : batch.walls) {
        for (int i = 0; i < wall->GetOpeningCount(); ++i)
            AddObjectToScene(wall->GetOpening(i));
        committed.push_back(wall.get());
        // release() hands ownership to the model. The raw pointer in committed stays usable for
        // the material events below.
        model.AddWall(wall.release());
    }
    batch.walls.clear();

    // Furniture goes in before the rooms are rebuilt: the rebuild enters all of it in its rooms
    // at once through an index, where adding it afterwards would scan every room per piece.
    for (auto& furniture : batch.furniture)
        model.AddFurniture(furniture.release());
    batch.furniture.clear();
    model.m_keptFurnitureRecords = std::move(batch.keptFurniture);

    RebuildRooms(model);
    // This refusal comes after the walls and furniture are already in the model, so model.Clear()
    // undoes the whole commit and not just the rooms.
    if (!batch.rooms.empty() && model.GetRooms().empty()) {
        report.Refuse(XMLRoomsWithoutRoomsRefusal(batch.rooms.front().line));
        qWarning().noquote() << "XML project refused:" << report.error;
        model.Clear();
        return false;
    }

    for (const XMLProductRecord& product : batch.catalogue.products)
        AddXMLProduct(product);
    model.m_furnitureList.Merge(batch.catalogue.furnitureItems);
    model.SetProjectPath(projectPath);

    const std::uint64_t generation = CurrentDocumentGeneration();
    for (XMLWallMaterial& material : batch.wallMaterials) {
        // A material with an index outside the committed walls is skipped without a report. Each
        // posted side carries its wall pointer and the generation read once above.
        if (material.wallIndex < 0 || size_t(material.wallIndex) >= committed.size())
            continue;
        for (WallEvent& side : material.sides) {
            side.wall = committed[size_t(material.wallIndex)];
            side.generation = generation;
        }
        XMLLoadEventDispatcher::Instance()->PostWallMaterial(material.sides);
    }

    RoomXMLStrategy rooms(model);
    rooms.applyRecords(batch.rooms, report);

    return true;
}

QByteArray WriteXMLProject(CDataModel& model, QStringList* leftOut)
{
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* root = writeProjectHeader(document);
    WallXMLStrategy walls(model);
    walls.save(root);
    if (leftOut)
        *leftOut = walls.KeptLeftOut();
    FurnitureXMLStrategy(model).save(root);
    RoomXMLStrategy(model).save(root);
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    // CStrSize counts the terminating null, hence the -1.
    return QByteArray(printer.CStr(), qsizetype(printer.CStrSize()) - 1);
}
