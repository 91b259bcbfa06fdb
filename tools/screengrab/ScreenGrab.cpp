// Saves a picture of part of the X screen: wendmoor-screengrab <file> [x y width height].
// The run script uses it to show that the application's window appeared on a headless display.
// Fails when nothing could be grabbed or the picture is one flat colour (nothing was drawn).

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 6) {
        std::fprintf(stderr, "usage: wendmoor-screengrab <file> [x y width height]\n");
        return 2;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "screengrab: no screen\n");
        return 1;
    }
    int x = 0, y = 0, w = -1, h = -1;
    if (argc == 6) {
        x = std::atoi(argv[2]);
        y = std::atoi(argv[3]);
        w = std::atoi(argv[4]);
        h = std::atoi(argv[5]);
    }
    const QImage image = screen->grabWindow(0, x, y, w, h).toImage();
    if (image.isNull()) {
        std::fprintf(stderr, "screengrab: nothing grabbed\n");
        return 1;
    }
    QSet<QRgb> colours;
    for (int py = 0; py < image.height() && colours.size() < 16; py += 7) {
        for (int px = 0; px < image.width() && colours.size() < 16; px += 7)
            colours.insert(image.pixel(px, py));
    }
    if (colours.size() < 2) {
        std::fprintf(stderr, "screengrab: the picture is one flat colour\n");
        return 1;
    }
    if (!image.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "screengrab: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("screengrab: %dx%d picture saved to %s\n", image.width(), image.height(), argv[1]);
    return 0;
}
