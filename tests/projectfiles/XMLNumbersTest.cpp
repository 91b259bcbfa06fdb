/*
 * Checks the number, text and path helpers behind the project XML files. FormatG6 rounds to six
 * significant digits as printf %g does, FormatExact writes the fewest digits that read back as the
 * same double, and ParseXmlDouble and ParseXmlInt accept only a whole, finite number and leave the
 * output untouched on refusal. Several cases run under a decimal-comma LC_NUMERIC to show that
 * neither writing nor reading follows the process locale. DecodeXmlText is checked on UTF-8 and
 * GB18030 bytes, and the path helpers against a working folder set in g_szCurrentPath, which the
 * last test restores.
 */
#include "projectfiles/XMLNumbers.h"

#include "core/Globals.h"
#include "support/CommaLocale.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

#include <clocale>
#include <string>

// 1234.5678 keeps six digits as 1234.57; 1234567 would need seven, so it turns to 1.23457e+06;
// 0.00001 has an exponent below -4, so it is written 1e-05 while 0.0001 is not.
TEST(XMLNumbersTest, FormatsSixSignificantDigitsLikePercentG)
{
    struct Case
    {
        double value;
        const char* expected;
    };
    const Case cases[] = {
        { 0.0, "0" },
        { 15.0, "15" },
        { -230.0, "-230" },
        { 1234.5, "1234.5" },
        { 0.5, "0.5" },
        { 400.0, "400" },
        { 1234.5678, "1234.57" },
        { 123456.0, "123456" },
        { 1234567.0, "1.23457e+06" },
        { 6.123233995736766e-17, "6.12323e-17" },
        { 0.0001, "0.0001" },
        { 0.00001, "1e-05" },
        { 10000.0, "10000" },
    };
    for (const Case& c : cases) {
        // Labels a failing case with its expected text.
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(FormatG6(c.value), c.expected);
    }
}

// Offsets along a wall read back as the very number written, in the fewest digits.
TEST(XMLNumbersTest, FormatsExactlyInTheFewestDigits)
{
    struct Case
    {
        double value;
        const char* expected;
    };
    const Case cases[] = {
        { 0.0, "0" },
        { 400.0, "400" },
        { 293.4566, "293.4566" },
        { 565.685424949238, "565.685424949238" },
        { 0.1 + 0.2, "0.30000000000000004" },
        { -230.25, "-230.25" },
        { 123456.0, "123456" },
        { 0.0001, "0.0001" },
        { 0.00001, "1e-05" },
        { 6.123233995736766e-17, "6.123233995736766e-17" },
    };
    // The comma locale is held for the whole loop, so both the writing and the parse back run
    // under it.
    const ScopedCommaLocale locale(LC_NUMERIC);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(FormatExact(c.value), c.expected);
        // The value -1.0 matches no case, so a parse that wrote nothing shows up.
        double read = -1.0;
        ASSERT_TRUE(ParseXmlDouble(FormatExact(c.value).c_str(), read));
        // The read must equal the written double exactly: 0.1 + 0.2 needs all 17 digits to come
        // back.
        EXPECT_EQ(read, c.value);
    }
}

// A process locale with a decimal comma must not leak into the file or its reading.
TEST(XMLNumbersTest, IgnoresTheProcessLocale)
{
    const ScopedCommaLocale locale(LC_NUMERIC);
    REQUIRE_COMMA_LOCALE(locale);
    EXPECT_EQ(FormatG6(1234.5), "1234.5");
    double value = 0.0;
    EXPECT_TRUE(ParseXmlDouble("0.25", value));
    EXPECT_EQ(value, 0.25);
    // The comma form is refused even though the process locale uses a comma.
    EXPECT_FALSE(ParseXmlDouble("0,25", value));
}

TEST(XMLNumbersTest, ParsesOnlyWholeFiniteNumbers)
{
    struct Case
    {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        { "15", true, 15.0 },
        { " -230 ", true, -230.0 },
        { "+2.5", true, 2.5 },
        { "6.12323e-17", true, 6.12323e-17 },
        { "1.23457e+06", true, 1234570.0 },
        { "", false, 0 },
        { "  ", false, 0 },
        { "12abc", false, 0 },
        { "abc", false, 0 },
        { "1,5", false, 0 },
        { "inf", false, 0 },
        { "nan", false, 0 },
        { "1e999", false, 0 },
        { "+-1", false, 0 },
        { "1 2", false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double value = -1.0;
        EXPECT_EQ(ParseXmlDouble(c.text, value), c.ok);
        // On refusal the value keeps -1.0, so a failing parse must not write a partial result.
        // "1e999" overflows to infinity and is refused like "inf".
        EXPECT_EQ(value, c.ok ? c.value : -1.0);
    }
    double untouched = 7.0;
    // Null text is refused, and the output keeps its 7.0.
    EXPECT_FALSE(ParseXmlDouble(nullptr, untouched));
    EXPECT_EQ(untouched, 7.0);

    int whole = 0;
    EXPECT_TRUE(ParseXmlInt("-15", whole));
    EXPECT_EQ(whole, -15);
    EXPECT_FALSE(ParseXmlInt("15.5", whole));
    // The value is out of int range. The check after it shows whole still holding -15 from the
    // earlier parse.
    EXPECT_FALSE(ParseXmlInt("99999999999", whole));
    EXPECT_EQ(whole, -15);
}

TEST(XMLNumbersTest, DecodesUtf8AndFallsBackToGB18030)
{
    const QString name = QStringLiteral("客厅地板.jpg");
    EXPECT_EQ(DecodeXmlText(name.toUtf8().constData()), name);
    QStringEncoder gb("GB18030");
    const QByteArray legacy = gb(name);
    // This guard ensures the GB18030 bytes differ from the UTF-8 ones, so the next check really
    // takes the fallback.
    ASSERT_NE(legacy, name.toUtf8());
    EXPECT_EQ(DecodeXmlText(legacy.constData()), name);
    EXPECT_EQ(DecodeXmlText(nullptr), QString());
}

TEST(XMLNumbersTest, KeepsPathsInsideTheWorkingFolder)
{
    const QString previous = g_szCurrentPath;
    // "/work/application" shares this text as a prefix but lies outside the folder, so containment
    // is judged by folder and not by string prefix.
    g_szCurrentPath = QStringLiteral("/work/app");
    struct Case
    {
        const char* raw;
        bool ok;
        const char* normalised;
    };
    const Case cases[] = {
        { "./model/1/a.3ds", true, "./model/1/a.3ds" },
        { ".\\model\\1\\a.3ds", true, "./model/1/a.3ds" },
        { "model/1/a.3ds", true, "model/1/a.3ds" },
        { "  model/a.jpg ", true, "model/a.jpg" },
        { "", true, "" },
        { "/work/app/model/a.3ds", true, "./model/a.3ds" },
        { "../secret.3ds", false, "" },
        { "model/../../x.3ds", false, "" },
        { "..\\x.3ds", false, "" },
        { "/etc/passwd", false, "" },
        { "/work/application/x.3ds", false, "" },
        { "C:\\models\\a.3ds", false, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        // The sentinel is examined only for accepted paths; refused ones may leave any value.
        QString normalised = QStringLiteral("unchanged");
        EXPECT_EQ(NormaliseProjectPath(QString::fromUtf8(c.raw), normalised), c.ok);
        if (c.ok) {
            EXPECT_EQ(normalised, QString::fromUtf8(c.normalised));
        }
    }
    EXPECT_EQ(ProjectFileLocation(QStringLiteral("./model/a.3ds")),
        QStringLiteral("/work/app/model/a.3ds"));
    EXPECT_EQ(ProjectPathForSaving(QStringLiteral("/work/app/model/a.3ds")),
        QStringLiteral("./model/a.3ds"));
    // A path that is already relative to the folder is saved as is.
    EXPECT_EQ(
        ProjectPathForSaving(QStringLiteral("./model/a.3ds")), QStringLiteral("./model/a.3ds"));
    g_szCurrentPath = previous;
}
