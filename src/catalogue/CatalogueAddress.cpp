/*
 * Holds the process-wide service base address under a mutex and turns it into item addresses, part
 * byte ranges and Range header values.
 */
#include "catalogue/CatalogueAddress.h"

#include <QRegularExpression>

#include <mutex>

namespace {

std::mutex g_baseMutex;
QUrl g_base(QStringLiteral("http://127.0.0.1:8080/"));

QUrl ItemUrl(const QUrl& base, const char* path, const QString& id)
{
    // Query and fragment are dropped and trailing slashes chopped, so a base ending in "//" still
    // joins the path with one slash.
    QString text = base.toString(QUrl::FullyEncoded | QUrl::RemoveQuery | QUrl::RemoveFragment);
    while (text.endsWith(u'/'))
        text.chop(1);
    // Only the id is percent-encoded; the fixed path and query text go in as they are.
    return QUrl(text + QLatin1String(path) + QString::fromLatin1(QUrl::toPercentEncoding(id)),
        QUrl::StrictMode);
}

} // namespace

void SetCatalogueServiceBase(const QUrl& base)
{
    const std::lock_guard<std::mutex> lock(g_baseMutex);
    g_base = base;
}

QUrl CatalogueServiceBase()
{
    const std::lock_guard<std::mutex> lock(g_baseMutex);
    return g_base;
}

bool IsCatalogueItemId(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    return digits.match(text).hasMatch();
}

QUrl ItemDescriptionUrl(const QUrl& base, const QString& id)
{
    return ItemUrl(base, "/ProductDetail.aspx?id=", id);
}

QUrl ItemPackageUrl(const QUrl& base, const QString& id)
{
    return ItemUrl(base, "/download/downloadmodelfile.aspx?id=", id);
}

PackageRange PackagePartRange(qint64 size, int index)
{
    PackageRange range;
    range.start = size * index / kPackageParts;
    range.end = size * (index + 1) / kPackageParts;
    // For size 1000 and index 3: start 300 lowered to 299, end 400.
    if (index > 0)
        range.start -= 1;
    return range;
}

QByteArray RangeHeaderValue(qint64 start, qint64 end)
{
    return "Bytes=" + QByteArray::number(start) + '-' + QByteArray::number(end);
}
