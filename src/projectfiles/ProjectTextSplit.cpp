#include "projectfiles/ProjectTextSplit.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using Span = std::pair<const char*, const char*>;

enum class Markup { Start, Empty, End, Other, Broken };

bool StartsWith(const char* p, const char* end, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    return std::size_t(end - p) >= n && std::memcmp(p, prefix, n) == 0;
}

// The position after the first marker at or after p, or null.
const char* After(const char* p, const char* end, const char* marker)
{
    const std::size_t n = std::strlen(marker);
    const void* found = memmem(p, std::size_t(end - p), marker, n);
    return found ? static_cast<const char*>(found) + n : nullptr;
}

// The parser's own blanks: a vertical tab or form feed after '<' is one too, and a scan with a
// narrower idea lost a "<\vFurniture>" from both halves.
bool IsBlank(char c)
{
    return tinyxml2::XMLUtil::IsWhiteSpace(c);
}

const char* SkipBlanks(const char* p, const char* end)
{
    while (p < end && IsBlank(*p))
        ++p;
    return p;
}

const char* NameEnd(const char* p, const char* end)
{
    while (p < end && !IsBlank(*p) && *p != '>' && *p != '/')
        ++p;
    return p;
}

// The parser lets blanks stand between '<' and the name or the '/' of an end tag.
const char* AfterLessThan(const char* p, const char* end)
{
    return SkipBlanks(p + 1, end);
}

bool IsEndTag(const char* p, const char* end)
{
    const char* slash = AfterLessThan(p, end);
    return slash < end && *slash == '/';
}

// The position after the '>' that ends the tag at p, quoted attribute values skipped whole (they
// may hold a '>'), or null. empty says whether the tag closes itself.
const char* TagEnd(const char* p, const char* end, bool& empty)
{
    for (++p; p < end; ++p) {
        const char c = *p;
        if (c == '"' || c == '\'') {
            const void* close = std::memchr(p + 1, c, std::size_t(end - p - 1));
            if (!close)
                return nullptr;
            p = static_cast<const char*>(close);
        } else if (c == '>') {
            empty = p[-1] == '/';
            return p + 1;
        }
    }
    return nullptr;
}

// Moves p, at a '<', past the construct there, in the order the parser tells them apart.
Markup SkipMarkup(const char*& p, const char* end)
{
    const char* next = nullptr;
    Markup kind = Markup::Other;
    if (StartsWith(p, end, "<?")) {
        next = After(p + 2, end, "?>");
    } else if (StartsWith(p, end, "<!--")) {
        next = After(p + 4, end, "-->");
    } else if (StartsWith(p, end, "<![CDATA[")) {
        next = After(p + 9, end, "]]>");
    } else if (StartsWith(p, end, "<!")) {
        next = After(p + 2, end, ">");
    } else {
        bool empty = false;
        next = TagEnd(p, end, empty);
        kind = IsEndTag(p, end) ? Markup::End : empty ? Markup::Empty : Markup::Start;
    }
    if (!next)
        return Markup::Broken;
    p = next;
    return kind;
}

// The end of the element whose start tag is at p, or null.
const char* ElementEnd(const char* p, const char* end)
{
    int depth = 0;
    for (;;) {
        switch (SkipMarkup(p, end)) {
        case Markup::Start:
            ++depth;
            break;
        case Markup::End:
            --depth;
            break;
        case Markup::Empty:
        case Markup::Other:
            break;
        case Markup::Broken:
            return nullptr;
        }
        if (depth <= 0)
            return depth == 0 ? p : nullptr;
        const void* next = std::memchr(p, '<', std::size_t(end - p));
        if (!next)
            return nullptr;
        p = static_cast<const char*>(next);
    }
}

bool IsFurniture(const char* tag, const char* end)
{
    static const char kName[] = "Furniture";
    const char* name = AfterLessThan(tag, end);
    return NameEnd(name, end) - name == int(sizeof kName - 1)
        && std::memcmp(name, kName, sizeof kName - 1) == 0;
}

// Line ends in [from, to), counted in blocks whose sum fits a byte so that the compiler counts
// many at once: the gaps between a half's pieces hold the other half of the file.
std::size_t LineEndsIn(const char* from, const char* to)
{
    std::size_t count = 0;
    while (from < to) {
        const char* const blockEnd = from + std::min<std::ptrdiff_t>(to - from, 255);
        unsigned char inBlock = 0;
        for (; from < blockEnd; ++from)
            inBlock = static_cast<unsigned char>(inBlock + (*from == '\n'));
        count += inBlock;
    }
    return count;
}

QByteArray Assemble(const Span& head, const std::vector<Span>& children, const Span& tail)
{
    // What is left out between the pieces (blanks, comments, the other half's elements) leaves
    // its line ends, so that every element stands on the line it has in the file.
    std::vector<std::size_t> lineEnds;
    lineEnds.reserve(children.size() + 1);
    std::size_t size
        = std::size_t(head.second - head.first) + std::size_t(tail.second - tail.first);
    const char* done = head.second;
    for (const Span& child : children) {
        lineEnds.push_back(LineEndsIn(done, child.first));
        size += lineEnds.back() + std::size_t(child.second - child.first);
        done = child.second;
    }
    lineEnds.push_back(LineEndsIn(done, tail.first));
    size += lineEnds.back();

    QByteArray text;
    text.reserve(qsizetype(size));
    text.append(head.first, qsizetype(head.second - head.first));
    for (std::size_t i = 0; i < children.size(); ++i) {
        text.append(qsizetype(lineEnds[i]), '\n');
        text.append(children[i].first, qsizetype(children[i].second - children[i].first));
    }
    text.append(qsizetype(lineEnds.back()), '\n');
    text.append(tail.first, qsizetype(tail.second - tail.first));
    return text;
}

} // namespace

bool SplitProjectText(const char* text, std::size_t size, ProjectTextParts& parts)
{
    const char* const end = text + size;
    // The parser stops at a NUL, wherever it is; only the whole text can say what that means.
    if (size == 0 || std::memchr(text, '\0', size))
        return false;

    // Prolog: declarations, comments, a document type without an internal subset.
    const char* p = StartsWith(text, end, "\xEF\xBB\xBF") ? text + 3 : text;
    const char* rootTag = nullptr;
    while (!rootTag) {
        p = SkipBlanks(p, end);
        if (p == end || *p != '<')
            return false;
        if (StartsWith(p, end, "<!") && !StartsWith(p, end, "<!--")) {
            const void* close = std::memchr(p, '>', std::size_t(end - p));
            if (!close || std::memchr(p, '[', std::size_t(static_cast<const char*>(close) - p)))
                return false;
        }
        const char* tag = p;
        switch (SkipMarkup(p, end)) {
        case Markup::Start:
            rootTag = tag;
            break;
        case Markup::Other:
            break;
        default:
            return false;
        }
    }
    const char* const headEnd = p;
    const char* const rootName = AfterLessThan(rootTag, end);
    const std::size_t rootNameSize = std::size_t(NameEnd(rootName, end) - rootName);

    // The root's children, up to its end tag.
    std::vector<Span> walls;
    std::vector<Span> furniture;
    const char* tailStart = nullptr;
    while (!tailStart) {
        const char* lt = static_cast<const char*>(std::memchr(p, '<', std::size_t(end - p)));
        if (!lt || SkipBlanks(p, lt) != lt)
            return false;
        p = lt;
        if (IsEndTag(p, end)) {
            const char* name = SkipBlanks(AfterLessThan(p, end) + 1, end);
            const char* nameEnd = NameEnd(name, end);
            const char* close = SkipBlanks(nameEnd, end);
            if (std::size_t(nameEnd - name) != rootNameSize
                || std::memcmp(name, rootName, rootNameSize) != 0 || close == end || *close != '>')
                return false;
            tailStart = p;
            p = close + 1;
        } else if (StartsWith(p, end, "<!--")) {
            p = After(p + 4, end, "-->");
            if (!p)
                return false;
        } else if (StartsWith(p, end, "<!") || StartsWith(p, end, "<?")) {
            return false;
        } else {
            const char* childEnd = ElementEnd(p, end);
            if (!childEnd)
                return false;
            (IsFurniture(p, end) ? furniture : walls).push_back({ p, childEnd });
            p = childEnd;
        }
    }
    const char* const tailEnd = p;

    // After the root: blanks and comments only (the parser refuses a declaration there).
    for (p = SkipBlanks(p, end); p != end; p = SkipBlanks(p, end)) {
        if (!StartsWith(p, end, "<!--"))
            return false;
        if (SkipMarkup(p, end) != Markup::Other)
            return false;
    }
    if (furniture.empty())
        return false;

    const Span head(text, headEnd);
    const Span tail(tailStart, tailEnd);
    parts.walls = Assemble(head, walls, tail);
    parts.furniture = Assemble(head, furniture, tail);
    return true;
}
