#pragma once

#include <QStringList>

// Tells whether anything changed in a set of folders since the last look, cheaply enough to ask
// on every request: the system queues each change as it happens (entries added, removed,
// renamed, written or retimed), and a look only takes that queue, without waiting. A change made
// before a request was sent is therefore seen by that request. Where the folders cannot be
// watched, every look reports a change.
class FolderWatch
{
public:
    FolderWatch();
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Adds the folders to those watched (a folder watched already, or missing, is no fault).
    // False when one of them cannot be watched; looks then report changes until it can.
    bool Watch(const QStringList& folders);
    // True when something changed since the last look.
    bool Changed();

private:
    int m_fd = -1;
    bool m_blind = true; // some folder is not watched
};
