#pragma once

#include <QList>
#include <QString>

// One downloaded catalogue tile as listed in "./model/title.txt".
struct TileInfo
{
    QString name; // image file path, also the tile's key in the list file
    int width = 0; // plan units
    int height = 0;
    double brightness = 0.0; // average grey level of the image, 0 to 255
};

// The tiles read from "./model/title.txt" in file order; empty until the tile-laying dialog fills
// it. GUI thread only.
extern QList<TileInfo> g_tileSizes;
