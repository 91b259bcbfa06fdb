#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QVariant>
#include <QWebEnginePage>

// The page's result of a script, waited for (a hang shows as an empty result after a minute).
inline QVariant RunPageScript(QWebEnginePage* page, const QString& script)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    QDeadlineTimer deadline(60000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return result;
}
