#pragma once

// The XML project file: one strategy per element kind writes the document's elements and reads
// them back. Reading happens on loader threads, so a strategy's load only parses and builds new
// objects into a batch nobody else sees; the GUI thread commits finished batches to the document
// (XMLProject.h). A file that breaks the format is refused as a whole with a reason.

#include "core/MaterialInfo.h"
#include "projectfiles/ProjectRefusal.h"

#include <QMap>
#include <functional>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class CDataModel;
class CHomeObject;
class CObject;
struct tModelData;
struct HomeObjectMesh;

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

// Builds the declaration and the root element "WendmoorProject" with its two attributes into the
// empty document; returns the root.
tinyxml2::XMLElement* writeProjectHeader(tinyxml2::XMLDocument& document);

// One catalogue product a loaded element uses: its id, the pairs of its JSON description and its
// main file. The product list lives with the catalogue, which registers how to add one
// (SetXMLProductSink); projectfiles does not link the catalogue.
struct XMLProductRecord
{
    QString id;
    QMap<QString, QString> description;
    QString filePath;
};
using XMLProductSink = std::function<void(const XMLProductRecord&)>;
void SetXMLProductSink(XMLProductSink sink);
// Hands the record to the registered sink (GUI thread); nothing without one.
void AddXMLProduct(const XMLProductRecord& record);

// The catalogue records an element brings along, added to the product list and the document's
// furniture bill when the batch is committed.
struct XMLCatalogueRecords
{
    std::vector<XMLProductRecord> products;
    QList<MaterialInfo> furnitureItems;
};

// What a load left out or could not take: elements dropped (their model could not be read, their
// path leaves the working folder) are reported to the user; an error refuses the whole file.
struct XMLLoadReport
{
    QStringList dropped;
    QString error; // the refusal's detail, for the log
    QString reason; // the refusal as the user reads it
    bool cancelled = false;

    bool Failed() const { return cancelled || !error.isEmpty(); }
    ProjectRefusal Refusal() const { return { error, reason }; }
    // The first refusal stands.
    void Refuse(const ProjectRefusal& refusal)
    {
        if (!error.isEmpty() || refusal.IsEmpty())
            return;
        error = refusal.detail;
        reason = refusal.reason;
    }
};

// Reads each 3DS file once per load and gives every further user a copy of the parsed model, so a
// project with many pieces of one model reads that file once; the copies share its geometry until
// one changes its own. Lives on one loader thread.
class XMLModelCache
{
public:
    XMLModelCache();
    ~XMLModelCache();
    // Fills the object's mesh from the model at the project-relative path. On failure the loader
    // object's Load3dsFail is emitted (as Utils::Load3ds does) and false is returned.
    bool Load(CHomeObject& object, const QString& projectPath);
    // Gives the object the mesh and model records of one loaded (and perhaps scaled) before it:
    // shared until either changes its own, with a scale factor the shared vertices already have.
    static void ShareLoaded(CHomeObject& object, const CHomeObject& loaded);
    int DistinctModelsRead() const { return m_nRead; }

    // The records of the model (below); each description file is read once.
    struct Records;
    Records ModelRecords(const QString& modelPath, bool pendingIsMemberPrice);

private:
    struct Description
    {
        bool exists = false;
        QMap<QString, QString> values;
    };

    struct Model
    {
        std::unique_ptr<tModelData> data;
        // Built from data for the first object; later objects get copies.
        std::unique_ptr<HomeObjectMesh> mesh;
    };
    std::map<QString, Model> m_models;
    std::map<QString, QString> m_failures;
    std::map<QString, Description> m_descriptions;
    // Records made so far, by model path and kind (true: member price pending); every further
    // element of a model gets a copy, whose texts share their data.
    std::map<std::pair<QString, bool>, std::unique_ptr<Records>> m_records;
    int m_nRead = 0;
};

// The product and bill records of a door, window or furniture model, from the JSON description
// beside it when there is one. The material is pending for every model; pendingIsMemberPrice:
// furniture marks its member price as pending too.
struct XMLModelCache::Records
{
    bool hasDescription = false;
    QString jsonPath; // project-relative
    XMLProductRecord product;
    MaterialInfo item;
};

// Stop requests reach a strategy between two elements.
using XMLStopFlag = std::atomic<bool>;

class XMLStrategy : public QObject
{
    Q_OBJECT

public:
    explicit XMLStrategy(CDataModel& model, QObject* parent = nullptr);
    ~XMLStrategy() override;

    // Parses the root's elements of this kind into the strategy's batch; false when the file is
    // refused or the stop flag was raised (see Report()).
    virtual bool load(const tinyxml2::XMLElement* root) = 0;
    // Appends this kind's elements for the document; returns the root.
    virtual tinyxml2::XMLElement* save(tinyxml2::XMLElement* root) = 0;
    // Writes one object into the element; returns the element.
    virtual tinyxml2::XMLElement* saveOne(CObject* object, tinyxml2::XMLElement* element) = 0;

    void SetStopFlag(const XMLStopFlag* stop) { m_pStop = stop; }
    // Called on the loading thread before each element (tests hold a load at a known point).
    void SetElementHook(std::function<void()> hook) { m_elementHook = std::move(hook); }
    const XMLLoadReport& Report() const { return m_report; }

protected:
    // Hook, then the stop flag: true when the load must end here. Called before each element.
    bool StopRequested(const tinyxml2::XMLElement* element = nullptr);
    // The refusal of a value of the element being read (see XMLValueRefusal) becomes the
    // report's; said once on the console. Always false.
    bool Refuse(XMLProblem problem, const tinyxml2::XMLElement* parent, const char* child,
        const char* attribute = nullptr);
    bool Refuse(const ProjectRefusal& refusal);
    // NormaliseProjectPath, remembered per text: a project names few distinct files many times.
    bool NormalisePath(const QString& raw, QString& normalised);

    CDataModel& m_model;
    XMLLoadReport m_report;
    // Whose values are being read, for the refusals.
    XMLOwner m_owner;

private:
    const XMLStopFlag* m_pStop = nullptr;
    std::function<void()> m_elementHook;
    std::map<QString, std::pair<bool, QString>> m_normalisedPaths;
};

// Called on the parsing thread each time a project file is read for parsing, before it is read
// (tests check where and how often a file is parsed). Calls are serialised.
using ProjectParseObserver = std::function<void(const QString& path)>;
void SetProjectParseObserver(ProjectParseObserver observer);

// Reads and parses a project file. On failure the refusal (the file cannot be read, TinyXML's
// error, another root) is returned in refusal and said once on the console.
bool ParseXMLProjectFile(
    const QString& path, tinyxml2::XMLDocument& document, ProjectRefusal& refusal);

// A project file parsed for the two loader threads: the walls thread's document (everything but
// the furniture) and the furniture thread's. A large file is cut in two (ProjectTextSplit) and
// the halves are parsed at the same time; otherwise, or when a half does not parse, the whole
// file is parsed once and both point at it. Fails exactly when ParseXMLProjectFile would, with
// its refusal.
struct XMLProjectDocuments
{
    std::shared_ptr<tinyxml2::XMLDocument> walls;
    std::shared_ptr<tinyxml2::XMLDocument> furniture;
};
constexpr qsizetype kSplitProjectFrom = 128 * 1024;
bool ParseXMLProjectParts(const QString& path, XMLProjectDocuments& documents,
    ProjectRefusal& refusal, qsizetype splitFrom = kSplitProjectFrom);
