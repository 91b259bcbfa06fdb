#include "shell/WebView.h"

#include "shell/ServiceSettings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QWheelEvent>

#include <unistd.h>

void PrepareWebEngineEnvironment()
{
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        qInfo("running as root: the web page sandbox is turned off");
    }
    if (!QCoreApplication::instance())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

WebView::WebView(QWidget* parent)
    : WebView(parent, ServiceSettings::Load().cataloguePage)
{
}

WebView::WebView(QWidget* parent, const QUrl& startPage)
    : QWebEngineView(parent)
    , m_startPage(startPage)
{
    setAttribute(Qt::WA_Hover);
    // The page is a drag source only.
    setAcceptDrops(false);
    connect(this, &QWebEngineView::loadFinished, this, &WebView::OnLoadFinished);
    LoadStartPage();
    WatchFocusProxy();
}

void WebView::LoadStartPage()
{
    m_offline = false;
    m_showingMessage = false;
    load(m_startPage);
}

QString WebView::OfflineMessageHtml(const QUrl& address)
{
    const QString text = QStringLiteral("无法连接产品目录服务：%1")
                             .arg(address.toDisplayString().toHtmlEscaped());
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title>"
                          "</head><body style=\"font-family:sans-serif;margin:24px;color:#444\">"
                          "<p>%1</p><p><a href=\"%2\">%3</a></p></body></html>")
        .arg(text, address.toString(QUrl::FullyEncoded).toHtmlEscaped(),
            QStringLiteral("重试"));
}

void WebView::OnLoadFinished(bool ok)
{
    if (m_showingMessage) {
        // The message page itself has loaded.
        m_showingMessage = false;
        return;
    }
    if (ok) {
        m_offline = false;
        return;
    }
    const QUrl failed = url().isEmpty() ? m_startPage : url();
    qWarning().noquote() << "catalogue page: cannot load" << failed.toString();
    m_offline = true;
    m_showingMessage = true;
    // The message keeps the failed address as its base, so its retry link loads it again.
    setHtml(OfflineMessageHtml(failed), failed);
    emit catalogueUnavailable(failed);
}

void WebView::wheelEvent(QWheelEvent* event)
{
    // Not the page's own scrolling: left unaccepted, the wheel goes on to the frame.
    QWidget::wheelEvent(event);
}

bool WebView::event(QEvent* event)
{
    // The page's input goes to a child widget (the focus proxy) that appears with the page.
    if (event->type() == QEvent::ChildPolished || event->type() == QEvent::ChildAdded)
        WatchFocusProxy();
    return QWebEngineView::event(event);
}

void WebView::WatchFocusProxy()
{
    QWidget* proxy = focusProxy();
    if (!proxy || proxy == m_watched)
        return;
    if (m_watched)
        m_watched->removeEventFilter(this);
    proxy->installEventFilter(this);
    m_watched = proxy;
    connect(proxy, &QObject::destroyed, this, [this, proxy] {
        if (m_watched == proxy)
            m_watched = nullptr;
    });
}

bool WebView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_watched || event->type() != QEvent::Wheel)
        return QWebEngineView::eventFilter(watched, event);
    // Keep the wheel from the page and hand it up the widget chain from here, as a wheel the
    // page left unaccepted would go: through wheelEvent, then each parent until one takes it.
    auto* wheel = static_cast<QWheelEvent*>(event);
    wheel->ignore();
    wheelEvent(wheel);
    for (QWidget* receiver = parentWidget(); receiver && !wheel->isAccepted();
         receiver = receiver->isWindow() ? nullptr : receiver->parentWidget()) {
        const QPointF local = receiver->mapFromGlobal(wheel->globalPosition());
        QWheelEvent forwarded(local, wheel->globalPosition(), wheel->pixelDelta(),
            wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(),
            wheel->inverted(), wheel->source(), wheel->pointingDevice());
        forwarded.ignore();
        QCoreApplication::sendEvent(receiver, &forwarded);
        if (forwarded.isAccepted())
            wheel->accept();
    }
    return true;
}
