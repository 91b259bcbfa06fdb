/*
 * Checks DroppedModelScale on catalogue sizes. The expected scale is the largest size over ten,
 * truncated: 900 gives 90 and 2005 gives 200. It is 200 where the length is zero, the quotient
 * would be zero, or the size is beyond an int.
 */
#include "editing/DropPlacement.h"

#include <gtest/gtest.h>

TEST(DropPlacementTest, TheLargestCatalogueSizeScalesTheModel)
{
    struct Case
    {
        const char* name;
        double width, height, length;
        int scale;
    };
    const Case cases[] = {
        { "chair", 450, 900, 520, 90 },
        { "wide bed", 1800, 1000, 2100, 210 },
        { "length missing", 60, 80, 0, 200 },
        { "largest is the length", 1500, 750, 2005, 200 },
        { "under a tenth", 5, 9, 3, 200 }, // s / 10 == 0 would hide the piece
        { "beyond an int", 1e300, 10, 10, 200 },
        { "negative height", 300, -50, 400, 40 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MaterialInfo info;
        info.m_width = c.width;
        info.m_height = c.height;
        info.m_length = c.length;
        EXPECT_EQ(DroppedModelScale(info), c.scale);
    }
}
