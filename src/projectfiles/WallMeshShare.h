#pragma once

// The wall meshes of one project load, shared out between the walls thread and the furniture
// thread: the furniture is usually read first, and its thread then builds meshes beside the
// walls thread instead of idling. Whoever takes a wall builds it; the walls thread waits for
// the helper before its walls go anywhere.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

class CWall;

class WallMeshShare
{
public:
    // Walls thread, before it reads the walls: from now on a helper waits for them.
    void Open();
    // Walls thread: the walls are read and their meshes wanted.
    void Publish(std::vector<CWall*> walls);
    // Walls thread: builds what is left, waits for the helper, and closes. Safe to call on every
    // way out (also without Publish); stop ends the building early.
    void FinishAndClose(const std::atomic<bool>& stop);
    // Furniture thread, its own work done: builds meshes until none is left. Returns at once when
    // the walls thread has not opened the share or has closed it.
    void Help(const std::atomic<bool>& stop);

private:
    void BuildLeft(const std::atomic<bool>& stop);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<CWall*> m_walls;
    std::atomic<std::size_t> m_next { 0 };
    bool m_opened = false;
    bool m_published = false;
    bool m_closed = false;
    int m_helpers = 0;
};
