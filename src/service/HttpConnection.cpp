#include "service/HttpConnection.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpSocket>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <poll.h>
#include <sys/ioctl.h>
#endif

namespace {

// A body goes out this much at a time, and no more is queued while this much still waits for
// the client: a client that reads nothing holds little of the service's memory.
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

} // namespace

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

HttpConnection::~HttpConnection()
{
    CancelBody();
}

qint64 HttpConnection::LastActivity() const
{
    return m_bodyJob ? std::max(m_lastActivity, m_bodyJob->lastProgress.load()) : m_lastActivity;
}

void HttpConnection::CancelBody()
{
    if (m_bodyJob)
        m_sender->Cancel(*m_bodyJob);
    m_bodyJob.reset();
}

HttpConnection::DropOrder HttpConnection::Order() const
{
    switch (m_state) {
    case State::Waiting:
        // Bytes Qt has taken from the system are read into the input at once while waiting.
        if (!m_answered && !m_requestWaiting && m_input.isEmpty())
            return DropOrder::Unused;
        // A reply handed to the system whole is still being read until the client took it.
        return m_answered && ReplyUntaken() ? DropOrder::Writing : DropOrder::Idle;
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
    CancelBody();
    m_file.reset();
    m_body.clear();
    m_socket->abort();
    OnDisconnected();
}

void HttpConnection::OnDisconnected()
{
    CancelBody();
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
    // The next request waits for this reply (its bytes stay with the system).
    if (m_state != State::Waiting)
        return;
    // Read on while bytes wait: blank lines before a request are dropped, which makes room for
    // more, and nothing signals again for bytes already taken from the system.
    const qint64 inputLimit = m_limits.maxHeadBytes + 4;
    do {
        const QByteArray bytes = m_socket->read(std::max<qint64>(inputLimit - m_input.size(), 0));
        if (!bytes.isEmpty())
            m_lastActivity = Now();
        m_input += bytes;
        ParseRequest();
    } while (
        m_state == State::Waiting && m_input.size() < inputLimit && m_socket->bytesAvailable() > 0);
}

void HttpConnection::HoldInput()
{
    // Qt drops the whole connection when it reads the end of the client's stream, so a client that
    // shuts its sending side after its request would lose the answer. Nothing is read while a
    // request is answered: the socket's buffer gets back what came after the request (or a blank
    // line, which may go before any request) and may not grow past that.
    for (qsizetype i = m_input.size(); i-- > 0;)
        m_socket->ungetChar(m_input[i]);
    m_input.clear();
    if (m_socket->bytesAvailable() == 0)
        m_socket->ungetChar('\n');
    m_socket->setReadBufferSize(m_socket->bytesAvailable());
}

void HttpConnection::Refuse(int status)
{
    HoldInput();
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
    const HttpHeadParse parse = ParseRequestHead(m_input, m_limits.maxHeadBytes);
    m_input.remove(0, parse.consumed);
    switch (parse.outcome) {
    case HttpHeadParse::Outcome::Incomplete:
        m_socket->setReadBufferSize(kReadBufferBytes); // more of the head is read
        if (!m_input.isEmpty() && !m_headStarted) {
            m_headStarted = true;
            ArmTimer(m_limits.headMs); // the whole head within this, however slowly it comes
        }
        return;
    case HttpHeadParse::Outcome::Refused:
        Refuse(parse.status);
        return;
    case HttpHeadParse::Outcome::Request:
        break;
    }
    m_headStarted = false;
    HttpRequest request = parse.request;
    request.peer = m_socket->peerAddress();
    m_keepAlive = parse.keepAlive;
    HoldInput();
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
    m_bodyLeft = bodyBytes;
    // Anything larger than a piece goes out from the body sender's thread (a file only when the
    // system has it open).
    if (bodyBytes > kChunkBytes && (!reply.file || reply.file->handle() >= 0)) {
        m_sender = BodySender::Shared(
            reply.file ? BodySender::Bodies::Files : BodySender::Bodies::HeldInMemory);
        BodySender::Reply whole;
        whole.head = head;
        whole.body = reply.body;
        whole.file = reply.file;
        whole.offset = reply.file ? reply.file->pos() : 0;
        whole.length = bodyBytes;
        m_bodyJob = m_sender->Start(
            m_socket->socketDescriptor(), whole, m_limits.stalledMs, this, "OnBodyEnded");
        if (m_bodyJob) {
            m_state = State::Writing;
            m_timer.stop(); // the sender drops a client that stops reading
            return;
        }
    }
    if (reply.file) {
        m_file = reply.file;
    } else {
        // A body held in memory (the catalogue page) is shared by every connection that sends it
        // and goes out in pieces like a file. Its first piece leaves with the head.
        m_body = reply.body;
        m_bodyOffset = std::min(bodyBytes, kChunkBytes);
        head.append(m_body.constData(), m_bodyOffset);
        m_bodyLeft -= m_bodyOffset;
    }
    m_socket->write(head);
    m_state = State::Writing;
    ArmTimer(m_limits.stalledMs);
    Pump();
}

void HttpConnection::OnBodyEnded()
{
    if (!m_bodyJob || m_state != State::Writing)
        return;
    const BodySender::Outcome outcome = m_sender->OutcomeOf(*m_bodyJob);
    if (outcome == BodySender::Outcome::Running)
        return;
    m_lastActivity = std::max(m_lastActivity, m_bodyJob->lastProgress.load());
    m_bodyJob.reset();
    if (outcome == BodySender::Outcome::Failed) {
        Close(); // the client went, or stopped reading
        return;
    }
    m_bodyLeft = 0;
    ArmTimer(m_limits.stalledMs);
    Pump();
}

void HttpConnection::Pump()
{
    while (m_state == State::Writing && m_bodyLeft > 0 && m_socket->bytesToWrite() < kChunkBytes) {
        const qint64 size = std::min(m_bodyLeft, kChunkBytes);
        if (!m_file) {
            m_socket->write(m_body.constData() + m_bodyOffset, size);
            m_bodyOffset += size;
            m_bodyLeft -= size;
            continue;
        }
        const QByteArray chunk = m_file->read(size);
        if (chunk.isEmpty()) {
            // The file shrank or cannot be read: the promised length cannot be kept.
            Close();
            return;
        }
        m_socket->write(chunk);
        m_bodyLeft -= chunk.size();
    }
    if (m_state != State::Writing || m_bodyLeft > 0 || m_socket->bytesToWrite() > 0)
        return;
    if (!m_closeAfter && !ClientCaughtUp()) {
        // Nothing is read from the client meanwhile, so nothing else tells that it went.
        if (ClientGone()) {
            Close();
            return;
        }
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

bool HttpConnection::ReplyUntaken() const
{
#ifdef Q_OS_LINUX
    int unsent = 0;
    return ::ioctl(int(m_socket->socketDescriptor()), TIOCOUTQ, &unsent) == 0 && unsent > 0;
#else
    return false;
#endif
}

bool HttpConnection::ClientGone() const
{
#ifdef Q_OS_LINUX
    // A reset or closed connection reports an error or a hang-up without being asked for either.
    // A client that only shut its sending side is still there: it may be reading.
    pollfd polled { int(m_socket->socketDescriptor()), 0, 0 };
    return ::poll(&polled, 1, 0) == 1 && (polled.revents & (POLLERR | POLLHUP)) != 0;
#else
    return false;
#endif
}

void HttpConnection::Finished()
{
    m_file.reset();
    m_body.clear();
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
