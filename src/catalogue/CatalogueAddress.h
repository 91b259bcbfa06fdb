#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// Where the catalogue service is and how its resources are asked for: the address of an item's
// description and package, the ten byte ranges of a package and the "Range" value that asks for
// one. The base address comes from the service settings (the shell sets it at start-up).

// The service's base address (scheme, host, port and any path below which the service lives).
void SetCatalogueServiceBase(const QUrl& base);
QUrl CatalogueServiceBase();

// An item id is decimal digits only (at most 18 of them); nothing else is ever downloaded.
bool IsCatalogueItemId(const QString& text);

// base + "/ProductDetail.aspx?id=" + id and base + "/download/downloadmodelfile.aspx?id=" + id,
// the id percent-encoded.
QUrl ItemDescriptionUrl(const QUrl& base, const QString& id);
QUrl ItemPackageUrl(const QUrl& base, const QString& id);

// A package is fetched in this many parts at once.
constexpr int kPackageParts = 10;

// The range part index (0 to 9) of a package of size bytes asks for: start = size * i / 10 and
// end = size * (i + 1) / 10, start lowered by one for every part but the first. Both ends are
// inclusive, so neighbouring parts overlap and the last one ends one past the last byte; for a
// size of 0 the parts after the first ask for -1-0.
struct PackageRange
{
    qint64 start = 0;
    qint64 end = 0;
};
PackageRange PackagePartRange(qint64 size, int index);

// "Bytes=<start>-<end>", the value of the Range header of every transfer.
QByteArray RangeHeaderValue(qint64 start, qint64 end);
