/*
 * Tests CMaterialList, a bill of materials keyed by exact file path. Merge adds each incoming
 * count and amount into an existing entry with that path, or appends a new entry in order.
 * Subtract takes them off and drops entries that are used up. Each case starts from an empty list,
 * merges an initial set, applies the operation, then compares every entry's path, count, amount
 * and name in order.
 */
#include "core/MaterialList.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// Readable failure messages for texts (file-local so other test files may define their own).
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Builds a record holding only the fields the list reads or the tests check. The name defaults to
// empty.
MaterialInfo item(const char* filePath, int count, double amount, const char* name = "")
{
    MaterialInfo info;
    info.m_filePath = QString::fromUtf8(filePath);
    info.m_name = QString::fromUtf8(name);
    info.m_count = count;
    info.m_amount = amount;
    return info;
}

struct Expected
{
    const char* filePath;
    int count;
    double amount;
    // The name defaults to empty, so most expected rows can omit it.
    const char* name = "";
};

void expectItems(const CMaterialList& list, const std::vector<Expected>& expected)
{
    const QList<MaterialInfo>& items = list.GetItems();
    // The sizes are asserted first so the loop never indexes past the list. A failed ASSERT in
    // this helper returns from the helper only.
    ASSERT_EQ(items.size(), static_cast<qsizetype>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "item " << i);
        const MaterialInfo& actual = items[static_cast<qsizetype>(i)];
        EXPECT_EQ(actual.m_filePath, QString::fromUtf8(expected[i].filePath));
        EXPECT_EQ(actual.m_count, expected[i].count);
        EXPECT_DOUBLE_EQ(actual.m_amount, expected[i].amount);
        EXPECT_EQ(actual.m_name, QString::fromUtf8(expected[i].name));
    }
}

struct Case
{
    const char* name;
    // initial is merged into a fresh list before operand is applied, so every case starts from a
    // known order.
    QList<MaterialInfo> initial;
    QList<MaterialInfo> operand;
    std::vector<Expected> expected;
};

} // namespace

TEST(MaterialListTest, Merge)
{
    // Within one Merge, a repeated path adds into the entry appended just before it. The merged
    // entry keeps the first record's name, so a.jpg ends with count 3, amount 150 and the name
    // "first". Paths are compared with no case folding, separator folding or trimming.
    const Case cases[] = {
        { "same path twice into an empty list", {},
            { item("a.jpg", 1, 100, "first"), item("a.jpg", 2, 50, "second") },
            { { "a.jpg", 3, 150, "first" } } },
        { "different paths are appended in order", { item("b.3ds", 1, 0) },
            { item("c.3ds", 1, 0), item("a.3ds", 2, 0) },
            { { "b.3ds", 1, 0 }, { "c.3ds", 1, 0 }, { "a.3ds", 2, 0 } } },
        { "existing entry keeps its other fields", { item("a.jpg", 1, 10, "kept") },
            { item("a.jpg", 4, 5, "ignored") }, { { "a.jpg", 5, 15, "kept" } } },
        { "paths compare exactly", { item("dir/a.jpg", 1, 1) },
            { item("dir/A.jpg", 1, 1), item("dir\\a.jpg", 1, 1), item("dir/a.jpg ", 1, 1) },
            { { "dir/a.jpg", 1, 1 }, { "dir/A.jpg", 1, 1 }, { "dir\\a.jpg", 1, 1 },
                { "dir/a.jpg ", 1, 1 } } },
        { "merging nothing changes nothing", { item("a.jpg", 2, 3) }, {}, { { "a.jpg", 2, 3 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMaterialList list;
        list.Merge(c.initial);
        list.Merge(c.operand);
        expectItems(list, c.expected);
    }
}

TEST(MaterialListTest, MergeOwnItemsDoublesThem)
{
    CMaterialList list;
    list.Merge({ item("a.jpg", 1, 10), item("b.3ds", 2, 0) });
    // The list is merged with its own items. Each entry is doubled and no new lines are added, so
    // a.jpg becomes 2 and 20.
    list.Merge(list.GetItems());
    expectItems(list, { { "a.jpg", 2, 20 }, { "b.3ds", 4, 0 } });
}

TEST(MaterialListTest, Subtract)
{
    // After subtraction, an a.jpg entry is removed when its count reaches 0 or its amount falls to
    // 0 or below. A chair.3ds entry with amount 0 is removed only when its count reaches 0.
    // Unknown paths are ignored. Only entries named in the operand are checked, so a.jpg at count
    // 0 survives in the last case.
    const Case cases[] = {
        { "count and amount left: entry stays", { item("a.jpg", 3, 30) }, { item("a.jpg", 1, 10) },
            { { "a.jpg", 2, 20 } } },
        { "count 0 with positive amount is removed", { item("a.jpg", 1, 30) },
            { item("a.jpg", 1, 10) }, {} },
        { "amount exactly 0 is removed", { item("a.jpg", 2, 10) }, { item("a.jpg", 1, 10) }, {} },
        { "negative amount is removed", { item("a.jpg", 3, 10) }, { item("a.jpg", 1, 15) }, {} },
        { "item not in the list is ignored", { item("a.jpg", 2, 10) }, { item("b.jpg", 1, 5) },
            { { "a.jpg", 2, 10 } } },
        { "last piece of furniture removes the line", { item("chair.3ds", 1, 0) },
            { item("chair.3ds", 1, 0) }, {} },
        { "only the used-up entry goes, order of the rest kept",
            { item("a.jpg", 1, 10), item("b.3ds", 2, 0), item("c.jpg", 1, 5) },
            { item("a.jpg", 1, 10) }, { { "b.3ds", 2, 0 }, { "c.jpg", 1, 5 } } },
        { "same path twice in the operand, entry left", { item("a.jpg", 3, 30) },
            { item("a.jpg", 1, 10), item("a.jpg", 1, 10) }, { { "a.jpg", 1, 10 } } },
        { "same path twice in the operand, entry removed once",
            { item("a.jpg", 2, 20), item("b.jpg", 1, 1) },
            { item("a.jpg", 1, 10), item("a.jpg", 1, 10) }, { { "b.jpg", 1, 1 } } },
        { "untouched entries are not checked", { item("a.jpg", 0, 5), item("b.jpg", 2, 4) },
            { item("b.jpg", 1, 2) }, { { "a.jpg", 0, 5 }, { "b.jpg", 1, 2 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMaterialList list;
        list.Merge(c.initial);
        list.Subtract(c.operand);
        expectItems(list, c.expected);
    }
}

// Regression: removing one piece of furniture (amount 0) dropped its whole line from the list.
TEST(MaterialListTest, SubtractKeepsFurnitureLineWhilePiecesRemain)
{
    CMaterialList list;
    // Three single chairs merge into one line with count 3 and amount 0. Each Subtract takes one
    // piece off, and the line goes only with the last piece.
    list.Merge({ item("chair.3ds", 1, 0), item("chair.3ds", 1, 0), item("chair.3ds", 1, 0) });
    list.Subtract({ item("chair.3ds", 1, 0) });
    expectItems(list, { { "chair.3ds", 2, 0 } });
    list.Subtract({ item("chair.3ds", 1, 0) });
    expectItems(list, { { "chair.3ds", 1, 0 } });
    list.Subtract({ item("chair.3ds", 1, 0) });
    expectItems(list, {});
}

TEST(MaterialListTest, CountStaysZeroWhateverTheListHolds)
{
    CMaterialList list;
    // GetCount reports 0 in every state shown here, so the number of entries has to come from
    // GetItems().
    EXPECT_EQ(list.GetCount(), 0);
    list.Merge({ item("a.jpg", 5, 10), item("b.3ds", 1, 0) });
    EXPECT_EQ(list.GetCount(), 0);
    list.Subtract({ item("b.3ds", 1, 0) });
    EXPECT_EQ(list.GetCount(), 0);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(list.GetItems().isEmpty());
}

TEST(MaterialListTest, GetItemReturnsACopy)
{
    CMaterialList list;
    list.Merge({ item("a.jpg", 1, 10, "oak") });

    // GetItem returns by value, so editing the copy leaves the stored count at 1.
    MaterialInfo copy = list.GetItem(0);
    EXPECT_EQ(copy.m_name, QStringLiteral("oak"));
    copy.m_count = 99;
    EXPECT_EQ(list.GetItem(0).m_count, 1);

    // An index past the end or below 0 yields a default record with an empty path instead of
    // failing.
    EXPECT_TRUE(list.GetItem(1).m_filePath.isEmpty());
    EXPECT_TRUE(list.GetItem(-1).m_filePath.isEmpty());
}

TEST(MaterialListTest, RecordsCanBeUpdatedInPlace)
{
    CMaterialList list;
    list.Merge({ item("a.jpg", 1, 10) });
    // The non-const GetItems returns the stored list itself, so fields written through it persist.
    list.GetItems()[0].m_memberPrice = QStringLiteral("12.5");
    EXPECT_EQ(list.GetItem(0).m_memberPrice, QStringLiteral("12.5"));
}
