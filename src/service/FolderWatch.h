#pragma once

#include <QStringList>

#include <set>

// Tells whether a watched folder reported a change since the last look, cheaply enough to ask on
// every request: the system queues each change as it happens (entries added, removed, renamed,
// written or retimed), and a look only takes that queue, without waiting. It reports only what
// the watches saw: a change made on a network share from elsewhere, or through a hard link from
// outside the folders, is not among them, and a folder the system allows no more watches for is
// not watched at all. So it only hastens a check that does not rely on it.
class FolderWatch
{
public:
    FolderWatch();
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Watches these folders from now on, and no others: the watches of folders no longer listed
    // are removed. A folder is watched as it is named, never through a link at its end (a missing
    // one is no fault). False when some folder could not be watched (logged the first time).
    bool Watch(const QStringList& folders);
    // True when a watch reported a change since the last look.
    bool Changed();
    // Watches at most this many folders, as if the system allowed no more (-1: no bound of our
    // own).
    void SetLimit(int maxWatches) { m_limit = maxWatches; }

private:
    int m_fd = -1;
    std::set<int> m_watches; // the watch descriptors held
    int m_limit = -1;
    bool m_failureLogged = false;
};
