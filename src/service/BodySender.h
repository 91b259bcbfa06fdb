#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QFile;
class QObject;

// Writes reply bodies (the catalogue page, a megabyte for thousands of items; packages) on a thread
// of its own. Fifty clients reading the page again and again kept the service's thread busy
// writing, and every other request and download waited for a turn of its event loop.
//
// A job writes a reply's head and body straight to the connection's socket, as fast as the client
// takes them, at most a piece a turn so that every job gets its turn. The connection keeps its
// socket open until it has cancelled the job, and Cancel returns only once nothing more is written
// to it: a connection closed meanwhile can never have its number written to. A body held in memory
// is shared, never copied. A file is read a piece at a time, each about what the socket has room
// for: by the sending thread itself when the system holds its pages (a read that cannot wait), else
// on reader threads, one piece ahead of what the socket is sending. A read that takes long (an item
// on a slow share) holds up no other job, and a client that reads slowly makes the job read no more
// than it sends. When the job ends (sent, failed, or stalled: the client took
// nothing for a while), the connection is told through its event queue and asks for the outcome. A
// job the connection cancels tells it nothing more.
//
// Two senders serve every connection of the process while any holds them (Shared()), one for
// bodies held in memory and one for files, so that a package a user waits for never shares its
// thread with a crowd reading the page. A sender's threads stop with its last hold.
class BodySender
{
public:
    enum class Outcome { Running, Sent, Failed };

    // Reads up to size bytes at offset of the open file into `into`: the bytes read, 0 at the
    // file's end, -1 on an error (errno tells which). A reader thread's read may wait; the sending
    // thread's may not: bytes not at hand give fewer bytes or EAGAIN, and EOPNOTSUPP when the file
    // system cannot tell.
    using FileRead
        = std::function<qint64(int file, char* into, qint64 size, qint64 offset, bool mayWait)>;

    struct Job
    {
        // Monotonic milliseconds of the last byte the client's system took; read by any thread.
        std::atomic<qint64> lastProgress { 0 };

    private:
        friend class BodySender;
        int fd = -1; // the connection's socket, lent until the job is cancelled
        QByteArray head;
        QByteArray body;
        std::shared_ptr<QFile> file; // the body is this file's, else body's; closes with the job
        int fileFd = -1;
        FileRead read;
        qint64 headOffset = 0;
        qint64 bodyOffset = 0; // the next byte of the body to send
        qint64 bodyEnd = 0;
        int stalledMs = 0;
        // The sending thread's: the piece of the file being sent, and who reads the next. At hand:
        // the sending thread itself, once this piece went, with a read that cannot wait (a file
        // whose pages the system holds needs no other thread); else a reader, a piece ahead.
        QByteArray piece;
        qint64 pieceSent = 0;
        enum class NextRead { AtHand, Ahead, AheadForGood } nextRead = NextRead::AtHand;
        bool failed = false;
        // Guarded by writing: whether the socket may still be written to.
        std::mutex writing;
        bool socketLent = true;
        // Guarded by the sender's mutex.
        QObject* receiver = nullptr;
        const char* method = nullptr;
        Outcome outcome = Outcome::Running;
        bool cancelled = false;
        qint64 readOffset = 0; // the next byte of the file to read
        qint64 readSize = 0;
        bool reading = false; // a reader fills `ahead`, which is its own meanwhile
        bool aheadReady = false;
        bool readFailed = false;
        QByteArray ahead;
    };

    enum class Bodies { HeldInMemory, Files };
    static std::shared_ptr<BodySender> Shared(Bodies bodies);
    ~BodySender();
    BodySender(const BodySender&) = delete;
    BodySender& operator=(const BodySender&) = delete;

    // What a job writes: head, then length bytes from offset of the body held in memory, or of
    // the open file when there is one (a file that ends before fails the job), read through read
    // when given.
    struct Reply
    {
        QByteArray head;
        QByteArray body;
        std::shared_ptr<QFile> file;
        FileRead read;
        qint64 offset = 0;
        qint64 length = 0;
    };
    // Writes the reply to the connected socket, which must stay open until the job ended or was
    // cancelled; null when this sender cannot write (the caller writes the reply itself). When
    // the job ends, method (a slot or invokable without arguments) is invoked on receiver through
    // its event queue.
    std::shared_ptr<Job> Start(
        qintptr socket, const Reply& reply, int stalledMs, QObject* receiver, const char* method);
    // Running until the job ended.
    Outcome OutcomeOf(const Job& job) const;
    // The receiver is told nothing of the job after this returns, and nothing more is written to
    // its socket.
    void Cancel(Job& job);

private:
    BodySender();
    void Run();
    // Writes what the client's system takes now, at most a piece; false when the connection
    // failed.
    bool SendSome(Job& job);
    // The size of the job's next piece: about what its socket has room for now.
    static qint64 NextPieceBytes(Job& job);
    // Takes a piece read ahead into sending and asks a reader for the next, or adds the job to
    // atHand when the sending thread reads it (under the mutex); false when the file cannot be
    // read.
    bool Refill(const std::shared_ptr<Job>& job, std::vector<Job*>& atHand);
    // Reads the job's next piece if the system has it at hand; false when a reader must.
    static bool ReadAtHand(Job& job);
    void StartReader();
    void ReadFiles();
    void Wake();

    int m_wakeFd = -1;
    mutable std::mutex m_mutex; // guards the jobs, their outcomes, receivers and reads, the stop
    std::vector<std::shared_ptr<Job>> m_jobs;
    bool m_stopping = false;
    // File pieces to read, and the readers that take them: one more whenever all are busy, so
    // that no job's read waits for another's.
    std::deque<std::shared_ptr<Job>> m_reads;
    std::condition_variable m_readAsked;
    std::list<std::thread> m_readers;
    std::vector<std::thread::id> m_readersDone;
    int m_idleReaders = 0;
    std::thread m_thread; // started once everything above is there
};
