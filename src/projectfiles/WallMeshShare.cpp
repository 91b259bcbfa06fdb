/*
 * Splits the building of one load's wall meshes between the walls thread and a helper thread. The
 * walls thread calls Open, then Publish, then FinishAndClose, while Help waits in 20 ms steps
 * until the walls are published and then joins in. Both threads take wall indices from one atomic
 * counter, and FinishAndClose returns only after every helper that joined has left.
 */
#include "projectfiles/WallMeshShare.h"

#include "building/Wall.h"

#include <chrono>
#include <utility>

void WallMeshShare::Open()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_opened = true;
}

void WallMeshShare::Publish(std::vector<CWall*> walls)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_walls = std::move(walls);
        m_published = true;
    }
    m_changed.notify_all();
}

void WallMeshShare::BuildLeft(const std::atomic<bool>& stop)
{
    // fetch_add hands each caller a distinct index, so no wall is built twice; any index at or
    // past the size ends that caller's loop.
    for (std::size_t i = m_next.fetch_add(1); i < m_walls.size() && !stop.load();
         i = m_next.fetch_add(1))
        m_walls[i]->BuildMesh(0, 0.0, 0.0);
}

void WallMeshShare::FinishAndClose(const std::atomic<bool>& stop)
{
    if (m_published)
        BuildLeft(stop);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_closed = true;
    // A helper that has not started takes nothing more.
    m_next.store(m_walls.size());
    m_changed.notify_all();
    // Any helper counted before the close may still be building; the walls are not handed on until
    // the last one leaves.
    m_changed.wait(lock, [this] { return m_helpers == 0; });
}

void WallMeshShare::Help(const std::atomic<bool>& stop)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The stop request comes without a notification: look at it now and then.
        while (m_opened && !m_published && !m_closed && !stop.load())
            m_changed.wait_for(lock, std::chrono::milliseconds(20));
        if (!m_published || m_closed || stop.load())
            return;
        ++m_helpers;
    }
    BuildLeft(stop);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_helpers;
    }
    m_changed.notify_all();
}
