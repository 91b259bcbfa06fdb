#pragma once

// What the process logs while a LogCatcher lives, from every thread (the service's, its workers'),
// kept for a test to count and passed on as before.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

class LogCatcher
{
public:
    LogCatcher()
    {
        {
            const std::lock_guard<std::mutex> lock(s_mutex);
            s_catcher = this;
        }
        s_previous = qInstallMessageHandler(&LogCatcher::Handle);
    }
    ~LogCatcher()
    {
        qInstallMessageHandler(s_previous);
        // A line being kept on another thread is kept before this one goes.
        const std::lock_guard<std::mutex> lock(s_mutex);
        s_catcher = nullptr;
    }
    LogCatcher(const LogCatcher&) = delete;
    LogCatcher& operator=(const LogCatcher&) = delete;

    // Lines that contain the text.
    int Count(const QString& text)
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        return int(std::count_if(m_lines.begin(), m_lines.end(),
            [&text](const QString& line) { return line.contains(text); }));
    }
    // Waits until a line contains the text; false only when it never came (a hang).
    bool WaitFor(const QString& text)
    {
        constexpr std::chrono::minutes kHang { 3 };
        std::unique_lock<std::mutex> lock(s_mutex);
        return m_logged.wait_for(lock, kHang, [this, &text] {
            return std::any_of(m_lines.begin(), m_lines.end(),
                [&text](const QString& line) { return line.contains(text); });
        });
    }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        {
            // Lines from threads that outlive the catcher are only passed on.
            const std::lock_guard<std::mutex> lock(s_mutex);
            if (LogCatcher* catcher = s_catcher) {
                catcher->m_lines.append(message);
                catcher->m_logged.notify_all();
            }
        }
        if (const QtMessageHandler previous = s_previous)
            previous(type, context, message);
    }

    // Guards the catcher and what it keeps.
    static inline std::mutex s_mutex;
    static inline LogCatcher* s_catcher = nullptr;
    // Atomic: the handler reads it on other threads, through a hand-over made inside Qt.
    static inline std::atomic<QtMessageHandler> s_previous { nullptr };
    std::condition_variable m_logged;
    QStringList m_lines;
};
