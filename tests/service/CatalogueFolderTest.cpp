// The names the catalogue folder looks up.

#include "service/CatalogueFolder.h"

#include <QString>

#include <gtest/gtest.h>

// The pattern's end also matched before a final line break, so "7\n" passed for a plain name.
TEST(CatalogueFolderNames, OnlyNamesOfOneEntryArePlain)
{
    struct Case
    {
        const char* name;
        QString text;
        bool plain;
    };
    const Case cases[] = {
        { "an id", QStringLiteral("7"), true },
        { "a file name", QStringLiteral("flat_2-b.zip"), true },
        { "128 characters", QString(128, u'a'), true },
        { "129 characters", QString(129, u'a'), false },
        { "empty", QString(), false },
        { "hidden", QStringLiteral(".json"), false },
        { "climbing", QStringLiteral("a..b"), false },
        { "a path", QStringLiteral("a/b"), false },
        { "a final line break", QStringLiteral("7\n"), false },
        { "a blank", QStringLiteral("a b"), false },
        { "not ASCII", QStringLiteral("椅子"), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsPlainName(c.text), c.plain);
    }
}
