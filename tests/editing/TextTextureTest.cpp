/*
 * Checks the text pictures: RenderTextImage gives a non-null image whose width follows the text
 * and whose height depends only on the font, with TextBaseline inside that height, glyphs painted
 * and the top-left corner left transparent.
 */
#include "editing/TextTexture.h"

#include <gtest/gtest.h>

TEST(TextTextureTest, TextPictureHasTheTextsSizeAndCoverage)
{
    const QFont font(QStringLiteral("Times"), 13, QFont::Bold);
    const QImage small = RenderTextImage(QStringLiteral("1"), font, Qt::green);
    const QImage wide = RenderTextImage(QStringLiteral("长 : 12345 mm"), font, Qt::green);
    ASSERT_FALSE(small.isNull());
    ASSERT_FALSE(wide.isNull());
    EXPECT_GT(wide.width(), small.width());
    EXPECT_EQ(wide.height(), small.height());
    EXPECT_GT(TextBaseline(font), 0);
    EXPECT_LE(TextBaseline(font), wide.height());
    // Something was painted, and the ground stays transparent.
    bool painted = false;
    for (int y = 0; y < wide.height() && !painted; ++y) {
        for (int x = 0; x < wide.width() && !painted; ++x)
            painted = qAlpha(wide.pixel(x, y)) > 0;
    }
    EXPECT_TRUE(painted);
    EXPECT_EQ(qAlpha(wide.pixel(0, 0)), 0);
}

TEST(TextTextureTest, EmptyTextStillGivesAPicture)
{
    const QImage image = RenderTextImage(QString(), QFont(), Qt::white);
    EXPECT_FALSE(image.isNull());
    // UploadImageTexture returns 0 for a null image, while RenderTextImage still gives a picture
    // for empty text.
    EXPECT_EQ(UploadImageTexture(QImage()), 0u);
}
