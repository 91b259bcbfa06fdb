#include "shell/PlainKeyScope.h"

#include <QApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QWidget>

namespace {

bool IsPlainTypedKey(const QKeyEvent& key)
{
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key.text();
    return !text.isEmpty() && text.at(0).isPrint();
}

} // namespace

PlainKeyScope::PlainKeyScope(QWidget* window)
    : QObject(window)
    , m_pWindow(window)
{
    qApp->installEventFilter(this);
}

PlainKeyScope::~PlainKeyScope()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool PlainKeyScope::TakesTypedText(QObject* focus)
{
    if (!focus)
        return false;
    // Asked the way Qt asks before it turns the input method on: line edits, editable text
    // views and the web page's text fields answer yes; views and read-only text answer no.
    QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImReadOnly);
    QCoreApplication::sendEvent(focus, &query);
    return query.value(Qt::ImEnabled).toBool() && !query.value(Qt::ImReadOnly).toBool();
}

bool PlainKeyScope::KeysAllowed(const QWidget* window)
{
    if (!window)
        return false;
    const QWidget* modal = QApplication::activeModalWidget();
    if ((modal && modal != window) || QApplication::activePopupWidget())
        return false;
    if (QApplication::activeWindow() != window)
        return false;
    return !TakesTypedText(QApplication::focusWidget());
}

bool PlainKeyScope::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride || !m_pWindow)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != m_pWindow)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!IsPlainTypedKey(*key) || KeysAllowed(m_pWindow))
        return false;
    // Claimed for the widget: no shortcut is tried, and the key goes on as a key press.
    key->accept();
    return true;
}
