/*
 * Tests for DXFReader, which turns ASCII DXF text into LINE, CIRCLE and ARC entities in a
 * DXFStore. The DXFWriter helper builds the text pair by pair. Each test hands that text to
 * ParseText, or writes it to a temporary file for Parse, and then checks the store, the reader's
 * bounds, its warnings, its counts of ignored and skipped entities, and LastError. The tests pin
 * down several rules. Only the section named ENTITIES is read. A bad number drops just its entity
 * and adds a warning. A broken structure stops the reading but keeps the entities already
 * completed. Every message stays printable.
 */
#include "projectfiles/DXFReader.h"
#include "projectfiles/DXFStore.h"
#include "support/CommaLocale.h"
#include "support/FuzzRegressions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace {

// Writes ASCII DXF text: group codes right-aligned in a chosen width (as many programs pad them)
// and a chosen line end.
class DXFWriter
{
public:
    // Each setter returns the writer so calls chain; the setting applies only to pairs written
    // after it, not to text already held.
    DXFWriter& LineEnd(const char* lineEnd)
    {
        m_lineEnd = lineEnd;
        return *this;
    }
    DXFWriter& CodeWidth(int width)
    {
        m_codeWidth = width;
        return *this;
    }
    DXFWriter& Raw(const QByteArray& line)
    {
        m_text += line + m_lineEnd;
        return *this;
    }
    DXFWriter& Pair(int code, const QByteArray& value)
    {
        // The code is padded on the left to the chosen width, so code 0 at width 3 becomes "  0".
        // Width 0 leaves it bare, because rightJustified never shortens a string.
        return Raw(QByteArray::number(code).rightJustified(m_codeWidth, ' ')).Raw(value);
    }
    DXFWriter& Pair(int code, double value)
    {
        // Seventeen significant digits let every double read back to the same value, while round
        // numbers stay short: 0.0 is written as "0" and 1e3 as "1000".
        return Pair(code, QByteArray::number(value, 'g', 17));
    }
    DXFWriter& Pair(int code, const char* value) { return Pair(code, QByteArray(value)); }

    DXFWriter& Section(const char* name) { return Pair(0, "SECTION").Pair(2, name); }
    DXFWriter& EndSection() { return Pair(0, "ENDSEC"); }
    DXFWriter& Eof() { return Pair(0, "EOF"); }
    // The header carries $ACADVER, which the reader uses to choose how to decode text (see
    // TextInMessagesIsDecodedByTheFileVersion), and a point under $EXTMIN that the bounds must not
    // take in.
    DXFWriter& Header(const char* version = "AC1015")
    {
        return Section("HEADER")
            .Pair(9, "$ACADVER")
            .Pair(1, version)
            .Pair(9, "$EXTMIN")
            .Pair(10, 0.0)
            .Pair(20, 0.0)
            .EndSection();
    }

    // Twenty lines of text per LINE. The handle, layer and colour pairs come between code 0 and
    // the point codes, so the reader has to pass over codes it does not use.
    DXFWriter& Line(double x1, double y1, double x2, double y2)
    {
        return Pair(0, "LINE")
            .Pair(5, "1A")
            .Pair(8, "WALLS")
            .Pair(62, "7")
            .Pair(10, x1)
            .Pair(20, y1)
            .Pair(30, 0.0)
            .Pair(11, x2)
            .Pair(21, y2)
            .Pair(31, 0.0);
    }
    DXFWriter& Circle(double cx, double cy, double radius)
    {
        return Pair(0, "CIRCLE")
            .Pair(8, "0")
            .Pair(10, cx)
            .Pair(20, cy)
            .Pair(30, 0.0)
            .Pair(40, radius);
    }
    // The subclass marker 100 sits between the radius and the angles, as in real files, so the
    // angles do not directly follow the radius.
    DXFWriter& Arc(double cx, double cy, double radius, double start, double end)
    {
        return Pair(0, "ARC")
            .Pair(8, "DOORS")
            .Pair(10, cx)
            .Pair(20, cy)
            .Pair(30, 0.0)
            .Pair(40, radius)
            .Pair(100, "AcDbArc")
            .Pair(50, start)
            .Pair(51, end);
    }
    DXFWriter& Text(const QByteArray& text)
    {
        return Pair(0, "TEXT").Pair(8, "0").Pair(10, 1.0).Pair(20, 2.0).Pair(40, 2.5).Pair(1, text);
    }
    // A three-vertex polyline whose repeated 10/20 codes would overwrite each other if it were
    // read as a LINE; the reader must count it as ignored instead.
    DXFWriter& LwPolyline()
    {
        return Pair(0, "LWPOLYLINE")
            .Pair(90, "3")
            .Pair(70, "0")
            .Pair(10, 500.0)
            .Pair(20, 500.0)
            .Pair(10, 600.0)
            .Pair(20, 500.0)
            .Pair(10, 600.0)
            .Pair(20, 600.0);
    }

    QByteArray Data() const { return m_text; }

private:
    QByteArray m_text;
    // Defaults to a bare LF; FloorPlan and the buffer tests switch to CRLF or CR.
    QByteArray m_lineEnd = "\n";
    // Zero means codes are written without padding.
    int m_codeWidth = 0;
};

// The drawing of a typical file: three sections before the entities, a block whose LINE is not
// part of the drawing, and entities of kinds that are passed over.
DXFWriter FloorPlan(const char* lineEnd, int codeWidth)
{
    DXFWriter w;
    w.LineEnd(lineEnd).CodeWidth(codeWidth);
    // A 999 comment pair before the first section must be passed over like any other pair.
    w.Pair(999, "written by the test").Header();
    w.Section("TABLES").Pair(0, "TABLE").Pair(2, "LAYER").Pair(70, "1").Pair(0, "LAYER");
    w.Pair(2, "WALLS").Pair(70, "0").Pair(62, "7").Pair(0, "ENDTAB").EndSection();
    w.Section("BLOCKS").Pair(0, "BLOCK").Pair(2, "DOOR").Pair(10, 0.0).Pair(20, 0.0);
    // This LINE lies inside a BLOCK, far from the drawing at -900, so any leak of it into the
    // store or the bounds shows at once.
    w.Line(-900, -900, -800, -800).Pair(0, "ENDBLK").EndSection();
    w.Section("ENTITIES").Line(0, 0, 100, 0).Text("Kitchen").Circle(50, 50, 25);
    w.LwPolyline().Arc(100, 100, 10, 350, 10).EndSection().Eof();
    return w;
}

void ExpectPoint(const DXFPoint& p, double x, double y, double z = 0)
{
    EXPECT_DOUBLE_EQ(p.x, x);
    EXPECT_DOUBLE_EQ(p.y, y);
    EXPECT_DOUBLE_EQ(p.z, z);
}

// Entities of the ENTITIES section that ParseText kept, as type names.
std::string Kinds(const DXFStore& store)
{
    std::string kinds;
    for (const auto& entity : store.GetEntities())
        kinds += std::string(kinds.empty() ? "" : " ") + entity->TypeName();
    return kinds;
}

} // namespace

TEST(DXFReader, KeepsTheLinesCirclesAndArcsOfTheEntitiesSection)
{
    struct Case
    {
        const char* name;
        const char* lineEnd;
        int codeWidth;
    };
    const Case cases[] = {
        { "LF", "\n", 0 },
        { "CRLF, padded codes", "\r\n", 3 },
        { "bare CR, padded codes", "\r", 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DXFStore store;
        DXFReader reader(store);
        // The same drawing is read with three line-end styles and two code widths, so line
        // splitting and code trimming must not depend on either.
        ASSERT_TRUE(reader.ParseText(FloorPlan(c.lineEnd, c.codeWidth).Data()))
            << reader.LastError().toStdString();
        EXPECT_TRUE(reader.LastError().isEmpty());
        EXPECT_TRUE(reader.Warnings().isEmpty());

        ASSERT_EQ(Kinds(store), "LINE CIRCLE ARC");
        ASSERT_EQ(store.GetLines().size(), 1u);
        ASSERT_EQ(store.GetArcs().size(), 1u);
        const DXFLine& line = *store.GetLines()[0];
        ExpectPoint(line.GetStart(), 0, 0);
        ExpectPoint(line.GetEnd(), 100, 0);
        // The cast is sound only because the Kinds check above has put the CIRCLE at index 1.
        const auto& circle = static_cast<const DXFCircle&>(*store.GetEntities()[1]);
        ExpectPoint(circle.GetCentre(), 50, 50);
        EXPECT_DOUBLE_EQ(circle.GetRadius(), 25);
        const DXFArc& arc = *store.GetArcs()[0];
        ExpectPoint(arc.GetCentre(), 100, 100);
        EXPECT_DOUBLE_EQ(arc.GetRadius(), 10);
        EXPECT_DOUBLE_EQ(arc.GetStartAngle(), 350);
        EXPECT_DOUBLE_EQ(arc.GetEndAngle(), 10);

        const auto& ignored = reader.IgnoredEntityCounts();
        // Exactly two kinds are counted, so the LAYER table entries and the BLOCK's LINE are not
        // counted as ignored entities of the drawing.
        EXPECT_EQ(ignored.size(), 2u);
        EXPECT_EQ(ignored.count("TEXT"), 1u);
        EXPECT_EQ(ignored.count("LWPOLYLINE"), 1u);

        // The arc across 0 degrees reaches x = 110; the block's LINE at -900 is not counted.
        const DXFBounds bounds = reader.GetBounds();
        // The arc runs from 350 through 0 to 10 degrees and does not reach 90, so its highest
        // point is its end at 10 degrees, about 101.74. That is above the circle's 75, so it sets
        // maxY.
        EXPECT_DOUBLE_EQ(bounds.maxY, 100 + 10 * std::sin(10 * M_PI / 180));
        EXPECT_DOUBLE_EQ(bounds.minX, 0);
        EXPECT_DOUBLE_EQ(bounds.minY, 0);
        // The arc passes 0 degrees at x = 100 + 10 = 110, which is more than the line's end at
        // 100, so the bounds must follow the arc's sweep and not only its end points.
        EXPECT_DOUBLE_EQ(bounds.maxX, 110);
    }
}

TEST(DXFReader, BoundsOfALineAndACircle)
{
    DXFStore store;
    DXFReader reader(store);
    DXFWriter w;
    w.Header().Section("ENTITIES").Line(0, 0, 100, 0).Circle(50, 50, 25).EndSection().Eof();
    ASSERT_TRUE(reader.ParseText(w.Data()));
    ASSERT_EQ(Kinds(store), "LINE CIRCLE");
    EXPECT_TRUE(store.GetArcs().empty());
    const DXFBounds bounds = reader.GetBounds();
    // The circle reaches y = 50 + 25 = 75, while its x range of 25 to 75 lies within the line's 0
    // to 100, so the line gives minX, maxX and minY.
    EXPECT_DOUBLE_EQ(bounds.maxY, 75);
    EXPECT_DOUBLE_EQ(bounds.minX, 0);
    EXPECT_DOUBLE_EQ(bounds.minY, 0);
    EXPECT_DOUBLE_EQ(bounds.maxX, 100);

    // All negative coordinates give negative maxima; an empty store gives empty bounds.
    w = DXFWriter();
    w.Section("ENTITIES").Line(-10, -20, -30, -40).EndSection().Eof();
    // The same reader and store are used again; ParseText replaces the earlier contents, so these
    // bounds come from the new line alone.
    ASSERT_TRUE(reader.ParseText(w.Data()));
    // Both points are negative, so the maxima are the larger coordinates, -10 and -20, and not
    // zero.
    EXPECT_DOUBLE_EQ(reader.GetBounds().maxX, -10);
    EXPECT_DOUBLE_EQ(reader.GetBounds().maxY, -20);
    w = DXFWriter();
    w.Header().Eof();
    ASSERT_TRUE(reader.ParseText(w.Data()));
    EXPECT_TRUE(store.IsEmpty());
    // A file with a header but no entities reads without error and leaves both the store and the
    // bounds empty.
    EXPECT_TRUE(reader.GetBounds().IsEmpty());
}

TEST(DXFReader, MissingValuesKeepTheirDefaults)
{
    DXFStore store;
    DXFReader reader(store);
    DXFWriter w;
    w.Section("ENTITIES");
    w.Pair(0, "LINE").Pair(10, 1.0).Pair(20, 2.0).Pair(30, 3.0);
    w.Pair(0, "CIRCLE").Pair(10, 4.0).Pair(20, 5.0);
    w.EndSection().Eof();
    // The LINE has no end codes and the CIRCLE has no code 40, yet neither is refused. The end
    // stays at the origin and the radius stays at 1.
    ASSERT_TRUE(reader.ParseText(w.Data()));
    ASSERT_EQ(Kinds(store), "LINE CIRCLE");
    ExpectPoint(store.GetLines()[0]->GetStart(), 1, 2, 3);
    ExpectPoint(store.GetLines()[0]->GetEnd(), 0, 0, 0);
    EXPECT_DOUBLE_EQ(static_cast<const DXFCircle&>(*store.GetEntities()[1]).GetRadius(), 1.0);
}

// Regression: an entity without group code 10 read on into the next entity to find one.
TEST(DXFReader, AnEntityEndsAtTheNextCodeZero)
{
    DXFStore store;
    DXFReader reader(store);
    DXFWriter w;
    w.Section("ENTITIES").Pair(0, "LINE").Pair(8, "0").Pair(11, 7.0).Pair(21, 8.0);
    w.Circle(1, 2, 3).Arc(4, 5, 6, 0, 90).EndSection().Eof();
    ASSERT_TRUE(reader.ParseText(w.Data()));
    ASSERT_EQ(Kinds(store), "LINE CIRCLE ARC");
    // The start stays at the origin; it is not filled from the 10/20 of the following CIRCLE.
    ExpectPoint(store.GetLines()[0]->GetStart(), 0, 0);
    ExpectPoint(store.GetLines()[0]->GetEnd(), 7, 8);
    EXPECT_EQ(store.GetEntities()[1]->SourceLine(), 13);
}

// Regression: any pair "2 ENTITIES" started the entity section, such as a block of that name.
TEST(DXFReader, OnlyTheSectionNamedEntitiesIsRead)
{
    DXFStore store;
    DXFReader reader(store);
    DXFWriter w;
    // A BLOCK named ENTITIES inside BLOCKS gives a "2 ENTITIES" pair that must not open the entity
    // section.
    w.Section("BLOCKS").Pair(0, "BLOCK").Pair(2, "ENTITIES").Line(1, 1, 2, 2).Pair(0, "ENDBLK");
    w.EndSection().Section("ENTITIES").Circle(0, 0, 1).EndSection().Eof();
    ASSERT_TRUE(reader.ParseText(w.Data()));
    EXPECT_EQ(Kinds(store), "CIRCLE");
}

TEST(DXFReader, BlanksAroundCodesAndValuesAndBlankLinesAreAccepted)
{
    DXFStore store;
    DXFReader reader(store);
    // Blank lines, tabs and spaces around codes and values, a stray CR before a blank line, a
    // leading plus, an exponent ("+3e1" is 30) and a bare leading point (".5") all read as
    // numbers.
    const QByteArray text = "  0 \nSECTION  \n\n\n 2\n\tENTITIES\t\n0\n  LINE\n 10\n  1.5 \n"
                            "20\n-2\r\n\n 11  \n+3e1\n 21\n.5\n0\nENDSEC\n0\nEOF";
    ASSERT_TRUE(reader.ParseText(text)) << reader.LastError().toStdString();
    ASSERT_EQ(Kinds(store), "LINE");
    ExpectPoint(store.GetLines()[0]->GetStart(), 1.5, -2);
    ExpectPoint(store.GetLines()[0]->GetEnd(), 30, 0.5);
}

TEST(DXFReader, ReadPairCountsLinesAndBytes)
{
    DXFReader reader;
    reader.SetText("  0\r\nSECTION\r\n\r\n  2\nHEADER \n999\n\n");
    DXFPair pair;
    ASSERT_EQ(reader.ReadPair(pair), DXFReader::PairStatus::Read);
    EXPECT_EQ(pair.code, 0);
    EXPECT_EQ(pair.value, "SECTION");
    EXPECT_EQ(pair.line, 1);
    // The two lines of the first pair, "  0\r\n" and "SECTION\r\n", take 5 + 9 = 14 bytes, so
    // Position counts bytes consumed, line ends included.
    EXPECT_EQ(reader.Position(), 14);
    ASSERT_EQ(reader.ReadPair(pair), DXFReader::PairStatus::Read);
    EXPECT_EQ(pair.code, 2);
    EXPECT_EQ(pair.value, "HEADER");
    EXPECT_EQ(pair.line, 4);
    EXPECT_EQ(reader.LineNumber(), 5);
    // An empty value is a value.
    ASSERT_EQ(reader.ReadPair(pair), DXFReader::PairStatus::Read);
    EXPECT_EQ(pair.code, 999);
    EXPECT_EQ(pair.value, "");
    EXPECT_EQ(reader.ReadPair(pair), DXFReader::PairStatus::EndOfText);
}

// The error of one reading does not stop pair reading over a new text.
TEST(DXFReader, PairReadingStartsAfreshAfterAFailedReading)
{
    DXFStore store;
    DXFReader reader(store);
    // "X" where a code should follow the ENTITIES name makes this reading fail and leaves an error
    // behind.
    EXPECT_FALSE(reader.ParseText("0\nSECTION\n2\nENTITIES\nX\n"));
    // SetText starts a new text, clears the earlier error and resets the read position.
    reader.SetText("0\nEOF\n");
    EXPECT_TRUE(reader.LastError().isEmpty());
    DXFPair pair;
    ASSERT_EQ(reader.ReadPair(pair), DXFReader::PairStatus::Read);
    EXPECT_EQ(pair.value, "EOF");
    EXPECT_EQ(reader.ReadPair(pair), DXFReader::PairStatus::EndOfText);
}

TEST(DXFReader, BrokenStructureStopsTheReadingAndKeepsWhatWasCompleted)
{
    // A complete LINE (24 lines of text), then a TEXT that ends it.
    const QByteArray before
        = DXFWriter().Section("ENTITIES").Line(0, 0, 1, 1).Pair(0, "TEXT").Pair(1, "x").Data();
    struct Case
    {
        const char* name;
        QByteArray tail;
        const char* errorPart;
    };
    const Case cases[] = {
        { "text instead of a code", "X0\nLINE\n", "\"X0\" is not a group code" },
        { "negative code", "-1\nLINE\n", "\"-1\" is not a group code" },
        { "code above 1071", "1072\nLINE\n", "\"1072\" is not a group code" },
        { "fractional code", "0.5\nLINE\n", "\"0.5\" is not a group code" },
        { "code without value", "0\n", "value is missing" },
        { "cut inside an entity", "0\nCIRCLE\n10\n5\n20\n", "the CIRCLE begun on line 29" },
        { "no ENDSEC", "0\nCIRCLE\n10\n5\n40\n1\n", "ends inside the ENTITIES section" },
        { "line over the bound",
            "0\nTEXT\n1\n" + QByteArray(DXFReader::kMaxLineLength + 1, 'a') + "\n",
            "line 32 has 65537 characters" },
        { "code line over the bound",
            QByteArray(DXFReader::kMaxLineLength - 5, ' ') + "     0\nCIRCLE\n",
            "line 29 has 65537 characters" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DXFStore store;
        DXFReader reader(store);
        EXPECT_FALSE(reader.ParseText(before + c.tail));
        EXPECT_EQ(Kinds(store), "LINE");
        EXPECT_NE(reader.LastError().indexOf(QLatin1String(c.errorPart)), -1)
            << reader.LastError().toStdString();
    }

    // A line at the bound is still a line.
    DXFStore store;
    DXFReader reader(store);
    // A line of exactly kMaxLineLength characters is accepted, so the limit allows equality.
    EXPECT_TRUE(reader.ParseText(before + "0\nTEXT\n1\n" + QByteArray(DXFReader::kMaxLineLength, 'a')
        + "\n0\nENDSEC\n0\nEOF\n"));
}

TEST(DXFReader, EveryCutOfAFileReadsWithoutHarm)
{
    const QByteArray full = FloorPlan("\r\n", 3).Data();
    const qsizetype entitiesStart = full.indexOf("ENTITIES");
    // The six letters of the last "ENDSEC" are added, so entitiesEnd is the first byte after the
    // section is closed.
    const qsizetype entitiesEnd = full.lastIndexOf("ENDSEC") + 6;
    std::size_t lastCount = 0;
    DXFStore store;
    DXFReader reader(store);
    // Every prefix of the file is read, from zero bytes to the whole, by one reader over one
    // store, which each reading replaces.
    for (qsizetype length = 0; length <= full.size(); ++length) {
        SCOPED_TRACE(length);
        const bool read = reader.ParseText(full.left(length));
        // A reading returns true exactly when it leaves no error.
        EXPECT_EQ(read, reader.LastError().isEmpty());
        // A prefix that ends after the section name and before its ENDSEC leaves the section open
        // and must fail.
        if (length > entitiesStart && length < entitiesEnd) {
            EXPECT_FALSE(read);
        }
        // Longer prefixes complete at least as many entities, so the count never falls and never
        // passes the three drawing entities.
        EXPECT_GE(store.Size(), lastCount);
        EXPECT_LE(store.Size(), 3u);
        lastCount = store.Size();
    }
    EXPECT_TRUE(reader.ParseText(full));
    EXPECT_EQ(store.Size(), 3u);
}

// A file cut short outside the entities is reported too, even when nothing was lost.
TEST(DXFReader, TextEndingInsideAnySectionIsReported)
{
    DXFStore store;
    DXFReader reader(store);
    DXFWriter w;
    // The text stops within OBJECTS. The LINE already completed in ENTITIES is kept, but the
    // reading still fails.
    w.Section("ENTITIES").Line(0, 0, 1, 1).EndSection().Section("OBJECTS").Pair(0, "DICTIONARY");
    EXPECT_FALSE(reader.ParseText(w.Data()));
    EXPECT_EQ(Kinds(store), "LINE");
    EXPECT_NE(reader.LastError().indexOf(QLatin1String("inside the OBJECTS section")), -1)
        << reader.LastError().toStdString();

    // Without its EOF marker, a file whose sections are all closed is whole.
    w = DXFWriter();
    w.Section("ENTITIES").Line(0, 0, 1, 1).EndSection();
    EXPECT_TRUE(reader.ParseText(w.Data()));
    EXPECT_EQ(Kinds(store), "LINE");
}

TEST(DXFReader, EntitiesWithBadNumbersAreLeftOut)
{
    struct Case
    {
        const char* name;
        QByteArray value;
    };
    const Case cases[] = {
        { "word", "abc" },
        { "trailing text", "1.5abc" },
        { "decimal comma", "1,5" },
        { "infinity", "inf" },
        { "not a number", "nan" },
        { "overflow", "1e400" },
        { "empty", "" },
        { "hexadecimal", "0x10" },
        { "two signs", "+-1" },
        { "beyond the coordinate limit", "1e13" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DXFStore store;
        DXFReader reader(store);
        DXFWriter w;
        w.Section("ENTITIES").Line(0, 0, 1, 1);
        // The second LINE carries the bad value in code 20. The first LINE and the CIRCLE around
        // it must read normally.
        w.Pair(0, "LINE").Pair(10, 1.0).Pair(20, c.value).Pair(11, 2.0).Pair(21, 2.0);
        w.Circle(5, 5, 1).EndSection().Eof();
        EXPECT_TRUE(reader.ParseText(w.Data())) << reader.LastError().toStdString();
        EXPECT_EQ(Kinds(store), "LINE CIRCLE");
        EXPECT_EQ(reader.SkippedEntityCount(), 1);
        ASSERT_EQ(reader.Warnings().size(), 1);
        EXPECT_NE(reader.Warnings()[0].indexOf(QLatin1String("LINE begun on line 25")), -1)
            << reader.Warnings()[0].toStdString();
    }
}

TEST(DXFReader, CirclesNeedAUsableRadiusAndAPlanNormal)
{
    DXFStore store;
    DXFReader reader(store);
    DXFWriter w;
    // Four circles go in and only one comes out: a negative radius, a radius of 1e13, a zero
    // radius, and a radius of 1 with the normal (1, 0, 0).
    w.Section("ENTITIES").Circle(1, 1, -2).Circle(1, 1, 1e13).Circle(1, 1, 0);
    // A circle standing upright cannot be shown in the plan.
    w.Circle(1, 1, 1).Pair(210, 1.0).Pair(220, 0.0).Pair(230, 0.0);
    w.EndSection().Eof();
    ASSERT_TRUE(reader.ParseText(w.Data()));
    EXPECT_EQ(Kinds(store), "CIRCLE");
    EXPECT_EQ(reader.SkippedEntityCount(), 3);
    EXPECT_EQ(reader.Warnings().size(), 3);
}

// Regression: circles and arcs with a downward normal (mirrored door swings) were drawn on the
// wrong side, as their own x axis points the other way.
TEST(DXFReader, DownwardNormalMirrorsCirclesAndArcs)
{
    DXFStore store;
    DXFReader reader(store);
    DXFWriter w;
    w.Section("ENTITIES");
    // With the normal (0, 0, -1) the arc's x axis is reversed. The centre x of 10 becomes -10, and
    // the sweep of 0 to 90 becomes 180 - 90 = 90 to 180 - 0 = 180.
    w.Arc(10, 5, 2, 0, 90).Pair(210, 0.0).Pair(220, 0.0).Pair(230, -1.0);
    // Only code 230 is given; the circle is still mirrored, so the missing x and y of the normal
    // count as zero.
    w.Circle(10, 5, 2).Pair(230, -1.0);
    // An explicit upward normal leaves the arc as written.
    w.Arc(10, 5, 2, 0, 90).Pair(230, 1.0);
    w.EndSection().Eof();
    ASSERT_TRUE(reader.ParseText(w.Data()));
    ASSERT_EQ(Kinds(store), "ARC CIRCLE ARC");
    const DXFArc& mirrored = *store.GetArcs()[0];
    ExpectPoint(mirrored.GetCentre(), -10, 5);
    EXPECT_DOUBLE_EQ(mirrored.GetStartAngle(), 90);
    EXPECT_DOUBLE_EQ(mirrored.GetEndAngle(), 180);
    ExpectPoint(static_cast<const DXFCircle&>(*store.GetEntities()[1]).GetCentre(), -10, 5);
    ExpectPoint(store.GetArcs()[1]->GetCentre(), 10, 5);
}

// Regression: numbers were read with the C library under the process locale, where a German
// locale stopped "1.5" at the point.
TEST(DXFReader, NumbersDoNotDependOnTheLocale)
{
    DXFStore store;
    DXFReader reader(store);
    DXFWriter w;
    w.Section("ENTITIES").Pair(0, "LINE").Pair(10, "1.5").Pair(20, "2.25").EndSection().Eof();
    bool read = false;
    {
        // Only ParseText runs inside this block, so it alone sees the comma-decimal locale, and
        // the checks after the block use the usual one.
        const ScopedCommaLocale locale(LC_ALL);
        REQUIRE_COMMA_LOCALE(locale);
        read = reader.ParseText(w.Data());
    }
    ASSERT_TRUE(read);
    ASSERT_EQ(Kinds(store), "LINE");
    ExpectPoint(store.GetLines()[0]->GetStart(), 1.5, 2.25);
}

TEST(DXFReader, TooManyEntitiesStopTheReading)
{
    DXFStore store;
    DXFReader reader(store);
    // The cap of two entities turns the third entity, the ARC, into a reading error, while the two
    // entities before it stay in the store.
    reader.SetMaxEntities(2);
    DXFWriter w;
    w.Section("ENTITIES").Line(0, 0, 1, 1).Circle(1, 1, 1).Arc(1, 1, 1, 0, 90).EndSection().Eof();
    EXPECT_FALSE(reader.ParseText(w.Data()));
    EXPECT_EQ(Kinds(store), "LINE CIRCLE");
    EXPECT_NE(reader.LastError().indexOf(QLatin1String("more than 2")), -1);
}

TEST(DXFReader, TextInMessagesIsDecodedByTheFileVersion)
{
    struct Case
    {
        const char* name;
        const char* version;
        QByteArray value;
    };
    // The same quoted text in two byte forms. The version in the header decides whether it is read
    // through a code page or as UTF-8.
    const Case cases[] = {
        { "code page (GB18030)", "AC1015", "\xCA\xAE\xC3\xD7" },
        { "UTF-8", "AC1021", "\xE5\x8D\x81\xE7\xB1\xB3" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DXFStore store;
        DXFReader reader(store);
        DXFWriter w;
        // A CIRCLE whose radius is text. The warning that drops it quotes the value, which shows
        // how it was decoded.
        w.Header(c.version).Section("ENTITIES").Pair(0, "CIRCLE").Pair(40, c.value);
        w.EndSection().Eof();
        ASSERT_TRUE(reader.ParseText(w.Data()));
        ASSERT_EQ(reader.Warnings().size(), 1);
        EXPECT_NE(reader.Warnings()[0].indexOf(QStringLiteral("\"十米\"")), -1)
            << reader.Warnings()[0].toStdString();
    }
}

// Every character of a text is one a message box or a console can print.
bool AllPrintable(const QString& text)
{
    for (const char32_t c : text.toUcs4()) {
        // A replacement character is what a failed decoding leaves behind, so it counts as
        // unprintable like any control character.
        if (c == QChar::ReplacementCharacter || !QChar::isPrint(c))
            return false;
    }
    return true;
}

// Every byte value, several times over, in an order without line structure.
QByteArray Garbage()
{
    QByteArray bytes;
    unsigned state = 12345;
    for (int i = 0; i < 4096; ++i) {
        // The fixed seed makes the same noise on every run. Bits 16 to 23 of each state give one
        // byte.
        state = state * 1103515245u + 12345u;
        bytes.append(char((state >> 16) & 0xff));
    }
    return bytes;
}

TEST(DXFReader, FilesThatAreNotAsciiDxfAreRefused)
{
    struct Case
    {
        const char* name;
        QByteArray text;
        const char* errorPart;
        DXFReader::Failure failure;
    };
    const Case cases[] = {
        { "empty", "", "no DXF group codes", DXFReader::Failure::NotDxf },
        { "blank lines", "\n \r\n\t\n", "no DXF group codes", DXFReader::Failure::NotDxf },
        { "binary DXF", QByteArray("AutoCAD Binary DXF\r\n\x1a\0\0\0", 24), "binary DXF",
            DXFReader::Failure::Binary },
        { "picture", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
            "line 1 is not a group code: it holds bytes that are not text",
            DXFReader::Failure::NotDxf },
        { "noise", Garbage(), "not a DXF text", DXFReader::Failure::NotDxf },
        { "control bytes", QByteArray("\x01\x02\x1b[2J\x07\n0\n", 9),
            "bytes that are not text", DXFReader::Failure::NotDxf },
        { "a letter", "Hello\n", "line 1: \"Hello\" is not a group code", DXFReader::Failure::NotDxf },
        { "one over-long line", QByteArray(DXFReader::kMaxLineLength + 10, 'q'), "not a DXF text",
            DXFReader::Failure::NotDxf },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DXFStore store;
        DXFReader reader(store);
        EXPECT_FALSE(reader.ParseText(c.text));
        // A refused file adds nothing to the store, and LastFailure names the kind of refusal.
        EXPECT_TRUE(store.IsEmpty());
        EXPECT_EQ(reader.LastFailure(), c.failure);
        EXPECT_NE(reader.LastError().indexOf(QLatin1String(c.errorPart)), -1)
            << reader.LastError().toStdString();
        // Regression: the bytes of the file were echoed into the message as they were.
        EXPECT_TRUE(AllPrintable(reader.LastError())) << reader.LastError().toStdString();
    }
}

// Regression: values and entity names quoted from a file carried its control bytes and broken
// multi-byte sequences into warnings.
TEST(DXFReader, QuotedValuesAreShownPrintable)
{
    DXFWriter w;
    // The ESC byte in the value must be shown as "?" while the printable "[31m" after it is kept,
    // so the warning holds "1?[31m".
    w.Section("ENTITIES").Pair(0, "LINE").Pair(10, QByteArray("1\x1b[31m\x7f\xff\xfe", 9));
    w.Pair(0, QByteArray("TR\x01\x02" "CE", 6)).Circle(0, 0, 1).EndSection().Eof();
    DXFStore store;
    DXFReader reader(store);
    ASSERT_TRUE(reader.ParseText(w.Data())) << reader.LastError().toStdString();
    EXPECT_EQ(Kinds(store), "CIRCLE");
    ASSERT_EQ(reader.Warnings().size(), 1);
    EXPECT_TRUE(AllPrintable(reader.Warnings()[0])) << reader.Warnings()[0].toStdString();
    EXPECT_NE(reader.Warnings()[0].indexOf(QLatin1String("\"1?[31m")), -1)
        << reader.Warnings()[0].toStdString();
    ASSERT_EQ(reader.IgnoredEntityCounts().size(), 1u);
    EXPECT_EQ(reader.Decode(reader.IgnoredEntityCounts().begin()->first), QStringLiteral("TR??CE"));
}

// Regression: the first line longer than 255 characters stopped the reading, though files of
// version AC1021 and later may have longer ones (a georeferenced drawing's coordinate system).
TEST(DXFReader, LongLinesOfLaterVersionsAreRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The lengths run from just past 255 up to the line limit itself, which the reader must still
    // accept.
    const int lengths[] = { 256, 4000, 300000 / 5, DXFReader::kMaxLineLength };
    for (const int length : lengths) {
        SCOPED_TRACE(length);
        QByteArray value(length, 'x');
        value.replace(0, 12, "<?xml ver=1>");
        DXFWriter w;
        // The long value appears twice: as code 301 of a GEODATA object and as extended data
        // (codes 1001 and 1000) on the LINE.
        w.LineEnd("\r\n").Header("AC1032").Section("OBJECTS").Pair(0, "GEODATA").Pair(301, value);
        w.EndSection().Section("ENTITIES").Line(0, 0, 10, 0).Pair(1001, "ACAD").Pair(1000, value);
        w.Circle(5, 5, 2).EndSection().Eof();

        DXFStore fromText;
        DXFReader textReader(fromText);
        EXPECT_TRUE(textReader.ParseText(w.Data())) << textReader.LastError().toStdString();
        EXPECT_EQ(Kinds(fromText), "LINE CIRCLE");

        // From a file the long lines cross the ends of the read buffer.
        const QString path = dir.filePath("geo.dxf");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The blank lines are skipped before the first code. They push the drawing about 1000
        // bytes short of the first buffer end, so the long lines cross it.
        file.write(QByteArray(DXFReader::kChunkBytes - 1000, '\n') + w.Data());
        file.close();
        DXFStore fromFile;
        DXFReader fileReader(fromFile);
        EXPECT_TRUE(fileReader.Parse(path)) << fileReader.LastError().toStdString();
        EXPECT_EQ(Kinds(fromFile), "LINE CIRCLE");
    }
}

TEST(DXFReader, ParseReplacesTheStoreAndReportsFilesItCannotOpen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("plan.dxf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(FloorPlan("\r\n", 3).Data());
    file.close();

    DXFStore store;
    DXFReader reader(store);
    ASSERT_TRUE(reader.Parse(path));
    EXPECT_EQ(store.Size(), 3u);
    // A second Parse over the same store still leaves three entities, so reading replaces the
    // store instead of adding to it.
    ASSERT_TRUE(reader.Parse(path));
    EXPECT_EQ(store.Size(), 3u);

    const QString missing = dir.filePath("missing.dxf");
    EXPECT_FALSE(reader.Parse(missing));
    // A file that cannot be opened also empties the store, and the error message begins with the
    // path.
    EXPECT_TRUE(store.IsEmpty());
    EXPECT_TRUE(reader.LastError().startsWith(missing)) << reader.LastError().toStdString();
}

TEST(DXFReader, TheProcessWideStoreIsTheDefault)
{
    DXFReader reader;
    // The two writers' texts are simply joined into one drawing.
    ASSERT_TRUE(reader.ParseText(DXFWriter().Section("ENTITIES").Line(0, 0, 1, 1).Data()
        + DXFWriter().EndSection().Eof().Data()));
    EXPECT_EQ(DXFStore::Instance().Size(), 1u);
    // The process-wide store is cleared so no later test sees this LINE.
    DXFStore::Instance().Clear();
}

// A file is read through a buffer refilled on the way; lines cut by its end (a CR and its LF
// apart, a number in two halves) read as in one piece, and faults past the first buffer are found.
TEST(DXFReader, FilesReadAcrossBufferRefillsAsTextInMemory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    DXFWriter body;
    body.LineEnd("\r\n").CodeWidth(3).Section("ENTITIES");
    // About 2.5 buffers of entities.
    const int entities = static_cast<int>(DXFReader::kChunkBytes * 5 / 2 / 150);
    for (int i = 0; i < entities; ++i) {
        // Every third entity is an arc, so both kinds of entity cross buffer ends.
        if (i % 3 == 2)
            body.Arc(i, -i, 1.25, 10, 200);
        else
            body.Line(i * 0.5, i, -i, 1e3 + i);
    }
    const QByteArray complete = body.EndSection().Eof().Data();
    // A 999 comment whose line is 45 characters past the limit.
    const QByteArray longLine = "999\r\n" + QByteArray(DXFReader::kMaxLineLength + 45, 'a') + "\r\n";

    struct Case
    {
        const char* name;
        QByteArray text;
        bool read;
        const char* errorPart;
    };
    const Case cases[] = {
        { "complete", complete, true, "" },
        { "cut in the second buffer", complete.left(DXFReader::kChunkBytes + 4321), false,
            "ends inside the ENTITIES section" },
        { "over-long line in the second buffer",
            complete.left(complete.indexOf("  0\r\nLINE", DXFReader::kChunkBytes + 100)) + longLine
                + complete.mid(complete.indexOf("  0\r\nLINE", DXFReader::kChunkBytes + 100)),
            false, "characters, more than the 65536" },
    };
    for (const Case& c : cases) {
        // Shifting the text moves every buffer end to another place in its line.
        for (int shift = 0; shift < 24; shift += 5) {
            SCOPED_TRACE(std::string(c.name) + ", shifted by " + std::to_string(shift));
            // The shift text is a comment line of 0 to 20 letters, which moves every later byte
            // without changing what is read.
            const QByteArray text = "999\r\n" + QByteArray(shift, 'x') + "\r\n" + c.text;
            const QString path = dir.filePath("big.dxf");
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
            file.close();

            DXFStore fromText;
            DXFReader textReader(fromText);
            DXFStore fromFile;
            DXFReader fileReader(fromFile);
            // The file and the in-memory text must agree on success or failure, and when they
            // fail, the file's message must hold the expected part.
            EXPECT_EQ(textReader.ParseText(text), c.read);
            EXPECT_EQ(fileReader.Parse(path), c.read);
            EXPECT_NE(fileReader.LastError().indexOf(QLatin1String(c.errorPart)), -1)
                << fileReader.LastError().toStdString();
            // Entity by entity, both readings must give the same count, bounds and source lines,
            // so no refill loses or shifts a line.
            ASSERT_EQ(fromFile.Size(), fromText.Size());
            if (c.read) {
                EXPECT_EQ(fromFile.Size(), static_cast<std::size_t>(entities));
            }
            // Even the failing cases keep the entities completed in the first buffer.
            EXPECT_GT(fromFile.Size(), 0u);
            for (std::size_t i = 0; i < fromFile.Size(); ++i) {
                const DXFBounds a = fromFile.GetEntities()[i]->GetBounds();
                const DXFBounds b = fromText.GetEntities()[i]->GetBounds();
                ASSERT_EQ(a.minX, b.minX) << i;
                ASSERT_EQ(a.maxY, b.maxY) << i;
                ASSERT_EQ(fromFile.GetEntities()[i]->SourceLine(),
                    fromText.GetEntities()[i]->SourceLine());
            }
        }
    }
}

TEST(DXFReader, SharedTestFilesAreReadWithoutHarm)
{
    // The folder comes from the build; without it the test is skipped rather than failed.
    const QString folder = QStringLiteral(WENDMOOR_TESTDATA_DIR) + "/dxf";
    if (!QFileInfo::exists(folder))
        GTEST_SKIP() << "shared DXF test files not found at " << folder.toStdString();

    // Counts of the ENTITIES sections, checked by hand; none of these files draws circles or arcs.
    struct Case
    {
        const char* file;
        std::size_t lines;
        const char* ignoredKind;
        int ignoredCount;
    };
    const Case cases[] = {
        { "lineTest.dxf", 1, "3DFACE", 2 },
        { "PinkEggFromLW.dxf", 0, "3DFACE", 288 },
        { "issue_2229.dxf", 0, "VERTEX", 2058 },
        { "points.dxf", 0, "POINT", 2 },
        { "wuson.dxf", 0, "INSERT", 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = folder + "/" + c.file;
        if (!QFileInfo::exists(path)) {
            ADD_FAILURE() << "missing " << path.toStdString();
            continue;
        }
        DXFStore store;
        DXFReader reader(store);
        EXPECT_TRUE(reader.Parse(path)) << reader.LastError().toStdString();
        EXPECT_EQ(store.Size(), c.lines);
        EXPECT_EQ(store.GetLines().size(), c.lines);
        // IgnoredEntityCounts is looked up by kind; each of these files must list its kind with
        // the exact count.
        const auto ignored = reader.IgnoredEntityCounts().find(c.ignoredKind);
        ASSERT_NE(ignored, reader.IgnoredEntityCounts().end());
        EXPECT_EQ(ignored->second, c.ignoredCount);
        if (std::string(c.file) == "lineTest.dxf") {
            // The one LINE of lineTest.dxf runs from (0, -0.5, 0.5) to (0, 0.5, -0.5), so z is
            // read and kept.
            ExpectPoint(store.GetLines()[0]->GetStart(), 0, -0.5, 0.5);
            ExpectPoint(store.GetLines()[0]->GetEnd(), 0, 0.5, -0.5);
        }
    }

    // Every file of the folder, known or not, reads without crashing.
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files)) {
        SCOPED_TRACE(info.fileName().toStdString());
        DXFStore store;
        DXFReader reader(store);
        reader.Parse(info.filePath());
        // Beyond not crashing, each file in the folder must also read without any error.
        EXPECT_EQ(reader.LastError().isEmpty(), true) << reader.LastError().toStdString();
    }
}

// Every drawing the fuzzer of the reader stopped on is read or refused, and a read one has a
// finite frame.
TEST(DXFReaderTest, FuzzRegressionInputsAreReadOrRefused)
{
    // Each input is a name with its bytes. A refused input must leave an error, and a read one
    // must have finite bounds when they are not empty.
    const auto inputs = FuzzRegressionInputs(__FILE__, "dxf-fuzz-regressions");
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name.toStdString());
        DXFStore store;
        DXFReader reader(store);
        if (!reader.ParseText(bytes)) {
            EXPECT_FALSE(reader.LastError().isEmpty());
            continue;
        }
        const DXFBounds bounds = reader.GetBounds();
        if (!bounds.IsEmpty()) {
            for (double v : { bounds.minX, bounds.minY, bounds.maxX, bounds.maxY })
                EXPECT_TRUE(std::isfinite(v));
        }
    }
    // The skip comes after the loop, so an empty set of inputs is reported as skipped rather than
    // as passed.
    if (inputs.empty())
        GTEST_SKIP() << "no fuzz regression inputs";
}
