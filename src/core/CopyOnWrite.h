#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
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
        : m_data(std::make_shared<Container>(std::move(data)))
    {
    }
    CopyOnWrite& operator=(Container data)
    {
        m_data = std::make_shared<Container>(std::move(data));
        return *this;
    }

    const Container& Get() const { return m_data ? *m_data : Empty(); }
    operator const Container&() const { return Get(); } // NOLINT: reads take it as it is

    // The container, private to this holder from now until the next copy is made of it.
    Container& Edit()
    {
        if (!m_data) {
            m_data = std::make_shared<Container>();
        } else if (m_data.use_count() != 1) {
            m_data = std::make_shared<Container>(*m_data);
        } else {
            // The last other holder may have let go on another thread: see its reads done.
            std::atomic_thread_fence(std::memory_order_acquire);
        }
        return *m_data;
    }
    // Empties this holder; others keep what they share.
    void clear() { m_data.reset(); }

    bool SharesWith(const CopyOnWrite& other) const { return m_data && m_data == other.m_data; }
    // True while another holder has the data too: Edit() would make a copy.
    bool IsShared() const { return m_data && m_data.use_count() != 1; }

    std::size_t size() const { return Get().size(); }
    bool empty() const { return Get().empty(); }
    const_iterator begin() const { return Get().begin(); }
    const_iterator end() const { return Get().end(); }
    const value_type* data() const { return Get().data(); }
    const value_type& operator[](std::size_t i) const { return Get()[i]; }
    const value_type& at(std::size_t i) const { return Get().at(i); }

private:
    static const Container& Empty()
    {
        static const Container empty;
        return empty;
    }

    std::shared_ptr<Container> m_data;
};
