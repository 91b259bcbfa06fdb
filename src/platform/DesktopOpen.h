#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Files and pages handed to the desktop's own applications: help pages to the web browser, an
// exported spreadsheet to the spreadsheet application. Where the desktop names no application,
// callers say so or show the file themselves instead of pretending it opened.
//
// The desktop is reached through one replaceable pair of calls, so tests can see what would be
// opened without starting anything. GUI thread only.
namespace DesktopOpen {

struct Desktop
{
    // Whether the desktop has a default application for files of the MIME type.
    std::function<bool(const QString& mimeType)> hasApplication;
    // Starts the default application on the URL; false when it could not be started.
    std::function<bool(const QUrl& url)> open;
};

// Replaces the desktop (a Desktop with empty calls puts the real one back).
void SetDesktop(Desktop desktop);

// Whether the desktop has a default application for the MIME type (asked through xdg-mime on
// this platform; false when that tool is missing or names none).
bool HasDefaultApplication(const QString& mimeType);

// Opens the URL with the default application when there is one for the MIME type; false when
// there is none or it could not be started.
bool Open(const QUrl& url, const QString& mimeType);

} // namespace DesktopOpen
