/*
 * Words a project file's refusals twice: an English detail for the log and a Chinese reason,
 * passed through Tr, for the user. XMLValueRefusal builds its refusal from three pieces: an owner
 * worded by kOwners, a subject (the element or attribute), and a problem worded by kProblems, or
 * inline when something is missing. Compose then joins these with the line. Parse, root, file-open
 * and binary refusals are worded in place, from TinyXML's error, the file's state on disk or the
 * reader's position. A translation installed for the ProjectRefusal context replaces the Chinese
 * texts.
 */
#include "projectfiles/ProjectRefusal.h"

#include "projectfiles/XMLNumbers.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include <tinyxml2.h>

namespace {

// Looks the text up in the ProjectRefusal translation context; with no translation installed, Qt
// gives back the text as passed.
QString Tr(const char* text)
{
    return QCoreApplication::translate("ProjectRefusal", text);
}

// One problem's wording. The English goes after the subject and before the line, the Chinese after
// the subject and its line, so the two languages place the line differently.
struct ProblemText
{
    XMLProblem problem;
    const char* english; // follows the subject
    const char* chinese; // follows the subject and its line
};

// Missing is worded apart: it names the element or attribute that is not there.
const ProblemText kProblems[] = {
    { XMLProblem::NotANumber, " is not a number", "的值不是数字" },
    { XMLProblem::NotAWholeNumber, " is not a whole number", "的值不是整数" },
    { XMLProblem::OutOfRange, " out of range", "的值超出允许范围" },
    { XMLProblem::NotAPositiveSize, " must be a positive size", "的值须为大于零的尺寸" },
    { XMLProblem::BeyondThePlan, " beyond the plan", "的值超出平面范围" },
    { XMLProblem::NoLength, " is the start point: a wall of no length",
        "与 startPoint 元素是同一点，墙的长度为零" },
    { XMLProblem::FewerThanFourCorners, " holds fewer than four cornerPoint elements",
        "中的 cornerPoint 元素不足四个" },
    { XMLProblem::NotAUnitDirection, " is not a unit direction", "不是单位方向" },
    { XMLProblem::AlongTheWall, " runs along the wall", "的方向与墙平行" },
    { XMLProblem::CornerOffItsJoint, " does not lie on the sideSlope of its end",
        "不在其墙端的 sideSlope 方向上" },
    { XMLProblem::LengthMismatch, " does not match the end points", "的值与起点到终点的距离不符" },
    { XMLProblem::BoundariesNotAscending, " do not ascend within the wall length",
        "的值不是墙长之内成对递增的数列" },
    { XMLProblem::TooManyOpenings, " holds more than ten openings", "中的门窗多于十个" },
    { XMLProblem::NotTwoParts, " needs two parts joined by \";\"", "的值须为用“;”隔开的两部分" },
    { XMLProblem::TopNotAboveBottom, " must lie above bottom, within the plan",
        "的值须高于 bottom 元素且在平面范围之内" },
    { XMLProblem::BeyondTheWall, ": the opening reaches beyond the wall", "超出了墙的两端" },
    { XMLProblem::OverlapsAnother, ": the opening overlaps another one",
        "与同一面墙上的另一门窗重叠" },
};

// Linear search of kProblems; a problem not in the table, Missing among them, falls back to the
// first entry's words.
const ProblemText& TextOf(XMLProblem problem)
{
    for (const ProblemText& text : kProblems) {
        if (text.problem == problem)
            return text;
    }
    return kProblems[0];
}

// The project itself (ViewCenter) has no owner text.
const struct
{
    XMLOwner::Kind kind;
    const char* english;
    const char* chinese;
} kOwners[] = {
    { XMLOwner::Kind::Wall, "Wall %1", "墙 %1" },
    { XMLOwner::Kind::WallDoor, "Wall %1 WallDoor", "墙 %1 的门" },
    { XMLOwner::Kind::WallWindow, "Wall %1 WallWindow", "墙 %1 的窗" },
    { XMLOwner::Kind::Furniture, "Furniture %1", "家具 %1" },
    { XMLOwner::Kind::Room, "Room %1", "房间 %1" },
};

// Counts from 1 for the user: Furniture index 2 reads "Furniture 3". The Project kind has no entry
// and gives an empty text, which Compose then leaves out together with its separator.
QString OwnerText(const XMLOwner& owner, bool chinese)
{
    for (const auto& text : kOwners) {
        if (text.kind == owner.kind)
            return (chinese ? Tr(text.chinese) : QString::fromLatin1(text.english))
                .arg(owner.index + 1);
    }
    return QString();
}

// Takes null as the empty text, which is what GetText and Attribute give for an element with no
// text or no such attribute.
QString Utf8(const char* text)
{
    return QString::fromUtf8(text ? text : "");
}

ProjectRefusal Compose(const XMLOwner& owner, const QString& subjectEnglish,
    const QString& subjectChinese, int line, const QString& problemEnglish,
    const QString& problemChinese)
{
    const QString ownerEnglish = OwnerText(owner, false);
    const QString ownerChinese = OwnerText(owner, true);
    ProjectRefusal refusal;
    refusal.detail = (ownerEnglish.isEmpty() ? QString() : ownerEnglish + QStringLiteral(": "))
        + subjectEnglish + problemEnglish
        + (line > 0 ? QStringLiteral(" (line %1)").arg(line) : QString());
    refusal.reason = (ownerChinese.isEmpty() ? QString() : ownerChinese + Tr("：")) + subjectChinese
        + (line > 0 ? Tr("（第 %1 行）").arg(line) : QString()) + problemChinese;
    return refusal;
}

} // namespace

ProjectRefusal XMLValueRefusal(const XMLOwner& owner, XMLProblem problem,
    const tinyxml2::XMLElement* parent, const char* child, const char* attribute)
{
    // With child null the parent itself is the element; with parent null the element is null too,
    // and the refusal below then has no subject and no line.
    const tinyxml2::XMLElement* element
        = parent && child ? parent->FirstChildElement(child) : parent;
    if (!element) {
        const QString parentName = parent ? Utf8(parent->Name()) : QString();
        return Compose(owner, parentName, parent ? Tr("%1 元素").arg(parentName) : QString(),
            parent ? parent->GetLineNum() : 0,
            QStringLiteral(" lacks the element %1").arg(Utf8(child)),
            Tr("缺少 %1 元素").arg(Utf8(child)));
    }
    const QString name = Utf8(element->Name());
    const int line = element->GetLineNum();
    if (attribute && !element->Attribute(attribute)) {
        return Compose(owner, name, Tr("%1 元素").arg(name), line,
            QStringLiteral(" lacks the attribute %1").arg(Utf8(attribute)),
            Tr("缺少 %1 属性").arg(Utf8(attribute)));
    }
    // The caller saw a missing value, but the element and attribute are there, so the value is
    // reported as out of range.
    if (problem == XMLProblem::Missing) // asked for, but there after all
        problem = XMLProblem::OutOfRange;
    const char* value = attribute ? element->Attribute(attribute) : element->GetText();
    double number = 0.0;
    // A whole-number refusal of text that does not parse as a number at all is reworded: "1.5"
    // stays not a whole number, while "abc" becomes not a number.
    if (problem == XMLProblem::NotAWholeNumber && !ParseXmlDouble(value, number))
        problem = XMLProblem::NotANumber;
    const QString subjectEnglish = attribute ? name + u' ' + Utf8(attribute) : name;
    const QString subjectChinese
        = attribute ? Tr("%1 元素的 %2 属性").arg(name, Utf8(attribute)) : Tr("%1 元素").arg(name);
    const ProblemText& text = TextOf(problem);
    QString english = QString::fromUtf8(text.english);
    // The text itself only in the log: it may be anything.
    if (problem == XMLProblem::NotANumber || problem == XMLProblem::NotAWholeNumber)
        english += QStringLiteral(": \"%1\"").arg(Utf8(value));
    return Compose(owner, subjectEnglish, subjectChinese, line, english, Tr(text.chinese));
}

ProjectRefusal XMLParseRefusal(const tinyxml2::XMLDocument& document)
{
    ProjectRefusal refusal;
    // The detail keeps TinyXML's own message whole; the reason below is chosen by error id and
    // worded for the user.
    refusal.detail = Utf8(document.ErrorStr());
    // TinyXML names the element it stopped in as "name=...".
    static const QRegularExpression namePattern(QStringLiteral("name=(\\S+)"));
    const QRegularExpressionMatch match = namePattern.match(refusal.detail);
    // \S+ stops at the first blank, so the captured name is the text up to it; with no match, the
    // wordings without a name are used.
    const QString name = match.hasMatch() ? match.captured(1) : QString();
    const auto element = [&name](const char* withName, const char* without) {
        return name.isEmpty() ? Tr(without) : Tr(withName).arg(name);
    };
    QString what;
    switch (document.ErrorID()) {
    case tinyxml2::XML_ERROR_MISMATCHED_ELEMENT:
        what = element("%1 元素的结束标记与开始标记不符", "元素的结束标记与开始标记不符");
        break;
    case tinyxml2::XML_ERROR_PARSING_ELEMENT:
        what = element(
            "%1 元素无法解析：标记不完整或没有结束", "元素无法解析：标记不完整或没有结束");
        break;
    case tinyxml2::XML_ERROR_PARSING_ATTRIBUTE:
        what = element("%1 元素的属性无法解析", "元素的属性无法解析");
        break;
    case tinyxml2::XML_ERROR_PARSING_TEXT:
        what = Tr("元素中的文本无法解析");
        break;
    case tinyxml2::XML_ERROR_PARSING_CDATA:
        what = Tr("字符数据段没有结束");
        break;
    case tinyxml2::XML_ERROR_PARSING_COMMENT:
        what = Tr("注释没有结束");
        break;
    case tinyxml2::XML_ERROR_PARSING_DECLARATION:
        what = Tr("文件声明无法解析");
        break;
    case tinyxml2::XML_ERROR_PARSING_UNKNOWN:
        what = Tr("无法识别的标记");
        break;
    case tinyxml2::XML_ERROR_EMPTY_DOCUMENT:
        what = Tr("文件是空的，没有任何元素");
        break;
    case tinyxml2::XML_ELEMENT_DEPTH_EXCEEDED:
        what = Tr("元素嵌套过深");
        break;
    // Error ids not listed above get a general wording.
    default:
        what = Tr("文件格式有误（元素没有结束或标记残缺），无法解析");
        break;
    }
    const int line = document.ErrorLineNum();
    // The line leads the reason only when TinyXML gives one; a line of 0 is left out.
    refusal.reason = line > 0 ? Tr("第 %1 行：%2").arg(line).arg(what) : what;
    return refusal;
}

ProjectRefusal XMLRootRefusal(const tinyxml2::XMLDocument& document)
{
    ProjectRefusal refusal;
    refusal.detail = QStringLiteral("the root element is not WendmoorProject");
    const tinyxml2::XMLElement* root = document.RootElement();
    // A document with no root element keeps the base detail, and its reason has no name and no
    // line.
    if (!root) {
        refusal.reason = Tr("文件中没有根元素");
        return refusal;
    }
    refusal.detail
        += QStringLiteral(" but %1 (line %2)").arg(Utf8(root->Name())).arg(root->GetLineNum());
    refusal.reason = Tr("根元素 %1（第 %2 行）不是项目文件的根元素，这不是项目文件")
                         .arg(Utf8(root->Name()))
                         .arg(root->GetLineNum());
    return refusal;
}

ProjectRefusal XMLRoomsWithoutRoomsRefusal(int line)
{
    ProjectRefusal refusal;
    refusal.detail = QStringLiteral("the file names rooms, but its walls enclose none");
    refusal.reason
        = Tr("Room 元素（第 %1 行）所指的房间不存在：文件中的墙没有围成任何房间").arg(line);
    // The detail names the line only when it is positive.
    if (line > 0)
        refusal.detail += QStringLiteral(" (line %1)").arg(line);
    return refusal;
}

ProjectRefusal FileOpenRefusal(const QString& path, const QString& systemError)
{
    ProjectRefusal refusal;
    refusal.detail = QStringLiteral("the file cannot be opened: %1").arg(systemError);
    const QFileInfo info(path);
    // Existence is tested first, since a folder or an unreadable file must exist before it can be
    // told apart; an empty path counts as not existing. The system's message goes only to the
    // detail.
    if (path.isEmpty() || !info.exists())
        refusal.reason = Tr("无法打开文件：文件不存在");
    else if (info.isDir())
        refusal.reason = Tr("无法打开文件：这是一个文件夹");
    else if (!info.isReadable())
        refusal.reason = Tr("无法打开文件：没有读取此文件的权限");
    else
        refusal.reason = Tr("无法读取文件");
    return refusal;
}

ProjectRefusal NoProjectGivenRefusal()
{
    // Braced in member order: the detail, then the reason.
    return { QStringLiteral("no project file given"), Tr("没有指定要打开的项目文件") };
}

ProjectRefusal NotParsedRefusal()
{
    return { QStringLiteral("the file was not parsed"), Tr("文件未能解析") };
}

ProjectRefusal BinaryRefusal(BinaryProblem problem, BinarySection section, qint64 offset,
    qint64 index, qint64 count, qint64 left)
{
    struct SectionName
    {
        const char* english;
        const char* chinese;
    };
    static const SectionName kSections[] = {
        { "title", "标题" },
        { "floor", "地面" },
        { "wall", "墙" },
        { "room", "房间" },
        { "furniture", "家具" },
    };
    // Indexed by the enum's value, so kSections must keep BinarySection's order: Title, Floor,
    // Wall, Room, Furniture.
    const SectionName& name = kSections[int(section)];
    const QString english = QString::fromLatin1(name.english);
    const QString chinese = Tr(name.chinese);
    // Offset 0 is worded as the start of the file rather than byte 0, both in the place form (at)
    // and in the starting form (from).
    const QString at = offset == 0 ? Tr("文件开头") : Tr("第 %1 字节处").arg(offset);
    const QString from = offset == 0 ? Tr("从文件开头起") : Tr("从第 %1 字节起").arg(offset);
    ProjectRefusal refusal;
    switch (problem) {
    case BinaryProblem::TagMissing:
        refusal.detail
            = QStringLiteral("the %1 tag is missing at byte %2").arg(english).arg(offset);
        refusal.reason = Tr("%1缺少%2部分的标记").arg(at, chinese);
        break;
    case BinaryProblem::CountMissing:
        refusal.detail
            = QStringLiteral("the %1 count is missing at byte %2").arg(english).arg(offset);
        refusal.reason = Tr("文件在%1结束，缺少%2的数量").arg(at, chinese);
        break;
    case BinaryProblem::CountTooLarge:
        // For example, 500 wall records with 120 bytes left at byte 40 read "500 wall records
        // cannot fit in the 120 bytes left (byte 40)".
        refusal.detail = QStringLiteral("%1 %2 records cannot fit in the %3 bytes left (byte %4)")
                             .arg(count)
                             .arg(english)
                             .arg(left)
                             .arg(offset);
        refusal.reason = Tr("%1的%2数量 %3 超出了文件余下的 %4 字节所能容纳的数量")
                             .arg(at, chinese)
                             .arg(count)
                             .arg(left);
        break;
    case BinaryProblem::RecordMalformed:
        // The floor is named as the ground record, with no index or count. Other sections read,
        // for example, "wall 3 of 7 from byte 200 is malformed".
        if (section == BinarySection::Floor) {
            refusal.detail
                = QStringLiteral("the ground record from byte %1 is malformed").arg(offset);
            refusal.reason = Tr("%1的地面记录不完整或已损坏").arg(from);
        } else {
            refusal.detail = QStringLiteral("%1 %2 of %3 from byte %4 is malformed")
                                 .arg(english)
                                 .arg(index)
                                 .arg(count)
                                 .arg(offset);
            refusal.reason = Tr("第 %1 个%2记录（共 %3 个，%4）不完整或已损坏")
                                 .arg(index)
                                 .arg(chinese)
                                 .arg(count)
                                 .arg(from);
        }
        break;
    }
    return refusal;
}
