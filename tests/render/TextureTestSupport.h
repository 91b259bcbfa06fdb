#pragma once

// What the texture and texture cache tests share: catalogue items that say how a picture is
// laid, and picture files (real ones and ones that are not pictures) in a temporary folder.

#include "core/MaterialInfo.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace TextureTest {

inline MaterialInfo Item(QStringView category, double length, double width)
{
    MaterialInfo item;
    item.m_categoryName = category.toString();
    item.m_length = length;
    item.m_width = width;
    return item;
}

inline QImage FilledPicture(int width, int height, QRgb colour)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture;
}

inline QString WritePicture(const QTemporaryDir& dir, const QString& name, const QImage& picture)
{
    const QString path = dir.filePath(name);
    EXPECT_TRUE(picture.save(path, "PNG"));
    return path;
}

// A file named as a picture that holds the bytes given instead.
inline QString WriteNonPicture(
    const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

} // namespace TextureTest
