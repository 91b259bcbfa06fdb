/*
 * Checks the wall label helpers: the texts in millimetres (ten per model unit), when a distance
 * line and its label show, the power-of-two label sides, and the size and rendering of the label
 * picture for huge, short and thin walls.
 */
#include "editing/WallLabel.h"

#include "models/Utils.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(WallLabelTest, TextsShowMillimetres)
{
    // Length 395.6 is truncated to 3950 mm rather than rounded, and the width is the full
    // thickness: half-thickness 15 gives 300 mm.
    EXPECT_EQ(WallLabelText(395.6, 15), QStringLiteral("内墙长  :  3950 mm       墙宽  :  300 mm"));
    EXPECT_EQ(RubberBandLengthText(123.45), QStringLiteral("长 : 1234 mm"));
    EXPECT_EQ(DistanceText(990), QStringLiteral("990 mm"));
}

TEST(WallLabelTest, DistancesShowLineFromHalfThicknessAndLabelFromAMetre)
{
    struct Case
    {
        const char* name;
        int x2;
        bool line;
        bool label;
    };
    const Case cases[] = {
        { "inside the half-thickness", 14, false, false },
        { "at the half-thickness", 15, true, false },
        { "99 cm", 99, true, false },
        { "one metre", 100, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A horizontal span of x2 units gives x2 * 10 mm; the line shows from the half-thickness
        // up (15 units, 150 mm), and the label only from 1000 mm.
        const int mm = DistanceMillimetres(0, 0, c.x2, 0);
        EXPECT_EQ(mm, c.x2 * 10);
        EXPECT_EQ(ShowDistanceLine(mm, 15), c.line);
        EXPECT_EQ(ShowDistanceLabel(mm), c.label);
    }
}

TEST(WallLabelTest, LabelSidesArePowersOfTwo)
{
    struct Case
    {
        int n;
        int p;
    };
    // Values of 1 or below give 1, and the largest int gives 1 << 30, the largest power of two an
    // int holds.
    const Case cases[] = { { -5, 1 }, { 0, 1 }, { 1, 1 }, { 3, 4 }, { 4, 4 }, { 395, 512 },
        { 2147483647, 1 << 30 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(NextPowerOfTwo(c.n), c.p);
    }
}

// A long thick wall asked for a label picture of hundreds of megabytes (or a null one).
TEST(WallLabelTest, LabelPictureOfAHugeWallIsCapped)
{
    // The size stays within kMaxLabelWidth by kMaxLabelHeight however long and thick the wall is.
    const QSize size = WallLabelImageSize(141421.0, 2000.0);
    EXPECT_LE(size.width(), kMaxLabelWidth);
    EXPECT_LE(size.height(), kMaxLabelHeight);
    const QImage image = RenderWallLabelImage(WallLabelText(141421.0, 1000), size);
    ASSERT_FALSE(image.isNull());
    EXPECT_LE(image.width(), kMaxLabelWidth);
}

TEST(WallLabelTest, ShortWallLabelIsWidenedToItsText)
{
    const QSize size = WallLabelImageSize(40.0, 30.0);
    EXPECT_EQ(size, QSize(64, 32));
    // The size asked for this 40-unit wall is 64 by 32, yet the rendered picture comes out wider
    // than 64 to fit the text while keeping its 32 rows.
    const QImage image = RenderWallLabelImage(WallLabelText(40.0, 15), size);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 64);
    EXPECT_EQ(image.height(), 32);
}

// Fault: the label of a 30 cm wall was unreadable: the 26-point text is taller than the picture's
// 32 rows, so its glyphs were cut off at the top and bottom.
TEST(WallLabelTest, LabelTextFitsThePictureOfAThinWall)
{
    struct Case
    {
        const char* name;
        double length;
        int halfThickness;
    };
    const Case cases[] = {
        { "30 cm wall of 4 m", 400.0, 15 },
        { "30 cm wall of 10 m", 1000.0, 15 },
        { "12 cm wall of 3 m", 300.0, 6 },
        { "short 30 cm wall", 40.0, 15 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = RenderWallLabelImage(WallLabelText(c.length, c.halfThickness),
            WallLabelImageSize(c.length, 2.0 * c.halfThickness));
        ASSERT_FALSE(image.isNull());
        int top = image.height();
        int bottom = -1;
        int left = image.width();
        int right = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                // Text pixels are found by colour, strongly red with little green and blue, and
                // their bounding box gives the extent of the text.
                if (qRed(p) > 150 && qGreen(p) < 110 && qBlue(p) < 110) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        ASSERT_GE(bottom, 0) << "no text in the picture";
        // Whole glyphs: the text keeps off every edge of the picture.
        EXPECT_GT(top, 0);
        EXPECT_LT(bottom, image.height() - 1);
        EXPECT_GT(left, 0);
        EXPECT_LT(right, image.width() - 1);
        // Still large enough to read: at least half the picture's height.
        EXPECT_GE(bottom - top + 1, image.height() / 2);
    }
}
