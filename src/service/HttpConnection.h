#pragma once

#include "service/BodySender.h"
#include "service/HttpRequestHead.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTimer>

#include <functional>
#include <memory>

class QFile;
class QTcpSocket;

// One client connection of the catalogue service: reads HTTP/1.1 requests one at a time and
// writes their replies, bodies streamed as the client takes them (from disk, or from a body held in
// memory that many connections share); a body larger than a piece is written by a BodySender. Everything a client sends is bounded
// (the head's size and time, no request bodies), and a connection that sits idle, or stops reading
// a reply, is closed.
//
// The connection lives in the service's thread; its owner (the service) is told of each request
// through the request callback and answers it with Reply, at once or later. The next request on
// the connection is read only after that reply was written whole, and only once the client's
// system has acknowledged the replies before it. That is not the client reading them: a client
// that sends requests ahead and reads nothing still gets answers until its receive window is full
// (a dozen catalogue pages, some hundred HEAD replies), but those bytes wait in the systems'
// buffers, not in the service's memory. A client that resets or closes its connection meanwhile is
// noticed while the service waits for it, and its connection goes.

// What a connection accepts and how long it waits.
struct HttpLimits
{
    qsizetype maxHeadBytes = 16 * 1024; // request line and headers together
    int headMs = 10000; // a started request head must be complete within this
    int idleMs = 10000; // a kept-alive connection waits this long for its next request
    int stalledMs = 30000; // a reply the client stops reading is dropped after this
    // Beyond: a connection that sent nothing yet is closed, else one idle between requests, else
    // the one whose client has taken nothing for longest; the newcomer when all are busy.
    int maxConnections = 256;
};

// Descriptors one connection holds at most: its socket and the file its reply streams.
constexpr int kMostDescriptorsPerConnection = 2;

// A reply as it goes on the wire.
struct HttpReply
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers; // besides Content-Length and Connection
    QByteArray body; // a body held in memory (shared, never copied whole) ...
    std::shared_ptr<QFile> file; // ... or this many bytes of an open file from its position
    qint64 fileLength = 0;
    bool head = false; // a reply to HEAD: the head only
    qint64 headLength = -1; // the Content-Length of a HEAD reply; -1: the body's size
    bool sendLength = true; // without Content-Length the body ends with the connection
    qint64 cutShortAfter = -1; // close after this many body bytes
};

class HttpConnection : public QObject
{
    Q_OBJECT

public:
    using RequestHandler = std::function<void(HttpConnection*, const HttpRequest&)>;

    // Which connections go first when room is needed (lower first).
    enum class DropOrder { Unused, Idle, Writing, Busy };

    // Takes the socket over (it becomes a child). Reading starts from the event loop, so the
    // owner can connect to closed() first.
    HttpConnection(
        QTcpSocket* socket, const HttpLimits& limits, RequestHandler handler, QObject* parent);
    ~HttpConnection() override;

    // Writes the reply to the request the handler was given last.
    void Reply(const HttpReply& reply);
    // True while waiting for a request with nothing of it received yet.
    bool IsIdle() const { return m_state == State::Waiting && m_input.isEmpty(); }
    // Unused: nothing received yet; Idle: kept alive between requests, or a request on its way;
    // Writing: a reply goes out, waits for its client, or lies with the system and the client has
    // not taken all of it; Busy: the service works on the request (never dropped).
    DropOrder Order() const;
    // Looks whether bytes of a request wait in the system for an Unused connection, which then
    // counts as Idle. A system call: for the connection about to be dropped only.
    void LookForWaitingRequest();
    bool IsOpen() const;
    // When the client last sent or took bytes (milliseconds of a monotonic clock).
    qint64 LastActivity() const;
    // Closes at once; the connection deletes itself.
    void Close();

signals:
    void closed(HttpConnection* connection);

private:
    enum class State { Waiting, Answering, Writing, Closing };

    void ReadInput();
    void ParseRequest();
    // Reads nothing more from the client until the next request is read.
    void HoldInput();
    // Answers a request that cannot be read (bad head, too large) and closes.
    void Refuse(int status);
    void Pump();
    // The body sender ended the job writing this reply.
    Q_INVOKABLE void OnBodyEnded();
    void CancelBody();
    // True when the client's system has acknowledged every reply before the last one written.
    bool ClientCaughtUp() const;
    // True while the client's system has not acknowledged every byte written.
    bool ReplyUntaken() const;
    // True when the client reset or closed the connection (checked while nothing is read).
    bool ClientGone() const;
    void Finished();
    void ArmTimer(int ms);
    void OnTimeout();
    void OnDisconnected();

    QTcpSocket* m_socket;
    HttpLimits m_limits;
    RequestHandler m_handler;
    State m_state = State::Waiting;
    QByteArray m_input;
    QTimer m_timer;
    bool m_keepAlive = true;
    bool m_headStarted = false;
    qint64 m_lastActivity = 0;
    // The reply being written: the rest of its body comes from the file, else from m_body.
    std::shared_ptr<QFile> m_file;
    QByteArray m_body;
    qint64 m_bodyOffset = 0; // into m_body
    qint64 m_bodyLeft = 0;
    qint64 m_replyBytes = 0; // head and body of the reply
    // A body larger than a piece goes out from a body sender's thread, straight to the socket's
    // descriptor: the socket is closed only once the job is cancelled or ended. Qt leaves the
    // socket alone meanwhile (nothing is read while a request is answered, nothing queued).
    std::shared_ptr<BodySender> m_sender;
    std::shared_ptr<BodySender::Job> m_bodyJob;
    bool m_answered = false; // a reply was started on this connection
    bool m_requestWaiting = false; // the client sent bytes not read yet
    // Polls for a client that has not yet taken the earlier replies of a pipeline.
    QTimer m_catchUpTimer;
    int m_catchUpMs = 1;
    bool m_closeAfter = false;
    bool m_closedSent = false;
};

// The standard reason phrase of a status ("OK", "Not Found"); "Status" for others.
QByteArray HttpReasonPhrase(int status);
