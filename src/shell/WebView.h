#pragma once

#include <QUrl>
#include <QWebEngineView>

class QWheelEvent;

// Sets up what the embedded browser needs before the application object exists: Chromium's
// sandbox cannot run as root (the whole process would exit at the first page), so it is turned
// off then, and GL contexts are shared as the browser requires. Call first thing in main.
void PrepareWebEngineEnvironment();

// The catalogue web page of the left pane. The user drags items from it onto the 3D view; it
// accepts no drops itself and scrolls itself with the wheel. When the catalogue site cannot be
// reached the page says so instead of showing the browser's error page.
class WebView : public QWebEngineView
{
    Q_OBJECT

public:
    // Loads the catalogue page of the service settings.
    explicit WebView(QWidget* parent = nullptr);
    WebView(QWidget* parent, const QUrl& startPage);

    QUrl StartPage() const { return m_startPage; }
    // Loads the start page again (after the offline message, too).
    void LoadStartPage();
    // True while the offline message is shown.
    bool IsShowingOfflineMessage() const { return m_offline; }
    // The message shown when the page at the address could not be loaded.
    static QString OfflineMessageHtml(const QUrl& address);

signals:
    // The start page could not be loaded; the offline message is being shown.
    void catalogueUnavailable(const QUrl& address);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void OnLoadFinished(bool ok);

    QUrl m_startPage;
    bool m_offline = false;
    bool m_showingMessage = false;
};
