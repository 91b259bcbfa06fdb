#include "service/BodySender.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QMetaObject>
#include <QObject>
#include <QtDebug>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// A file is read in pieces of about what its socket has room for, within these bounds;
// a job writes at most the largest a turn, a body held in memory too.
constexpr qint64 kSmallestPieceBytes = 64 * 1024;
constexpr qint64 kLargestPieceBytes = 1024 * 1024;
// A reader with nothing to read for this long ends; another starts when reads come again.
constexpr int kReaderIdleMs = 10000;

qint64 Now()
{
    return QDeadlineTimer::current().deadline();
}

qint64 ReadFileAt(int file, char* into, qint64 size, qint64 offset, bool mayWait)
{
    if (mayWait)
        return ::pread(file, into, size_t(size), off_t(offset));
    iovec part { into, size_t(size) };
    return ::preadv2(file, &part, 1, off_t(offset), RWF_NOWAIT);
}

std::mutex g_sharedMutex;
std::weak_ptr<BodySender> g_shared[2]; // by BodySender::Bodies

} // namespace

std::shared_ptr<BodySender> BodySender::Shared(Bodies bodies)
{
    const std::lock_guard<std::mutex> lock(g_sharedMutex);
    std::weak_ptr<BodySender>& shared = g_shared[bodies == Bodies::Files ? 1 : 0];
    std::shared_ptr<BodySender> sender = shared.lock();
    if (!sender) {
        sender.reset(new BodySender());
        shared = sender;
    }
    return sender;
}

BodySender::BodySender()
    : m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    // Without its wake-up nothing could start or stop the thread: the connections write instead.
    if (m_wakeFd < 0) {
        qWarning() << "body sender: no event descriptor (errno" << errno
                   << "), bodies are written by their connections";
        return;
    }
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error& error) {
        qWarning() << "body sender: no thread (" << error.what()
                   << "), bodies are written by their connections";
        ::close(m_wakeFd);
        m_wakeFd = -1;
    }
}

BodySender::~BodySender()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_readAsked.notify_all();
    Wake();
    if (m_thread.joinable())
        m_thread.join();
    // Only the sending thread started readers; a reader ends after the read it is in.
    for (std::thread& reader : m_readers)
        reader.join();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

std::shared_ptr<BodySender::Job> BodySender::Start(
    qintptr socket, const Reply& reply, int stalledMs, QObject* receiver, const char* method)
{
    if (m_wakeFd < 0 || socket < 0 || (reply.file && reply.file->handle() < 0))
        return nullptr;
    auto job = std::make_shared<Job>();
    job->fd = int(socket);
    job->head = reply.head;
    job->body = reply.body;
    job->file = reply.file;
    job->fileFd = reply.file ? reply.file->handle() : -1;
    job->read = reply.read ? reply.read : FileRead(ReadFileAt);
    job->bodyOffset = reply.offset;
    job->bodyEnd = reply.offset + reply.length;
    job->readOffset = reply.offset;
    job->stalledMs = stalledMs;
    job->receiver = receiver;
    job->method = method;
    job->lastProgress = Now();
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(job);
    }
    Wake();
    return job;
}

BodySender::Outcome BodySender::OutcomeOf(const Job& job) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return job.outcome;
}

void BodySender::Cancel(Job& job)
{
    {
        // Waits for a write under way: the connection may close its socket once this returns.
        const std::lock_guard<std::mutex> lock(job.writing);
        job.socketLent = false;
    }
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        job.cancelled = true;
        job.receiver = nullptr;
    }
    Wake();
}

void BodySender::Wake()
{
    if (m_wakeFd < 0)
        return;
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
}

bool BodySender::SendSome(Job& job)
{
    iovec parts[2];
    int count = 0;
    if (job.headOffset < job.head.size()) {
        parts[count++] = { const_cast<char*>(job.head.constData()) + job.headOffset,
            size_t(job.head.size() - job.headOffset) };
    }
    if (job.file && job.pieceSent < job.piece.size()) {
        parts[count++]
            = { job.piece.data() + job.pieceSent, size_t(job.piece.size() - job.pieceSent) };
    } else if (!job.file && job.bodyOffset < job.bodyEnd) {
        parts[count++] = { const_cast<char*>(job.body.constData()) + job.bodyOffset,
            size_t(std::min(job.bodyEnd - job.bodyOffset, kLargestPieceBytes)) };
    }
    if (count == 0)
        return true;
    msghdr message {};
    message.msg_iov = parts;
    message.msg_iovlen = size_t(count);
    ssize_t sent = 0;
    int error = 0;
    {
        const std::lock_guard<std::mutex> lock(job.writing);
        if (!job.socketLent)
            return true; // cancelled: the socket may be closed, its number another's
        // As much as the system takes now; no signal for a client that went, an error instead.
        sent = ::sendmsg(job.fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        error = errno;
    }
    if (sent < 0)
        return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
    const qint64 ofHead = std::min(qint64(sent), qint64(job.head.size()) - job.headOffset);
    job.headOffset += ofHead;
    job.bodyOffset += sent - ofHead;
    if (job.file)
        job.pieceSent += sent - ofHead;
    if (sent > 0)
        job.lastProgress = Now();
    return true;
}

qint64 BodySender::NextPieceBytes(Job& job)
{
    // Queued bytes the client has not taken count against the room: a slow client is not read far
    // ahead of, and a fast one gets large pieces from its reply's first.
    int buffer = 0;
    socklen_t size = sizeof buffer;
    int queued = 0;
    qint64 room = 0;
    {
        const std::lock_guard<std::mutex> lock(job.writing);
        if (job.socketLent && ::getsockopt(job.fd, SOL_SOCKET, SO_SNDBUF, &buffer, &size) == 0
            && ::ioctl(job.fd, TIOCOUTQ, &queued) == 0)
            room = buffer - queued;
    }
    return std::min(
        job.bodyEnd - job.readOffset, std::clamp(room, kSmallestPieceBytes, kLargestPieceBytes));
}

bool BodySender::Refill(const std::shared_ptr<Job>& job, std::vector<Job*>& atHand)
{
    if (job->readFailed)
        return false;
    if (job->pieceSent == job->piece.size() && job->aheadReady) {
        std::swap(job->piece, job->ahead);
        job->pieceSent = 0;
        job->aheadReady = false;
        // The reader's read may have brought the following pages in.
        if (job->nextRead == Job::NextRead::Ahead)
            job->nextRead = Job::NextRead::AtHand;
    }
    if (job->reading || job->aheadReady || job->readOffset >= job->bodyEnd)
        return true;
    if (job->nextRead == Job::NextRead::AtHand) {
        if (job->pieceSent == job->piece.size())
            atHand.push_back(job.get());
        return true;
    }
    job->readSize = NextPieceBytes(*job);
    job->reading = true;
    m_reads.push_back(job);
    if (m_reads.size() > std::size_t(m_idleReaders))
        StartReader();
    m_readAsked.notify_one();
    return true;
}

bool BodySender::ReadAtHand(Job& job)
{
    // No reader has the job meanwhile: it is asked for none while reads are at hand.
    const qint64 size = NextPieceBytes(job);
    job.piece.resize(size);
    job.pieceSent = 0;
    const qint64 read = job.read(job.fileFd, job.piece.data(), size, job.readOffset, false);
    const int error = errno;
    if (read > 0) {
        job.piece.resize(read);
        job.readOffset += read;
        return true;
    }
    job.piece.clear();
    // Not at hand (a reader tells the end of a file or an error, which then ends the job), or
    // never on this file system (a share).
    const bool never = read < 0 && (error == EOPNOTSUPP || error == EINVAL || error == ENOSYS);
    job.nextRead = never ? Job::NextRead::AheadForGood : Job::NextRead::Ahead;
    return false;
}

void BodySender::StartReader()
{
    for (auto it = m_readers.begin(); it != m_readers.end();) {
        if (std::find(m_readersDone.begin(), m_readersDone.end(), it->get_id())
            != m_readersDone.end()) {
            it->join(); // it has let go of the mutex and only returns
            it = m_readers.erase(it);
        } else {
            ++it;
        }
    }
    m_readersDone.clear();
    try {
        m_readers.emplace_back([this] { ReadFiles(); });
    } catch (const std::system_error& error) {
        // The read waits for a reader that is busy.
        qWarning() << "body sender: no reader thread (" << error.what() << ")," << m_readers.size()
                   << "readers";
    }
}

void BodySender::ReadFiles()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        ++m_idleReaders;
        const bool asked = m_readAsked.wait_for(lock, std::chrono::milliseconds(kReaderIdleMs),
            [this] { return m_stopping || !m_reads.empty(); });
        --m_idleReaders;
        if (m_stopping)
            return;
        if (!asked) {
            m_readersDone.push_back(std::this_thread::get_id());
            return;
        }
        const std::shared_ptr<Job> job = std::move(m_reads.front());
        m_reads.pop_front();
        const bool wanted = !job->cancelled;
        const qint64 offset = job->readOffset;
        const qint64 size = job->readSize;
        lock.unlock();
        qint64 got = 0;
        bool failed = false;
        if (wanted) {
            job->ahead.resize(size);
            while (got < size) {
                const qint64 read = job->read(
                    job->fileFd, job->ahead.data() + got, size - got, offset + got, true);
                const int error = errno;
                if (read < 0 && error == EINTR)
                    continue;
                if (read <= 0) {
                    // Shrunk or unreadable: the promised length cannot be kept.
                    qWarning().noquote()
                        << "body sender:" << job->file->fileName()
                        << (read == 0 ? "ends at byte" : "cannot be read at byte") << offset + got
                        << (read == 0 ? QString() : qt_error_string(error));
                    failed = true;
                    break;
                }
                got += read;
            }
        }
        lock.lock();
        job->reading = false;
        if (failed) {
            job->readFailed = true;
        } else if (wanted) {
            job->readOffset += got;
            job->aheadReady = true;
        }
        Wake();
    }
}

void BodySender::Run()
{
    std::vector<std::shared_ptr<Job>> jobs;
    std::vector<pollfd> polled;
    std::vector<Job*> polledJobs;
    std::vector<Job*> atHand;
    std::vector<std::pair<std::shared_ptr<Job>, Outcome>> ended;
    for (;;) {
        atHand.clear();
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping)
                return;
            m_jobs.erase(std::remove_if(m_jobs.begin(), m_jobs.end(),
                             [](const std::shared_ptr<Job>& job) { return job->cancelled; }),
                m_jobs.end());
            jobs = m_jobs;
            for (const auto& job : jobs) {
                if (job->file && !Refill(job, atHand))
                    job->failed = true;
            }
        }
        // A piece not at hand goes to a reader at the next turn, which comes at once.
        bool again = false;
        for (Job* job : atHand)
            again = !ReadAtHand(*job) || again;
        // Only sockets with bytes to go are waited for; a job waiting for its read is woken by it.
        polled.assign(1, pollfd { m_wakeFd, POLLIN, 0 });
        polledJobs.clear();
        const qint64 now = Now();
        qint64 wait = -1;
        for (const auto& job : jobs) {
            const bool bytesToGo = job->headOffset < job->head.size()
                || (job->file ? job->pieceSent < job->piece.size()
                              : job->bodyOffset < job->bodyEnd);
            if (bytesToGo) {
                polled.push_back(pollfd { job->fd, POLLOUT, 0 });
                polledJobs.push_back(job.get());
            }
            // A job already past its stall time (this turn came late) ends at once, not never.
            const qint64 stallsIn
                = job->failed ? 0 : std::max<qint64>(job->lastProgress + job->stalledMs - now, 0);
            wait = wait < 0 ? stallsIn : std::min(wait, stallsIn);
        }
        const int waitMs = again ? 0 : wait < 0 ? -1 : int(std::clamp<qint64>(wait + 1, 0, 60000));
        if (::poll(polled.data(), nfds_t(polled.size()), waitMs) < 0 && errno != EINTR)
            qWarning() << "body sender: poll failed, errno" << errno;
        if (polled[0].revents & POLLIN) {
            quint64 count = 0;
            [[maybe_unused]] const ssize_t read = ::read(m_wakeFd, &count, sizeof count);
        }
        for (std::size_t i = 0; i < polledJobs.size(); ++i) {
            if (polled[i + 1].revents != 0 && !SendSome(*polledJobs[i]))
                polledJobs[i]->failed = true;
        }
        ended.clear();
        for (const auto& job : jobs) {
            if (job->failed)
                ended.emplace_back(job, Outcome::Failed);
            else if (job->headOffset == job->head.size() && job->bodyOffset == job->bodyEnd)
                ended.emplace_back(job, Outcome::Sent);
            else if (Now() - job->lastProgress >= job->stalledMs)
                ended.emplace_back(job, Outcome::Failed); // the client stopped reading
        }
        if (ended.empty())
            continue;
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& [job, outcome] : ended) {
            job->outcome = outcome;
            // Told while the receiver cannot be gone: it cancels under this lock before it goes.
            if (!job->cancelled && job->receiver)
                QMetaObject::invokeMethod(job->receiver, job->method, Qt::QueuedConnection);
            m_jobs.erase(std::remove(m_jobs.begin(), m_jobs.end(), job), m_jobs.end());
        }
    }
}
