#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

// A 3DS file that breaks the chunk structure: a chunk shorter than its header, a chunk running past
// its parent or the file, or data read past the end of its chunk.
class C3dsFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One chunk while it is read: id and length from its header, and where it starts in the file.
struct t3dsChunk
{
    std::uint16_t id = 0;
    std::uint32_t length = 0;
    std::size_t offset = 0;
};

// Little-endian reading of a 3DS file held in memory. A reader covers one chunk's data (or the
// whole file); no read leaves that range, so a lying length or count can never reach past it.
class C3dsChunkReader
{
public:
    static constexpr std::size_t kHeaderSize = 6;

    C3dsChunkReader() = default;
    C3dsChunkReader(const unsigned char* data, std::size_t size)
        : m_pos(data)
        , m_end(data + size)
        , m_base(data)
    {
    }

    std::size_t Remaining() const { return static_cast<std::size_t>(m_end - m_pos); }
    bool AtEnd() const { return m_pos == m_end; }
    // Byte offset of the read position from the start of the file.
    std::size_t Offset() const { return static_cast<std::size_t>(m_pos - m_base); }

    // Reads the next sub-chunk's header, checks that its length covers the header and fits in
    // what is left of this range, steps past the whole chunk and returns a reader over its data.
    C3dsChunkReader NextChunk(t3dsChunk& chunk);

    std::uint8_t ReadU8()
    {
        Require(1);
        return *m_pos++;
    }
    std::uint16_t ReadU16()
    {
        Require(2);
        const std::uint16_t value = DecodeU16(m_pos);
        m_pos += 2;
        return value;
    }
    std::uint32_t ReadU32()
    {
        Require(4);
        const std::uint32_t value = DecodeU32(m_pos);
        m_pos += 4;
        return value;
    }
    float ReadFloat()
    {
        Require(4);
        const float value = DecodeFloat(m_pos);
        m_pos += 4;
        return value;
    }
    // Returns the next n bytes and steps past them.
    const unsigned char* ReadBytes(std::size_t n)
    {
        Require(n);
        const unsigned char* start = m_pos;
        m_pos += n;
        return start;
    }
    void SkipRest() { m_pos = m_end; }

    // Reads a NUL-terminated text that must end inside this range (a text that runs to the end
    // without a NUL is taken whole). Copies at most destSize - 1 bytes into dest, always
    // terminated; a longer text is cut but read to its end. Returns the bytes read.
    std::size_t ReadName(char* dest, std::size_t destSize);

    static std::uint16_t DecodeU16(const unsigned char* p)
    {
        return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }
    static std::uint32_t DecodeU32(const unsigned char* p)
    {
        return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
            | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
    static float DecodeFloat(const unsigned char* p)
    {
        const std::uint32_t bits = DecodeU32(p);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    void Require(std::size_t n) const
    {
        if (n > Remaining())
            ThrowPastEnd(n);
    }
    [[noreturn]] void ThrowPastEnd(std::size_t n) const;

    const unsigned char* m_pos = nullptr;
    const unsigned char* m_end = nullptr;
    const unsigned char* m_base = nullptr;
};
