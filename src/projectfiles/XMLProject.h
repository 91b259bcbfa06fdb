#pragma once

// A whole XML project: written from the document in one pass, and the GUI thread's half of
// loading one: everything the loader threads built goes into the document and the scene in one
// go, between two frames, so the painter never sees a list grow.

#include "projectfiles/RoomXMLStrategy.h"
#include "projectfiles/WallXMLStrategy.h"

#include <QByteArray>
#include <QStringList>

#include <memory>
#include <vector>

class CDataModel;
class CFurniture;
class CWall;

struct XMLProjectBatch
{
    XMLProjectBatch();
    ~XMLProjectBatch();
    XMLProjectBatch(XMLProjectBatch&&) noexcept;
    XMLProjectBatch& operator=(XMLProjectBatch&&) noexcept;

    std::vector<std::unique_ptr<CWall>> walls;
    std::vector<XMLWallMaterial> wallMaterials;
    std::vector<XMLRoomRecord> rooms;
    std::vector<std::unique_ptr<CFurniture>> furniture;
    // Furniture elements whose model was not there, as read (the document writes them back).
    QList<QByteArray> keptFurniture;
    XMLCatalogueRecords catalogue;
};

// Adds the walls (openings first into the scene) and the furniture, rebuilds the rooms (which
// enters the furniture in them), adds the products and the bill entries, records the project path, then matches the rooms and posts the
// wall and floor materials for the 3D view. When the file names rooms but the walls enclose none,
// the document is cleared and false returned with the reason in report.error.
bool CommitXMLProject(
    CDataModel& model, XMLProjectBatch& batch, const QString& projectPath, XMLLoadReport& report);

// The project file of the document: declaration, root, walls and view centre, furniture, rooms,
// printed with four blanks of indent per level. Doors and windows kept without their models that
// no longer fit their walls are left out; leftOut, when given, gets a line for each.
QByteArray WriteXMLProject(CDataModel& model, QStringList* leftOut = nullptr);
