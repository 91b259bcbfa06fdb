#pragma once

#include "projectfiles/XMLEvents.h"
#include "projectfiles/XMLStrategy.h"

#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class CWall;

// The materials of one loaded wall's sides, by the wall's position in the batch.
struct XMLWallMaterial
{
    int wallIndex = 0;
    std::array<WallEvent, 2> sides;
};

// Walls with their doors, windows and side materials, and the view centre.
class WallXMLStrategy : public XMLStrategy
{
    Q_OBJECT

public:
    // More openings than a wall holds refuse the file.
    static constexpr int kMaxOpenings = 10;

    explicit WallXMLStrategy(CDataModel& model, QObject* parent = nullptr);
    ~WallXMLStrategy() override;

    // Builds every wall with its openings (models read, meshes built) into the batch; the
    // document is not touched. False when the file is refused or the load was stopped.
    bool load(const tinyxml2::XMLElement* root) override;
    // The next loads leave the wall meshes to the caller (the loader threads share that work).
    void LeaveMeshesToCaller() { m_bMeshesLeftToCaller = true; }
    // One "Wall" per wall of the document, then "ViewCenter".
    tinyxml2::XMLElement* save(tinyxml2::XMLElement* root) override;
    tinyxml2::XMLElement* saveOne(CObject* object, tinyxml2::XMLElement* element) override;
    // The doors and windows kept without their models that the last save left out, one line
    // each (they no longer fit their walls).
    const QStringList& KeptLeftOut() const { return m_keptLeftOut; }

    // Reads "ViewCenter" into the strategy and the document ((0, 0) when absent). False, with the
    // reason in Report(), when the element is there but its numbers are not.
    bool loadViewCenter(const tinyxml2::XMLElement* root);
    double GetViewCenterX() const { return m_dViewCenterX; }
    double GetViewCenterY() const { return m_dViewCenterY; }

    // The "matPath" part of a side (1 or 2): each item's file path followed by ",".
    static QString sideMaterialText(CWall& wall, int side);

    // The batch a load built, for the GUI thread to commit.
    std::vector<std::unique_ptr<CWall>>& Walls() { return m_aWall; }
    std::vector<XMLWallMaterial>& Materials() { return m_aMaterial; }
    XMLCatalogueRecords& Catalogue() { return m_catalogue; }
    int DistinctModelsRead() const { return m_cache.DistinctModelsRead(); }

private:
    void writeWall(CWall& wall, tinyxml2::XMLElement* element);
    void writeOpenings(CWall& wall, tinyxml2::XMLElement* element);
    bool loadWall(const tinyxml2::XMLElement* element, int index);
    bool loadWallMaterial(const tinyxml2::XMLElement* material, int index);
    bool loadOpening(CWall& wall, const tinyxml2::XMLElement* element, bool door, int index);

    double m_dMaxX = -1000000.0;
    double m_dMaxY = -1000000.0;
    double m_dMinX = 1000000.0;
    double m_dMinY = 1000000.0;
    double m_dViewCenterX = 0.0;
    double m_dViewCenterY = 0.0;

    // The number of the wall being saved, counted from 1, and what the save left out.
    int m_nSavingWall = 0;
    QStringList m_keptLeftOut;

    bool m_bMeshesLeftToCaller = false;
    XMLModelCache m_cache;
    std::vector<std::unique_ptr<CWall>> m_aWall;
    std::vector<XMLWallMaterial> m_aMaterial;
    XMLCatalogueRecords m_catalogue;
};
