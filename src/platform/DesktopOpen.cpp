/*
 * Opens URLs with the desktop only when a default application is known for the MIME type. The
 * check and the opening each first use the matching call of the replaceable Desktop held in a
 * function-local static. When that call is empty they fall back to asking xdg-mime or to
 * QDesktopServices. Each call is chosen on its own, so a test may replace one and keep the real
 * other.
 */
#include "platform/DesktopOpen.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Long enough for the desktop's own lookup, short enough that a broken one does not stall the
// window for long.
constexpr int kQueryTimeoutMs = 3000;

bool AskXdgMime(const QString& mimeType)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty())
        return false;
    QProcess query;
    query.start(tool, { QStringLiteral("query"), QStringLiteral("default"), mimeType });
    if (!query.waitForFinished(kQueryTimeoutMs)) {
        query.kill();
        query.waitForFinished();
        return false;
    }
    // A zero exit with blank output means xdg-mime ran but names no application.
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0
        && !query.readAllStandardOutput().trimmed().isEmpty();
}

DesktopOpen::Desktop& Current()
{
    static DesktopOpen::Desktop desktop;
    return desktop;
}

} // namespace

void DesktopOpen::SetDesktop(Desktop desktop)
{
    Current() = std::move(desktop);
}

bool DesktopOpen::HasDefaultApplication(const QString& mimeType)
{
    if (Current().hasApplication)
        return Current().hasApplication(mimeType);
    return AskXdgMime(mimeType);
}

bool DesktopOpen::Open(const QUrl& url, const QString& mimeType)
{
    if (!HasDefaultApplication(mimeType))
        return false;
    if (Current().open)
        return Current().open(url);
    return QDesktopServices::openUrl(url);
}
