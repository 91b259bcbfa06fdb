#pragma once

// What must hold for any bytes a client sends the catalogue service: the head parser waits for
// more, refuses, or gives a request whose parts HTTP allows (a target that is a path, header
// names and values without line ends or NULs), and a Range header answered for any size names
// bytes inside the resource; an HTTP/1.1 request names its one Host. The fuzz target and the test
// that replays its findings both ask.

#include "service/ByteRange.h"
#include "service/HttpRequestHead.h"

#include <QString>

#include <limits>

// The head size the service allows by default.
constexpr qsizetype kCheckedHeadBytes = 16 * 1024;

// The first property the Range header breaks for some resource size; empty when none.
inline QString BrokenRangeProperty(const QByteArray& header)
{
    const qint64 sizes[]
        = { 0, 1, 2, 5, 10, 1000, qint64(1) << 31, std::numeric_limits<qint64>::max() / 2 };
    for (const qint64 size : sizes) {
        const ByteRangeAnswer answer = AnswerRange(header, size);
        if (answer.kind == ByteRangeAnswer::Kind::Partial
            && !(answer.first >= 0 && answer.first <= answer.last && answer.last < size))
            return QStringLiteral("a range outside a resource of %1 bytes").arg(size);
    }
    return QString();
}

// The first property the bytes break, read with a head limit; empty when none.
inline QString BrokenHeadProperty(const QByteArray& input, qsizetype maxHeadBytes)
{
    const HttpHeadParse parse = ParseRequestHead(input, maxHeadBytes);
    if (parse.consumed < 0 || parse.consumed > input.size())
        return QStringLiteral("took bytes the input does not have");
    switch (parse.outcome) {
    case HttpHeadParse::Outcome::Incomplete:
        if (input.size() - parse.consumed > maxHeadBytes)
            return QStringLiteral("waits for more of a head over the limit");
        break;
    case HttpHeadParse::Outcome::Refused:
        if (parse.status != 400 && parse.status != 431)
            return QStringLiteral("refused with %1").arg(parse.status);
        break;
    case HttpHeadParse::Outcome::Request: {
        const HttpRequest& request = parse.request;
        if (parse.consumed == 0)
            return QStringLiteral("a request out of no bytes");
        const QString path = request.url.path(QUrl::FullyEncoded);
        if (!request.target.startsWith('/') || !request.url.isValid()
            || !request.url.host().isEmpty() || !path.startsWith(u'/')
            || (request.target.startsWith("//") && !path.startsWith(QLatin1String("//"))))
            return QStringLiteral("a target read as something else than its path");
        for (const auto& [name, value] : request.headers) {
            if (name.isEmpty() || name.contains('\r') || name.contains('\n') || name.contains('\0')
                || value.contains('\r') || value.contains('\n') || value.contains('\0'))
                return QStringLiteral("a header with a line end or a NUL");
        }
        qsizetype blank = 0; // the blank lines before the head
        while (input[blank] == '\r' || input[blank] == '\n')
            ++blank;
        if (parse.consumed - blank > maxHeadBytes)
            return QStringLiteral("a request from a head over the limit");
        int hosts = 0;
        for (const auto& header : request.headers)
            hosts += header.first.compare("Host", Qt::CaseInsensitive) == 0 ? 1 : 0;
        const qsizetype lineEnd = input.indexOf('\n', blank);
        const bool http11 = input.mid(blank, lineEnd - blank).trimmed().endsWith(" HTTP/1.1");
        if (hosts > 1 || (http11 && hosts == 0))
            return QStringLiteral("a request without its one Host");
        return BrokenRangeProperty(request.Header("Range"));
    }
    }
    return QString();
}

// The first property the bytes break; empty when none. The small head limit lets short inputs
// reach the limit's edge.
inline QString BrokenHttpProperty(const QByteArray& input)
{
    for (const qsizetype limit : { kCheckedHeadBytes, qsizetype(64) }) {
        const QString broken = BrokenHeadProperty(input, limit);
        if (!broken.isEmpty())
            return QStringLiteral("%1 (heads up to %2 bytes)").arg(broken).arg(limit);
    }
    // The bytes as a Range header of their own.
    return BrokenRangeProperty(input.left(256));
}
