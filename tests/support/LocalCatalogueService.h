#pragma once

// The project's own catalogue service, run by a test on 127.0.0.1 in a thread of its own (so the
// test's thread may block in a download while the service answers). Its faults and request log
// are reached through the service's thread-safe calls. Header only: only suites that link the
// service library include it.

#include "service/CatalogueService.h"

#include <QCoreApplication>
#include <QThread>
#include <QUrl>

#include <memory>

class LocalCatalogueService
{
public:
    explicit LocalCatalogueService(const QString& folder)
    {
        m_thread.setObjectName(QStringLiteral("catalogue service"));
        m_thread.start();
        m_service = new CatalogueService(folder);
        m_service->moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            m_service, [this] { m_port = m_service->Listen(); }, Qt::BlockingQueuedConnection);
    }
    ~LocalCatalogueService()
    {
        QMetaObject::invokeMethod(
            m_service, [this] { delete m_service; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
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
        CatalogueService* service = m_service;
        QMetaObject::invokeMethod(
            service, [service, limits] { service->SetLimits(limits); }, Qt::BlockingQueuedConnection);
    }

    int ConnectionCount()
    {
        int count = 0;
        CatalogueService* service = m_service;
        QMetaObject::invokeMethod(
            service, [service, &count] { count = service->ConnectionCount(); }, Qt::BlockingQueuedConnection);
        return count;
    }

    // Replaces the route of the path by one answering every request with the status and body.
    void Answer(const QString& path, int status, const QByteArray& contentType, const QByteArray& body)
    {
        CatalogueService* service = m_service;
        QMetaObject::invokeMethod(
            service,
            [service, path, status, contentType, body] {
                service->AddRoute(path, ResourceKind::Other, [status, contentType, body](const ServiceRequest&) {
                    ServiceReply reply;
                    reply.status = status;
                    reply.contentType = contentType;
                    reply.body = body;
                    return reply;
                });
            },
            Qt::BlockingQueuedConnection);
    }

private:
    QThread m_thread;
    CatalogueService* m_service = nullptr;
    quint16 m_port = 0;
};
