#pragma once

#include <QFrame>
#include <QPointer>

class QPropertyAnimation;
class QScrollArea;
class QWheelEvent;
class WebView;

// The catalogue pane over the left edge of the central view: a frame holding the catalogue web
// page. It slides out of sight (leaving a 10-pixel strip) when the mouse leaves it and back when
// the mouse enters the strip. Its height follows its parent's: it reaches from wherever it lies
// down to the parent's bottom, so the page, which scrolls itself with the wheel and its own
// scroll bar, is in sight to its end. On small desktops (at most 800 pixels high) the page sits
// in a scroll area that fits it to the pane's height.
class LeftFrame : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kSmallDesktopHeight = 800;
    static constexpr int kVisibleStrip = 10;
    static constexpr int kSlideMs = 300;

    // The page is the catalogue page of the service settings; the desktop height is the primary
    // screen's.
    explicit LeftFrame(QWidget* parent = nullptr);
    // The same with a chosen web view (made here when null) and desktop height.
    LeftFrame(QWidget* parent, WebView* webView, int desktopHeight);

    WebView* GetWebView() const { return m_pWebView; }
    // Null on large desktops, where the page is not in a scroll area.
    QScrollArea* GetScrollArea() const { return m_pScrollArea; }

    // Slides to x = 0, or to x = 10 - width, over 300 ms from wherever the frame is; the height
    // keeps following the parent's meanwhile.
    void slideIn();
    void slideOut();
    // Where the running slide ends; the frame's geometry when none runs.
    QRect SlideTarget() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void SlideTo(int x);
    // Makes the frame reach from its top down to its parent's bottom.
    void FitToParent();
    void WatchParent();

    WebView* m_pWebView = nullptr;
    QScrollArea* m_pScrollArea = nullptr;
    QPointer<QPropertyAnimation> m_slide;
    QPointer<QWidget> m_watchedParent;
};
