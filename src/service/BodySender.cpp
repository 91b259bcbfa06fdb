#include "service/BodySender.h"

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QObject>
#include <QtDebug>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// A file is read this much at a time, and a job writes at most so many pieces a turn, so that each
// job gets its turn.
constexpr qint64 kFilePieceBytes = 1024 * 1024;
constexpr int kFilePiecesPerTurn = 8;

qint64 Now()
{
    return QDeadlineTimer::current().deadline();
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
    , m_piece(size_t(kFilePieceBytes))
    , m_thread([this] { Run(); })
{
    if (m_wakeFd < 0)
        qWarning() << "body sender: no event descriptor, bodies are written by their connections";
}

BodySender::~BodySender()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    Wake();
    m_thread.join();
    for (const auto& job : m_jobs)
        Release(*job);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

std::shared_ptr<BodySender::Job> BodySender::Start(
    qintptr socket, const Reply& reply, int stalledMs, QObject* receiver, const char* method)
{
    if (m_wakeFd < 0 || socket < 0)
        return nullptr;
    auto job = std::make_shared<Job>();
    job->fd = ::fcntl(int(socket), F_DUPFD_CLOEXEC, 0);
    if (job->fd < 0)
        return nullptr;
    if (reply.file >= 0) {
        job->fileFd = ::fcntl(reply.file, F_DUPFD_CLOEXEC, 0);
        if (job->fileFd < 0) {
            ::close(job->fd);
            return nullptr;
        }
    }
    job->head = reply.head;
    job->body = reply.body;
    job->bodyOffset = reply.offset;
    job->bodyEnd = reply.offset + reply.length;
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

void BodySender::Release(Job& job)
{
    ::close(job.fd);
    if (job.fileFd >= 0)
        ::close(job.fileFd);
}

bool BodySender::SendSome(Job& job)
{
    if (job.headOffset < job.head.size() || job.fileFd < 0) {
        iovec parts[2];
        int count = 0;
        if (job.headOffset < job.head.size()) {
            parts[count++] = { const_cast<char*>(job.head.constData()) + job.headOffset,
                size_t(job.head.size() - job.headOffset) };
        }
        if (job.fileFd < 0 && job.bodyOffset < job.bodyEnd) {
            parts[count++] = { const_cast<char*>(job.body.constData()) + job.bodyOffset,
                size_t(job.bodyEnd - job.bodyOffset) };
        }
        msghdr message {};
        message.msg_iov = parts;
        message.msg_iovlen = size_t(count);
        // As much as the system takes now; no signal for a client that went, an error instead.
        const ssize_t sent = ::sendmsg(job.fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        const qint64 ofHead = std::min(qint64(sent), qint64(job.head.size()) - job.headOffset);
        job.headOffset += ofHead;
        job.bodyOffset += sent - ofHead;
        if (sent > 0)
            job.lastProgress = Now();
        return true;
    }
    // A file, read piece by piece into the sender's buffer; what the system does not take now is
    // read again next turn.
    for (int piece = 0; piece < kFilePiecesPerTurn && job.bodyOffset < job.bodyEnd; ++piece) {
        const ssize_t read = ::pread(job.fileFd, m_piece.data(),
            size_t(std::min(job.bodyEnd - job.bodyOffset, kFilePieceBytes)), off_t(job.bodyOffset));
        if (read <= 0)
            return read < 0 && errno == EINTR; // 0: the file shrank, its length cannot be kept
        const ssize_t sent
            = ::send(job.fd, m_piece.data(), size_t(read), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        job.bodyOffset += sent;
        if (sent > 0)
            job.lastProgress = Now();
        if (sent < read)
            break;
    }
    return true;
}

void BodySender::Run()
{
    std::vector<std::shared_ptr<Job>> jobs;
    std::vector<pollfd> polled;
    std::vector<std::pair<std::shared_ptr<Job>, Outcome>> ended;
    for (;;) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping)
                return;
            // Cancelled jobs let go of their descriptors, which closes the connection at last.
            for (auto it = m_jobs.begin(); it != m_jobs.end();) {
                if ((*it)->cancelled) {
                    Release(**it);
                    it = m_jobs.erase(it);
                } else {
                    ++it;
                }
            }
            jobs = m_jobs;
        }
        polled.assign(1, pollfd { m_wakeFd, POLLIN, 0 });
        const qint64 now = Now();
        qint64 wait = -1;
        for (const auto& job : jobs) {
            polled.push_back(pollfd { job->fd, POLLOUT, 0 });
            const qint64 stallsIn = job->lastProgress + job->stalledMs - now;
            wait = wait < 0 ? stallsIn : std::min(wait, stallsIn);
        }
        const int waitMs = wait < 0 ? -1 : int(std::clamp<qint64>(wait + 1, 1, 60000));
        if (::poll(polled.data(), nfds_t(polled.size()), waitMs) < 0 && errno != EINTR)
            qWarning() << "body sender: poll failed, errno" << errno;
        if (polled[0].revents & POLLIN) {
            quint64 count = 0;
            [[maybe_unused]] const ssize_t read = ::read(m_wakeFd, &count, sizeof count);
        }
        ended.clear();
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            Job& job = *jobs[i];
            if (polled[i + 1].revents != 0 && !SendSome(job))
                ended.emplace_back(jobs[i], Outcome::Failed);
            else if (job.headOffset == job.head.size() && job.bodyOffset == job.bodyEnd)
                ended.emplace_back(jobs[i], Outcome::Sent);
            else if (Now() - job.lastProgress >= job.stalledMs)
                ended.emplace_back(jobs[i], Outcome::Failed); // the client stopped reading
        }
        if (ended.empty())
            continue;
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& [job, outcome] : ended) {
            job->outcome = outcome;
            // Told while the receiver cannot be gone: it cancels under this lock before it goes.
            if (!job->cancelled && job->receiver)
                QMetaObject::invokeMethod(job->receiver, job->method, Qt::QueuedConnection);
            Release(*job);
            m_jobs.erase(std::remove(m_jobs.begin(), m_jobs.end(), job), m_jobs.end());
        }
    }
}
