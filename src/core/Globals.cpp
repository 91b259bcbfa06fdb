/*
 * Defines the shared globals; the first material name is Mtl_0, then Mtl_1.
 */
#include "core/Globals.h"

QString g_szCurrentPath;
std::atomic<int> g_nMtlCounter{0};

QString NextMaterialName()
{
    return QStringLiteral("Mtl_%1").arg(g_nMtlCounter.fetch_add(1));
}
