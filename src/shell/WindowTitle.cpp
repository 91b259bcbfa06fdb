#include "shell/WindowTitle.h"

#include <QFileInfo>

int WindowTitleBlankCount(int windowWidth)
{
    // A window that is not laid out yet may report a negative width: no blank then but the one.
    return windowWidth < 0 ? 1 : windowWidth / 9 + 1;
}

QString MakeWindowTitle(int windowWidth, const QString& documentTitle)
{
    return QStringLiteral("WendmoorDesign") + QString(WindowTitleBlankCount(windowWidth), QLatin1Char(' '))
        + documentTitle;
}

QString NewDocumentTitle()
{
    return QStringLiteral("新户型");
}

QString DocumentTitleForPath(const QString& projectPath)
{
    if (projectPath.isEmpty())
        return NewDocumentTitle();
    return QFileInfo(projectPath).completeBaseName();
}
