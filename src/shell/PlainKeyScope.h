#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

// Keeps the main window's single-key shortcuts (the right pane's B, F and O) to the main window
// itself: a plain key (no Ctrl, Alt or Meta) never fires one while a text field of the window
// has the focus (the key is typed there instead), while a dialog or a menu is open, or while
// another window is active. Qt's own rules leave gaps here: a text field that does not claim its
// keys (the catalogue page's search box) and keys that reach the window while a dialog is
// still opening.
class PlainKeyScope : public QObject
{
    Q_OBJECT

public:
    // Watches the application's key events for window (the scope is owned by it).
    explicit PlainKeyScope(QWidget* window);
    ~PlainKeyScope() override;

    // Whether a plain key may fire one of window's shortcuts now.
    static bool KeysAllowed(const QWidget* window);
    // Whether the object with the focus takes typed text (its input method is enabled).
    static bool TakesTypedText(QObject* focus);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_pWindow;
};
