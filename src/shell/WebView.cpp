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
    // The page scrolls itself through its input widget; a wheel that reaches the view goes on
    // unaccepted to the frame.
    QWidget::wheelEvent(event);
}
