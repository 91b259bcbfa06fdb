// Writes the demo catalogue into a folder: wendmoor-demo-catalogue FOLDER

#include "DemoCatalogue.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    // Pictures are painted without a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: wendmoor-demo-catalogue FOLDER\n");
        return 2;
    }
    if (!WriteDemoCatalogue(QString::fromLocal8Bit(argv[1])))
        return 1;
    std::printf("demo catalogue: %d items written to %s\n", int(DemoCatalogueItems().size()), argv[1]);
    return 0;
}
