#include "models/TextureLevels.h"

#include "models/RowBands.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr int kComponents = 4;

// Where one output pixel's box starts and ends along one axis: whole input pixels and the
// covered fraction of the last one, as the library steps them (the fraction stays in (0, 1]
// once it has grown; 1 is not carried into the whole part).
struct BoxEdge
{
    int lowInt = 0;
    float lowFraction = 0.0f;
    int highInt = 0;
    float highFraction = 0.0f;
};

// The boxes of every output pixel along one axis, stepped as the library steps them. Rows are
// clamped to the last input row before use, and the clamped value is where the next box starts.
std::vector<BoxEdge> BoxEdges(int sizeIn, int sizeOut, bool clampToLast)
{
    const float conv = static_cast<float>(sizeIn) / static_cast<float>(sizeOut);
    const int convInt = static_cast<int>(std::floor(conv));
    const float convFraction = conv - static_cast<float>(convInt);
    std::vector<BoxEdge> edges(static_cast<std::size_t>(sizeOut));
    BoxEdge edge;
    edge.highInt = convInt;
    edge.highFraction = convFraction;
    for (BoxEdge& out : edges) {
        if (clampToLast && edge.highInt >= sizeIn)
            edge.highInt = sizeIn - 1;
        out = edge;
        edge.lowInt = edge.highInt;
        edge.lowFraction = edge.highFraction;
        edge.highInt += convInt;
        edge.highFraction += convFraction;
        if (edge.highFraction > 1.0f) {
            edge.highFraction -= 1.0f;
            ++edge.highInt;
        }
    }
    return edges;
}

// Reads input bytes by offset from the start of the picture. The library's box for the last
// column ends on the pixel after it with weight 0, which for the last row lies past the picture:
// that pixel reads as 0 here.
class PictureBytes
{
public:
    explicit PictureBytes(const QImage& picture)
        : m_bytes(picture.constBits())
        , m_size(picture.sizeInBytes())
    {
    }
    const uchar* At(qsizetype offset) const
    {
        static const uchar kNone[kComponents] = {};
        return offset + kComponents <= m_size ? m_bytes + offset : kNone;
    }

private:
    const uchar* m_bytes;
    qsizetype m_size;
};

void Add(float totals[kComponents], const uchar* pixel, float weight)
{
    for (int k = 0; k < kComponents; ++k)
        totals[k] += static_cast<float>(pixel[k]) * weight;
}

// One output pixel: the box filter over the input box, summed in the library's order.
void BoxFilterPixel(const PictureBytes& in, qsizetype ysize, const BoxEdge& y, const BoxEdge& x,
    float area, uchar* out)
{
    float totals[kComponents] = { 0.0f, 0.0f, 0.0f, 0.0f };
    const qsizetype xindex = static_cast<qsizetype>(x.lowInt) * kComponents;
    if (y.highInt > y.lowInt && x.highInt > x.lowInt) {
        // The first row of the box.
        float yPercent = 1.0f - y.lowFraction;
        qsizetype temp = xindex + y.lowInt * ysize;
        Add(totals, in.At(temp), yPercent * (1.0f - x.lowFraction));
        qsizetype left = temp;
        for (int l = x.lowInt + 1; l < x.highInt; ++l) {
            temp += kComponents;
            Add(totals, in.At(temp), yPercent);
        }
        temp += kComponents;
        qsizetype right = temp;
        Add(totals, in.At(temp), yPercent * x.highFraction);

        // The last row.
        yPercent = y.highFraction;
        temp = xindex + y.highInt * ysize;
        Add(totals, in.At(temp), yPercent * (1.0f - x.lowFraction));
        for (int l = x.lowInt + 1; l < x.highInt; ++l) {
            temp += kComponents;
            Add(totals, in.At(temp), yPercent);
        }
        temp += kComponents;
        Add(totals, in.At(temp), yPercent * x.highFraction);

        // The first and last columns between them. The library steps both a pixel to the right
        // per row on top of the row step; that is kept, so the sums stay the same.
        for (int m = y.lowInt + 1; m < y.highInt; ++m) {
            left += ysize;
            right += ysize;
            const uchar* leftPixel = in.At(left);
            const uchar* rightPixel = in.At(right);
            for (int k = 0; k < kComponents; ++k) {
                totals[k] += static_cast<float>(leftPixel[k]) * (1.0f - x.lowFraction)
                    + static_cast<float>(rightPixel[k]) * x.highFraction;
            }
            left += kComponents;
            right += kComponents;
        }
    } else if (y.highInt > y.lowInt) {
        const float xPercent = x.highFraction - x.lowFraction;
        qsizetype temp = xindex + y.lowInt * ysize;
        Add(totals, in.At(temp), (1.0f - y.lowFraction) * xPercent);
        for (int m = y.lowInt + 1; m < y.highInt; ++m) {
            temp += ysize;
            Add(totals, in.At(temp), xPercent);
        }
        temp += ysize;
        Add(totals, in.At(temp), xPercent * y.highFraction);
    } else if (x.highInt > x.lowInt) {
        const float yPercent = y.highFraction - y.lowFraction;
        qsizetype temp = xindex + y.lowInt * ysize;
        Add(totals, in.At(temp), (1.0f - x.lowFraction) * yPercent);
        for (int l = x.lowInt + 1; l < x.highInt; ++l) {
            temp += kComponents;
            Add(totals, in.At(temp), yPercent);
        }
        temp += kComponents;
        Add(totals, in.At(temp), yPercent * x.highFraction);
    } else {
        const qsizetype temp = xindex + y.lowInt * ysize;
        Add(totals, in.At(temp),
            (y.highFraction - y.lowFraction) * (x.highFraction - x.lowFraction));
    }

    // The pixels wholly inside the box.
    qsizetype rowStart = xindex + kComponents + static_cast<qsizetype>(y.lowInt + 1) * ysize;
    for (int m = y.lowInt + 1; m < y.highInt; ++m) {
        qsizetype temp = rowStart;
        for (int l = x.lowInt + 1; l < x.highInt; ++l) {
            const uchar* pixel = in.At(temp);
            for (int k = 0; k < kComponents; ++k)
                totals[k] += static_cast<float>(pixel[k]);
            temp += kComponents;
        }
        rowStart += ysize;
    }

    for (int k = 0; k < kComponents; ++k)
        out[k] = static_cast<uchar>(static_cast<int>(totals[k] / area));
}

// A picture one pixel high or wide: pairs are averaged, rounding down.
QImage HalveLine(const QImage& level)
{
    const int width = level.width();
    const int height = level.height();
    const bool row = height == 1;
    const int count = row ? width / 2 : height / 2;
    QImage out(row ? count : 1, row ? 1 : count, QImage::Format_RGBA8888);
    const uchar* in = level.constBits();
    const qsizetype step = row ? kComponents : level.bytesPerLine();
    uchar* to = out.bits();
    const qsizetype outStep = row ? kComponents : out.bytesPerLine();
    for (int i = 0; i < count; ++i) {
        const uchar* a = in + 2 * i * step;
        const uchar* b = a + step;
        for (int k = 0; k < kComponents; ++k)
            to[k] = static_cast<uchar>((a[k] + b[k]) / 2);
        to += outStep;
    }
    return out;
}

} // namespace

int NearestPowerOfTwo(unsigned int n)
{
    if (n == 0)
        return -1;
    int power = 1;
    for (;;) {
        if (n == 1)
            return power;
        if (n == 3)
            return power * 4;
        n >>= 1;
        power *= 2;
    }
}

TextureLevelOneFits TextureSizeLimit(int maxTextureSize)
{
    return [maxTextureSize](int width, int height) {
        const int limit = maxTextureSize >> 1;
        return width <= limit && height <= limit;
    };
}

QSize TextureLevelZeroSize(QSize picture, const TextureLevelOneFits& fits)
{
    int width = NearestPowerOfTwo(static_cast<unsigned int>(std::max(picture.width(), 1)));
    int height = NearestPowerOfTwo(static_cast<unsigned int>(std::max(picture.height(), 1)));
    for (;;) {
        const int widthAtOne = width > 1 ? width >> 1 : width;
        const int heightAtOne = height > 1 ? height >> 1 : height;
        if (fits(widthAtOne, heightAtOne) || (width == 1 && height == 1))
            return QSize(width, height);
        width = widthAtOne;
        height = heightAtOne;
    }
}

QImage ScaleTextureLevel(const QImage& level, QSize size)
{
    const int widthIn = level.width();
    const int heightIn = level.height();
    const int widthOut = size.width();
    const int heightOut = size.height();
    if (widthIn == widthOut * 2 && heightIn == heightOut * 2)
        return HalveTextureLevel(level);

    const float area = (static_cast<float>(widthIn) / static_cast<float>(widthOut))
        * (static_cast<float>(heightIn) / static_cast<float>(heightOut));
    const std::vector<BoxEdge> columns = BoxEdges(widthIn, widthOut, false);
    const std::vector<BoxEdge> rows = BoxEdges(heightIn, heightOut, true);
    const PictureBytes in(level);
    const qsizetype ysize = level.bytesPerLine();
    QImage out(widthOut, heightOut, QImage::Format_RGBA8888);
    uchar* const outBits = out.bits();
    const qsizetype outStride = out.bytesPerLine();
    // Every output pixel stands alone once the boxes are known: bands of rows run side by side.
    ForRowBands(heightOut, [&](int first, int end) {
        for (int i = first; i < end; ++i) {
            uchar* line = outBits + i * outStride;
            for (int j = 0; j < widthOut; ++j)
                BoxFilterPixel(in, ysize, rows[static_cast<std::size_t>(i)],
                    columns[static_cast<std::size_t>(j)], area, line + j * kComponents);
        }
    });
    return out;
}

QImage HalveTextureLevel(const QImage& level)
{
    const int width = level.width();
    const int height = level.height();
    if (width <= 1 && height <= 1)
        return level;
    if (width == 1 || height == 1)
        return HalveLine(level);
    const int halfWidth = width / 2;
    const int halfHeight = height / 2;
    QImage out(halfWidth, halfHeight, QImage::Format_RGBA8888);
    const uchar* const inBits = level.constBits();
    const qsizetype inStride = level.bytesPerLine();
    uchar* const outBits = out.bits();
    const qsizetype outStride = out.bytesPerLine();
    ForRowBands(halfHeight, [&](int first, int end) {
        for (int i = first; i < end; ++i) {
            const uchar* top = inBits + 2 * i * inStride;
            const uchar* bottom = top + inStride;
            uchar* to = outBits + i * outStride;
            for (int j = 0; j < halfWidth * kComponents; ++j) {
                // The same component of two neighbouring pixels in two rows, rounded to nearest.
                const int column = (j / kComponents) * 2 * kComponents + j % kComponents;
                to[j] = static_cast<uchar>((top[column] + top[column + kComponents] + bottom[column]
                                               + bottom[column + kComponents] + 2)
                    / 4);
            }
        }
    });
    return out;
}

std::vector<QImage> BuildTextureLevels(const QImage& glPicture, const TextureLevelOneFits& fits,
    const TextureLevelsCancelled& cancelled)
{
    std::vector<QImage> levels;
    if (glPicture.isNull())
        return levels;
    const QImage picture = glPicture.format() == QImage::Format_RGBA8888
        ? glPicture
        : glPicture.convertToFormat(QImage::Format_RGBA8888);
    const QSize base = TextureLevelZeroSize(picture.size(), fits);
    levels.push_back(base == picture.size() ? picture : ScaleTextureLevel(picture, base));
    while (levels.back().width() > 1 || levels.back().height() > 1) {
        if (cancelled && cancelled())
            return {};
        levels.push_back(HalveTextureLevel(levels.back()));
    }
    return levels;
}
