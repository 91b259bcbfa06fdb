/*
 * Checks that MakeWindowTitle joins the application name, WindowTitleBlankCount(width) spaces and
 * the document title. It also checks that DocumentTitleForPath drops only the last suffix and
 * gives the new-document title for an empty path.
 */
#include "shell/WindowTitle.h"

#include <gtest/gtest.h>

TEST(WindowTitle, BlankCountFollowsWidth)
{
    struct Case { const char* name; int width; int blanks; };
    // In these cases, zero and negative widths give one blank, and the other values fit width / 9
    // + 1 with integer division: 8 gives 1, 9 gives 2 and 900 gives 101.
    const Case cases[] = {
        {"narrow window", 8, 1},
        {"exactly nine", 9, 2},
        {"zero width", 0, 1},
        {"900 pixels", 900, 101},
        {"not laid out yet", -5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowTitleBlankCount(c.width), c.blanks);
        const QString title = MakeWindowTitle(c.width, QStringLiteral("新户型"));
        EXPECT_EQ(title, QStringLiteral("WendmoorDesign") + QString(c.blanks, QLatin1Char(' ')) + QStringLiteral("新户型"));
    }
}

TEST(WindowTitle, DocumentTitleIsFileNameWithoutLastSuffix)
{
    struct Case { const char* name; QString path; QString title; };
    const Case cases[] = {
        {"two dots", QStringLiteral("/tmp/house.plan.xml"), QStringLiteral("house.plan")},
        {"plain", QStringLiteral("户型1.xml"), QStringLiteral("户型1")},
        {"new document", QString(), QStringLiteral("新户型")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DocumentTitleForPath(c.path), c.title);
    }
    // At 900 pixels there are 101 blanks. The check confirms that a space comes right before the
    // title and that only ".xml" was removed.
    EXPECT_TRUE(MakeWindowTitle(900, DocumentTitleForPath(QStringLiteral("house.plan.xml"))).endsWith(QStringLiteral(" house.plan")));
}
