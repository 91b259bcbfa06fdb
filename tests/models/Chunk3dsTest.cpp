/*
 * Tests for C3dsChunkReader, which reads a 3DS byte range as chunks of id and length. NextChunk
 * returns a reader limited to one chunk's data and moves past that chunk. Broken or overlong
 * headers, and reads past the chunk, throw C3dsFormatError. ReadName copies a terminated name into
 * a fixed-size field.
 */
#include "models/Chunk3ds.h"

#include "support/Chunk3dsBuilder.h"

#include <gtest/gtest.h>

namespace {

// Wraps a QByteArray as an unsigned byte range. The array must outlive the reader.
C3dsChunkReader ReaderOver(const QByteArray& bytes)
{
    return C3dsChunkReader(reinterpret_cast<const unsigned char*>(bytes.constData()),
        static_cast<std::size_t>(bytes.size()));
}

} // namespace

TEST(Chunk3ds, NextChunkGivesTheChunkDataAndStepsPastIt)
{
    Chunk3dsBuilder b;
    b.Begin(0x4D4D).Begin(0x0002).U32(3).End().Begin(0x0100).Float(2.5f).End().End();
    const QByteArray bytes = b.Data();
    C3dsChunkReader file = ReaderOver(bytes);

    t3dsChunk primary;
    C3dsChunkReader data = file.NextChunk(primary);
    EXPECT_EQ(primary.id, 0x4D4D);
    // 26 is the 6-byte header, plus a version chunk of 6 + 4 bytes, plus a scale chunk of 6 + 4
    // bytes.
    EXPECT_EQ(primary.length, 26u);
    EXPECT_TRUE(file.AtEnd());

    t3dsChunk version;
    C3dsChunkReader versionData = data.NextChunk(version);
    EXPECT_EQ(version.id, 0x0002);
    // The offset 6 is measured from the start of the file: the version chunk begins right after
    // the primary chunk's 6-byte header.
    EXPECT_EQ(version.offset, 6u);
    EXPECT_EQ(versionData.ReadU32(), 3u);
    t3dsChunk scale;
    C3dsChunkReader scaleData = data.NextChunk(scale);
    EXPECT_FLOAT_EQ(scaleData.ReadFloat(), 2.5f);
    EXPECT_TRUE(data.AtEnd());
}

TEST(Chunk3ds, BrokenHeadersThrow)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        { "header cut short", QByteArray("\x4D\x4D\x10\x00", 4) },
        { "length below the header", Chunk3dsBuilder().Begin(0x4D4D).EndWithLength(5).Data() },
        { "length zero", Chunk3dsBuilder().Begin(0x4D4D).EndWithLength(0).Data() },
        { "length past the end", Chunk3dsBuilder().Begin(0x4D4D).U32(1).EndWithLength(11).Data() },
        { "length near 4 GiB", Chunk3dsBuilder().Begin(0x4D4D).EndWithLength(0xFFFFFFFFu).Data() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C3dsChunkReader file = ReaderOver(c.bytes);
        t3dsChunk chunk;
        EXPECT_THROW(file.NextChunk(chunk), C3dsFormatError);
    }
}

TEST(Chunk3ds, SubChunkMayNotRunPastItsParent)
{
    Chunk3dsBuilder b;
    // The sub-chunk claims 40 bytes, more than its 10-byte parent holds.
    b.Begin(0x4D4D).Begin(0x3D3D).U32(0).EndWithLength(40).End();
    const QByteArray bytes = b.Data();
    C3dsChunkReader file = ReaderOver(bytes);
    t3dsChunk primary;
    C3dsChunkReader data = file.NextChunk(primary);
    t3dsChunk editor;
    EXPECT_THROW(data.NextChunk(editor), C3dsFormatError);
}

TEST(Chunk3ds, ReadsStayInsideTheChunk)
{
    Chunk3dsBuilder b;
    b.Begin(0x4110).U16(7).End().U32(0xDEADBEEF);
    const QByteArray bytes = b.Data();
    C3dsChunkReader file = ReaderOver(bytes);
    t3dsChunk chunk;
    C3dsChunkReader data = file.NextChunk(chunk);
    // Only the two bytes of the chunk's own data can be read. The four bytes appended after the
    // chunk are out of reach.
    EXPECT_EQ(data.ReadU16(), 7);
    // The bytes after the chunk exist in memory but belong to no read of this chunk.
    EXPECT_THROW(data.ReadU32(), C3dsFormatError);
    EXPECT_THROW(data.ReadU8(), C3dsFormatError);
    EXPECT_THROW(data.ReadBytes(1), C3dsFormatError);
    // A zero-length read at the end is allowed.
    EXPECT_NO_THROW(data.ReadBytes(0));
}

TEST(Chunk3ds, ReadNameIsBoundedByFieldAndChunk)
{
    struct Case
    {
        const char* name;
        QByteArray data;
        std::size_t fieldSize;
        std::string expected;
        std::size_t consumed;
    };
    const QByteArray longName = QByteArray(300, 'n') + '\0';
    const Case cases[] = {
        { "terminated", QByteArray("Box01\0tail", 10), 255, "Box01", 6 },
        { "empty", QByteArray("\0", 1), 255, "", 1 },
        { "longer than the field is cut but read whole", longName, 255, std::string(254, 'n'),
            301 },
        { "no terminator takes the rest", QByteArray("abc"), 255, "abc", 3 },
        { "nothing left", QByteArray(), 255, "", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C3dsChunkReader reader = ReaderOver(c.data);
        std::vector<char> field(c.fieldSize + 8, 'X');
        // The consumed count includes the terminator: 301 for a 300-byte name. The field gets at
        // most 254 characters plus the terminator.
        EXPECT_EQ(reader.ReadName(field.data(), c.fieldSize), c.consumed);
        EXPECT_EQ(std::string(field.data()), c.expected);
        // The field is padded with X so any write past fieldSize would show up.
        EXPECT_EQ(field[c.fieldSize], 'X'); // nothing written past the field
    }
}
