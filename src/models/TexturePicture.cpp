#include "models/TexturePicture.h"

#include <QDebug>

QImage ReadTexturePicture(const QString& path)
{
    QImage image(path);
    if (image.isNull()) {
        qWarning().noquote() << "Could not read image file, using single-color instead:" << path;
        image = QImage(128, 128, QImage::Format_RGB32);
        image.fill(qRgb(0, 0, 20));
    }
    return image.convertToFormat(QImage::Format_RGBA8888).mirrored();
}
