#include "service/HttpConnection.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpSocket>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <sys/ioctl.h>
#endif

namespace {

// A file body goes out this much at a time, and no more is queued while this much still waits
// for the client: a client that reads nothing holds little of the service's memory.
constexpr qint64 kChunkBytes = 32 * 1024;
// Qt stops taking bytes from the system for a connection whose buffer holds this much.
constexpr qint64 kReadBufferBytes = 64 * 1024;
// A client behind on its replies is looked at again after this, the wait doubling up to the
// last: nothing tells when it reads.
constexpr int kFirstCatchUpMs = 1;
constexpr int kLastCatchUpMs = 100;

qint64 Now()
{
    return QDeadlineTimer::current().deadline();
}

bool IsToken(const QByteArray& text)
{
    if (text.isEmpty() || text.size() > 32)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool HasToken(const QByteArray& list, const char* token)
{
    for (const QByteArray& item : list.split(',')) {
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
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

QByteArray HttpReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Content Too Large";
    case 416:
        return "Range Not Satisfiable";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        break;
    }
    return "Status";
}

HttpConnection::HttpConnection(
    QTcpSocket* socket, const HttpLimits& limits, RequestHandler handler, QObject* parent)
    : QObject(parent)
    , m_socket(socket)
    , m_limits(limits)
    , m_handler(std::move(handler))
    , m_lastActivity(Now())
{
    m_socket->setParent(this);
    m_socket->setReadBufferSize(kReadBufferBytes);
    // A reply's last small segment must not wait for the client's delayed acknowledgement.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpConnection::OnTimeout);
    m_catchUpTimer.setSingleShot(true);
    connect(&m_catchUpTimer, &QTimer::timeout, this, &HttpConnection::Pump);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::ReadInput);
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        m_lastActivity = Now();
        if (m_state == State::Writing) {
            ArmTimer(m_limits.stalledMs); // the client reads: not stalled
            Pump();
        }
    });
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpConnection::OnDisconnected);
    ArmTimer(m_limits.idleMs);
    // What came with the connection is read once the owner has it (a refusal closes at once).
    QMetaObject::invokeMethod(this, &HttpConnection::ReadInput, Qt::QueuedConnection);
}

HttpConnection::~HttpConnection() = default;

HttpConnection::DropOrder HttpConnection::Order() const
{
    switch (m_state) {
    case State::Waiting:
        // Bytes Qt has taken from the system are read into the input at once while waiting.
        return m_answered || m_requestWaiting || !m_input.isEmpty() ? DropOrder::Idle
                                                                    : DropOrder::Unused;
    case State::Writing:
        return DropOrder::Writing;
    case State::Answering:
    case State::Closing:
        break;
    }
    return DropOrder::Busy;
}

void HttpConnection::LookForWaitingRequest()
{
#ifdef Q_OS_LINUX
    int waiting = 0;
    if (::ioctl(int(m_socket->socketDescriptor()), FIONREAD, &waiting) == 0 && waiting > 0)
        m_requestWaiting = true;
#endif
}

bool HttpConnection::IsOpen() const
{
    return m_state != State::Closing && m_socket->state() == QAbstractSocket::ConnectedState;
}

void HttpConnection::ArmTimer(int ms)
{
    m_timer.start(std::max(ms, 1));
}

void HttpConnection::OnTimeout()
{
    // Idle between requests, a head that never ends, or a reply nobody reads.
    Close();
}

void HttpConnection::Close()
{
    if (m_state == State::Closing)
        return;
    m_state = State::Closing;
    m_timer.stop();
    m_catchUpTimer.stop();
    m_file.reset();
    m_socket->abort();
    OnDisconnected();
}

void HttpConnection::OnDisconnected()
{
    m_state = State::Closing;
    m_timer.stop();
    m_catchUpTimer.stop();
    if (m_closedSent)
        return;
    m_closedSent = true;
    emit closed(this);
    deleteLater();
}

void HttpConnection::ReadInput()
{
    if (m_state != State::Waiting)
        return; // the next request waits for this reply (its bytes stay with the system)
    const qint64 room = m_limits.maxHeadBytes + 4 - m_input.size();
    if (room > 0) {
        const QByteArray bytes = m_socket->read(room);
        if (!bytes.isEmpty())
            m_lastActivity = Now();
        m_input += bytes;
    }
    ParseRequest();
}

void HttpConnection::Refuse(int status)
{
    m_keepAlive = false;
    m_state = State::Answering;
    HttpReply reply;
    reply.status = status;
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain; charset=utf-8")));
    reply.body = HttpReasonPhrase(status) + '\n';
    Reply(reply);
}

void HttpConnection::ParseRequest()
{
    // Blank lines before a request are allowed.
    qsizetype skip = 0;
    while (skip < m_input.size() && (m_input[skip] == '\r' || m_input[skip] == '\n'))
        ++skip;
    m_input.remove(0, skip);
    if (m_input.isEmpty())
        return;
    if (!m_headStarted) {
        m_headStarted = true;
        ArmTimer(m_limits.headMs); // the whole head within this, however slowly it comes
    }
    const qsizetype end = m_input.indexOf("\r\n\r\n");
    if (end < 0) {
        if (m_input.size() > m_limits.maxHeadBytes)
            Refuse(431);
        return;
    }
    if (end + 4 > m_limits.maxHeadBytes) {
        Refuse(431);
        return;
    }
    const QList<QByteArray> lines = m_input.left(end).split('\n');
    m_input.remove(0, end + 4);
    m_headStarted = false;

    HttpRequest request;
    request.peer = m_socket->peerAddress();
    const QList<QByteArray> parts = lines.first().trimmed().split(' ');
    if (parts.size() != 3 || !IsToken(parts[0]) || !parts[1].startsWith('/')
        || (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0")) {
        Refuse(400);
        return;
    }
    request.method = parts[0];
    request.target = parts[1];
    request.url = QUrl::fromEncoded(request.target, QUrl::TolerantMode);
    if (!request.url.isValid()) {
        Refuse(400);
        return;
    }
    QByteArray contentLength;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const qsizetype colon = line.indexOf(':');
        if (line.startsWith(' ') || line.startsWith('\t') || colon <= 0) {
            Refuse(400);
            return;
        }
        const QByteArray name = line.left(colon);
        if (name.contains(' ') || name.contains('\t')) {
            Refuse(400);
            return;
        }
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            if (!contentLength.isEmpty() && contentLength != value) {
                Refuse(400);
                return;
            }
            contentLength = value;
        } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            request.hasBody = true;
        }
        request.headers.append(qMakePair(name, value));
    }
    if (!contentLength.isEmpty()) {
        bool ok = false;
        const qint64 length = contentLength.toLongLong(&ok);
        if (!ok || length < 0) {
            Refuse(400);
            return;
        }
        request.hasBody = request.hasBody || length > 0;
    }
    const QByteArray connection = request.Header("Connection");
    m_keepAlive = parts[2] == "HTTP/1.1" ? !HasToken(connection, "close") : HasToken(connection, "keep-alive");
    // A body is never read, so nothing after it could be told from it.
    if (request.hasBody)
        m_keepAlive = false;

    m_state = State::Answering;
    m_timer.stop(); // the service may take its time (a login, or an answer held by a test)
    m_handler(this, request);
}

void HttpConnection::Reply(const HttpReply& reply)
{
    if (m_state != State::Answering)
        return;
    if (!IsOpen()) {
        Close();
        return;
    }
    const qint64 bodySize = reply.file ? reply.fileLength : reply.body.size();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
        + HttpReasonPhrase(reply.status) + "\r\n";
    for (const auto& header : reply.headers)
        head += header.first + ": " + header.second + "\r\n";
    if (reply.sendLength) {
        const qint64 length = reply.head && reply.headLength >= 0 ? reply.headLength : bodySize;
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    }
    qint64 bodyBytes = reply.head ? 0 : bodySize;
    const bool cut = !reply.head && reply.cutShortAfter >= 0;
    if (cut)
        bodyBytes = std::min(bodyBytes, reply.cutShortAfter);
    m_closeAfter = !m_keepAlive || cut || (!reply.sendLength && !reply.head);
    if (m_closeAfter)
        head += "Connection: close\r\n";
    head += "\r\n";
    m_answered = true;
    m_replyBytes = head.size() + bodyBytes;
    // Head and a body held in memory leave in one piece.
    if (!reply.file) {
        if (bodyBytes > 0)
            head.append(reply.body.constData(), bodyBytes);
    } else {
        m_file = reply.file;
        m_fileLeft = bodyBytes;
    }
    m_socket->write(head);
    m_state = State::Writing;
    ArmTimer(m_limits.stalledMs);
    Pump();
}

void HttpConnection::Pump()
{
    while (m_state == State::Writing && m_fileLeft > 0 && m_socket->bytesToWrite() < kChunkBytes) {
        const QByteArray chunk = m_file->read(std::min(m_fileLeft, kChunkBytes));
        if (chunk.isEmpty()) {
            // The file shrank or cannot be read: the promised length cannot be kept.
            Close();
            return;
        }
        m_socket->write(chunk);
        m_fileLeft -= chunk.size();
    }
    if (m_state != State::Writing || m_fileLeft > 0 || m_socket->bytesToWrite() > 0)
        return;
    if (!m_closeAfter && !ClientCaughtUp()) {
        // Still writing as far as the limits go: one that never reads is dropped as stalled.
        m_catchUpTimer.start(m_catchUpMs);
        m_catchUpMs = std::min(m_catchUpMs * 2, kLastCatchUpMs);
        return;
    }
    Finished();
}

bool HttpConnection::ClientCaughtUp() const
{
#ifdef Q_OS_LINUX
    // The bytes the client's system has not yet taken; acknowledgements are cumulative, so no
    // more than this reply's own means every earlier reply was taken.
    int unsent = 0;
    if (::ioctl(int(m_socket->socketDescriptor()), TIOCOUTQ, &unsent) == 0)
        return unsent <= m_replyBytes;
#endif
    return true;
}

void HttpConnection::Finished()
{
    m_file.reset();
    m_catchUpMs = kFirstCatchUpMs;
    if (m_closeAfter) {
        m_state = State::Closing;
        m_timer.stop();
        m_socket->disconnectFromHost();
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            OnDisconnected();
        return;
    }
    m_state = State::Waiting;
    m_lastActivity = Now();
    ArmTimer(m_limits.idleMs);
    // A request that came in meanwhile is read from the event loop, not from inside this reply.
    QMetaObject::invokeMethod(this, &HttpConnection::ReadInput, Qt::QueuedConnection);
}
