#pragma once

#include <QString>
#include <QUrl>

// The addresses of the services the application talks to, read from one INI file in the working
// folder ("./settings.ini"):
//
//     [services]
//     cataloguePage=http://catalogue.example/wendmoor/
//     catalogueService=http://catalogue.example/
//     priceService=http://prices.example/
//
// A key that is missing, empty or not an absolute http(s) address keeps its default, which points
// at the catalogue service on this machine; nothing else is compiled in.
struct ServiceAddresses
{
    // The catalogue web page shown in the left pane.
    QUrl cataloguePage;
    // Item descriptions and packages.
    QUrl catalogueService;
    // Member login and prices.
    QUrl priceService;
};

class ServiceSettings
{
public:
    static constexpr const char* kFileName = "settings.ini";
    static constexpr const char* kDefaultCataloguePage = "http://127.0.0.1:8080/wendmoor/";
    static constexpr const char* kDefaultCatalogueService = "http://127.0.0.1:8080/";
    static constexpr const char* kDefaultPriceService = "http://127.0.0.1:8080/";

    static ServiceAddresses Defaults();
    // The settings file of the working folder.
    static QString DefaultFilePath();
    // The addresses of the file (defaults for what it lacks or gets wrong, each with a warning
    // on the console).
    static ServiceAddresses Load(const QString& iniPath);
    static ServiceAddresses Load() { return Load(DefaultFilePath()); }
};
