#pragma once

// The project's own catalogue service, run by a test on 127.0.0.1 in a thread of its own (so the
// test's thread may block in a download while the service answers). Its faults and request log
// are reached through the service's thread-safe calls. Header only: only suites that link the
// service library include it.
//
// The service is made, started and deleted in its own thread, and the work the test hands it
// crosses between the threads under a std::mutex. Qt's event queue orders such hand-overs too,
// but its locks are inside Qt, where ThreadSanitizer (tools/tsan.sh) cannot see them: the queue
// only wakes the thread here, with an event that carries nothing.

#include "service/CatalogueService.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QUrl>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class LocalCatalogueService
{
public:
    explicit LocalCatalogueService(const QString& folder)
        : m_thread(folder)
    {
        m_thread.setObjectName(QStringLiteral("catalogue service"));
        m_thread.start();
        m_thread.WaitUntilStarted(m_service, m_port);
    }
    ~LocalCatalogueService() { m_thread.Stop(); }
    LocalCatalogueService(const LocalCatalogueService&) = delete;
    LocalCatalogueService& operator=(const LocalCatalogueService&) = delete;

    bool IsListening() const { return m_port != 0; }
    quint16 Port() const { return m_port; }
    // "http://127.0.0.1:<port>/"
    QUrl Base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port)); }
    CatalogueService& Service() { return *m_service; }

    // Waits in the caller's event loop until the service has logged at least count requests.
    bool WaitForRequests(int count, int timeoutMs = 10000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (m_service->RequestLog().size() < count) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        return true;
    }

    // Bounds for the connections made from now on.
    void SetLimits(const HttpLimits& limits)
    {
        m_thread.Run([limits](CatalogueService& service) { service.SetLimits(limits); });
    }

    int ConnectionCount()
    {
        int count = 0;
        m_thread.Run([&count](CatalogueService& service) { count = service.ConnectionCount(); });
        return count;
    }

    // Replaces the route of the path by one answering every request with the status and body.
    void Answer(const QString& path, int status, const QByteArray& contentType, const QByteArray& body)
    {
        m_thread.Run([path, status, contentType, body](CatalogueService& service) {
            service.AddRoute(path, ResourceKind::Other, [status, contentType, body](const ServiceRequest&) {
                ServiceReply reply;
                reply.status = status;
                reply.contentType = contentType;
                reply.body = body;
                return reply;
            });
        });
    }

    using Work = std::function<void(CatalogueService&)>;
    // Runs the work in the service's thread and returns once it has run.
    void Run(Work work) { m_thread.Run(std::move(work)); }
    // Queues the work for the service's thread and returns at once.
    void Post(Work work) { m_thread.Post(std::move(work)); }

private:

    // Runs the service's event loop; everything it shares with the test's thread is under m_mutex.
    class ServiceThread : public QThread
    {
    public:
        explicit ServiceThread(const QString& folder)
            : m_folder(folder)
        {
        }

        void WaitUntilStarted(CatalogueService*& service, quint16& port)
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_mailbox != nullptr; });
            service = m_service;
            port = m_port;
        }

        void Run(Work work)
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            const quint64 ticket = Queue(std::move(work));
            m_changed.wait(lock, [this, ticket] { return m_done >= ticket; });
        }

        void Post(Work work)
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            Queue(std::move(work));
        }

        // Ends the event loop, deletes the service in its thread and waits for the thread.
        void Stop()
        {
            Run([this](CatalogueService&) { quit(); });
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_finished; });
            lock.unlock();
            wait();
        }

    protected:
        void run() override
        {
            {
                CatalogueService service(m_folder);
                const quint16 port = service.Listen();
                Mailbox mailbox(*this, service);
                {
                    const std::lock_guard<std::mutex> lock(m_mutex);
                    m_service = &service;
                    m_port = port;
                    m_mailbox = &mailbox;
                    m_changed.notify_all();
                }
                exec();
            }
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
            m_changed.notify_all();
        }

    private:
        // Wakes the service's thread for the work queued (no Q_OBJECT: it only takes events).
        class Mailbox : public QObject
        {
        public:
            Mailbox(ServiceThread& thread, CatalogueService& service)
                : m_thread(thread)
                , m_service(service)
            {
            }

        protected:
            void customEvent(QEvent*) override { m_thread.RunQueued(m_service); }

        private:
            ServiceThread& m_thread;
            CatalogueService& m_service;
        };

        // Under m_mutex: the work's ticket.
        quint64 Queue(Work work)
        {
            m_work.push_back(std::move(work));
            // Posted under the lock: the thread takes it before Qt frees the event.
            QCoreApplication::postEvent(m_mailbox, new QEvent(QEvent::User));
            return ++m_queued;
        }

        void RunQueued(CatalogueService& service)
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            while (!m_work.empty()) {
                Work work = std::move(m_work.front());
                m_work.pop_front();
                lock.unlock();
                work(service);
                lock.lock();
                ++m_done;
                m_changed.notify_all();
            }
        }

        const QString m_folder;
        std::mutex m_mutex;
        std::condition_variable m_changed;
        CatalogueService* m_service = nullptr;
        quint16 m_port = 0;
        Mailbox* m_mailbox = nullptr; // set once the service listens (or failed to)
        std::deque<Work> m_work;
        quint64 m_queued = 0;
        quint64 m_done = 0;
        bool m_finished = false;
    };

    ServiceThread m_thread;
    CatalogueService* m_service = nullptr;
    quint16 m_port = 0;
};
