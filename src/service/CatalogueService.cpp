#include "service/CatalogueService.h"

#include <QDebug>
#include <QMetaEnum>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The log keeps this many lines; a long-running service forgets the oldest.
constexpr int kMaxLogLines = 20000;

// Long-running hashes wait in a queue no longer than this; more are answered 503 at once.
constexpr int kMaxDeferredWaiting = 32;
// Connections the system keeps for the service while its thread is busy (the system may take
// fewer).
constexpr int kListenBacklog = 1024;
// Worker threads for long work: few, so the machine keeps time for everything else.
constexpr int kWorkerThreads = 2;
// Descriptors besides those the connections hold, taken for a moment: a newcomer beyond the cap,
// a file being opened beneath the folder, the page's look at its folder, the workers' reads.
constexpr int kSpareDescriptors = 6;
// A listener that could not accept tries again after this, the wait doubling up to the last.
constexpr int kFirstAcceptRetryMs = 10;
constexpr int kLastAcceptRetryMs = 500;

// How many connections (no more than most) the process's open-file limit leaves descriptors for,
// with those open now and the spare ones kept.
int ConnectionsTheDescriptorsAllow(int most)
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return most;
    // A descriptor takes the lowest free number below the limit: count those, up to enough.
    const int enough = most * kMostDescriptorsPerConnection + kSpareDescriptors;
    int free = 0;
    for (rlim_t fd = 0; fd < limit.rlim_cur && free < enough; ++fd) {
        if (::fcntl(int(fd), F_GETFD) < 0 && errno == EBADF)
            ++free;
    }
    return std::clamp((free - kSpareDescriptors) / kMostDescriptorsPerConnection, 1, most);
}

bool IsSecretKey(const QString& key)
{
    return key.endsWith(QLatin1String("password"), Qt::CaseInsensitive)
        || key.endsWith(QLatin1String("sign"), Qt::CaseInsensitive);
}

// The request's path and query as the log shows them. With logged keys, only those; else every
// key but secrets (a password or a sign from which one could be guessed).
QString Target(const HttpRequest& request, const QStringList& loggedKeys)
{
    const QUrl& url = request.url;
    QString target = url.path(QUrl::FullyEncoded);
    if (!url.hasQuery())
        return target;
    QStringList kept;
    for (const QString& item : url.query(QUrl::FullyEncoded).split(u'&')) {
        const qsizetype equals = item.indexOf(u'=');
        const QString key = equals < 0 ? item : item.left(equals);
        const QString decodedKey = QUrl::fromPercentEncoding(key.toLatin1());
        if (!loggedKeys.isEmpty()) {
            if (loggedKeys.contains(decodedKey))
                kept.append(item);
        } else if (equals > 0 && IsSecretKey(decodedKey)) {
            kept.append(key + QStringLiteral("=(hidden)"));
        } else {
            kept.append(item);
        }
    }
    return kept.isEmpty() ? target : target + u'?' + kept.join(u'&');
}

} // namespace

QString ServiceRequest::Query(const QString& key) const
{
    return QUrlQuery(http.url).queryItemValue(key, QUrl::FullyDecoded);
}

ServiceReply ServiceReply::Text(int status, const QString& text)
{
    ServiceReply reply;
    reply.status = status;
    reply.contentType = "text/plain; charset=utf-8";
    reply.body = text.toUtf8() + '\n';
    return reply;
}

ServiceReply ServiceReply::TryAgain(const QString& text)
{
    ServiceReply reply = Text(503, text);
    reply.headers.emplace_back("Retry-After", "1");
    return reply;
}

struct CatalogueService::Pending
{
    QPointer<HttpConnection> connection;
    ServiceReply reply;
    bool head = false;
    ServiceFaults faults;
    QString line; // the log line up to the status
};

CatalogueService::CatalogueService(const QString& folder, QObject* parent)
    : QObject(parent)
    , m_folder(folder)
    , m_server(new QTcpServer(this))
    , m_descriptorCap(m_limits.maxConnections)
    , m_acceptRetryMs(kFirstAcceptRetryMs)
{
    m_workers.setMaxThreadCount(kWorkerThreads);
    ConnectServer();
    m_acceptRetry.setSingleShot(true);
    connect(&m_acceptRetry, &QTimer::timeout, this, &CatalogueService::AcceptAgain);
    AddCatalogueRoutes(*this);
    AddCataloguePage(*this);
    AddMemberRoutes(*this);
}

CatalogueService::~CatalogueService()
{
    // Work still running posts its answer to this object: let it end first (the routes' own
    // threads end with their handlers).
    m_server->close();
    m_routes.clear();
    m_workers.waitForDone();
    // The pool tells of the end inside Qt; the lock the workers last let go tells the sanitizer.
    const std::lock_guard<std::mutex> workersDone(m_mutex);
}

void CatalogueService::AddRoute(
    const QString& path, ResourceKind kind, Handler handler, const QStringList& loggedKeys)
{
    m_routes.push_back(Route { path, kind, std::move(handler), loggedKeys });
}

quint16 CatalogueService::Listen(const QHostAddress& address, quint16 port)
{
    // Connections wait here until the service's thread takes them; when the queue is full the
    // system drops new ones, which their clients retry only a second later.
    m_server->setListenBacklogSize(kListenBacklog);
    if (!m_server->listen(address, port)) {
        qWarning().noquote() << "catalogue service: cannot listen on" << address.toString() << port
                             << m_server->errorString();
        return 0;
    }
    const int most = HttpLimits().maxConnections;
    m_descriptorCap = ConnectionsTheDescriptorsAllow(most);
    if (m_descriptorCap < most) {
        rlimit limit {};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        qWarning().noquote() << QStringLiteral("catalogue service: at most %1 connections at once, "
                                               "not %2: the open-file limit of %3 leaves no room "
                                               "for more")
                                    .arg(m_descriptorCap)
                                    .arg(most)
                                    .arg(limit.rlim_cur);
    }
    return m_server->serverPort();
}

void CatalogueService::ConnectServer()
{
    connect(m_server, &QTcpServer::newConnection, this, &CatalogueService::Accept);
    connect(m_server, &QTcpServer::acceptError, this, &CatalogueService::OnAcceptError);
}

void CatalogueService::OnAcceptError(QAbstractSocket::SocketError error)
{
    const int failure = errno; // still the failed accept's
    const QString why = IsResourceShortage(failure)
        ? QStringLiteral("%1 ran short (%2)")
              .arg(ShortageText(failure), QString::fromLocal8Bit(std::strerror(failure)))
        : QString::fromLatin1(QMetaEnum::fromType<QAbstractSocket::SocketError>().valueToKey(error));
    m_acceptShortage.RanShort(
        QStringLiteral("cannot accept connections: %1; trying again shortly").arg(why));
    RetryAcceptLater();
}

void CatalogueService::RetryAcceptLater()
{
    m_acceptRetry.start(m_acceptRetryMs);
    m_acceptRetryMs = std::min(m_acceptRetryMs * 2, kLastAcceptRetryMs);
}

void CatalogueService::AcceptAgain()
{
    // Qt's listener keeps its first error for good and takes every later "none waiting" for it,
    // pausing again: a listener of its own on the same socket goes on where this one stopped.
    const int fd = ::fcntl(int(m_server->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        RetryAcceptLater(); // still short
        return;
    }
    auto* server = new QTcpServer(this);
    if (!server->setSocketDescriptor(fd)) {
        qWarning().noquote() << "catalogue service: cannot listen anew:" << server->errorString();
        ::close(fd);
        delete server;
        RetryAcceptLater();
        return;
    }
    Accept();
    delete m_server;
    m_server = server;
    ConnectServer();
}

void CatalogueService::Accept()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        m_acceptRetryMs = kFirstAcceptRetryMs;
        m_acceptShortage.Recovered();
        if (int(m_connections.size()) >= std::min(m_limits.maxConnections, m_descriptorCap)) {
            HttpConnection* dropped = ConnectionToDrop();
            if (!dropped) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            dropped->Close();
        }
        auto* connection = new HttpConnection(socket, m_limits,
            [this](HttpConnection* from, const HttpRequest& request) { HandleRequest(from, request); },
            this);
        m_connections.push_back(connection);
        connect(connection, &HttpConnection::closed, this, [this](HttpConnection* gone) {
            m_connections.erase(std::remove(m_connections.begin(), m_connections.end(), gone),
                m_connections.end());
        });
    }
}

HttpConnection* CatalogueService::ConnectionToDrop() const
{
    // A flood of new connections must not cut a download that is being read: those that never
    // asked for anything go first, then those idle between requests, each the quietest first.
    for (;;) {
        HttpConnection* chosen = nullptr;
        for (HttpConnection* connection : m_connections) {
            const HttpConnection::DropOrder order = connection->Order();
            if (order == HttpConnection::DropOrder::Busy)
                continue;
            if (!chosen || order < chosen->Order()
                || (order == chosen->Order()
                    && connection->LastActivity() < chosen->LastActivity()))
                chosen = connection;
        }
        if (!chosen || chosen->Order() != HttpConnection::DropOrder::Unused)
            return chosen;
        // Taken in a flood before its request was read: it has asked, and is kept if it can be.
        chosen->LookForWaitingRequest();
        if (chosen->Order() == HttpConnection::DropOrder::Unused)
            return chosen;
    }
}

void CatalogueService::SetFaults(const ServiceFaults& faults)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_faults = faults;
}

ServiceFaults CatalogueService::Faults() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_faults;
}

void CatalogueService::ReleaseHeld()
{
    // Called from any thread; the answers are written in the service's own thread. The event
    // carries nothing: what it hands over is under the mutex, where the sanitizer sees it.
    QMetaObject::invokeMethod(this, "SendHeld", Qt::QueuedConnection);
}

void CatalogueService::SendHeld()
{
    std::vector<std::shared_ptr<Pending>> held;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        held.swap(m_held);
    }
    for (const auto& pending : held)
        Send(*pending);
}

int CatalogueService::HeldCount() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_held.size());
}

QStringList CatalogueService::RequestLog() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_log;
}

void CatalogueService::ClearRequestLog()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_log.clear();
}

void CatalogueService::Log(const QString& line)
{
    qInfo().noquote() << "catalogue service:" << line;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_log.append(line);
        if (m_log.size() > kMaxLogLines)
            m_log.removeFirst();
    }
    emit requestLogged(line);
}

const CatalogueService::Route* CatalogueService::FindRoute(const QString& path) const
{
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
        const bool below = it->path.endsWith(u'/') && path.startsWith(it->path);
        if (path == it->path || below)
            return &*it;
    }
    return nullptr;
}

void CatalogueService::HandleRequest(HttpConnection* connection, const HttpRequest& request)
{
    const QString path = request.url.path(QUrl::FullyDecoded);
    const Route* route = FindRoute(path);
    const ServiceFaults faults = Faults();
    const bool getOrHead = request.method == "GET" || request.method == "HEAD";

    auto pending = std::make_shared<Pending>();
    pending->connection = connection;
    pending->head = request.method == "HEAD";
    if (route && faults.Hits(unsigned(route->kind)))
        pending->faults = faults;
    if (!getOrHead)
        pending->reply = ServiceReply::Text(405, QStringLiteral("method not allowed"));
    else if (request.hasBody)
        pending->reply = ServiceReply::Text(413, QStringLiteral("no request body is taken"));
    else if (!route)
        pending->reply = ServiceReply::NotFound();
    else if (pending->faults.status != 0)
        pending->reply = ServiceReply::Text(pending->faults.status, QStringLiteral("fault"));
    else
        pending->reply = route->handler(
            ServiceRequest { request, path.mid(route->path.size()), pending->faults });

    pending->line = QString::fromLatin1(request.method) + u' '
        + Target(request, route ? route->loggedKeys : QStringList());
    const QByteArray range = request.Header("Range");
    if (!range.isEmpty())
        pending->line += QStringLiteral(" [Range: %1]").arg(QString::fromLatin1(range.left(100)));

    if (pending->reply.answerLater) {
        const std::function<void(ServiceReply::Answer)> start
            = std::move(pending->reply.answerLater);
        pending->reply.answerLater = nullptr;
        // Called once: the request's hold goes with the answer, not left with the other thread.
        start([this, pending](ServiceReply reply) mutable {
            AnswerFromAnyThread(std::move(pending), std::move(reply));
        });
        return;
    }
    if (!pending->reply.deferred) {
        Complete(pending);
        return;
    }
    if (m_deferredWaiting.load() >= kMaxDeferredWaiting) {
        pending->reply = ServiceReply::Text(503, QStringLiteral("busy"));
        Complete(pending);
        return;
    }
    ++m_deferredWaiting;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_deferred.emplace_back(pending, std::move(pending->reply.deferred));
    }
    pending->reply.deferred = nullptr;
    // The pool's thread takes the work from the guarded queue: the pool hands over inside Qt,
    // where the sanitizer cannot see it.
    m_workers.start([this] { RunDeferred(); });
}

void CatalogueService::RunDeferred()
{
    std::pair<std::shared_ptr<Pending>, std::function<ServiceReply()>> job;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        job = std::move(m_deferred.front());
        m_deferred.pop_front();
    }
    ServiceReply reply = job.second();
    job.second = nullptr;
    --m_deferredWaiting;
    // Nothing of the request stays here: its last hold must go on the service's thread, with
    // the connection it points to.
    AnswerFromAnyThread(std::move(job.first), std::move(reply));
}

void CatalogueService::AnswerFromAnyThread(std::shared_ptr<Pending> pending, ServiceReply reply)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const bool first = m_answered.empty();
    m_answered.emplace_back(std::move(pending), std::move(reply));
    // Only a wake-up goes through the event queue; the answers go through the guarded list, where
    // the sanitizer sees them handed over. Posted under the lock, so that a service ending after
    // it has taken the lock finds this thread done with it.
    if (first)
        QMetaObject::invokeMethod(this, "DeliverAnswers", Qt::QueuedConnection);
}

void CatalogueService::DeliverAnswers()
{
    std::vector<std::pair<std::shared_ptr<Pending>, ServiceReply>> answered;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        answered.swap(m_answered);
    }
    for (auto& [pending, reply] : answered) {
        pending->reply = std::move(reply);
        Complete(pending);
    }
}

void CatalogueService::Complete(const std::shared_ptr<Pending>& pending)
{
    QString line = pending->line + QStringLiteral(" -> %1").arg(pending->reply.status);
    if (!pending->reply.logNote.isEmpty())
        line += u' ' + pending->reply.logNote;
    if (pending->faults.hold) {
        Log(line + QStringLiteral(" (held)"));
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_held.push_back(pending);
        return;
    }
    Log(line);
    if (pending->faults.delayMs > 0)
        SendLater(pending, pending->faults.delayMs);
    else
        Send(*pending);
}

void CatalogueService::SendLater(std::shared_ptr<Pending> pending, int delayMs)
{
    QTimer::singleShot(delayMs, this, [this, pending] { Send(*pending); });
}

void CatalogueService::Send(Pending& pending)
{
    // The client may have gone while the answer was delayed or held.
    if (!pending.connection || !pending.connection->IsOpen())
        return;
    const ServiceReply& reply = pending.reply;
    HttpReply out;
    out.status = reply.status;
    if (!reply.contentType.isEmpty())
        out.headers.append(qMakePair(QByteArray("Content-Type"), reply.contentType));
    for (const auto& header : reply.headers)
        out.headers.append(qMakePair(header.first, header.second));
    out.body = reply.body;
    out.file = reply.file;
    out.fileLength = reply.fileLength;
    out.head = pending.head;
    out.headLength = reply.headLength;
    out.sendLength = !pending.faults.noContentLength;
    out.cutShortAfter = pending.faults.cutShortAfter;
    pending.connection->Reply(out);
}
