/*
 * Holds the shared pieces behind the XML project readers and writers. These are the header every
 * saved file starts with, a process-wide product sink and parse observer (each guarded by its own
 * mutex), and a per-cache store of 3DS models and catalogue records. It also holds the XMLStrategy
 * helpers for stopping, refusing and path checking, and the reading and parsing of the project
 * file. ParseXMLProjectParts reads the file once and, for large files, parses the furniture half
 * on a kept thread while the calling thread parses the rest. It falls back to one whole parse when
 * the split or either half fails.
 */
#include "projectfiles/XMLStrategy.h"

#include "core/HomeObject.h"
#include "core/ModelData.h"
#include "models/AnimLoader3ds.h"
#include "models/LoadHomeObject3ds.h"
#include "models/Utils.h"
#include "platform/KeptThreads.h"
#include "projectfiles/JsonUtils.h"
#include "projectfiles/ProjectTextSplit.h"
#include "projectfiles/XMLNumbers.h"

#include <QFile>
#include <QtDebug>

#include <tinyxml2.h>

#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>

namespace {

// Guards g_productSink, so that setting it and reading it may happen on different threads.
std::mutex g_sinkMutex;
XMLProductSink g_productSink;

std::unique_ptr<tModelData> CopyModel(const tModelData& source)
{
    auto copy = std::make_unique<tModelData>(source);
    // Materials are shared pointers; each user gets its own, so textures made for one object
    // never land in another's records.
    for (auto& material : copy->materials) {
        // Null materials stay null. Every other one is replaced by a fresh copy owned only by this
        // model.
        if (material)
            material = std::make_shared<tMaterialInfo>(*material);
    }
    return copy;
}

QString DescriptionValue(const QMap<QString, QString>& description, const char* key)
{
    return description.value(QString::fromLatin1(key));
}

} // namespace

tinyxml2::XMLElement* writeProjectHeader(tinyxml2::XMLDocument& document)
{
    // Clear drops anything already in the document, so one XMLDocument can be reused. The
    // declaration is inserted before the root so that it prints first.
    document.Clear();
    document.InsertEndChild(document.NewDeclaration("xml version=\"1.0\" encoding=\"utf-8\""));
    tinyxml2::XMLElement* root = document.NewElement("WendmoorProject");
    root->SetAttribute("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
    root->SetAttribute("xsi:noNamespaceSchemaLocation", "index1.xsd");
    document.InsertEndChild(root);
    return root;
}

void SetXMLProductSink(XMLProductSink sink)
{
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    g_productSink = std::move(sink);
}

void AddXMLProduct(const XMLProductRecord& record)
{
    XMLProductSink sink;
    {
        std::lock_guard<std::mutex> lock(g_sinkMutex);
        // The sink is copied under the lock and called after the lock is released, so a slow sink,
        // or one that sets a new sink, neither blocks others nor deadlocks on g_sinkMutex. With no
        // sink, the record is dropped.
        sink = g_productSink;
    }
    if (sink)
        sink(record);
}

XMLModelCache::XMLModelCache() = default;
XMLModelCache::~XMLModelCache() = default;

bool XMLModelCache::Load(CHomeObject& object, const QString& projectPath)
{
    // Models are keyed by the project path text as it appears in the file, not by the disk
    // location it resolves to.
    auto cached = m_models.find(projectPath);
    if (cached == m_models.end()) {
        auto failed = m_failures.find(projectPath);
        // A path that failed once fails again at once with the same message, without touching the
        // disk. The failure is signalled on every such call.
        if (failed != m_failures.end()) {
            emit Utils::GetInstance()->Load3dsFail(failed->second);
            return false;
        }
        const QString location = ProjectFileLocation(projectPath);
        QString message;
        if (QFile::exists(location)) {
            try {
                C3dsAnimLoader loader;
                loader.Import(location);
                ++m_nRead;
                // m_nRead counts real imports only, so cache hits do not raise it.
                cached = m_models.emplace(projectPath, Model { loader.TakeModel(), nullptr }).first;
            } catch (const std::exception& error) {
                qWarning().noquote()
                    << "3DS model" << location << "could not be read:" << error.what();
                message = Utils::tr("无法解析3DS") + projectPath;
            }
        } else {
            qWarning().noquote() << "model:" << location << "not found";
            message = Utils::tr("无法找到3DS文件") + projectPath;
        }
        // Both failure branches above leave cached at end(), and the message is remembered so that
        // later calls take the early failure path.
        if (cached == m_models.end()) {
            m_failures.emplace(projectPath, message);
            emit Utils::GetInstance()->Load3dsFail(message);
            return false;
        }
    }
    Model& model = cached->second;
    // A cached entry without model data returns false without emitting any signal.
    if (!model.data)
        return false;
    if (!model.mesh)
        model.mesh = std::make_unique<HomeObjectMesh>(BuildHomeObjectMesh(*model.data));
    ApplyHomeObjectMesh(object, *model.mesh, CopyModel(*model.data));
    return true;
}

void XMLModelCache::ShareLoaded(CHomeObject& object, const CHomeObject& loaded)
{
    HomeObjectMesh mesh;
    // Only the MeshArrays part of the new mesh is filled from the loaded object. An object loaded
    // without model data gets an empty tModelData, and the scale factor is taken over as well.
    static_cast<CObject::MeshArrays&>(mesh) = loaded.GetMeshArrays();
    const tModelData* model = loaded.GetModelData();
    ApplyHomeObjectMesh(
        object, std::move(mesh), model ? CopyModel(*model) : std::make_unique<tModelData>());
    object.AdoptScaleFactor(loaded.GetScaleFactor());
}

XMLModelCache::Records XMLModelCache::ModelRecords(
    const QString& modelPath, bool pendingIsMemberPrice)
{
    // Records depend on the flag as well as the path, because the flag decides whether the member
    // price is set to the placeholder. Results are cached and returned by value.
    auto key = std::make_pair(modelPath, pendingIsMemberPrice);
    const auto made = m_records.find(key);
    if (made != m_records.end())
        return *made->second;
    Records records;
    records.jsonPath = modelFilePath(modelPath);
    auto known = m_descriptions.find(records.jsonPath);
    // Descriptions are cached per JSON path, including a missing file (exists false, no values),
    // so each JSON file is checked and read at most once per cache.
    if (known == m_descriptions.end()) {
        Description description;
        const QString location = ProjectFileLocation(records.jsonPath);
        if (QFile::exists(location)) {
            JsonUtils json;
            json.loadFile(location);
            description.exists = true;
            description.values = json.getValueMap();
        }
        known = m_descriptions.emplace(records.jsonPath, description).first;
    }
    const Description& description = known->second;

    const QString fileName = modelPath.mid(modelPath.lastIndexOf(u'/') + 1);
    // The id is the file name up to its first '.': "models/sofa.v2.3ds" gives "sofa". A name
    // without '/' or '.' is taken whole, since lastIndexOf(u'/') + 1 is then 0 and left(-1)
    // returns the entire text.
    const QString id = fileName.left(fileName.indexOf(u'.'));
    records.hasDescription = description.exists;
    records.product.id = id;
    records.product.description = description.values;
    records.product.filePath = modelPath;

    MaterialInfo& item = records.item;
    const QMap<QString, QString>& values = description.values;
    item.m_id = id;
    // Keys missing from the description read as empty strings. A model without a JSON file
    // therefore gets a bill row with only its id, path, count and placeholders.
    item.m_customCode = DescriptionValue(values, "customcode");
    item.m_name = DescriptionValue(values, "name");
    item.m_categoryName = DescriptionValue(values, "categoryname");
    item.m_brandName = DescriptionValue(values, "brandname");
    item.m_styleName = DescriptionValue(values, "stylename");
    item.m_color = DescriptionValue(values, "color");
    item.m_price = DescriptionValue(values, "price");
    item.m_spec = DescriptionValue(values, "spec");
    item.m_filePath = modelPath;
    item.m_count = 1;
    // Every bill row shows its material the same way: not known yet. Furniture's member price is
    // pending as well until the price lookup.
    item.m_material = QStringLiteral("待定...");
    if (pendingIsMemberPrice)
        item.m_memberPrice = QStringLiteral("待定...");
    m_records.emplace(std::move(key), std::make_unique<Records>(records));
    return records;
}

XMLStrategy::XMLStrategy(CDataModel& model, QObject* parent)
    : QObject(parent)
    , m_model(model)
{
}

XMLStrategy::~XMLStrategy() = default;

bool XMLStrategy::StopRequested(const tinyxml2::XMLElement*)
{
    // The hook runs before the stop test, so it also runs on the call that reports the stop. A
    // stop sets cancelled in the report, which tells it apart from a refusal.
    if (m_elementHook)
        m_elementHook();
    if (m_pStop && m_pStop->load(std::memory_order_acquire)) {
        m_report.cancelled = true;
        return true;
    }
    return false;
}

bool XMLStrategy::Refuse(XMLProblem problem, const tinyxml2::XMLElement* parent, const char* child,
    const char* attribute)
{
    return Refuse(XMLValueRefusal(m_owner, problem, parent, child, attribute));
}

bool XMLStrategy::Refuse(const ProjectRefusal& refusal)
{
    // This always returns false, so a reader can write return Refuse(...) to give up on a bad
    // value.
    m_report.Refuse(refusal);
    qWarning().noquote() << "XML project refused:" << refusal.detail;
    return false;
}

bool XMLStrategy::NormalisePath(const QString& raw, QString& normalised)
{
    // Both outcomes are remembered per raw text, so a path repeated across many elements is
    // checked only once. On refusal, normalised is left untouched.
    auto known = m_normalisedPaths.find(raw);
    if (known == m_normalisedPaths.end()) {
        std::pair<bool, QString> result;
        result.first = NormaliseProjectPath(raw, result.second);
        known = m_normalisedPaths.emplace(raw, std::move(result)).first;
    }
    if (known->second.first)
        normalised = known->second.second;
    return known->second.first;
}

namespace {

std::mutex g_parseObserverMutex;
ProjectParseObserver g_parseObserver;

bool ReadProjectFile(const QString& path, QByteArray& bytes, ProjectRefusal& refusal)
{
    {
        // The observer runs with g_parseObserverMutex held, so it must not call
        // SetProjectParseObserver, which takes the same lock.
        std::lock_guard<std::mutex> lock(g_parseObserverMutex);
        if (g_parseObserver)
            g_parseObserver(path);
    }
    QFile file(path);
    // An empty path is refused by the same route as a file that will not open, with QFile's error
    // string as the reason.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        refusal = FileOpenRefusal(path, file.errorString());
        return false;
    }
    bytes = file.readAll();
    return true;
}

bool ParseProjectText(
    const QByteArray& bytes, tinyxml2::XMLDocument& document, ProjectRefusal& refusal)
{
    // Parse is given the size, so the bytes need no terminating null. Any root element with a
    // different name is refused after a successful parse.
    if (document.Parse(bytes.constData(), size_t(bytes.size())) != tinyxml2::XML_SUCCESS)
        refusal = XMLParseRefusal(document);
    else if (!document.RootElement()
        || std::strcmp(document.RootElement()->Name(), "WendmoorProject") != 0)
        refusal = XMLRootRefusal(document);
    else
        return true;
    return false;
}

void SayParseFailure(const QString& path, const ProjectRefusal& refusal)
{
    qWarning().noquote()
        << QStringLiteral("Could not load XML project '%1'. Error='%2'.").arg(path, refusal.detail);
}

// Whether the root's children are all furniture, or none is: a child in the wrong half would be
// read by nobody, and the save would drop it.
bool HoldsOnly(const tinyxml2::XMLDocument& document, bool furniture)
{
    // A document with no root, or with an empty root, passes for either kind.
    const tinyxml2::XMLElement* root = document.RootElement();
    for (const auto* child = root ? root->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        if ((std::strcmp(child->Name(), "Furniture") == 0) != furniture)
            return false;
    }
    return true;
}

// Both halves of a split text at once, the furniture on a kept thread. False when either does not
// parse; the whole text then decides.
bool ParseSplitText(const ProjectTextParts& parts, XMLProjectDocuments& documents)
{
    auto walls = std::make_shared<tinyxml2::XMLDocument>();
    auto furniture = std::make_shared<tinyxml2::XMLDocument>();
    ProjectRefusal ignored;
    bool furnitureParsed = false;
    // Standard locks rather than Qt ones, for the thread checkers too.
    std::mutex doneMutex;
    std::condition_variable doneChanged;
    bool furnitureDone = false;
    // The task writes furnitureParsed, ignored and *furniture, all owned by this frame, so the
    // wait below must come before any return.
    StartOnKeptThread(KeptThreadWork::ProjectHalfParse, [&] {
        furnitureParsed = ParseProjectText(parts.furniture, *furniture, ignored);
        std::lock_guard<std::mutex> lock(doneMutex);
        furnitureDone = true;
        // Under the lock: this function, and the condition with it, cannot end before.
        doneChanged.notify_one();
    });
    ProjectRefusal wallsError;
    const bool wallsParsed = ParseProjectText(parts.walls, *walls, wallsError);
    {
        std::unique_lock<std::mutex> lock(doneMutex);
        // The predicate covers spurious wakeups, and also a notify that arrives before this wait
        // begins.
        doneChanged.wait(lock, [&] { return furnitureDone; });
    }
    // The halves' refusals are dropped: on false, the caller parses the whole text and reports
    // that parse's errors instead.
    if (!wallsParsed || !furnitureParsed || !HoldsOnly(*walls, false)
        || !HoldsOnly(*furniture, true))
        return false;
    documents.walls = std::move(walls);
    documents.furniture = std::move(furniture);
    return true;
}

} // namespace

void SetProjectParseObserver(ProjectParseObserver observer)
{
    std::lock_guard<std::mutex> lock(g_parseObserverMutex);
    g_parseObserver = std::move(observer);
}

bool ParseXMLProjectFile(
    const QString& path, tinyxml2::XMLDocument& document, ProjectRefusal& refusal)
{
    QByteArray bytes;
    if (ReadProjectFile(path, bytes, refusal) && ParseProjectText(bytes, document, refusal))
        return true;
    SayParseFailure(path, refusal);
    return false;
}

bool ParseXMLProjectParts(const QString& path, XMLProjectDocuments& documents,
    ProjectRefusal& refusal, qsizetype splitFrom)
{
    QByteArray bytes;
    if (!ReadProjectFile(path, bytes, refusal)) {
        SayParseFailure(path, refusal);
        return false;
    }
    ProjectTextParts parts;
    // Texts shorter than splitFrom, and texts SplitProjectText cannot split, go straight to the
    // whole parse.
    if (bytes.size() >= splitFrom
        && SplitProjectText(bytes.constData(), size_t(bytes.size()), parts)
        && ParseSplitText(parts, documents))
        return true;
    auto whole = std::make_shared<tinyxml2::XMLDocument>();
    if (!ParseProjectText(bytes, *whole, refusal)) {
        SayParseFailure(path, refusal);
        return false;
    }
    // After a whole parse, both documents point to the same parsed tree.
    documents.walls = whole;
    documents.furniture = std::move(whole);
    return true;
}
