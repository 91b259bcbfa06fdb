#pragma once

#include "service/HttpConnection.h"
#include "service/ResourceShortage.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QFile>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QUrlQuery>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class QTcpServer;

// The catalogue service: a small HTTP/1.1 server of our own (HttpConnection) that serves a folder
// of catalogue items (descriptions, packages, previews), house templates and the catalogue web
// page to the application. The protocol is the one the application's downloads speak; the routes
// live in their own files (CatalogueRoutes, CataloguePage, MemberRoutes) and more endpoints join
// through AddRoute.
//
// The service object lives in the thread that runs its event loop (the program's main thread, or
// a thread a test starts); it answers there. Files are streamed from disk as clients take them,
// and work that takes long (a password hash, the page's look at its folder) runs on threads of
// its own, so one client never holds up the others. SetFaults, Faults and RequestLog may be called
// from any thread. Every request is logged on the console and kept in the request log, without the
// values a route marks as secret.

// Which kind of resource a route serves; faults can be aimed at some kinds only.
enum class ResourceKind : unsigned {
    Description = 1u << 0,
    Package = 1u << 1,
    Template = 1u << 2,
    Page = 1u << 3,
    Other = 1u << 4,
};
constexpr unsigned kAllResourceKinds = 0x1f;

// Misbehaviour on purpose, for the tests of the clients' error handling.
struct ServiceFaults
{
    unsigned kinds = kAllResourceKinds; // the resource kinds the faults below hit
    int status = 0; // answer with this status (and a short text) instead of the resource
    bool noContentLength = false; // no Content-Length; a GET body then ends with the connection
    bool ignoreRange = false; // answer ranged requests with the whole resource (200)
    qint64 cutShortAfter = -1; // close the connection after this many body bytes
    int delayMs = 0; // answer this much later
    bool hold = false; // keep the answers until ReleaseHeld()
    bool httpDates = false; // "Last-Modified" in the usual HTTP form, not the protocol's
    int watchLimit = -1; // watch at most this many folders and files for the page, as if the
                         // system allowed no more (-1: as many as it allows)
    int lookDelayMs = 0; // the page's look at its folder takes this much longer

    bool Hits(unsigned kind) const { return (kinds & kind) != 0; }
};

// What a route handler sees of a request.
struct ServiceRequest
{
    const HttpRequest& http;
    // The part of the path after the route's own path (for routes ending in '/').
    QString rest;
    // The faults that hit this route (a file route ignores Range when asked).
    ServiceFaults faults;

    bool IsHead() const { return http.method == "HEAD"; }
    QByteArray Header(const QByteArray& name) const { return http.Header(name); }
    QString Query(const QString& key) const;
    QUrlQuery QueryItems() const { return QUrlQuery(http.url); }
    // The client's address.
    QHostAddress Peer() const { return http.peer; }
};

// What a route answers. For HEAD the same reply is computed and only its head is sent.
struct ServiceReply
{
    int status = 200;
    QByteArray contentType;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // A body streamed from an open file (from its position) instead of the one above.
    std::shared_ptr<QFile> file;
    qint64 fileLength = 0;
    // The Content-Length of a HEAD reply whose body was not read; -1: the body's size.
    qint64 headLength = -1;
    // Work that takes long: run on a worker thread, its reply is the answer. It may not touch
    // the service or the request (capture what it needs).
    std::function<ServiceReply()> deferred;
    // Work finished elsewhere (the page's look at its folder, on a thread of its own): called on
    // the service's thread with the function that takes the answer. That function may be called
    // once, from any thread, until the route's handler is let go (the service lets its routes go
    // first when it ends).
    using Answer = std::function<void(ServiceReply)>;
    std::function<void(Answer)> answerLater;
    // Added to the request's log line (an outcome the status does not tell).
    QString logNote;

    static ServiceReply Text(int status, const QString& text);
    static ServiceReply NotFound() { return Text(404, QStringLiteral("not found")); }
    // 503 with Retry-After: what was asked is there, but the service ran short for a moment.
    static ServiceReply TryAgain(const QString& text);
};

class CatalogueService : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<ServiceReply(const ServiceRequest&)>;

    // Serves the catalogue folder with the catalogue's own routes and page.
    explicit CatalogueService(const QString& folder, QObject* parent = nullptr);
    ~CatalogueService() override;

    const QString& Folder() const { return m_folder; }

    // Answers GET (and HEAD) requests for the path. A path ending in '/' also answers every path
    // below it (ServiceRequest::rest holds the remainder). A later route for the same path wins.
    // loggedKeys: when given, the log shows only these query keys of the route's requests (the
    // others may carry secrets); else every key but those ending in "password" or "sign".
    void AddRoute(const QString& path, ResourceKind kind, Handler handler,
        const QStringList& loggedKeys = QStringList());

    // Bounds on what clients may send and how long they may wait, for connections accepted from
    // now on (service thread).
    void SetLimits(const HttpLimits& limits) { m_limits = limits; }
    int ConnectionCount() const { return int(m_connections.size()); }

    // Listens on the address; port 0 takes a free one. The port, or 0 when listening failed.
    // Connections are then capped below the limits' cap where the process's open-file limit
    // leaves descriptors for fewer (logged). A connection that cannot be accepted (descriptors
    // ran short) is logged once and accepting goes on shortly after.
    quint16 Listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);

    void SetFaults(const ServiceFaults& faults);
    ServiceFaults Faults() const;
    // Sends the answers kept by the hold fault.
    void ReleaseHeld();
    int HeldCount() const;

    // "METHOD target [Range: value] -> status", one line per request, oldest first.
    QStringList RequestLog() const;
    void ClearRequestLog();

signals:
    // A request was answered (or held); the text is its log line.
    void requestLogged(const QString& line);

private:
    struct Route
    {
        QString path;
        ResourceKind kind;
        Handler handler;
        QStringList loggedKeys;
    };
    struct Pending;

    void Accept();
    void ConnectServer();
    // Qt stops accepting after a failed accept and would never start again.
    void OnAcceptError(QAbstractSocket::SocketError error);
    void RetryAcceptLater();
    void AcceptAgain();
    // The connection to close for a newcomer beyond the cap; null when all are busy.
    HttpConnection* ConnectionToDrop() const;
    void HandleRequest(HttpConnection* connection, const HttpRequest& request);
    // Logs the request with its final reply and sends, holds or delays it.
    void Complete(const std::shared_ptr<Pending>& pending);
    const Route* FindRoute(const QString& path) const;
    void Log(const QString& line);
    void Send(Pending& pending);
    void SendLater(std::shared_ptr<Pending> pending, int delayMs);
    // Runs the oldest long work on a worker thread and hands its answer to this one.
    void RunDeferred();
    // Any thread: queues the answer for this thread, which completes it.
    void AnswerFromAnyThread(std::shared_ptr<Pending> pending, ServiceReply reply);
    // Completes the answers given from other threads.
    Q_INVOKABLE void DeliverAnswers();
    Q_INVOKABLE void SendHeld();

    QString m_folder;
    QTcpServer* m_server;
    HttpLimits m_limits;
    // As many connections as the open-file limit leaves descriptors for (taken when listening).
    int m_descriptorCap;
    QTimer m_acceptRetry;
    int m_acceptRetryMs;
    ShortageEpisode m_acceptShortage { QStringLiteral("accepting connections again") };
    std::vector<HttpConnection*> m_connections;
    // Held while the service runs, so that their threads are not started anew for each connection.
    std::shared_ptr<BodySender> m_pageSender = BodySender::Shared(BodySender::Bodies::HeldInMemory);
    std::shared_ptr<BodySender> m_fileSender = BodySender::Shared(BodySender::Bodies::Files);
    QThreadPool m_workers;
    std::atomic<int> m_deferredWaiting { 0 };
    std::vector<Route> m_routes;
    mutable std::mutex m_mutex; // guards the faults, the log, the held, the deferred, the answered
    ServiceFaults m_faults;
    QStringList m_log;
    std::vector<std::shared_ptr<Pending>> m_held;
    // Long work waiting for a worker thread (ServiceReply::deferred).
    std::deque<std::pair<std::shared_ptr<Pending>, std::function<ServiceReply()>>> m_deferred;
    // Answers given from other threads (ServiceReply::answerLater), waiting for this one.
    std::vector<std::pair<std::shared_ptr<Pending>, ServiceReply>> m_answered;
};

// The catalogue's own routes (item descriptions, packages, templates), added by the service's
// constructor.
void AddCatalogueRoutes(CatalogueService& service);
// The catalogue web page under "/wendmoor/", added by the service's constructor.
void AddCataloguePage(CatalogueService& service);
// The member login and price endpoints (members.json, prices.json of the folder), added by the
// service's constructor.
void AddMemberRoutes(CatalogueService& service);
