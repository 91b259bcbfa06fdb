/*
 * Keeps one process-wide resource folder and joins relative paths onto it.
 */
#include "render/RenderResources.h"

namespace {
QString& Root()
{
    static QString root = QStringLiteral(".");
    return root;
}
} // namespace

void SetRenderResourceRoot(const QString& folder)
{
    QString root = folder.isEmpty() ? QStringLiteral(".") : folder;
    // Trailing slashes are cut but a lone "/" is kept, so "data//" becomes "data".
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    Root() = root;
}

QString GetRenderResourceRoot()
{
    return Root();
}

QString RenderResourcePath(const QString& relative)
{
    return Root() + QLatin1Char('/') + relative;
}
