#include "editing/WallLabel.h"

#include "models/Utils.h"

#include <gtest/gtest.h>

TEST(WallLabelTest, TextsShowMillimetres)
{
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
    const QImage image = RenderWallLabelImage(WallLabelText(40.0, 15), size);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 64);
    EXPECT_EQ(image.height(), 32);
}
