/*
 * Defines the global tile list that the header declares.
 */
#include "core/TileInfo.h"

QList<TileInfo> g_tileSizes;
