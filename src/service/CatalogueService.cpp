#include "service/CatalogueService.h"

#include <QDebug>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace {

// The log keeps this many lines; a long-running service forgets the oldest.
constexpr int kMaxLogLines = 20000;

QString MethodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return QStringLiteral("GET");
    case QHttpServerRequest::Method::Head:
        return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Post:
        return QStringLiteral("POST");
    case QHttpServerRequest::Method::Put:
        return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete:
        return QStringLiteral("DELETE");
    default:
        break;
    }
    return QStringLiteral("OTHER");
}

// The request's path and query as the log shows them: a password sent in the query (a key
// ending in "password") never reaches the log.
QString Target(const QHttpServerRequest& request)
{
    const QUrl url = request.url();
    QString target = url.path(QUrl::FullyEncoded);
    if (!url.hasQuery())
        return target;
    QStringList items = url.query(QUrl::FullyEncoded).split(u'&');
    for (QString& item : items) {
        const qsizetype equals = item.indexOf(u'=');
        if (equals > 0 && item.left(equals).endsWith(QLatin1String("password"), Qt::CaseInsensitive))
            item = item.left(equals + 1) + QStringLiteral("(hidden)");
    }
    return target + u'?' + items.join(u'&');
}

} // namespace

QString ServiceRequest::Query(const QString& key) const
{
    return http.query().queryItemValue(key, QUrl::FullyDecoded);
}

ServiceReply ServiceReply::Text(int status, const QString& text)
{
    ServiceReply reply;
    reply.status = status;
    reply.contentType = "text/plain; charset=utf-8";
    reply.body = text.toUtf8() + '\n';
    return reply;
}

struct CatalogueService::Pending
{
    explicit Pending(QHttpServerResponder&& r)
        : responder(std::move(r))
    {
    }
    QHttpServerResponder responder;
    QPointer<QTcpSocket> socket;
    ServiceReply reply;
    bool head = false;
    ServiceFaults faults;
};

CatalogueService::CatalogueService(const QString& folder, QObject* parent)
    : QAbstractHttpServer(parent)
    , m_folder(folder)
{
    AddCatalogueRoutes(*this);
    AddCataloguePage(*this);
    AddMemberRoutes(*this);
}

CatalogueService::~CatalogueService() = default;

void CatalogueService::AddRoute(const QString& path, ResourceKind kind, Handler handler)
{
    m_routes.push_back(Route { path, kind, std::move(handler) });
}

quint16 CatalogueService::Listen(const QHostAddress& address, quint16 port)
{
    const quint16 bound = listen(address, port);
    if (bound == 0)
        qWarning().noquote() << "catalogue service: cannot listen on" << address.toString() << port;
    return bound;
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
    // Called from any thread; the answers are written in the service's own thread.
    QMetaObject::invokeMethod(
        this,
        [this] {
            std::vector<std::shared_ptr<Pending>> held;
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                held.swap(m_held);
            }
            for (const auto& pending : held)
                Send(*pending);
        },
        Qt::QueuedConnection);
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

bool CatalogueService::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const QString path = request.url().path(QUrl::FullyDecoded);
    const Route* route = FindRoute(path);
    const ServiceFaults faults = Faults();
    const bool getOrHead = request.method() == QHttpServerRequest::Method::Get
        || request.method() == QHttpServerRequest::Method::Head;

    auto pending = std::make_shared<Pending>(makeResponder(request, socket));
    pending->socket = socket;
    pending->head = request.method() == QHttpServerRequest::Method::Head;
    if (route && faults.Hits(unsigned(route->kind)))
        pending->faults = faults;
    else
        pending->faults = ServiceFaults {};
    if (!getOrHead)
        pending->reply = ServiceReply::Text(405, QStringLiteral("method not allowed"));
    else if (!route)
        pending->reply = ServiceReply::NotFound();
    else if (pending->faults.status != 0)
        pending->reply = ServiceReply::Text(pending->faults.status, QStringLiteral("fault"));
    else
        pending->reply = route->handler(
            ServiceRequest { request, path.mid(route->path.size()), pending->faults });

    QString line = MethodName(request.method()) + u' ' + Target(request);
    const QByteArray range = request.value("Range");
    if (!range.isEmpty())
        line += QStringLiteral(" [Range: %1]").arg(QString::fromLatin1(range));
    line += QStringLiteral(" -> %1").arg(pending->reply.status);

    if (pending->faults.hold) {
        Log(line + QStringLiteral(" (held)"));
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_held.push_back(pending);
        return true;
    }
    Log(line);
    if (pending->faults.delayMs > 0)
        SendLater(pending, pending->faults.delayMs);
    else
        Send(*pending);
    return true;
}

void CatalogueService::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // Not reached (every request is answered above), but the module requires it.
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.write(QHttpServerResponder::StatusCode::NotFound);
}

void CatalogueService::SendLater(std::shared_ptr<Pending> pending, int delayMs)
{
    QTimer::singleShot(delayMs, this, [this, pending] { Send(*pending); });
}

void CatalogueService::Send(Pending& pending)
{
    // The client may have gone while the answer was delayed or held.
    if (!pending.socket || pending.socket->state() != QAbstractSocket::ConnectedState)
        return;
    QHttpServerResponder& out = pending.responder;
    const ServiceReply& reply = pending.reply;
    out.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
    if (!reply.contentType.isEmpty())
        out.writeHeader("Content-Type", reply.contentType);
    for (const auto& header : reply.headers)
        out.writeHeader(header.first, header.second);

    bool close = false;
    const qint64 length = pending.head && reply.headLength >= 0 ? reply.headLength : reply.body.size();
    if (!pending.faults.noContentLength)
        out.writeHeader("Content-Length", QByteArray::number(length));
    else if (!pending.head)
        close = true; // the body ends with the connection
    qint64 bodyBytes = reply.body.size();
    if (pending.faults.cutShortAfter >= 0 && !pending.head) {
        bodyBytes = std::min(bodyBytes, pending.faults.cutShortAfter);
        close = true;
    }
    if (close)
        out.writeHeader("Connection", "close");
    // An empty body write ends the head with its blank line.
    out.writeBody(reply.body.constData(), pending.head ? 0 : bodyBytes);
    if (close)
        pending.socket->disconnectFromHost();
}
