/*
 * Checks the two steps of fetching member prices. CollectProductCodes gathers the product codes to
 * ask about, and ApplyMemberPrices writes the returned price rows onto the furniture and material
 * lists and returns how many items it changed. Item gives each test item "old" as its member price
 * and unit, so any field the rows leave alone still reads "old". Record builds a product record
 * with an id and, when given, a custom code.
 */
#include "billing/MemberPrices.h"

#include "catalogue/ProductRecords.h"
#include "core/MaterialList.h"

#include <gtest/gtest.h>

namespace {

MaterialInfo Item(const char* code, const char* path)
{
    MaterialInfo info;
    info.m_name = QString::fromUtf8(path);
    info.m_customCode = QString::fromUtf8(code);
    info.m_filePath = QString::fromUtf8(path);
    info.m_count = 1;
    info.m_amount = 1;
    info.m_memberPrice = QStringLiteral("old");
    info.m_memberUnit = QStringLiteral("old");
    return info;
}

// A null code leaves the "customcode" field unset, which is how record 2 below carries no code.
ObjectInfo Record(const char* id, const char* code)
{
    ObjectInfo record;
    record.Set("id", id);
    if (code)
        record.Set("customcode", code);
    return record;
}

} // namespace

TEST(MemberPrices, EveryProductOfTheProjectIsAskedForOnce)
{
    ObjectInfoList records;
    records.Add(Record("1", "B"), QStringLiteral("1"));
    records.Add(Record("2", nullptr), QStringLiteral("2"));
    records.Add(Record("3", "A"), QStringLiteral("3"));
    records.Add(Record("4", "B"), QStringLiteral("4"));
    records.Add(Record("5", "会员码"), QStringLiteral("5"));
    CMaterialList furniture;
    // The item with an empty code adds nothing, and A is already asked for through record 3, so
    // only C comes from this list.
    furniture.Merge({ Item("A", "a.3ds"), Item("C", "c.3ds"), Item("", "d.3ds") });
    CMaterialList materials;
    materials.Merge({ Item("D", "d.jpg"), Item("C", "c.jpg") });
    // Traced: the records give B, A and 会员码 in their order, because record 2 has no code and
    // record 4 repeats B. The furniture then adds C, and the materials add D and skip C, which is
    // already taken.
    EXPECT_EQ(CollectProductCodes(records, furniture, materials),
        QStringList({ "B", "A", QStringLiteral("会员码"), "C", "D" }));
    // No records and empty lists ask for nothing.
    EXPECT_TRUE(CollectProductCodes(ObjectInfoList(), CMaterialList(), CMaterialList()).isEmpty());
}

TEST(MemberPrices, RowsPriceEveryRecordOfTheirCode)
{
    struct Expected
    {
        const char* price;
        const char* unit;
    };
    struct Case
    {
        const char* name;
        // Judging by the results, a row's second text becomes the member price, its third is the
        // code it matches and its fourth becomes the unit.
        QList<PriceRow> rows;
        QStringList asked;
        int changed;
        Expected furniture[3]; // a.3ds (A), b.3ds (B), b2.3ds (B)
        Expected materials[2]; // a.jpg (A), e.jpg (no code)
    };
    // changed counts items, not rows. In the first case A sets one item in each list and B sets
    // two furniture items, 4 in all, while in the fourth case two rows for A still change only 2
    // items. Only the exact text "-1" is turned into "0".
    const Case cases[] = {
        { "a code in both lists and twice in one",
            { { "10", "8", "A", "件" }, { "20", "18", "B", "张" } }, { "A", "B" }, 4,
            { { "8", "件" }, { "18", "张" }, { "18", "张" } },
            { { "8", "件" }, { "old", "old" } } },
        { "-1 is no member price", { { "10", "-1", "A", "件" } }, { "A" }, 2,
            { { "0", "件" }, { "old", "old" }, { "old", "old" } },
            { { "0", "件" }, { "old", "old" } } },
        { "other negative texts stay", { { "10", "-1.0", "A", "" }, { "10", " -1", "B", "" } },
            { "A", "B" }, 4, { { "-1.0", "" }, { " -1", "" }, { " -1", "" } },
            { { "-1.0", "" }, { "old", "old" } } },
        { "a code answered twice: the later row",
            { { "", "5", "A", "件" }, { "", "6", "A", "套" } }, { "A" }, 2,
            { { "6", "套" }, { "old", "old" }, { "old", "old" } },
            { { "6", "套" }, { "old", "old" } } },
        { "codes not asked for and rows without a code change nothing",
            { { "", "5", "B", "件" }, { "", "7", "", "件" } }, { "A" }, 0,
            { { "old", "old" }, { "old", "old" }, { "old", "old" } },
            { { "old", "old" }, { "old", "old" } } },
        { "no rows", {}, { "A", "B" }, 0, { { "old", "old" }, { "old", "old" }, { "old", "old" } },
            { { "old", "old" }, { "old", "old" } } },
    };
    // The lists are built anew for each case because ApplyMemberPrices changes their items in
    // place.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMaterialList furniture;
        furniture.Merge({ Item("A", "a.3ds"), Item("B", "b.3ds"), Item("B", "b2.3ds") });
        CMaterialList materials;
        materials.Merge({ Item("A", "a.jpg"), Item("", "e.jpg") });
        // e.jpg has no code, so it keeps "old" in every case.
        EXPECT_EQ(ApplyMemberPrices(c.rows, c.asked, furniture, materials), c.changed);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(furniture.GetItem(i).m_memberPrice, QString::fromUtf8(c.furniture[i].price))
                << i;
            EXPECT_EQ(furniture.GetItem(i).m_memberUnit, QString::fromUtf8(c.furniture[i].unit))
                << i;
        }
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(materials.GetItem(i).m_memberPrice, QString::fromUtf8(c.materials[i].price))
                << i;
            EXPECT_EQ(materials.GetItem(i).m_memberUnit, QString::fromUtf8(c.materials[i].unit))
                << i;
        }
    }
}
