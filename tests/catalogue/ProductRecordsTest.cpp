/*
 * Tests ObjectInfo records and the process-wide g_objectInfos list. An ObjectInfo holds byte-keyed
 * fields kept in bytewise key order; Get on a missing key inserts it with an empty value, while
 * Value and Contains leave the record unchanged. AddObjectInfo appends a record only when no
 * listed record has the same id. Ids are compared as exact strings, and a missing id counts as
 * empty. The fixture clears the shared list before and after each test so that counts start at
 * zero.
 */
#include "catalogue/ProductRecords.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>
#include <vector>

// Readable failure messages for texts (file-local so other test files may define their own).
static void PrintTo(const QByteArray& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using Fields = std::vector<ObjectInfo::Field>;

// Builds a record with only "id" and "name"; the tests pass the same id again to AddObjectInfo,
// which takes it as a separate argument.
ObjectInfo Record(const QByteArray& id, const QByteArray& name)
{
    ObjectInfo record;
    record.Set("id", id);
    record.Set("name", name);
    return record;
}

// Every test starts and ends with the process-wide list empty.
class ProductRecordsTest : public ::testing::Test
{
protected:
    // g_objectInfos is shared by every test in the process, so clearing it on both sides keeps
    // Count() differences exact.
    void SetUp() override { ClearObjectInfos(); }
    void TearDown() override { ClearObjectInfos(); }
};

} // namespace

TEST(ObjectInfoTest, GetOfAMissingKeyAddsItEmpty)
{
    ObjectInfo record = Record("12", "Sofa");
    // Get returns empty for the missing key and also inserts it, so the record now has three
    // fields.
    EXPECT_EQ(record.Get("price"), QByteArray());
    EXPECT_EQ(
        record.GetAllFields(), (Fields { { "id", "12" }, { "name", "Sofa" }, { "price", "" } }));
    EXPECT_EQ(record.Get("name"), QByteArray("Sofa"));
}

TEST(ObjectInfoTest, ValueOfAMissingKeyLeavesTheRecordAlone)
{
    const ObjectInfo record = Record("12", "Sofa");
    // Value works on a const record and adds nothing: the record still has two fields afterwards.
    EXPECT_EQ(record.Value("price"), QByteArray());
    EXPECT_FALSE(record.Contains("price"));
    EXPECT_EQ(record.GetAllFields().size(), 2u);
}

TEST(ObjectInfoTest, FieldsAreOrderedBytewiseAndSetReplaces)
{
    ObjectInfo record;
    // The keys are set out of order; GetAllFields returns them sorted by key bytes, and the second
    // Set of "name" replaces "old" instead of adding a field.
    record.Set("文件路径", "./model/12/12.3ds");
    record.Set("name", "old");
    record.Set("id", "12");
    record.Set("Width", "600");
    record.Set("name", "new");
    // Upper case before lower case, multi-byte UTF-8 keys after ASCII ones.
    EXPECT_EQ(record.GetAllFields(),
        (Fields { { "Width", "600" }, { "id", "12" }, { "name", "new" },
            { "文件路径", "./model/12/12.3ds" } }));

    record.Clear();
    EXPECT_TRUE(record.GetAllFields().empty());
}

TEST(ObjectInfoTest, MakeObjectInfoPutsIdFirstAndFilePathLast)
{
    QMap<QString, QString> description;
    description.insert("id", "12");
    description.insert("customcode", "CC-12");
    description.insert("文件路径", "from the description");
    // "given" appears nowhere in the result, and the path argument wins over the description's own
    // entry for the same key; fields come out in byte order.
    const ObjectInfo record = MakeObjectInfo("given", description, "./model/12/sofa.3ds");
    EXPECT_EQ(record.GetAllFields(),
        (Fields {
            { "customcode", "CC-12" }, { "id", "12" }, { "文件路径", "./model/12/sofa.3ds" } }));
}

TEST_F(ProductRecordsTest, AddObjectInfoKeepsOneRecordPerId)
{
    struct Step
    {
        const char* name;
        ObjectInfo record;
        QString id;
        bool added;
    };
    ObjectInfo noId;
    noId.Set("name", "no id");
    ObjectInfo emptyId;
    emptyId.Set("id", "");
    // Each step runs against the list left by the steps before it. "012" and "7 " are added
    // because ids are compared as exact strings. The two no-id rows collide once the first has
    // listed an empty id.
    const Step steps[] = {
        { "empty list takes the first record", Record("12", "Sofa"), "12", true },
        { "same id, other values: ignored", Record("12", "Bed"), "12", false },
        { "other id appended", Record("7", "Table"), "7", true },
        { "id compared exactly, leading zero", Record("012", "Chair"), "012", true },
        { "id compared exactly, trailing blank", Record("7 ", "Lamp"), "7 ", true },
        { "Chinese model name as id", Record("沙发", "Model"), "沙发", true },
        { "same Chinese id ignored", Record("沙发", "Other"), "沙发", false },
        { "first record without id", noId, "", true },
        { "record without id counts as empty id", noId, "", false },
        { "empty id matches a missing one", emptyId, "", false },
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        // An add must grow the count by exactly one, and a refusal must leave it unchanged.
        const int before = g_objectInfos.Count();
        EXPECT_EQ(AddObjectInfo(s.record, s.id), s.added);
        EXPECT_EQ(g_objectInfos.Count(), before + (s.added ? 1 : 0));
    }
    // The first record under an id stays; records keep the order they were added in.
    EXPECT_EQ(g_objectInfos.ValuesOf("name"),
        (std::vector<QByteArray> { "Sofa", "Table", "Chair", "Lamp", "Model", "no id" }));
}

// Regression: looking for the id through Get() would add an empty "id" to listed records that
// lack one.
TEST_F(ProductRecordsTest, AddingDoesNotGrowListedRecords)
{
    ObjectInfo noId;
    noId.Set("name", "Door");
    // This record is listed with no "id" field. Adding "5" afterwards compares against it, and the
    // GetAllFields check at index 0 would show an inserted empty "id".
    AddObjectInfo(noId, "");
    AddObjectInfo(Record("5", "Window"), "5");
    EXPECT_EQ(g_objectInfos.At(0).GetAllFields(), (Fields { { "name", "Door" } }));
}

TEST_F(ProductRecordsTest, ClearingEmptiesTheListAndIdsCanReturn)
{
    AddObjectInfo(Record("12", "Sofa"), "12");
    AddObjectInfo(Record("7", "Table"), "7");
    ClearObjectInfos();
    EXPECT_TRUE(g_objectInfos.IsEmpty());
    EXPECT_TRUE(g_objectInfos.Records().empty());

    EXPECT_TRUE(AddObjectInfo(Record("12", "Bed"), "12"));
    EXPECT_EQ(g_objectInfos.At(0).Value("name"), QByteArray("Bed"));
    // At returns an empty record for any index outside the list, here 1 after a single add, and
    // -1.
    EXPECT_EQ(g_objectInfos.At(1).GetAllFields(), Fields {}); // out of range: empty record
    EXPECT_EQ(g_objectInfos.At(-1).GetAllFields(), Fields {});
}

TEST_F(ProductRecordsTest, FindsARecordByAFieldValue)
{
    ObjectInfo sofa = Record("12", "Sofa");
    sofa.Set("名称", "布艺沙发");
    AddObjectInfo(Record("7", "Table"), "7");
    AddObjectInfo(sofa, "12");

    ObjectInfo found;
    // On a match FindByValue returns true and copies the record into found; the last check passes
    // nullptr on a miss.
    ASSERT_TRUE(g_objectInfos.FindByValue("名称", "布艺沙发", &found));
    EXPECT_EQ(found, sofa);
    EXPECT_FALSE(g_objectInfos.FindByValue("名称", "", &found)); // lacking the key is no match
    EXPECT_FALSE(g_objectInfos.FindByValue("名称", "餐桌", nullptr));
}

TEST_F(ProductRecordsTest, ConcurrentAddersKeepOneRecordPerId)
{
    // Loader threads and a download add at once; overlapping ids must still be listed once.
    constexpr int kIds = 200;
    // Four threads add the same 200 ids at once. If the check for an existing id and the append
    // were not done together, two threads could list one id and Count would exceed 200.
    auto adder = [] {
        for (int i = 0; i < kIds; ++i) {
            const QByteArray id = QByteArray::number(i);
            AddObjectInfo(Record(id, "item"), QString::fromLatin1(id));
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(adder);
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(g_objectInfos.Count(), kIds);
}
