/*
 * Tests JsonUtils, which flattens JSON into a value map holding one value per member name and a
 * multi-value map holding every value, newest first. Nested members are filed under their own
 * name, and scalars inside arrays go under the empty name. A JSON null reads as "NULL" in the
 * value map and as a null QString in the multi map. One table of cases runs under both the default
 * locale and a comma-decimal locale, so number text must not depend on LC_NUMERIC. Other tests
 * cover refused text, file loading, the real-number formatter and saved fuzz inputs.
 */
#include "projectfiles/JsonUtils.h"
#include "support/CommaLocale.h"
#include "support/FuzzRegressions.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <clocale>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Readable failure messages for texts (file-local so other test files may define their own).
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << (text.isNull() ? std::string("<null>") : '"' + text.toStdString() + '"');
}

namespace {

using Pairs = std::vector<std::pair<QString, QString>>;

// values is compared whole, while multi lists only the keys worth checking, since a key's order
// there shows which value came last.
struct Case
{
    const char* name;
    const char* json;
    Pairs values; // the whole value map, in key order
    std::vector<std::pair<QString, QStringList>> multi; // keys checked, newest value first
};

// QMap iterates sorted by key, so the pairs come out in key order, matching the tables.
Pairs ToPairs(const QMap<QString, QString>& map)
{
    Pairs pairs;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        pairs.emplace_back(it.key(), it.value());
    return pairs;
}

const std::vector<Case>& FlatteningCases()
{
    // In "array of objects" the price 20 is stored last, so the value map keeps 20 and the multi
    // map lists 20 before 10. In "member order" the key "a" is visited before the outer "b", so
    // the inner b=2 goes in first, and the outer b=1 wins.
    static const std::vector<Case> cases = {
        { "catalogue description", R"({"id": 12, "name": "Sofa", "len": 1800.5, "spec": null})",
            { { "id", "12" }, { "len", "1800.5" }, { "name", "Sofa" }, { "spec", "NULL" } },
            { { "id", { "12" } }, { "len", { "1800.5" } }, { "spec", { QString() } } } },
        { "real written 1200.0 against integer 1200", R"({"real": 1200.0, "whole": 1200})",
            { { "real", "1200.0" }, { "whole", "1200" } }, {} },
        // 17 digits would give 0.10000000000000001 and 0.30000000000000004.
        { "reals keep 16 digits", R"({"a": 0.1, "b": 0.30000000000000004, "c": -0.5})",
            { { "a", "0.1" }, { "b", "0.3" }, { "c", "-0.5" } }, {} },
        // Regression: sixteen digits before the point left none after it to keep, and the
        // trimming cut past the end of the text (an exception out of the reader).
        { "sixteen digits before the point",
            R"({"a": 1944674407370955.1615, "b": -1234567890123456.0, "c": 9999999999999999})",
            { { "a", "1944674407370955.0" }, { "b", "-1234567890123456.0" },
                { "c", "9999999999999999" } },
            {} },
        { "exponent form kept whole", R"({"big": 1e20, "small": 2.5e-7})",
            { { "big", "1.000000000000000e+20" }, { "small", "2.500000000000000e-07" } }, {} },
        { "integers of every range",
            R"({"neg": -5, "zero": 0, "max": 18446744073709551615, "min": -9223372036854775808})",
            { { "max", "18446744073709551615" }, { "min", "-9223372036854775808" }, { "neg", "-5" },
                { "zero", "0" } },
            {} },
        { "booleans", R"({"t": true, "f": false})", { { "f", "false" }, { "t", "true" } }, {} },
        { "nested members stored under their own name", R"({"a": {"b": 1, "c": {"d": "deep"}}})",
            { { "b", "1" }, { "d", "deep" } }, {} },
        { "array of objects: last item wins, all kept",
            R"({"data": [{"price": 10}, {"price": 20}]})", { { "price", "20" } },
            { { "price", { "20", "10" } } } },
        { "scalars in arrays go under the empty name", R"({"tags": ["red", 2, true, null]})",
            { { "", "NULL" } }, { { "", { QString(), "true", "2", "red" } } } },
        { "root scalar", "42", { { "", "42" } }, {} },
        // Members are visited sorted by name: "a" (with its inner "b") before the outer "b".
        { "member order is sorted by name", R"({"b": 1, "a": {"b": 2}})", { { "b", "1" } },
            { { "b", { "1", "2" } } } },
        { "UTF-8 Chinese key and value", "{\"名称\": \"实木餐桌\", \"品牌\": \"木语\"}",
            { { "名称", "实木餐桌" }, { "品牌", "木语" } }, {} },
        { "comments allowed", "// description\n{\"a\": 1 /* inline */}", { { "a", "1" } }, {} },
        { "empty object", "{}", {}, {} },
    };
    return cases;
}

void CheckFlatteningTable()
{
    for (const Case& c : FlatteningCases()) {
        SCOPED_TRACE(c.name);
        JsonUtils json;
        json.parseString(QString::fromUtf8(c.json));
        EXPECT_EQ(ToPairs(json.getValueMap()), c.values);

        const QMultiMap<QString, QString> multi = json.getMultiValueMap();
        // QMultiMap::values returns a key's values most recently inserted first, which is the
        // order the table lists.
        for (const auto& [key, expected] : c.multi) {
            SCOPED_TRACE(key.toStdString());
            const QStringList got = multi.values(key);
            ASSERT_EQ(got.size(), expected.size());
            for (qsizetype i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i], expected[i]);
                // QString compares a null string equal to an empty one, so isNull is checked
                // separately to tell a JSON null from "".
                EXPECT_EQ(got[i].isNull(), expected[i].isNull());
            }
        }
        // Every value-map entry is also in the multi-value map (null texts aside).
        for (const auto& [key, value] : c.values) {
            // "NULL" entries are skipped because the multi map holds a null QString for them, not
            // that text.
            if (value != QLatin1String("NULL")) {
                EXPECT_TRUE(multi.contains(key, value)) << key.toStdString();
            }
        }
    }
}

// Collects console warnings while alive.
class WarningCatcher
{
public:
    // qInstallMessageHandler takes a plain function pointer, so messages go to a static list.
    // Creating a catcher clears that list, so only one catcher can be alive at a time.
    WarningCatcher()
    {
        s_messages.clear();
        m_previous = qInstallMessageHandler(&WarningCatcher::Handle);
    }
    // Restores whichever handler was installed before, including the default one.
    ~WarningCatcher() { qInstallMessageHandler(m_previous); }
    const QStringList& Messages() const { return s_messages; }

private:
    static void Handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        // Only warnings are kept, and no message is passed on to the previous handler.
        if (type == QtWarningMsg)
            s_messages.append(message);
    }
    static inline QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};

class JsonUtilsFileTest : public ::testing::Test
{
protected:
    // The QFile closes when it goes out of scope, so the bytes are on disk by the time the path is
    // returned.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The directory and every file written into it are removed with the fixture.
    QTemporaryDir m_dir;
};

} // namespace

TEST(JsonUtilsTest, FlattensMembersArraysAndScalars)
{
    CheckFlatteningTable();
}

TEST(JsonUtilsTest, FlattensTheSameUnderACommaDecimalLocale)
{
    const ScopedCommaLocale locale(LC_NUMERIC);
    REQUIRE_COMMA_LOCALE(locale);
    // If any formatting step used the C locale, 1800.5 would come out as "1800,5" here and the
    // table would fail.
    CheckFlatteningTable();
}

TEST(JsonUtilsTest, TextThatIsNotJsonAddsNothingAndSaysSo)
{
    struct BadCase
    {
        const char* name;
        std::string text;
    };
    const BadCase cases[] = {
        { "plain words", "not json at all" },
        { "empty text", "" },
        { "cut short", R"({"id": 12, "name": )" },
        { "html error page", "<html><body>404</body></html>" },
        { "single quotes", "{'id': 12}" },
        // The reader throws on nesting this deep instead of failing; that must not escape.
        { "nested too deeply", std::string(5000, '[') + std::string(5000, ']') },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JsonUtils json;
        // Good text is parsed first, so the test proves a failed parse leaves earlier values in
        // place rather than clearing them.
        json.parseString(R"({"kept": "yes"})");
        // The catcher starts after the good parse, so exactly one warning must come from the
        // failing text.
        WarningCatcher warnings;
        json.parseString(QString::fromStdString(c.text));
        EXPECT_EQ(ToPairs(json.getValueMap()), (Pairs { { "kept", "yes" } }));
        EXPECT_EQ(json.getMultiValueMap().size(), 1);
        ASSERT_EQ(warnings.Messages().size(), 1);
        EXPECT_TRUE(warnings.Messages().front().contains("not JSON"));
    }
}

TEST(JsonUtilsTest, FormatRealTrimsToOneDecimal)
{
    struct RealCase
    {
        double value;
        const char* expected;
    };
    // Whole values keep ".0", other values keep up to 16 significant digits, and -0.0 keeps its
    // sign. For example, 1/3 gives sixteen threes.
    const RealCase cases[] = {
        { 12.0, "12.0" },
        { 1800.5, "1800.5" },
        { 0.1, "0.1" },
        { 0.0, "0.0" },
        { -0.0, "-0.0" },
        { 123456789012.25, "123456789012.25" },
        { 1.0 / 3.0, "0.3333333333333333" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(JsonUtils::formatReal(c.value), QString::fromLatin1(c.expected));
    }
}

TEST_F(JsonUtilsFileTest, ReadsAUtf8DescriptionFile)
{
    const QString path = Write("12.json",
        QByteArray("\xEF\xBB\xBF") // byte-order mark
            + QByteArray("{\"id\": 12, \"name\": \"布艺沙发\", \"len\": 1800.5, \"spec\": null}"));
    JsonUtils json;
    json.loadFile(path);
    EXPECT_EQ(json.fileName(), path);
    EXPECT_EQ(ToPairs(json.getValueMap()),
        (Pairs {
            { "id", "12" }, { "len", "1800.5" }, { "name", "布艺沙发" }, { "spec", "NULL" } }));
}

TEST_F(JsonUtilsFileTest, SecondLoadAddsToTheFirst)
{
    JsonUtils json;
    json.loadFile(Write("a.json", R"({"name": "first", "width": 600})"));
    json.loadFile(Write("b.json", R"({"name": "second", "height": 750})"));
    EXPECT_EQ(ToPairs(json.getValueMap()),
        (Pairs { { "height", "750" }, { "name", "second" }, { "width", "600" } }));
    // A second load adds to what the first left behind. The shared key "name" keeps both values,
    // with the newest first.
    EXPECT_EQ(json.getMultiValueMap().values("name"), (QStringList { "second", "first" }));
}

TEST_F(JsonUtilsFileTest, UnreadableOrEmptyNamesAddNothingAndSaySo)
{
    struct FileCase
    {
        const char* name;
        QString path;
    };
    // Each failure leaves both maps empty, and fileName still reports the path that was asked for,
    // even an empty one.
    const FileCase cases[] = {
        { "not JSON", Write("broken.json", "id = 12") },
        { "missing file", m_dir.filePath("absent.json") },
        { "empty name", QString() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WarningCatcher warnings;
        JsonUtils json;
        json.loadFile(c.path);
        EXPECT_EQ(json.fileName(), c.path);
        EXPECT_TRUE(json.getValueMap().isEmpty());
        EXPECT_TRUE(json.getMultiValueMap().isEmpty());
        EXPECT_EQ(warnings.Messages().size(), 1);
    }
}

// Every text the fuzzer of the reader stopped on is flattened or refused: a flattened one holds
// only names the text has, each with a value in both tables.
TEST(JsonUtilsTest, FuzzRegressionInputsAreReadOrRefused)
{
    // The inputs are read from a folder found relative to this source file.
    const auto inputs = FuzzRegressionInputs(__FILE__, "json-fuzz-regressions");
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name.toStdString());
        const QString text = QString::fromUtf8(bytes);
        JsonUtils json;
        json.parseString(text);
        const QMap<QString, QString> values = json.getValueMap();
        const QMultiMap<QString, QString> all = json.getMultiValueMap();
        // A text that flattens at all fills both maps, and a refused one fills neither.
        EXPECT_EQ(values.isEmpty(), all.isEmpty());
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            // A key is either the empty name for array scalars or text that appears in the input.
            // The multi map's newest value for it must equal the value map's entry.
            EXPECT_TRUE(it.key().isEmpty() || text.contains(it.key())) << it.key().toStdString();
            EXPECT_EQ(all.value(it.key()), it.value());
        }
    }
    // The skip comes after the loop, so an empty input set reports as skipped rather than silently
    // passing.
    if (inputs.empty())
        GTEST_SKIP() << "no fuzz regression inputs";
}
