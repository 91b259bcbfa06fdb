#pragma once

// Reply bodies for tests of bodies on their way: bytes, files that hold them, reading them on a
// plain socket (so that reading needs no event loop), and a gate that holds the threads that
// would send them.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <poll.h>
#include <sys/socket.h>

// Bytes that differ from their neighbours, so that a piece sent twice or out of place shows.
inline QByteArray Payload(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

// A file of a folder of its own holding the bytes.
class PayloadFile
{
public:
    explicit PayloadFile(const QByteArray& bytes)
    {
        QFile file(Path());
        m_written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    bool Written() const { return m_written; }
    QString Path() const { return m_dir.filePath(QStringLiteral("package.zip")); }

private:
    QTemporaryDir m_dir;
    bool m_written = false;
};

// Reads until size bytes came, the connection ended or nothing came for hangMs, in reads of at
// most pieceBytes.
inline QByteArray ReadRaw(int socket, qsizetype size, int hangMs, int pieceBytes = 64 * 1024)
{
    QByteArray received;
    QByteArray piece(pieceBytes, '\0');
    while (received.size() < size) {
        pollfd polled { socket, POLLIN, 0 };
        if (::poll(&polled, 1, hangMs) != 1)
            break;
        const ssize_t got = ::recv(socket, piece.data(), size_t(piece.size()), 0);
        if (got <= 0)
            break;
        received.append(piece.constData(), got);
    }
    return received;
}

// Holds every thread that passes until the test lets them go, and counts them: work held on the
// service's workers, reads held on a body sender's readers.
class HeldGate
{
public:
    // Lets them go when the test ends, also when it ends early (the service and the senders wait
    // for their threads when they go).
    struct LetGoAtEnd
    {
        std::shared_ptr<HeldGate> gate;
        ~LetGoAtEnd() { gate->LetGo(); }
    };

    void Pass()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_arrived;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_letGo; });
    }
    bool WaitUntilArrived(int count, int hangMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(
            lock, std::chrono::milliseconds(hangMs), [this, count] { return m_arrived >= count; });
    }
    void LetGo()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_letGo = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_arrived = 0;
    bool m_letGo = false;
};
