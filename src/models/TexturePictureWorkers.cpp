#include "models/TexturePictureWorkers.h"

#include "models/TexturePicture.h"
#include "platform/KeptThreads.h"

#include <QString>

#include <algorithm>
#include <thread>

namespace {

// Each worker's picture work already spreads over row bands of its own; and every worker keeps
// its own heap, which stays with the process after the pass.
constexpr unsigned int kMostWorkers = 2;
// Pictures being made or made and not yet taken, beyond which the workers rest: a picture with
// its levels is more than a MB for a catalogue model, and the commit that runs meanwhile takes
// none of them.
constexpr int kMostAhead = 4;

} // namespace

TexturePictureWorkers::TexturePictureWorkers(TextureLevelOneFits fits)
    : m_fits(std::move(fits))
{
}

TexturePictureWorkers::~TexturePictureWorkers()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_stopping = true;
    m_cancelled = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_running == 0; });
}

void TexturePictureWorkers::Add(const std::string& path)
{
    if (path.empty())
        return;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        Entry& entry = m_entries[path];
        if (entry.users++ == 0)
            m_queued.push_back(path);
    }
    m_changed.notify_all();
}

void TexturePictureWorkers::Start()
{
    std::size_t files = 0;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        files = m_queued.size();
    }
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t count = std::min({ files, cores, std::size_t(kMostWorkers) });
    for (; m_started < count; ++m_started) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            ++m_running;
        }
        try {
            StartOnKeptThread(KeptThreadWork::TexturePictures, [this] {
                Work();
                // Told under the lock: the owner may be gone as soon as it sees the count at zero.
                const std::lock_guard<std::mutex> lock(m_mutex);
                --m_running;
                m_changed.notify_all();
            });
        } catch (...) {
            // Refused (the threads are stopped): the destructor must not wait for this one.
            const std::lock_guard<std::mutex> lock(m_mutex);
            --m_running;
            throw;
        }
    }
}

bool TexturePictureWorkers::Wait(const std::string& path, QDeadlineTimer deadline)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto found = m_entries.find(path);
    if (found == m_entries.end() || m_cancelled)
        return true;
    Entry& entry = found->second;
    if (entry.state == State::Done)
        return true;
    if (!entry.wanted) {
        entry.wanted = true;
        m_changed.notify_all();
    }
    const auto done = [this, &entry] { return entry.state == State::Done || m_cancelled; };
    if (deadline.isForever()) {
        m_changed.wait(lock, done);
        return true;
    }
    return m_changed.wait_for(lock, deadline.remainingTimeAsDuration(), done);
}

bool TexturePictureWorkers::Take(const std::string& path, PreparedTexture& texture)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_entries.find(path);
        if (found == m_entries.end() || found->second.state != State::Done || m_cancelled)
            return false;
        Entry& entry = found->second;
        if (--entry.users > 0) {
            texture = entry.texture; // the images share their pixels
            return true;
        }
        texture = std::move(entry.texture);
        m_entries.erase(found);
        --m_ahead;
    }
    m_changed.notify_all();
    return true;
}

void TexturePictureWorkers::Cancel()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_cancelled = true;
    }
    m_changed.notify_all();
}

const std::string* TexturePictureWorkers::NextFile()
{
    if (m_cancelled || m_queued.empty())
        return nullptr;
    const auto wanted = std::find_if(m_queued.begin(), m_queued.end(),
        [this](const std::string& path) { return m_entries[path].wanted; });
    if (wanted != m_queued.end())
        return &*wanted;
    return m_ahead < kMostAhead ? &m_queued.front() : nullptr;
}

void TexturePictureWorkers::Work()
{
    const TextureLevelsCancelled cancelled = [this] { return m_cancelled.load(); };
    for (;;) {
        std::string path;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            const std::string* next = nullptr;
            m_changed.wait(lock, [&] { return m_stopping || (next = NextFile()) != nullptr; });
            if (m_stopping)
                return;
            path = *next;
            m_queued.erase(std::find(m_queued.begin(), m_queued.end(), path));
            m_entries[path].state = State::Running;
            ++m_ahead;
        }
        PreparedTexture texture;
        texture.picture = ReadTexturePicture(QString::fromStdString(path));
        if (m_fits && !texture.picture.isNull() && !m_cancelled)
            texture.levels = BuildTextureLevels(texture.picture, m_fits, cancelled);
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            Entry& entry = m_entries[path];
            entry.texture = std::move(texture);
            entry.state = State::Done;
        }
        m_changed.notify_all();
    }
}
