#pragma once

#include <map>
#include <set>

// Tells which watched folders and files reported a change since the last look, cheaply enough to
// ask at every look at the catalogue folder: the system queues each change as it happens (entries
// added, removed, renamed; a file written, retimed, linked or unlinked through any of its names),
// and a look only takes that queue, without waiting. A watch follows the one folder or file it was
// given (an open descriptor), wherever it is moved. It reports only what the system sees: a change
// made on a network or FUSE share from elsewhere is not among them, and beyond the system's limit
// nothing more is watched. Used by one thread at a time.
class FolderWatch
{
public:
    FolderWatch();
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool Available() const { return m_fd >= 0; }
    // Watches the folder or file the descriptor (an O_PATH one will do) refers to. The watch's id,
    // shared by every hold on the same folder or file; -1 when no more can be watched (logged the
    // first time).
    int Add(int fd);
    // Lets go of one hold on a watch Add gave; the last one removes the watch.
    void Release(int wd);
    int Count() const { return int(m_holds.size()); }

    struct Reports
    {
        std::set<int> changed; // watches that reported a change
        std::set<int> gone; // watches the system removed (their folder or file is gone)
        bool all = false; // the system lost track (its queue ran over): anything may have changed
    };
    Reports Take();

    // Watches at most this many folders and files, as if the system allowed no more (-1: no bound
    // of our own).
    void SetLimit(int maxWatches);

private:
    int m_fd = -1;
    std::map<int, int> m_holds; // watch id -> holds
    int m_limit = -1;
    bool m_full = false; // an Add found no watch left; none is tried until some are let go
    int m_fullAt = 0; // watches held then
    bool m_failureLogged = false;
};
