#pragma once

#include "projectfiles/XMLStrategy.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

class CFurniture;

// Furniture: placement, sizes and model.
class FurnitureXMLStrategy : public XMLStrategy
{
    Q_OBJECT

public:
    explicit FurnitureXMLStrategy(CDataModel& model, QObject* parent = nullptr);
    ~FurnitureXMLStrategy() override;

    // Builds every furniture (model read, scaled, placed) into the batch; the document is not
    // touched. A furniture whose model cannot be read is dropped and listed in the report; its
    // element is kept (KeptRecords) for the document to write back.
    bool load(const tinyxml2::XMLElement* root) override;
    // One "Furniture" per furniture of the document (each first takes its placement back from
    // its transform), then the document's kept furniture records as they were read.
    tinyxml2::XMLElement* save(tinyxml2::XMLElement* root) override;
    tinyxml2::XMLElement* saveOne(CObject* object, tinyxml2::XMLElement* element) override;

    // The factor a catalogue description gives a model: the largest of height, width and "len"
    // in whole units over 10 (integer division); 200 when any of them is missing or 0.
    static int DescriptionScale(const QMap<QString, QString>& description);

    std::vector<std::unique_ptr<CFurniture>>& Furniture() { return m_aFurniture; }
    XMLCatalogueRecords& Catalogue() { return m_catalogue; }
    QList<QByteArray>& KeptRecords() { return m_keptRecords; }
    int DistinctModelsRead() const { return m_cache.DistinctModelsRead(); }

private:
    bool loadOne(const tinyxml2::XMLElement* element, int index);

    XMLModelCache m_cache;
    std::map<QString, int> m_scaleByModel; // DescriptionScale of each model's description
    std::vector<std::unique_ptr<CFurniture>> m_aFurniture;
    // Index in m_aFurniture of the first piece of each model and saved scale (0: the model's own).
    std::map<std::pair<QString, float>, size_t> m_firstOfModel;
    XMLCatalogueRecords m_catalogue;
    QList<QByteArray> m_keptRecords;
};
