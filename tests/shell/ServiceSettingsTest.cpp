/*
 * Checks how ServiceSettings turns a settings.ini file into three service addresses: the catalogue
 * page, the catalogue service and the price service. Each case writes its text over the same file
 * in one temporary folder with WriteIni, loads it with ServiceSettings::Load, and compares every
 * address with either an expected URL or the matching kDefault constant. The cases show that only
 * keys under the [services] group count and that blanks around a value are dropped. They also show
 * that a value that is not an absolute http or https URL with a host leaves only that address at
 * its default, while the other keys still load.
 */
#include "shell/ServiceSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString WriteIni(const QTemporaryDir& dir, const QByteArray& text)
{
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    QFile file(path);
    // EXPECT_TRUE is used because gtest's ASSERT macros can only be used in functions returning
    // void. A failed open is reported, and the path is still returned. Truncate makes each case
    // start from an empty file, since every case writes to the same path.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    return path;
}

} // namespace

TEST(ServiceSettings, DefaultsPointAtTheLocalCatalogueService)
{
    const ServiceAddresses defaults = ServiceSettings::Defaults();
    EXPECT_EQ(defaults.cataloguePage.toString(), "http://127.0.0.1:8080/wendmoor/");
    EXPECT_EQ(defaults.catalogueService.host(), "127.0.0.1");
    EXPECT_EQ(defaults.priceService.host(), "127.0.0.1");
    // No file: the defaults.
    QTemporaryDir dir;
    // The path is in a fresh, empty temporary folder, so no file exists there and Load has to fall
    // back on Defaults.
    const ServiceAddresses missing
        = ServiceSettings::Load(dir.filePath(QStringLiteral("absent.ini")));
    EXPECT_EQ(missing.cataloguePage, defaults.cataloguePage);
    // The default file is found through the process's current directory.
    EXPECT_EQ(ServiceSettings::DefaultFilePath(), QDir::current().filePath("settings.ini"));
}

TEST(ServiceSettings, AddressesComeFromTheIniFileAndBadOnesKeepTheirDefaults)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        const char* name;
        QByteArray ini;
        const char* page;
        const char* service;
        const char* price;
    };
    const Case cases[] = {
        { "all three",
            "[services]\ncataloguePage=http://shop.example:81/wendmoor/\n"
            "catalogueService=https://items.example/\npriceService=http://prices.example/\n",
            "http://shop.example:81/wendmoor/", "https://items.example/",
            "http://prices.example/" },
        { "one key, blanks around it", "[services]\ncatalogueService = http://10.0.0.2:9000/ \n",
            ServiceSettings::kDefaultCataloguePage, "http://10.0.0.2:9000/",
            ServiceSettings::kDefaultPriceService },
        { "not http, relative, garbage",
            "[services]\ncataloguePage=file:///etc/passwd\ncatalogueService=/relative/path\n"
            "priceService=http://\n",
            ServiceSettings::kDefaultCataloguePage, ServiceSettings::kDefaultCatalogueService,
            ServiceSettings::kDefaultPriceService },
        { "keys outside the group", "cataloguePage=http://other.example/\n",
            ServiceSettings::kDefaultCataloguePage, ServiceSettings::kDefaultCatalogueService,
            ServiceSettings::kDefaultPriceService },
        { "not an ini file", QByteArray("\x00\x01\xff[[[=", 8), ServiceSettings::kDefaultCataloguePage,
            ServiceSettings::kDefaultCatalogueService, ServiceSettings::kDefaultPriceService },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ServiceAddresses a = ServiceSettings::Load(WriteIni(dir, c.ini));
        EXPECT_EQ(a.cataloguePage.toString().toStdString(), c.page);
        EXPECT_EQ(a.catalogueService.toString().toStdString(), c.service);
        EXPECT_EQ(a.priceService.toString().toStdString(), c.price);
    }
}
