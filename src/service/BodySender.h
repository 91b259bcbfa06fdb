#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QObject;

// Writes reply bodies (the catalogue page, a megabyte for thousands of items; packages) on a thread
// of its own. Fifty clients reading the page again and again kept the service's thread busy
// writing, and every other request and download waited for a turn of its event loop.
//
// A job writes a reply's head and body straight to the connection's socket (a descriptor of its
// own, so that a connection closed meanwhile can never have its number written to), as fast as the
// client takes them: a body held in memory is shared, never copied; a file is read a piece at a
// time. When the job ends (sent, failed, or
// stalled: the client took nothing for a while), the connection is told through its event queue
// and asks for the outcome. A job the connection cancels tells it nothing more.
//
// Two senders serve every connection of the process while any holds them (Shared()), one for
// bodies held in memory and one for files, so that a package a user waits for never shares its
// thread with a crowd reading the page. A sender's thread stops with its last hold.
class BodySender
{
public:
    enum class Outcome { Running, Sent, Failed };

    struct Job
    {
        // Monotonic milliseconds of the last byte the client's system took; read by any thread.
        std::atomic<qint64> lastProgress { 0 };

    private:
        friend class BodySender;
        int fd = -1;
        QByteArray head;
        QByteArray body;
        int fileFd = -1; // the body is this file's, else body's
        qint64 headOffset = 0;
        qint64 bodyOffset = 0;
        qint64 bodyEnd = 0;
        int stalledMs = 0;
        // Guarded by the sender's mutex.
        QObject* receiver = nullptr;
        const char* method = nullptr;
        Outcome outcome = Outcome::Running;
        bool cancelled = false;
    };

    enum class Bodies { HeldInMemory, Files };
    static std::shared_ptr<BodySender> Shared(Bodies bodies);
    ~BodySender();
    BodySender(const BodySender&) = delete;
    BodySender& operator=(const BodySender&) = delete;

    // What a job writes: head, then length bytes from offset of the body held in memory, or of
    // the open file when file >= 0 (a file that ends before fails the job).
    struct Reply
    {
        QByteArray head;
        QByteArray body;
        int file = -1;
        qint64 offset = 0;
        qint64 length = 0;
    };
    // Writes the reply to the connected socket; null when a descriptor cannot be taken (the caller
    // writes the reply itself). When the job ends, method (a slot or invokable without arguments)
    // is invoked on receiver through its event queue.
    std::shared_ptr<Job> Start(
        qintptr socket, const Reply& reply, int stalledMs, QObject* receiver, const char* method);
    // Running until the job ended.
    Outcome OutcomeOf(const Job& job) const;
    // The receiver is told nothing of the job after this returns; its writing stops.
    void Cancel(Job& job);

private:
    BodySender();
    void Run();
    // Writes what the client's system takes now; false when the connection failed.
    bool SendSome(Job& job);
    static void Release(Job& job);
    void Wake();

    int m_wakeFd = -1;
    std::vector<char> m_piece; // the thread's: a file's bytes on their way
    mutable std::mutex m_mutex; // guards the jobs, their outcomes and receivers, and the stop
    std::vector<std::shared_ptr<Job>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread; // last: starts once everything above is there
};
