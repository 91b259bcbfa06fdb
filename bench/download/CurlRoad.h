#pragma once

#include <QString>
#include <QUrl>

// The reference: libcurl making the requests of an item download (the description's size and
// body, the package's size, then its ten ranged parts at once on one multi handle) into files,
// in this process. Returns false when a request failed.
bool CurlFetchItem(const QUrl& base, const QString& id, const QString& folder);
