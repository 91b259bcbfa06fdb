#pragma once

#include "models/Prepared3dsModel.h"
#include "models/TextureLevels.h"

#include <QDeadlineTimer>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Texture pictures of models read and made into mipmap levels on a few worker threads, one task
// per distinct file, so that the GUI thread only uploads them. Files are done in the order they
// were added, a file somebody waits for first. Only a few finished pictures are kept ahead of the
// takers, so a project of many models never holds all its pictures at once. No GL here; the
// owner's thread adds, waits and takes. Destruction drops what has not started and waits for the
// tasks that run. The workers are threads kept until the end of main (platform/KeptThreads), so
// the pictures of every open come from the same heaps.
class TexturePictureWorkers
{
public:
    // Levels are made for the size limit fits describes; with none, only the pictures are read.
    explicit TexturePictureWorkers(TextureLevelOneFits fits);
    ~TexturePictureWorkers();
    TexturePictureWorkers(const TexturePictureWorkers&) = delete;
    TexturePictureWorkers& operator=(const TexturePictureWorkers&) = delete;

    // One more user of the file: its picture is made once and kept until every user took it.
    void Add(const std::string& path);
    // Starts the workers on what was added. Throws std::logic_error once the kept threads are
    // stopped, leaving nothing running to wait for.
    void Start();
    // Whether the file's picture is done, waiting until the deadline at most. True at once for a
    // file never added or when cancelled: there is nothing to wait for.
    bool Wait(const std::string& path, QDeadlineTimer deadline);
    // The finished picture of the file for one user; false when the file was never added or is
    // not done (the caller then reads it itself).
    bool Take(const std::string& path, PreparedTexture& texture);
    // Drops the tasks not started and cuts the running ones short.
    void Cancel();

private:
    enum class State { Queued, Running, Done };
    struct Entry
    {
        State state = State::Queued;
        int users = 0;
        bool wanted = false; // somebody waits for it
        PreparedTexture texture;
    };

    void Work();
    // The next file to make, under the lock; null when none may start now.
    const std::string* NextFile();

    const TextureLevelOneFits m_fits;
    std::atomic<bool> m_cancelled { false };
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, Entry> m_entries;
    std::deque<std::string> m_queued;
    // Files running or done and not yet taken by all their users.
    int m_ahead = 0;
    bool m_stopping = false;
    // Workers started and not yet returned.
    int m_running = 0;
    std::size_t m_started = 0;
};
