// The reference beside the application's start: a plain Qt widgets program that shows the same
// splash picture and then an empty window, titled as the application's are. What it takes to put
// them on the screen is what any Qt program pays on this machine at this moment.

#include <QApplication>
#include <QPixmap>
#include <QSplashScreen>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QSplashScreen splash(QPixmap(QStringLiteral("./style/bluestyle/startimage.png")));
    splash.setWindowTitle(QStringLiteral("WendmoorDesign"));
    splash.show();
    app.processEvents();
    QWidget window;
    window.setWindowTitle(QStringLiteral("WendmoorDesign reference"));
    window.showMaximized();
    splash.finish(&window);
    return app.exec();
}
