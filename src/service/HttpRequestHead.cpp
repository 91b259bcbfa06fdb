#include "service/HttpRequestHead.h"

#include <algorithm>

namespace {

using Outcome = HttpHeadParse::Outcome;

bool IsMethod(const QByteArray& text)
{
    if (text.isEmpty() || text.size() > 32)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// A header name: letters, digits and the few signs HTTP allows in a token.
bool IsToken(const QByteArray& text)
{
    static const QByteArray signs = "!#$%&'*+-.^_`|~";
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || signs.contains(c);
    });
}

// Control characters (other than a tab where one is allowed) have no place in a head.
bool HasControl(const QByteArray& text, bool tabAllowed)
{
    return std::any_of(text.begin(), text.end(), [tabAllowed](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && !(tabAllowed && c == '\t')) || byte == 0x7f;
    });
}

bool IsDecimal(const QByteArray& text)
{
    return !text.isEmpty() && text.size() <= 18
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool HasToken(const QByteArray& list, const char* token)
{
    for (const QByteArray& item : list.split(',')) {
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

HttpHeadParse Refusal(int status, qsizetype consumed)
{
    HttpHeadParse parse;
    parse.outcome = Outcome::Refused;
    parse.status = status;
    parse.consumed = consumed;
    return parse;
}

// The target as an address: a path, and a query after the first '?'. The empty authority keeps a
// path that starts with "//" a path (else "//host/path" would read as the path "/path").
bool ReadTarget(const QByteArray& target, QUrl& url)
{
    if (!target.startsWith('/') || target.contains('#'))
        return false;
    const qsizetype question = target.indexOf('?');
    url.setAuthority(QStringLiteral(""));
    url.setPath(
        QString::fromUtf8(question < 0 ? target : target.left(question)), QUrl::TolerantMode);
    if (question >= 0)
        url.setQuery(QString::fromUtf8(target.mid(question + 1)), QUrl::TolerantMode);
    return url.isValid();
}

} // namespace

QByteArray HttpRequest::Header(const QByteArray& name) const
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return QByteArray();
}

HttpHeadParse ParseRequestHead(const QByteArray& input, qsizetype maxHeadBytes)
{
    // Blank lines before a request are allowed.
    qsizetype start = 0;
    while (start < input.size() && (input[start] == '\r' || input[start] == '\n'))
        ++start;

    // The head's lines, up to the empty one that ends it.
    QList<QByteArray> lines;
    qsizetype lineStart = start;
    qsizetype end = -1;
    const qsizetype scanned = std::min(input.size(), start + maxHeadBytes);
    for (qsizetype i = start; i < scanned && end < 0; ++i) {
        const char c = input[i];
        if (c == '\0')
            return Refusal(400, i);
        if (c == '\r' && i + 1 < input.size() && input[i + 1] != '\n')
            return Refusal(400, i); // a bare CR ends no line and belongs in none
        if (c != '\n')
            continue;
        QByteArray line = input.mid(lineStart, i - lineStart);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            end = i + 1;
        else
            lines.append(line);
        lineStart = i + 1;
    }
    if (end < 0) {
        if (input.size() - start > maxHeadBytes)
            return Refusal(431, input.size());
        HttpHeadParse incomplete;
        incomplete.consumed = start;
        return incomplete;
    }

    HttpHeadParse parse;
    parse.consumed = end;
    HttpRequest& request = parse.request;
    const QByteArray& requestLine = lines.first();
    const QList<QByteArray> parts = requestLine.trimmed().split(' ');
    if (HasControl(requestLine, false) || parts.size() != 3 || !IsMethod(parts[0])
        || (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0") || !ReadTarget(parts[1], request.url))
        return Refusal(400, end);
    request.method = parts[0];
    request.target = parts[1];

    QByteArray contentLength;
    int hosts = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const qsizetype colon = line.indexOf(':');
        // A line folded onto the one before is no longer allowed.
        if (colon <= 0 || !IsToken(line.left(colon)))
            return Refusal(400, end);
        const QByteArray name = line.left(colon);
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (HasControl(value, true))
            return Refusal(400, end);
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            if (!IsDecimal(value) || (!contentLength.isEmpty() && contentLength != value))
                return Refusal(400, end);
            contentLength = value;
        } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            request.hasBody = true;
        } else if (name.compare("Host", Qt::CaseInsensitive) == 0) {
            ++hosts;
        }
        request.headers.append(qMakePair(name, value));
    }
    // HTTP/1.1 names the host it asks; no request names two (RFC 9112, 3.2).
    if (hosts > 1 || (hosts == 0 && parts[2] == "HTTP/1.1"))
        return Refusal(400, end);
    if (!contentLength.isEmpty())
        request.hasBody = request.hasBody || contentLength.toLongLong() > 0;

    const QByteArray connection = request.Header("Connection");
    parse.keepAlive = parts[2] == "HTTP/1.1" ? !HasToken(connection, "close")
                                             : HasToken(connection, "keep-alive");
    // A body is never read, so nothing after it could be told from it.
    if (request.hasBody)
        parse.keepAlive = false;
    parse.outcome = Outcome::Request;
    return parse;
}
