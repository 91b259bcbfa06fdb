/*
 * Tests WebView against a small local HTTP server. PageServer answers each request with one fixed
 * page and then closes the connection. WaitFor keeps the Qt event loop running until a condition
 * holds or a timeout passes. ClosedPort supplies an address with no listener, so a load there
 * fails. The fixture prepares the web engine environment before each view is built, while the
 * escaping test needs no engine and uses no fixture.
 */
#include "shell/WebView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Serves one HTML page for every request, on 127.0.0.1 at a port of the system's choosing.
class PageServer : public QObject
{
public:
    explicit PageServer(QByteArray page)
        : m_page(std::move(page))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_request += socket->readAll();
                    // A request can arrive over several reads, so its bytes collect in m_request
                    // until the blank line that ends the headers shows up.
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    m_request.clear();
                    // Content-Length counts the bytes of the UTF-8 page, not its characters;
                    // together with Connection: close it tells the client where the body ends.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                                  "Connection: close\r\nContent-Length: "
                        + QByteArray::number(m_page.size()) + "\r\n\r\n" + m_page);
                    socket->disconnectFromHost();
                });
                // Sockets from nextPendingConnection are children of the server, and deleteLater
                // frees each one as soon as it disconnects rather than when the server goes.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // With no port given, the system picks a free one. Url reads serverPort, so it is only
    // meaningful after Listen has succeeded.
    bool Listen() { return m_server.listen(QHostAddress::LocalHost); }
    QUrl Url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/wendmoor/").arg(m_server.serverPort()));
    }

private:
    QTcpServer m_server;
    QByteArray m_page;
    QByteArray m_request;
};

bool WaitFor(const std::function<bool()>& done, int milliseconds = 20000)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is checked before each round, and each round processes events for up to 20 ms,
    // so a timeout can overshoot the limit by about one round.
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A port nothing listens on: one the system just handed out and took back.
quint16 ClosedPort()
{
    // Listening without a port makes the system pick a free one, and closing the server releases
    // it again.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

class WebViewFixture : public ::testing::Test
{
protected:
    void SetUp() override { PrepareWebEngineEnvironment(); }
};

} // namespace

TEST(WebView, OfflineMessageNamesTheAddressEscaped)
{
    const QString html
        = WebView::OfflineMessageHtml(QUrl(QStringLiteral("http://127.0.0.1:9/a?<b>")));
    EXPECT_TRUE(html.contains(QStringLiteral("无法连接产品目录服务：")));
    // The < and > of the query must appear percent-encoded as %3C and %3E, and no raw tag may be
    // left in the HTML.
    EXPECT_TRUE(html.contains(QStringLiteral("http://127.0.0.1:9/a?%3Cb%3E")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>")));
}

TEST_F(WebViewFixture, LoadsTheCataloguePageFromALocalServer)
{
    PageServer server("<html><head><title>目录</title></head><body>catalogue</body></html>");
    ASSERT_TRUE(server.Listen());
    WebView view(nullptr, server.Url());
    EXPECT_FALSE(view.acceptDrops());
    bool finished = false;
    bool ok = false;
    // The lambda captures finished and ok by reference; this is sound because view and the flags
    // outlive every WaitFor below.
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool result) {
        finished = true;
        ok = result;
    });
    ASSERT_TRUE(WaitFor([&] { return finished; })) << "the page did not finish loading";
    EXPECT_TRUE(ok);
    EXPECT_FALSE(view.IsShowingOfflineMessage());
    // The title can change after loadFinished fires, so it is polled separately instead of being
    // read once.
    EXPECT_TRUE(WaitFor([&] { return view.title() == QStringLiteral("目录"); }))
        << view.title().toStdString();
}

TEST_F(WebViewFixture, UnreachableCatalogueShowsTheOfflineMessage)
{
    // Nothing listens on this port, so the connection is refused and the failure path runs without
    // a long network wait.
    const QUrl address(QStringLiteral("http://127.0.0.1:%1/wendmoor/").arg(ClosedPort()));
    WebView view(nullptr, address);
    bool reported = false;
    QObject::connect(&view, &WebView::catalogueUnavailable, [&](const QUrl& url) {
        reported = true;
        // The signal must carry the requested address unchanged.
        EXPECT_EQ(url, address);
    });
    ASSERT_TRUE(WaitFor([&] { return reported; })) << "no failure reported";
    EXPECT_TRUE(view.IsShowingOfflineMessage());
    // The offline page's title starts with the same heading as the message checked in the first
    // test.
    EXPECT_TRUE(WaitFor([&] { return view.title().startsWith(QStringLiteral("无法连接产品目录服务")); }))
        << view.title().toStdString();
}
