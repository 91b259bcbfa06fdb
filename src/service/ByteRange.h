#pragma once

#include <QByteArray>

// How the catalogue service answers a "Range" header for a resource of a given size. Clients ask
// "Bytes=a-b" with both ends inclusive; the catalogue's own client asks overlapping ranges whose
// last one ends one past the last byte and, for tiny packages, ranges starting at -1. Those are
// answered with the bytes the request can mean (start raised to 0, end lowered to the last byte);
// the suffix form "-n" asks for the last n bytes. A header that is not a single range is ignored,
// as HTTP allows, and so is any other negative start ("bytes=-5-1"): it is no range.
struct ByteRangeAnswer
{
    enum class Kind {
        Whole, // 200 with the whole resource: no header, or one that is ignored
        Partial, // 206 with first..last and "Content-Range: bytes first-last/size"
        Unsatisfiable, // 416 with "Content-Range: bytes */size"
    };
    Kind kind = Kind::Whole;
    qint64 first = 0;
    qint64 last = -1;

    qint64 Length() const { return kind == Kind::Partial ? last - first + 1 : 0; }
    // The Content-Range value of a partial or unsatisfiable answer; empty for a whole one.
    QByteArray ContentRange(qint64 size) const;
};

ByteRangeAnswer AnswerRange(const QByteArray& rangeHeader, qint64 size);
