/*
 * Stores trivially copyable values in the fixed inline array until more than N are needed, then in
 * one heap array that replaces it for good. data() picks the heap whenever it exists, and
 * m_capacity follows whichever array is in use. Copies take only the used values. Moves steal the
 * other's heap or copy its inline values, leaving it empty at capacity N.
 */
#pragma once

// A vector of plain values that keeps its first N values inside itself: the polygons of most
// regions (rooms, wall stretches, openings) have a handful of corners and then need no
// allocation of their own, so copying a region is copying a few bytes.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>

template <typename T, std::size_t N> class InlineVector
{
    // Values are moved with std::copy between raw arrays and never destroyed one by one, so only
    // such types fit.
    static_assert(std::is_trivially_copyable_v<T>, "values are copied as plain bytes");

public:
    InlineVector() = default;
    InlineVector(const InlineVector& other) { assign(other.begin(), other.end()); }
    InlineVector(InlineVector&& other) noexcept { Take(other); }
    InlineVector& operator=(const InlineVector& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    InlineVector& operator=(InlineVector&& other) noexcept
    {
        if (this != &other) {
            // Dropping the old heap first makes data() fall back to m_inline when the other holds
            // only inline values.
            m_heap.reset();
            Take(other);
        }
        return *this;
    }
    ~InlineVector() = default;

    T* data() { return m_heap ? m_heap.get() : m_inline; }
    const T* data() const { return m_heap ? m_heap.get() : m_inline; }
    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }

    T* begin() { return data(); }
    T* end() { return data() + m_size; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + m_size; }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    T& front() { return data()[0]; }
    T& back() { return data()[m_size - 1]; }
    const T& back() const { return data()[m_size - 1]; }

    void clear() { m_size = 0; }
    void reserve(std::size_t n)
    {
        if (n > m_capacity)
            Grow(n);
    }
    void push_back(const T& value)
    {
        // Capacity doubles: with N = 8 the ninth push grows to 16, the seventeenth to 32.
        if (m_size == m_capacity)
            Grow(2 * m_capacity);
        data()[m_size++] = value;
    }
    void pop_back() { --m_size; }
    void erase(std::size_t i)
    {
        std::copy(begin() + i + 1, end(), begin() + i);
        --m_size;
    }
    // The range must not lie in this vector.
    void assign(const T* first, const T* last)
    {
        m_size = 0;
        append(first, last);
    }
    void append(const T* first, const T* last)
    {
        const std::size_t n = static_cast<std::size_t>(last - first);
        // Growing before the copy means end() is taken in the array the values finally land in.
        reserve(m_size + n);
        std::copy(first, last, end());
        m_size += n;
    }

    friend bool operator==(const InlineVector& a, const InlineVector& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    void Grow(std::size_t n)
    {
        auto heap = std::make_unique<T[]>(n);
        std::copy(begin(), end(), heap.get());
        m_heap = std::move(heap);
        m_capacity = n;
    }
    void Take(InlineVector& other)
    {
        m_size = other.m_size;
        if (other.m_heap) {
            m_heap = std::move(other.m_heap);
            m_capacity = other.m_capacity;
        } else {
            std::copy(other.m_inline, other.m_inline + other.m_size, m_inline);
            m_capacity = N;
        }
        // The source is left empty at capacity N, its heap gone and its inline values no longer
        // counted.
        other.m_size = 0;
        other.m_capacity = N;
    }

    T m_inline[N] {};
    std::unique_ptr<T[]> m_heap;
    std::size_t m_size = 0;
    std::size_t m_capacity = N;
};
