/*
 * Checks AnswerRange, which turns a Range header and a resource size into a kind (Partial, Whole
 * or Unsatisfiable) with inclusive first and last bytes. It also checks the Content-Range text the
 * answer produces. Malformed or unsupported headers fall back to the whole resource, while
 * well-formed ranges that select no byte are unsatisfiable.
 */
#include "service/ByteRange.h"

#include <gtest/gtest.h>

using Kind = ByteRangeAnswer::Kind;

TEST(ByteRangeTest, HeadersAreAnsweredWithTheBytesTheyCanMean)
{
    struct Case
    {
        const char* name;
        const char* header;
        qint64 size;
        Kind kind;
        qint64 first;
        qint64 last;
    };
    // Ends past the size are clamped, so "899-1000" of 1000 bytes gives 899 to 999. A start of -1
    // is read as 0, so "-1-1" of 5 bytes gives 0 to 1. The suffix "-3" of 10 bytes gives 7 to 9,
    // and a suffix longer than the resource gives all of it.
    const Case cases[] = {
        { "first part", "Bytes=0-100", 1000, Kind::Partial, 0, 100 },
        { "overlapping part", "Bytes=99-200", 1000, Kind::Partial, 99, 200 },
        { "last part ends one past the end", "Bytes=899-1000", 1000, Kind::Partial, 899, 999 },
        { "lower-case unit", "bytes=5-9", 10, Kind::Partial, 5, 9 },
        { "open end", "bytes=7-", 10, Kind::Partial, 7, 9 },
        { "start -1 of a tiny package", "Bytes=-1-1", 5, Kind::Partial, 0, 1 },
        { "-1-0 of a small package", "Bytes=-1-0", 10, Kind::Partial, 0, 0 },
        { "whole description", "Bytes=0-812", 812, Kind::Partial, 0, 811 },
        { "empty resource", "Bytes=0-0", 0, Kind::Unsatisfiable, 0, -1 },
        { "-1-0 of an empty resource", "Bytes=-1-0", 0, Kind::Unsatisfiable, 0, -1 },
        { "start past the end", "Bytes=20-30", 10, Kind::Unsatisfiable, 0, -1 },
        { "end before start", "Bytes=9-3", 10, Kind::Whole, 0, -1 },
        { "several ranges", "Bytes=0-1,4-5", 10, Kind::Whole, 0, -1 },
        { "other unit", "items=0-1", 10, Kind::Whole, 0, -1 },
        { "not numbers", "Bytes=a-b", 10, Kind::Whole, 0, -1 },
        // The suffix form asks for the last bytes; "size-" for none there are.
        { "suffix form", "Bytes=-3", 10, Kind::Partial, 7, 9 },
        { "suffix longer than the resource", "bytes=-30", 10, Kind::Partial, 0, 9 },
        { "empty suffix", "bytes=-0", 10, Kind::Unsatisfiable, 0, -1 },
        { "suffix of an empty resource", "bytes=-3", 0, Kind::Unsatisfiable, 0, -1 },
        { "open end at the size", "bytes=10-", 10, Kind::Unsatisfiable, 0, -1 },
        { "open end past the size", "bytes=11-", 10, Kind::Unsatisfiable, 0, -1 },
        { "end before start past the size", "Bytes=20-3", 10, Kind::Whole, 0, -1 },
        { "double minus", "bytes=--3", 10, Kind::Whole, 0, -1 },
        // Negative starts other than the client's own -1 were clamped into a 206.
        { "start -5", "bytes=-5-1", 10, Kind::Whole, 0, -1 },
        { "start -2 to the end", "bytes=-2-", 10, Kind::Whole, 0, -1 },
        { "overflowing number", "Bytes=0-99999999999999999999", 10, Kind::Whole, 0, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ByteRangeAnswer answer = AnswerRange(c.header, c.size);
        EXPECT_EQ(answer.kind, c.kind);
        // Bounds are compared only for partial answers.
        if (c.kind == Kind::Partial) {
            EXPECT_EQ(answer.first, c.first);
            EXPECT_EQ(answer.last, c.last);
        }
    }
}

TEST(ByteRangeTest, ContentRangeNamesTheSliceAndTheSize)
{
    // The clamped slice and the full size are both named; an unsatisfiable answer gives "*" and
    // the size, and a header asking for nothing gives no Content-Range at all.
    EXPECT_EQ(AnswerRange("Bytes=899-1000", 1000).ContentRange(1000), "bytes 899-999/1000");
    EXPECT_EQ(AnswerRange("Bytes=0-0", 0).ContentRange(0), "bytes */0");
    EXPECT_TRUE(AnswerRange("", 10).ContentRange(10).isEmpty());
}
