#include "service/ByteRange.h"

#include <algorithm>
#include <limits>

namespace {

// A decimal number with an optional leading '-', nothing else; false on overflow.
bool ParseSigned(const QByteArray& text, qint64& value)
{
    if (text.isEmpty() || text.size() > 19)
        return false;
    bool ok = false;
    value = text.toLongLong(&ok, 10);
    return ok && !text.contains('+') && !text.contains(' ');
}

} // namespace

QByteArray ByteRangeAnswer::ContentRange(qint64 size) const
{
    switch (kind) {
    case Kind::Partial:
        return "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/'
            + QByteArray::number(size);
    case Kind::Unsatisfiable:
        return "bytes */" + QByteArray::number(size);
    case Kind::Whole:
        break;
    }
    return QByteArray();
}

ByteRangeAnswer AnswerRange(const QByteArray& rangeHeader, qint64 size)
{
    ByteRangeAnswer whole;
    const QByteArray header = rangeHeader.trimmed();
    const int equals = header.indexOf('=');
    if (equals < 0 || header.left(equals).trimmed().toLower() != "bytes")
        return whole;
    const QByteArray spec = header.mid(equals + 1).trimmed();
    if (spec.contains(','))
        return whole; // several ranges: not offered, the whole resource instead
    // The separating '-' is the first one after the first character, so "-1-0" splits into
    // "-1" and "0"; a lone leading '-' is the suffix form.
    const int dash = spec.indexOf('-', 1);
    if (dash < 0) {
        qint64 suffix = 0;
        if (!spec.startsWith('-') || spec.mid(1).startsWith('-') || !ParseSigned(spec.mid(1), suffix))
            return whole;
        ByteRangeAnswer answer;
        if (suffix == 0 || size == 0) {
            answer.kind = ByteRangeAnswer::Kind::Unsatisfiable;
            return answer;
        }
        answer.kind = ByteRangeAnswer::Kind::Partial;
        answer.first = std::max<qint64>(size - suffix, 0);
        answer.last = size - 1;
        return answer;
    }
    qint64 start = 0;
    qint64 end = 0;
    const QByteArray endText = spec.mid(dash + 1);
    // A negative start is no range at all; -1 alone is the catalogue client's own.
    if (!ParseSigned(spec.left(dash), start) || start < -1)
        return whole;
    if (endText.isEmpty())
        end = std::numeric_limits<qint64>::max(); // "a-": to the end, whatever the size
    else if (!ParseSigned(endText, end) || end < 0)
        return whole;
    if (end < start)
        return whole;
    ByteRangeAnswer answer;
    const qint64 first = std::max<qint64>(start, 0);
    if (first >= size) {
        answer.kind = ByteRangeAnswer::Kind::Unsatisfiable;
        return answer;
    }
    answer.kind = ByteRangeAnswer::Kind::Partial;
    answer.first = first;
    answer.last = std::min(end, size - 1);
    return answer;
}
