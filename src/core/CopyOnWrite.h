#pragma once

#include <atomic>
#include <cstddef>
#include <utility>

// A container shared by copies until one of them changes it: copying the holder shares the data,
// reading never copies, and Edit() first makes a private copy when anyone else still holds it.
// Copies of one model keep one mesh this way, while scaling or shadow state written for one
// copy never reaches the others. Reads may run on several threads at once; Edit() needs the
// same holder not to be read or copied at that time (the holder, not the shared data).
template <class Container> class CopyOnWrite
{
public:
    using value_type = typename Container::value_type;
    using const_iterator = typename Container::const_iterator;

    CopyOnWrite() = default;
    CopyOnWrite(Container data) // NOLINT: taking a container in place is the point
        : m_shared(new Shared(std::move(data)))
    {
    }
    CopyOnWrite(const CopyOnWrite& other)
        : m_shared(Hold(other.m_shared))
    {
    }
    CopyOnWrite(CopyOnWrite&& other) noexcept
        : m_shared(std::exchange(other.m_shared, nullptr))
    {
    }
    CopyOnWrite& operator=(const CopyOnWrite& other)
    {
        Shared* held = Hold(other.m_shared);
        Release(std::exchange(m_shared, held));
        return *this;
    }
    CopyOnWrite& operator=(CopyOnWrite&& other) noexcept
    {
        if (this != &other)
            Release(std::exchange(m_shared, std::exchange(other.m_shared, nullptr)));
        return *this;
    }
    CopyOnWrite& operator=(Container data)
    {
        Release(std::exchange(m_shared, new Shared(std::move(data))));
        return *this;
    }
    ~CopyOnWrite() { Release(m_shared); }

    const Container& Get() const { return m_shared ? m_shared->data : Empty(); }
    operator const Container&() const { return Get(); } // NOLINT: reads take it as it is

    // The container, private to this holder from now until the next copy is made of it.
    Container& Edit()
    {
        if (!m_shared) {
            m_shared = new Shared(Container());
        } else if (m_shared->holders.load(std::memory_order_acquire) != 1) {
            // Acquire: the last other holder may have let go on another thread just now, and
            // its reads are then done before this holder writes.
            Release(std::exchange(m_shared, new Shared(m_shared->data)));
        }
        return m_shared->data;
    }
    // Empties this holder; others keep what they share.
    void clear() { Release(std::exchange(m_shared, nullptr)); }

    bool SharesWith(const CopyOnWrite& other) const
    {
        return m_shared && m_shared == other.m_shared;
    }
    // True while another holder has the data too: Edit() would make a copy.
    bool IsShared() const
    {
        return m_shared && m_shared->holders.load(std::memory_order_acquire) != 1;
    }

    std::size_t size() const { return Get().size(); }
    bool empty() const { return Get().empty(); }
    const_iterator begin() const { return Get().begin(); }
    const_iterator end() const { return Get().end(); }
    const value_type* data() const { return Get().data(); }
    const value_type& operator[](std::size_t i) const { return Get()[i]; }
    const value_type& at(std::size_t i) const { return Get().at(i); }

private:
    // The data with the count of its holders, kept here rather than in a shared pointer so that
    // Edit() can read the count with acquire order (a free-standing fence after a relaxed read
    // does the same, but the thread sanitizer cannot see fences).
    struct Shared
    {
        explicit Shared(Container from)
            : data(std::move(from))
        {
        }
        std::atomic<long> holders { 1 };
        Container data;
    };

    static Shared* Hold(Shared* shared)
    {
        if (shared)
            shared->holders.fetch_add(1, std::memory_order_relaxed);
        return shared;
    }
    // Letting go releases this holder's reads to whoever edits or frees the data next.
    static void Release(Shared* shared)
    {
        if (shared && shared->holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete shared;
    }

    static const Container& Empty()
    {
        static const Container empty;
        return empty;
    }

    Shared* m_shared = nullptr;
};
