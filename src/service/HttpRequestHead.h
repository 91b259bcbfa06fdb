#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QUrl>

// The head of an HTTP/1.1 request read from the bytes a client sent, with nothing of the socket:
// the connection hands its input here, and the fuzzer does the same. Lines end with CRLF or a bare
// LF; a CR anywhere else, a NUL or another control character in the head refuses it, and so does
// a target that is not a path ("/..."), so that nothing a client sends is read two ways. An
// HTTP/1.1 request without a Host header, and any with two, is refused as HTTP asks.

struct HttpRequest
{
    QByteArray method; // as sent ("GET", "HEAD", ...)
    QByteArray target; // as sent (path and query, percent-encoded)
    QUrl url; // the target as an address (path and query only; a path may start with "//")
    QList<QPair<QByteArray, QByteArray>> headers;
    QHostAddress peer;
    // A body was announced (Content-Length above 0, or chunked); it is never read, and the
    // connection closes after the reply.
    bool hasBody = false;

    // The first value of the header (name compared case-insensitively); empty when absent.
    QByteArray Header(const QByteArray& name) const;
};

// What the bytes received so far make.
struct HttpHeadParse
{
    enum class Outcome {
        Incomplete, // no whole head yet: wait for more bytes
        Request, // a head, read into request
        Refused, // a head that cannot be read: answer status and close
    };
    Outcome outcome = Outcome::Incomplete;
    // The bytes taken from the front of the input: blank lines before a head, and the head itself.
    qsizetype consumed = 0;
    int status = 0; // of a refusal: 400, or 431 for a head larger than allowed
    HttpRequest request; // of a request (no peer)
    bool keepAlive = false; // of a request: the connection stays open after its reply
};

// Reads the request head at the front of input; a head (request line and headers with the blank
// line that ends them) longer than maxHeadBytes is refused.
HttpHeadParse ParseRequestHead(const QByteArray& input, qsizetype maxHeadBytes);
