/*
 * Reads the three service addresses from the [services] group of an INI file and falls back to the
 * built-in defaults key by key. Load returns Defaults whole when the file is absent or unreadable.
 * Otherwise it hands each key to ReadAddress, which trims, checks and warns on its own.
 */
#include "shell/ServiceSettings.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

// A key that is absent reads as an empty string and takes the fallback without a word. Only text
// that is present but rejected prints a warning naming the file, the key and the value.
QUrl ReadAddress(QSettings& settings, const char* key, const char* fallback, const QString& path)
{
    const QUrl defaultUrl(QString::fromLatin1(fallback));
    const QString text = settings.value(QLatin1String(key)).toString().trimmed();
    if (text.isEmpty())
        return defaultUrl;
    // StrictMode makes malformed text give an invalid URL instead of being repaired. The scheme is
    // lowered, so "HTTPS" passes. A relative text such as "catalogue/" has no host and is
    // rejected.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        qWarning().noquote() << path << ": services/" << key << "=" << text
                             << "is not an http address; using" << defaultUrl.toString();
        return defaultUrl;
    }
    return url;
}

} // namespace

ServiceAddresses ServiceSettings::Defaults()
{
    return ServiceAddresses { QUrl(QString::fromLatin1(kDefaultCataloguePage)),
        QUrl(QString::fromLatin1(kDefaultCatalogueService)),
        QUrl(QString::fromLatin1(kDefaultPriceService)) };
}

QString ServiceSettings::DefaultFilePath()
{
    return QDir::current().filePath(QString::fromLatin1(kFileName));
}

ServiceAddresses ServiceSettings::Load(const QString& iniPath)
{
    // A missing file is the normal case and gives the defaults with no warning.
    if (!QFileInfo(iniPath).isFile())
        return Defaults();
    QSettings settings(iniPath, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        qWarning().noquote() << iniPath << ": cannot be read as settings; using the default "
                                           "service addresses";
        return Defaults();
    }
    // Keys are read relative to this group, so "cataloguePage" reads "services/cataloguePage".
    settings.beginGroup(QStringLiteral("services"));
    ServiceAddresses addresses;
    addresses.cataloguePage = ReadAddress(settings, "cataloguePage", kDefaultCataloguePage, iniPath);
    addresses.catalogueService
        = ReadAddress(settings, "catalogueService", kDefaultCatalogueService, iniPath);
    addresses.priceService = ReadAddress(settings, "priceService", kDefaultPriceService, iniPath);
    return addresses;
}
