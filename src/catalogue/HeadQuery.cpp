/*
 * Sends a HEAD request and waits for it in a local QEventLoop, which a 50 ms poll of the cancel
 * check can end early by aborting the reply. ReadHeadAnswer then turns the finished reply into a
 * HeadAnswer: ok only for status 200 with a numeric, non-negative Content-Length, with error text
 * for each other case and Last-Modified parsed in the service's fixed form.
 */
#include "catalogue/HeadQuery.h"

#include <QDebug>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

HeadAnswer QueryHead(QNetworkAccessManager& manager, const QUrl& url, int timeoutMs,
    const std::function<bool()>& cancelled)
{
    qInfo().noquote() << "Getting the file size..." << url.toString();
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    // The unique_ptr deletes the reply on both returns, the cancelled one included.
    std::unique_ptr<QNetworkReply> reply(manager.head(request));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit,
        Qt::DirectConnection);
    // A cancel is noticed between events; the poll keeps the loop from sleeping past it.
    QTimer poll;
    if (cancelled) {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (cancelled())
                reply->abort();
        });
        poll.start(50);
    }
    // A reply already finished would never send finished again, so exec is skipped instead of
    // waiting forever.
    if (!reply->isFinished())
        loop.exec();

    // A cancel outranks the reply's own outcome, so an aborted reply reports "cancelled" rather
    // than a network error.
    if (cancelled && cancelled()) {
        HeadAnswer answer;
        answer.error = QStringLiteral("cancelled");
        qWarning().noquote() << "size query of" << url.toString() << "failed:" << answer.error;
        return answer;
    }
    return ReadHeadAnswer(*reply);
}

HeadAnswer ReadHeadAnswer(QNetworkReply& reply)
{
    HeadAnswer answer;
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply.error() != QNetworkReply::NoError) {
        answer.error = reply.errorString();
    } else if (status != 200) {
        answer.error = QStringLiteral("status %1").arg(status);
    } else if (!reply.hasRawHeader("Content-Length")) {
        answer.error = QStringLiteral("no Content-Length");
    } else {
        bool numeric = false;
        // " 1234 " trims to 1234 and is ok; "12a" is not numeric and "-5" is negative, so both
        // fail.
        answer.size = reply.rawHeader("Content-Length").trimmed().toLongLong(&numeric);
        answer.ok = numeric && answer.size >= 0;
        if (!answer.ok)
            answer.error = QStringLiteral("Content-Length %1 is not a size")
                               .arg(QString::fromLatin1(reply.rawHeader("Content-Length")));
    }
    // Read even when the size query failed, so a date may come with ok false.
    if (reply.hasRawHeader("Last-Modified"))
        answer.lastModified = ParseLastModified(reply.rawHeader("Last-Modified"));
    if (answer.ok)
        qInfo().noquote() << "The file size is:" << answer.size;
    else
        qWarning().noquote() << "size query of" << reply.url().toString() << "failed:" << answer.error;
    return answer;
}

QDateTime ParseLastModified(const QByteArray& value)
{
    return QDateTime::fromString(QString::fromLatin1(value), QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}
