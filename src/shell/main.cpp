// WendmoorDesign: start-up and the event loop.

#include "catalogue/ProductRecords.h"
#include "platform/GLContext.h"
#include "platform/KeptThreads.h"
#include "platform/MemoryTuning.h"
#include "platform/ThreadList.h"
#include "render/Scene.h"
#include "shell/MainWindow.h"
#include "shell/OffScreenShow.h"
#include "shell/SplashScreen.h"
#include "shell/StaticObjects.h"
#include "shell/Translations.h"
#include "shell/WebView.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QTranslator>

#include <clocale>
#include <cstdlib>
#include <memory>

int main(int argc, char* argv[])
{
    WaitAtExitForEndingThreads();
    KeepFreedMemoryForReuse();
    // The embedded web page's engine refuses to start as root inside its sandbox.
    PrepareWebEngineEnvironment();
    RequestCompatibilityContext();

    QApplication app(argc, argv);
    // QApplication adopts the user's locale for C; numbers in files are read and written with '.'.
    std::setlocale(LC_NUMERIC, "C");
    SubstituteChineseFonts();

    QTranslator qtTranslator;
    QTranslator translator;
    InstallTranslations(app, qtTranslator, translator);

    app.setStyleSheet(ReadStyleSheet(g_stylePath));
    app.setWindowIcon(QIcon(QStringLiteral("1.ico")));
    ClearObjectInfos();

    const QSize desktop = app.primaryScreen() ? app.primaryScreen()->size() : QSize(1024, 768);
    auto* splash = new SplashScreen(&app, QPixmap(g_stylePath + QStringLiteral("/startimage.png")));
    splash->setGeometry(SplashScreen::CentredGeometry(desktop));
    splash->setFixedSize(SplashScreen::kWidth, SplashScreen::kHeight);
    splash->show();
    app.processEvents();

    int exitCode = 0;
    {
        // The window is built and set up off the screen while the splash shows its first step,
        // so that when the splash's five seconds are over it only has to be put on the screen.
        std::unique_ptr<MainWindow> window;
        splash->runSteps(1000, [&window] {
            window = std::make_unique<MainWindow>();
            window->updateWindowTitle();
            PrepareMaximizedOffScreen(window.get());
        });
        ShowPreparedMaximized(window.get());
        splash->finish(window.get());
        delete splash;
        exitCode = app.exec();
    }
    // The document's objects are gone with the window; the scene must not list them at exit.
    if (CScene* scene = CScene::GetInstance())
        scene->ClearObjects();
    // Ended here rather than with the static objects, where they could end while the leak
    // checker stops every thread at exit.
    StopKeptThreads();
    return exitCode;
}
