#pragma once

#include <QString>

#include <atomic>

// Running short of file descriptors (or of the kernel's memory for them) passes once other
// requests let go of theirs; it is no answer about the file asked for. The service answers such a
// request "try again" and says in its log what ran short, once for each time it runs short.

// True for an error that says the process or the system ran short of descriptors or memory.
bool IsResourceShortage(int error);

// What ran short, as the log names it ("the process's file descriptors").
QString ShortageText(int error);

// Tells the log once when something runs short and once when it is there again, however many
// requests meet it meanwhile. Any thread may report.
class ShortageEpisode
{
public:
    // recovered: the line logged when it is there again.
    explicit ShortageEpisode(const QString& recovered)
        : m_recovered(recovered)
    {
    }

    // Logs the line (a warning) when nothing ran short since the last recovery.
    void RanShort(const QString& line);
    // Logs the recovery line when something ran short.
    void Recovered();

private:
    const QString m_recovered;
    std::atomic<bool> m_short { false };
};
