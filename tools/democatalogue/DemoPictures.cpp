/*
 * Paints the catalogue's pictures. Each seeded picture draws all its random choices from one
 * xorshift generator made from the seed. WoodTexture fills a whole image with grain.
 * FloorBoardPicture paints grain plank by plank and passes the same generator along, so each
 * plank's draws follow the previous plank's. Shaded scales a colour, with Clamp keeping channels
 * in 0 to 255. Swatch tiles any finished picture into a square preview, and MeanColour reduces a
 * picture to one colour.
 */
#include "DemoPictures.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// xorshift32: the same numbers on every platform, unlike the standard distributions.
class Random
{
public:
    // A zero state would stay zero under the shifts in Next, so a zero seed is replaced by a fixed
    // nonzero state.
    explicit Random(quint32 seed)
        : m_state(seed ? seed : 0x9e3779b9u)
    {
    }
    // The shifts form an invertible map, so a nonzero state never becomes zero; each call returns
    // the new state.
    quint32 Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // In [0, 1).
    double Unit() { return double(Next() >> 8) / double(1u << 24); }
    // Unit keeps a draw's top 24 bits divided by 2^24, so it never reaches 1. Range maps that onto
    // [low, high): Range(0.8, 1.8) with Unit 0.5 gives 1.3.
    double Range(double low, double high) { return low + (high - low) * Unit(); }

private:
    quint32 m_state;
};

// Rounds, then pins to a channel's range: 200 × 1.3 = 260 becomes 255, and a negative product
// becomes 0.
int Clamp(double value)
{
    return std::clamp(int(std::lround(value)), 0, 255);
}

// The result is opaque: QColor(100, 80, 60) with factor 1.1 gives (110, 88, 66).
QColor Shaded(const QColor& colour, double factor)
{
    return QColor(
        Clamp(colour.red() * factor), Clamp(colour.green() * factor), Clamp(colour.blue() * factor));
}

// Wood grain along a rectangle: a few long rings bent by slow waves, fine streaks along the length.
void PaintGrain(QImage& image, const QRect& area, const QColor& base, Random& random)
{
    // These four draws fix this rectangle's pattern and advance the caller's generator.
    const double phase = random.Range(0.0, 6.28);
    const double waves = random.Range(0.8, 1.8);
    const double rings = random.Range(2.5, 5.0);
    const double streakPhase = random.Range(0.0, 6.28);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // The streak depends on the row only, so it makes lines along the whole width.
        const double v = double(y - area.top()) / std::max(1, area.height());
        const double streak = 0.035 * std::sin(v * 140.0 + streakPhase)
            + 0.02 * std::sin(v * 61.0 + 2.0 * streakPhase);
        for (int x = area.left(); x <= area.right(); ++x) {
            const double u = double(x - area.left()) / std::max(1, area.width());
            const double bend = 0.22 * std::sin(u * waves * 6.283 + phase);
            const double ring = std::sin((v + bend) * rings * 6.283);
            // Darkening starts where the ring passes 0.85, so that is the brightest point: the
            // factor there is 0.97 + 0.0425 = 1.0125 before the streak. At the ring's peak of 1
            // the factor is 0.97 + 0.05 − 0.08 = 0.94.
            const double dark = ring > 0.85 ? 0.08 * (ring - 0.85) / 0.15 : 0.0;
            image.setPixel(x, y, Shaded(base, 0.97 + 0.05 * ring + streak - dark).rgb());
        }
    }
}

} // namespace

QImage WoodTexture(const QColor& base, quint32 seed)
{
    QImage image(256, 256, QImage::Format_RGB32);
    Random random(seed);
    PaintGrain(image, image.rect(), base, random);
    return image;
}

QImage FabricTexture(const QColor& base, quint32 seed)
{
    QImage image(128, 128, QImage::Format_RGB32);
    Random random(seed);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Pixels form 2 × 2 blocks in a checkerboard: the block at (0,0) is lighter (1.04) and
            // the one from x = 2 is darker (0.93). Noise of up to ±0.04 goes on top.
            const bool warp = ((x / 2) + (y / 2)) % 2 == 0;
            const double weave = warp ? 1.04 : 0.93;
            image.setPixel(x, y, Shaded(base, weave + random.Range(-0.04, 0.04)).rgb());
        }
    }
    return image;
}

QImage FloorBoardPicture(const QColor& base, quint32 seed)
{
    QImage image(512, 512, QImage::Format_RGB32);
    Random random(seed);
    const int rows = 8;
    const int plankHeight = image.height() / rows;
    const int plankLength = 384;
    QPainter painter(&image);
    painter.setPen(QPen(Shaded(base, 0.5), 2));
    for (int row = 0; row < rows; ++row) {
        // Butt joints staggered from row to row; planks wrap so the picture repeats.
        const int shift = int(random.Range(0, plankLength));
        // Planks start shift − 384 pixels to the left and are clipped to the image. With shift 100
        // a row holds pieces 0–100, 100–484 and 484–512, each with its own shade between 0.88 and
        // 1.1.
        for (int start = shift - plankLength; start < image.width(); start += plankLength) {
            const int left = std::max(0, start);
            const int right = std::min(start + plankLength, image.width());
            const QRect plank(left, row * plankHeight, right - left, plankHeight);
            PaintGrain(image, plank, Shaded(base, random.Range(0.88, 1.1)), random);
        }
        // Joints fall at shift and then every 384 pixels; the horizontal line marks each row's top
        // edge.
        for (int x = shift % plankLength; x < image.width(); x += plankLength)
            painter.drawLine(x, row * plankHeight, x, (row + 1) * plankHeight);
        painter.drawLine(0, row * plankHeight, image.width(), row * plankHeight);
    }
    return image;
}

QImage TilePicture(const QColor& base, const QColor& vein, int lengthMm, int widthMm, quint32 seed)
{
    // 512 pixels along the longer side.
    const double scale = 512.0 / std::max(lengthMm, widthMm);
    QImage image(std::max(16, int(lengthMm * scale)), std::max(16, int(widthMm * scale)),
        QImage::Format_RGB32);
    Random random(seed);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, Shaded(base, 1.0 + random.Range(-0.025, 0.025)).rgb());
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Each vein starts at a random x on the top edge and steps down 20 to 60 pixels, drifting up
    // to 40 sideways, until it passes the bottom. Its opacity runs from 60 to 139 and its width
    // from 1 to 3.5.
    for (int i = 0; i < 5; ++i) {
        QPainterPath path;
        double x = random.Range(0, image.width());
        double y = 0;
        path.moveTo(x, y);
        while (y < image.height()) {
            x += random.Range(-40, 40);
            y += random.Range(20, 60);
            path.lineTo(x, y);
        }
        QColor ink = vein;
        ink.setAlpha(60 + int(random.Range(0, 80)));
        painter.setPen(QPen(ink, random.Range(1.0, 3.5)));
        painter.drawPath(path);
    }
    // The bevel: light on the top and left edges, shade on the others.
    const int edge = 4;
    // Light and shade overlap at the top-right and bottom-left corners.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 70));
    painter.drawRect(0, 0, image.width(), edge);
    painter.drawRect(0, 0, edge, image.height());
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawRect(0, image.height() - edge, image.width(), edge);
    painter.drawRect(image.width() - edge, 0, edge, image.height());
    return image;
}

QImage WallPaperPicture(PaperPattern pattern, const QColor& ground, const QColor& ink)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(ground);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (pattern) {
    case PaperPattern::Stripes:
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        // Each 64-pixel period holds a 20-pixel band at 8 and a 4-pixel line at 36; 256 is four
        // whole periods, so the paper repeats seamlessly.
        for (int x = 0; x < 256; x += 64) {
            painter.drawRect(x + 8, 0, 20, 256);
            painter.drawRect(x + 36, 0, 4, 256);
        }
        break;
    case PaperPattern::Diamonds:
        painter.setPen(QPen(ink, 3));
        painter.setBrush(Qt::NoBrush);
        // Starting at −64 draws the diamonds cut by the edges; each diamond's corners meet its
        // neighbours'.
        for (int y = -64; y <= 256; y += 64) {
            for (int x = -64; x <= 256; x += 64) {
                const QPointF points[4] = { { x + 32.0, y + 0.0 }, { x + 64.0, y + 32.0 },
                    { x + 32.0, y + 64.0 }, { x + 0.0, y + 32.0 } };
                painter.drawPolygon(points, 4);
                painter.drawEllipse(QPointF(x + 32.0, y + 32.0), 4, 4);
            }
        }
        break;
    case PaperPattern::Flowers:
        painter.setPen(Qt::NoPen);
        // Each 128-pixel block holds flowers at (32, 32) and (96, 96). A flower has six petals 12
        // pixels out at 60° steps and a centre at 0.6 of the ink.
        for (int y = 0; y < 256; y += 128) {
            for (int x = 0; x < 256; x += 128) {
                for (int k = 0; k < 2; ++k) {
                    const QPointF centre(x + 32.0 + 64.0 * k, y + 32.0 + 64.0 * k);
                    painter.setBrush(ink);
                    for (int petal = 0; petal < 6; ++petal) {
                        const double a = petal * 3.14159265 / 3.0;
                        painter.drawEllipse(centre + QPointF(12 * std::cos(a), 12 * std::sin(a)), 8, 8);
                    }
                    painter.setBrush(Shaded(ink, 0.6));
                    painter.drawEllipse(centre, 6, 6);
                }
            }
        }
        break;
    }
    return image;
}

QImage Swatch(const QImage& picture, int size, int repeats)
{
    QImage swatch(size, size, QImage::Format_RGB32);
    swatch.fill(QColor(244, 246, 248));
    QPainter painter(&swatch);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Rows keep the picture's shape and repeat until the square is full, with the last row
    // clipped. Size 256, 4 repeats and a 512 × 256 picture give 64 × 32 cells in eight rows.
    const double cell = double(size) / repeats;
    const double aspect = double(picture.height()) / picture.width();
    for (double y = 0; y < size; y += cell * aspect) {
        for (int col = 0; col < repeats; ++col)
            painter.drawImage(QRectF(col * cell, y, cell, cell * aspect), picture);
    }
    return swatch;
}

QColor MeanColour(const QImage& image)
{
    qint64 r = 0, g = 0, b = 0;
    // Nearest-pixel shrinking averages 1024 samples; the conversion makes pixel() give plain RGB
    // for any format.
    const QImage small = image.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                             .convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < small.height(); ++y) {
        for (int x = 0; x < small.width(); ++x) {
            const QRgb p = small.pixel(x, y);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
        }
    }
    const qint64 n = qint64(small.width()) * small.height();
    // The integer division truncates each mean.
    return QColor(int(r / n), int(g / n), int(b / n));
}
