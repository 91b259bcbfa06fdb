/*
 * Builds the text and the picture of the dimension labels: plan values in centimetres become
 * millimetre counts, and the picture is a near-white power-of-two image with the text drawn in
 * red. The text functions and the distance tests only compute values. RenderWallLabelImage takes a
 * size such as WallLabelImageSize gives, and widens it when the text needs more room.
 */
#include "editing/WallLabel.h"

#include "models/Utils.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLabelFontSize = 26;
// Pixels kept free round the label's text.
constexpr int kLabelMargin = 1;
constexpr int kMillimetresPerCentimetre = 10;
constexpr int kMetreInMillimetres = 1000;

// Non-finite values give 0; others are clamped to the int range, then truncated toward zero, so
// 395.6 gives 395 and -1e12 gives the lowest int.
int Truncated(double value)
{
    if (!std::isfinite(value))
        return 0;
    return int(std::clamp(value, -2147483648.0, 2147483647.0));
}

} // namespace

QString WallLabelText(double length, int halfThickness)
{
    // Truncated before scaling: 395.6 cm gives 395, then 3950 mm; long long keeps the product from
    // overflowing int.
    const long long lengthMm
        = static_cast<long long>(Truncated(length)) * kMillimetresPerCentimetre;
    const long long thicknessMm = 2LL * halfThickness * kMillimetresPerCentimetre;
    return QCoreApplication::translate("CTeminator", "内墙长  :  %1 mm       墙宽  :  %2 mm")
        .arg(lengthMm)
        .arg(thicknessMm);
}

QString RubberBandLengthText(double length)
{
    // Scaled before truncating, unlike the wall text: 12.34 cm gives 123 mm.
    return QCoreApplication::translate("CTeminator", "长 : %1 mm")
        .arg(Truncated(length * kMillimetresPerCentimetre));
}

QString DistanceText(int millimetres)
{
    return QStringLiteral("%1 mm").arg(millimetres);
}

int DistanceMillimetres(int x1, int z1, int x2, int z2)
{
    const double dx = double(x1) - x2;
    const double dz = double(z1) - z2;
    // From (0,0) to (3,4): 5 cm, so 50 mm.
    return Truncated(std::sqrt(dx * dx + dz * dz) * kMillimetresPerCentimetre);
}

bool ShowDistanceLine(int millimetres, int halfThickness)
{
    // A half-thickness of 12 cm puts the threshold at 120 mm.
    return millimetres >= halfThickness * kMillimetresPerCentimetre;
}

bool ShowDistanceLabel(int millimetres)
{
    return millimetres >= kMetreInMillimetres;
}

QSize WallLabelImageSize(double length, double thickness)
{
    const int w = std::min(NextPowerOfTwo(Truncated(length)), kMaxLabelWidth);
    const int h = std::min(NextPowerOfTwo(Truncated(thickness)), kMaxLabelHeight);
    return QSize(w, h);
}

QImage RenderWallLabelImage(const QString& text, const QSize& size)
{
    if (size.isEmpty())
        return QImage();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    // A thin wall's picture is lower than the 26-point text: the text shrinks to fit it whole,
    // since glyphs cut at the top and bottom cannot be read.
    QFont font(QStringLiteral("Times"), kLabelFontSize, QFont::Bold);
    const int room = std::max(1, size.height() - 2 * kLabelMargin);
    const QFontMetrics metrics(font);
    // Example: a picture 32 high leaves room 30; a font 40 pixels high at pixel size 35 is set to
    // floor(35 × 30 / 40) = 26.
    if (metrics.height() > room)
        font.setPixelSize(std::max(1,
            int(std::floor(
                QFontInfo(font).pixelSize() * double(room) / double(metrics.height())))));
    const int textWidth = QFontMetrics(font).horizontalAdvance(text) + 2 * kLabelMargin;
    // Scaling here only changes the picture's width, since it is filled afterwards; the widened
    // width stays capped at kMaxLabelWidth.
    if (textWidth > image.width()) {
        const int widened = std::min(textWidth, kMaxLabelWidth);
        image
            = image.scaled(widened, image.height(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        if (image.isNull())
            return image;
    }
    // Filled after any widening, so scaled leftovers of the unfilled image never show.
    image.fill(QColor(250, 250, 250));
    QPainter painter(&image);
    painter.setPen(QColor(255, 0, 0));
    painter.setBrush(Qt::black);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    painter.end();
    return image;
}
