/*
 * Reads 3DS chunk headers and NUL-terminated names out of a bounded byte range, throwing
 * C3dsFormatError whenever a header, length or read would leave it. NextChunk returns a child
 * reader over one chunk's data while the parent steps past the whole chunk, so nested readers walk
 * a tree in which every range lies inside its parent.
 */
#include "models/Chunk3ds.h"

#include <cstdio>

namespace {
std::string Hex(std::uint16_t id)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(id));
    return text;
}
} // namespace

C3dsChunkReader C3dsChunkReader::NextChunk(t3dsChunk& chunk)
{
    chunk.offset = Offset();
    if (Remaining() < kHeaderSize) {
        throw C3dsFormatError("chunk header at byte " + std::to_string(chunk.offset) + " needs "
            + std::to_string(kHeaderSize) + " bytes, " + std::to_string(Remaining()) + " left");
    }
    chunk.id = DecodeU16(m_pos);
    chunk.length = DecodeU32(m_pos + 2);
    if (chunk.length < kHeaderSize) {
        throw C3dsFormatError("chunk " + Hex(chunk.id) + " at byte " + std::to_string(chunk.offset)
            + " has length " + std::to_string(chunk.length) + ", shorter than its header");
    }
    if (chunk.length > Remaining()) {
        throw C3dsFormatError("chunk " + Hex(chunk.id) + " at byte " + std::to_string(chunk.offset)
            + " has length " + std::to_string(chunk.length) + " but only "
            + std::to_string(Remaining()) + " bytes are left in its parent");
    }
    // The child shares m_base, so its Offset is still counted from the file start; its data runs
    // from after the header to the chunk's end, and this reader moves there whatever the caller
    // later reads from the child.
    C3dsChunkReader data;
    data.m_base = m_base;
    data.m_pos = m_pos + kHeaderSize;
    data.m_end = m_pos + chunk.length;
    m_pos = data.m_end;
    return data;
}

std::size_t C3dsChunkReader::ReadName(char* dest, std::size_t destSize)
{
    const std::size_t left = Remaining();
    const void* nul = left > 0 ? std::memchr(m_pos, 0, left) : nullptr;
    const std::size_t textLength
        = nul ? static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - m_pos) : left;
    if (destSize > 0) {
        const std::size_t kept = textLength < destSize - 1 ? textLength : destSize - 1;
        if (kept > 0)
            std::memcpy(dest, m_pos, kept);
        dest[kept] = '\0';
    }
    // The NUL is consumed but not counted as text: for "ab" plus a NUL with destSize 2, dest gets
    // "a" and 3 is returned.
    const std::size_t consumed = nul ? textLength + 1 : textLength;
    m_pos += consumed;
    return consumed;
}

void C3dsChunkReader::ThrowPastEnd(std::size_t n) const
{
    throw C3dsFormatError("reading " + std::to_string(n) + " bytes at byte "
        + std::to_string(Offset()) + " runs past the end of the chunk ("
        + std::to_string(Remaining()) + " bytes left)");
}
