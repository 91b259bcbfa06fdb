#include "shell/OffScreenShow.h"

#include <QWidget>

void PrepareMaximizedOffScreen(QWidget* window)
{
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->showMaximized();
}

void ShowPreparedMaximized(QWidget* window)
{
    // Hidden first: a visible widget ignores show(), and the attribute only takes effect on a
    // show. Hiding keeps the native window, the layout and the GL views' contexts.
    window->hide();
    window->setAttribute(Qt::WA_DontShowOnScreen, false);
    window->showMaximized();
}
