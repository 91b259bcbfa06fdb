#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// The size and date query of the catalogue service: a HEAD request for an address, waited for in
// a local event loop of the calling thread (so it may be made on a worker thread that has not
// started its own loop yet).
struct HeadAnswer
{
    bool ok = false; // the service answered 200 with a Content-Length
    qint64 size = 0; // Content-Length
    // "Last-Modified" read in the "yyyy/MM/dd hh:mm:ss" form (local time); invalid when missing
    // or in another form.
    QDateTime lastModified;
    QString error; // why the query failed, for the console
};

// Asks for the address's head. No answer within timeoutMs (no data moving) is a failure, as is
// any network error, a status other than 200 and a missing or negative Content-Length. The query
// also ends as a failure when cancelled() turns true (checked whenever events arrive); `cancel`
// may be empty.
HeadAnswer QueryHead(QNetworkAccessManager& manager, const QUrl& url, int timeoutMs,
    const std::function<bool()>& cancelled = {});

// The answer of a finished HEAD reply (what QueryHead returns for it).
HeadAnswer ReadHeadAnswer(QNetworkReply& reply);

// A "Last-Modified" value in the service's "yyyy/MM/dd hh:mm:ss" form (local time); invalid in
// any other form.
QDateTime ParseLastModified(const QByteArray& value);
