/*
 * Tests SplitProjectText, which scans a project XML text and cuts it into two texts. One holds the
 * root's furniture children and the other holds every other child, each under a copy of the root
 * and its attributes. Read parses a text with tinyxml2 and sorts the root's children into
 * RootChildren as compact printed strings, so the halves can be compared with the whole element by
 * element. The tests check that a cut reproduces the whole, that doubtful texts are left uncut,
 * and that ParseXMLProjectParts fails exactly as ParseXMLProjectFile does. Random and fuzz-found
 * texts are checked the same way.
 */
#include "projectfiles/ProjectTextSplit.h"

#include "projectfiles/XMLStrategy.h"
#include "projectfiles/XMLTestSupport.h"
#include "support/FuzzRegressions.h"

#include <tinyxml2.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace XMLTest;

namespace {

struct RootChildren
{
    // Collected as "name=value;" in document order, so both halves must repeat the root's
    // attributes in the same order.
    std::string rootAttributes;
    std::vector<std::string> walls; // every child but the furniture, printed, in order
    std::vector<std::string> furniture;
};

std::string Print(const tinyxml2::XMLNode& node)
{
    // Compact printing adds no indentation or newlines, so the same element prints identically
    // whether it came from the whole text or from a half.
    tinyxml2::XMLPrinter printer(nullptr, true);
    node.Accept(&printer);
    return printer.CStr();
}

bool Read(const QByteArray& text, RootChildren& children)
{
    tinyxml2::XMLDocument document;
    // Parses with an explicit length, and returns false before touching children when the text
    // does not parse.
    if (document.Parse(text.constData(), size_t(text.size())) != tinyxml2::XML_SUCCESS)
        return false;
    const tinyxml2::XMLElement* root = document.RootElement();
    for (const auto* a = root->FirstAttribute(); a; a = a->Next())
        children.rootAttributes += std::string(a->Name()) + '=' + a->Value() + ';';
    for (const auto* child = root->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        // Only an exact "Furniture" name goes to the furniture list. "FurnitureSet" or a nested
        // Furniture stays with its parent in walls.
        auto& list
            = std::string(child->Name()) == "Furniture" ? children.furniture : children.walls;
        list.push_back(Print(*child));
    }
    return true;
}

// The smallest furniture element, shared by the case tables.
const char kFurniture[] = "<Furniture><width>1</width></Furniture>";

// When the scan cuts the text, the halves parse exactly when the whole does, and then hold the
// same children and root attributes. Returns whether the text was cut.
bool ExpectCutAsTheWhole(const QByteArray& text)
{
    ProjectTextParts parts;
    // Returns false when the scan does not cut the text, and then nothing is compared.
    if (!SplitProjectText(text.constData(), size_t(text.size()), parts))
        return false;
    RootChildren whole, walls, furniture;
    const bool wholeRead = Read(text, whole);
    // The furniture half is read only if the walls half reads, yet either half failing counts as
    // the halves failing.
    const bool halvesRead = Read(parts.walls, walls) && Read(parts.furniture, furniture);
    EXPECT_EQ(halvesRead, wholeRead);
    if (!wholeRead || !halvesRead)
        return true;
    EXPECT_EQ(walls.walls, whole.walls);
    EXPECT_EQ(furniture.furniture, whole.furniture);
    // Furniture must not leak into the walls half, and no other child into the furniture half.
    EXPECT_TRUE(walls.furniture.empty() && furniture.walls.empty());
    EXPECT_EQ(walls.rootAttributes, whole.rootAttributes);
    EXPECT_EQ(furniture.rootAttributes, whole.rootAttributes);
    return true;
}

} // namespace

// Each half, parsed alone, holds exactly the root children the whole text has of its kind, in
// order, whatever in the text looks like a tag without being one.
TEST(ProjectTextSplitTest, HalvesHoldTheWholeTextsChildren)
{
    struct Case
    {
        const char* name;
        std::string text;
    };
    const std::string f = kFurniture;
    // Each text parses whole, and each hides tag-like characters in comments, CDATA, attribute
    // values, nested names, unusual blanks or look-alike names that a naive scan would cut at.
    const Case cases[] = {
        { "plain",
            "<WendmoorProject><Wall><a x=\"1\"/></Wall>" + f
                + "<ViewCenter viewCenterX=\"1\" viewCenterY=\"2\"/>" + f
                + "<Room/></WendmoorProject>" },
        { "prolog with byte order mark, declaration, comment and document type",
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- <Furniture> -->\n"
            "<!DOCTYPE WendmoorProject>\n<WendmoorProject a=\"1\" b='2'>"
                + f + "<Wall/></WendmoorProject>\n" },
        { "comments between children hide tags",
            "<WendmoorProject><!-- </WendmoorProject> <Furniture> --><Wall/><!--</Wall>-->" + f
                + "</WendmoorProject>" },
        { "CDATA and comments inside children hide tags",
            "<WendmoorProject><Wall><![CDATA[</Wall><Furniture>]]><!-- </Wall> --></Wall>" + f
                + "<Furniture><![CDATA[</Furniture>]]></Furniture></WendmoorProject>" },
        { "attribute values hold '>', '/>' and the other quote",
            "<WendmoorProject><Wall a=\"x>y\" b='/>' c=\"it's\"><b d='say \"/>\"'/></Wall>" + f
                + "<Furniture e=\"></Furniture>\"/></WendmoorProject>" },
        { "nested elements of one name and furniture below a wall",
            "<WendmoorProject><Wall><Wall><Wall/></Wall><Furniture/></Wall>" + f
                + "</WendmoorProject>" },
        { "comments after the root, blanks in end tags",
            "<WendmoorProject><Wall></Wall >" + f + "</WendmoorProject >\n<!-- end -->\n" },
        { "vertical tabs and form feeds are blanks to the parser",
            "<WendmoorProject><\vFurniture\f><width>1</width></Furniture\v><Wall/>"
            "<\fFurniture/>"
                + f + "</WendmoorProject\v>" },
        { "names that only start like Furniture",
            "<WendmoorProject><FurnitureSet/><Furnitures/>" + f + "</WendmoorProject>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RootChildren whole;
        ASSERT_TRUE(Read(QByteArray::fromStdString(c.text), whole));
        ProjectTextParts parts;
        // Cutting must succeed here; only a cut text proves the scan saw past each hazard.
        ASSERT_TRUE(SplitProjectText(c.text.data(), c.text.size(), parts));
        RootChildren walls;
        RootChildren furniture;
        ASSERT_TRUE(Read(parts.walls, walls)) << parts.walls.constData();
        ASSERT_TRUE(Read(parts.furniture, furniture)) << parts.furniture.constData();
        EXPECT_EQ(walls.walls, whole.walls);
        EXPECT_TRUE(walls.furniture.empty());
        EXPECT_EQ(furniture.furniture, whole.furniture);
        EXPECT_TRUE(furniture.walls.empty());
        EXPECT_EQ(walls.rootAttributes, whole.rootAttributes);
        EXPECT_EQ(furniture.rootAttributes, whole.rootAttributes);
    }
}

// Texts the scan is not sure of are left whole, so the parser of the whole text decides.
TEST(ProjectTextSplitTest, LeavesWholeWhatItCannotBeSureOf)
{
    struct Case
    {
        const char* name;
        std::string text;
    };
    const std::string f = kFurniture;
    // Each text has text, CDATA, declarations or a second element at root level, an internal
    // document-type subset, a broken structure or a NUL byte. The scan must decline to cut every
    // one of them.
    const Case cases[] = {
        { "empty", "" },
        { "no furniture", "<WendmoorProject><Wall/></WendmoorProject>" },
        { "root closes itself", "<WendmoorProject/>" },
        { "text in the root", "<WendmoorProject>x" + f + "</WendmoorProject>" },
        { "CDATA in the root", "<WendmoorProject><![CDATA[x]]>" + f + "</WendmoorProject>" },
        { "declaration in the root", "<WendmoorProject><?pi?>" + f + "</WendmoorProject>" },
        { "document type with an internal subset",
            "<!DOCTYPE WendmoorProject [<!ENTITY a \"b\">]><WendmoorProject>" + f
                + "</WendmoorProject>" },
        { "text before the root", "x<WendmoorProject>" + f + "</WendmoorProject>" },
        { "declaration after the root", "<WendmoorProject>" + f + "</WendmoorProject><?pi?>" },
        { "second element after the root", "<WendmoorProject>" + f + "</WendmoorProject><Wall/>" },
        { "root end of another name", "<WendmoorProject>" + f + "</Wendmoor>" },
        { "no root end", "<WendmoorProject>" + f },
        { "child without end", "<WendmoorProject><Wall>" + f + "</WendmoorProject>" },
        { "end tag too many", "<WendmoorProject></Wall>" + f + "</WendmoorProject>" },
        { "comment without end", "<WendmoorProject><!-- " + f + "</WendmoorProject>" },
        { "quote without end", "<WendmoorProject><Wall a=\"/>" + f + "</WendmoorProject>" },
        { "NUL byte",
            "<WendmoorProject><!-- " + std::string(1, '\0') + " -->" + f + "</WendmoorProject>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectTextParts parts;
        EXPECT_FALSE(SplitProjectText(c.text.data(), c.text.size(), parts));
    }
}

// Cut or whole, a file parses or fails as it would whole, with the parser's own words.
TEST(ProjectTextSplitTest, ParsedPartsFailAsTheWholeFileDoes)
{
    Workspace space;
    const QByteArray head = "<?xml version=\"1.0\"?><WendmoorProject><Wall/>";
    struct Case
    {
        const char* name;
        QByteArray text;
        // splitFrom is the size below which a file stays whole. At 1 << 20 bytes the small file is
        // not cut, so both documents point at one parse.
        qsizetype splitFrom;
        bool split;
    };
    const QByteArray furniture = kFurniture;
    const Case cases[] = {
        { "good", head + furniture + "</WendmoorProject>", 0, true },
        { "small enough to stay whole", head + furniture + "</WendmoorProject>", 1 << 20, false },
        { "broken inside a furniture", head + "<Furniture><width>1</Furniture></WendmoorProject>",
            0, false },
        { "broken inside a wall",
            "<WendmoorProject><Wall><a></Wall>" + furniture + "</WendmoorProject>", 0, false },
        { "another root", "<Project>" + furniture + "</Project>", 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        space.Write(QStringLiteral("p.xml"), c.text);
        const QString path = space.Path(QStringLiteral("p.xml"));
        tinyxml2::XMLDocument whole;
        ProjectRefusal wholeError;
        const bool parsed = ParseXMLProjectFile(path, whole, wholeError);

        XMLProjectDocuments documents;
        ProjectRefusal error;
        // Parts must succeed or fail with the whole and give the same reason and detail, so
        // callers see the parser's own message either way.
        EXPECT_EQ(ParseXMLProjectParts(path, documents, error, c.splitFrom), parsed);
        EXPECT_EQ(error.detail, wholeError.detail);
        EXPECT_EQ(error.reason, wholeError.reason);
        if (!parsed)
            continue;
        // A cut gives two distinct documents, while an uncut file has walls and furniture pointing
        // at the same one.
        EXPECT_EQ(documents.walls != documents.furniture, c.split);
        EXPECT_STREQ(documents.walls->RootElement()->Name(), "WendmoorProject");
        EXPECT_NE(documents.walls->RootElement()->FirstChildElement("Wall"), nullptr);
        EXPECT_NE(documents.furniture->RootElement()->FirstChildElement("Furniture"), nullptr);
    }
}

// Near-project texts with stray markup put in at random: wherever the scan cuts a text, the
// halves parse exactly when the whole does, and then hold the same children. (The tables above
// came from cases like these: blanks after '<', a declaration after the root.)
TEST(ProjectTextSplitTest, RandomTextsAreCutOnlyWhereTheHalvesReadAsTheWhole)
{
    // A valid project laid out piece by piece, so strays can go into the gaps between pieces.
    const std::vector<std::string> skeleton
        = { "<?xml version=\"1.0\"?>", "<WendmoorProject a=\"1\">", "<Wall><x/></Wall>",
              "<Furniture><w>1</w></Furniture>", "<Room/>", "<Furniture/>", "</WendmoorProject>" };
    const std::vector<std::string> strays = { "<Wall>", "</Wall>", "<Furniture>", "</Furniture>",
        "<Furniture a=\"x>y\"/>", "<Wall b='</Wall>'>", "<!-- c -->", "<!--", "-->", "<![CDATA[",
        "]]>", "<?pi?>", "<!DOCTYPE R>", "x", " ", "\n", "'", "\"", "<", ">", "/>", "<a>", "</a>",
        "&bogus;", "</WendmoorProject>", "<WendmoorProject>", "<!x>", "\xEF\xBB\xBF", "\t",
        "</Furniture >", "< /Furniture>", "< Furniture>", "</ WendmoorProject>", "<!---->",
        "<![CDATA[]]>", "<!DOCTYPE [ ]>", "<WendmoorProject/>", "=", "\v", "<\vFurniture>",
        "</Furniture\f>" };
    const std::string singles = "<>/!?-[]'\" =\nx\v\f";
    // A fixed seed makes every run test the same texts.
    std::mt19937 random(20261214);
    int cut = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        // One stray count per round. Each gap after a piece receives that many strays with a
        // chance of one in three.
        const int perGap = int(random() % 4);
        for (const std::string& piece : skeleton) {
            text += piece;
            if (random() % 3 == 0) {
                for (int k = 0; k < perGap; ++k)
                    text += strays[random() % strays.size()];
            }
        }
        // Then up to two single-character edits, each deleting or inserting at a random position.
        // At the very end of the text only an insertion is possible.
        for (int k = int(random() % 3); k > 0; --k) {
            const size_t at = random() % (text.size() + 1);
            if (random() % 2 && at < text.size())
                text.erase(at, 1);
            else
                text.insert(at, 1, singles[random() % singles.size()]);
        }
        SCOPED_TRACE(text);
        cut += int(ExpectCutAsTheWhole(QByteArray::fromStdString(text)));
        // Stops at the first failure so a broken scan does not bury the report under 20000 traces.
        if (HasFailure())
            return;
    }
    // Most texts stay close enough to a project to be cut.
    EXPECT_GT(cut, 2000);
}

// Every text the fuzzer of the cut stopped on.
TEST(ProjectTextSplitTest, FuzzRegressionInputsAreCutOnlyWhereTheHalvesReadAsTheWhole)
{
    const auto inputs = FuzzRegressionInputs(__FILE__, "split-fuzz-regressions");
    for (const auto& [name, text] : inputs) {
        SCOPED_TRACE(name.toStdString());
        // The return value is ignored, since a refused text needs no comparison.
        ExpectCutAsTheWhole(text);
    }
    // Skipped rather than passed when the folder holds no inputs.
    if (inputs.empty())
        GTEST_SKIP() << "no fuzz regression inputs";
}
