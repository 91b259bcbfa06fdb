#pragma once

// The two threads that read an XML project: walls (with doors, windows and side materials) and
// rooms on one, furniture on the other. They only parse and build objects; the GUI thread takes
// their finished batches (Take*) after both have reported and commits them (XMLProject.h). The
// furniture thread, its own part done, helps build the wall meshes (WallMeshShare).
// After its result a thread keeps running its own event loop until RequestStop / quit, then frees
// the parsed file.

#include "platform/KeptThreads.h"
#include "projectfiles/XMLProject.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace tinyxml2 {
class XMLDocument;
} // namespace tinyxml2

class CDataModel;
class WallMeshShare;

// What both loader threads share: the file, the stop request, the per-element hook, the report
// and the batch they hand over.
class XMLLoaderThreadBase : public QThread
{
public:
    // Any thread: the load ends at the next element boundary and the event loop quits.
    void RequestStop();
    bool StopRequested() const { return m_stop.load(); }
    // Called on the loading thread before each element.
    void SetElementHook(std::function<void()> hook) { m_elementHook = std::move(hook); }

    // After the thread's result: what the load built and dropped.
    XMLLoadReport Report() const;

protected:
    // flag: kept for callers that pass one; unused. model: null means g_pDataModel.
    XMLLoaderThreadBase(const QString& path, int flag, CDataModel* model);
    // Stops the thread and waits for it.
    ~XMLLoaderThreadBase() override;
    void StopAndWait();
    // The thread's run: the load (or the failure signal for an empty path), then the event loop
    // until stopped, then the parsed file is let go. The load itself runs on a kept thread of the
    // kind, so that it allocates from the same heap on every open (KeptThreads.h).
    void RunLoad(KeptThreadWork kind, const std::function<void()>& load,
        const std::function<void()>& reportNoPath);

    // The file parsed by this thread, when no parsed document was handed to it. False, with the
    // reason in the report, when it does not parse (called with the result lock held).
    bool ParseOwnCopy(const QString& path, std::shared_ptr<const tinyxml2::XMLDocument>& parsed);

    // Moves the catalogue records of the batch into the caller's and empties the batch (with
    // the result lock held).
    void HandOverCatalogue(XMLProjectBatch& batch);

    QString m_path;
    int m_flag;
    CDataModel* m_pModel;
    std::atomic<bool> m_stop { false };
    std::function<void()> m_elementHook;
    // The thread writes these while it loads and the GUI thread reads them after the result
    // signal; the lock makes that hand-over explicit rather than a side effect of the signal.
    mutable std::mutex m_resultMutex;
    XMLLoadReport m_report;
    XMLProjectBatch m_batch;
    // The parsed file this thread read, released when its event loop ends: freeing it takes a
    // while, and after a load that should not hold up the GUI thread's commit.
    std::shared_ptr<const tinyxml2::XMLDocument> m_pDocument;
};

class WALLLoaderThread : public XMLLoaderThreadBase
{
    Q_OBJECT

public:
    WALLLoaderThread(const QString& path, int flag, CDataModel* model = nullptr);
    ~WALLLoaderThread() override;

    // GUI thread: parses the file and reads the view centre into the document, then emits
    // startLoadThread; on failure emits WallLoadFailed(path) instead. Returns which. The file is
    // parsed once per load (ParseXMLProjectParts, a large one in two halves at once); the
    // furniture's document is offered to the furniture thread of the same document and path.
    bool preLoad(const QString& path);
    // The same with the file already parsed (ParseXMLProjectParts), so it is not read again.
    bool preLoad(const QString& path, XMLProjectDocuments documents);

    // After WallLoadSuccess: walls, their materials, rooms and catalogue records.
    void TakeBatch(XMLProjectBatch& batch);

signals:
    void startLoadThread();
    void WallLoadSuccess();
    void WallLoadFailed(const QString& path);

protected:
    void run() override;

private:
    void loadWallsAndRooms(const QString& path);

    // The document preLoad parsed, handed to run() (start() orders the two) so the walls thread
    // does not parse the same file again. Read-only from then on (it may be the furniture
    // thread's too).
    std::shared_ptr<const tinyxml2::XMLDocument> m_pPreParsed;
    QString m_preParsedPath;
    // The wall meshes of this load, offered with the furniture's document to its thread.
    std::shared_ptr<WallMeshShare> m_pMeshShare;
};

class FurnitureLoaderThread : public XMLLoaderThreadBase
{
    Q_OBJECT

public:
    FurnitureLoaderThread(const QString& path, int flag, CDataModel* model = nullptr);
    ~FurnitureLoaderThread() override;

    // After FurnitureLoadSuccess: furniture and catalogue records.
    void TakeBatch(XMLProjectBatch& batch);

signals:
    void FurnitureLoadSuccess();
    void FurnitureLoadFailed(const QString& path);

protected:
    void run() override;

private:
    void loadFurniture(const QString& path);
};
