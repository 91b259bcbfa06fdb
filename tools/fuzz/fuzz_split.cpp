// libFuzzer target, differential: the project text cut in two (walls and furniture) against the
// whole text parsed at once. When the cut is made, the two halves must parse exactly when the
// whole does, and hold the whole's root attributes and its root children of their kind, in
// order. A difference aborts, so the fuzzer keeps the input.
#include "projectfiles/ProjectTextSplit.h"

#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct RootChildren
{
    std::string rootName;
    std::string rootAttributes;
    std::vector<std::string> walls; // every root child but the furniture, printed, in order
    std::vector<std::string> furniture;
};

std::string Print(const tinyxml2::XMLNode& node)
{
    tinyxml2::XMLPrinter printer(nullptr, true);
    node.Accept(&printer);
    return printer.CStr();
}

bool Read(const char* text, std::size_t size, RootChildren& children)
{
    tinyxml2::XMLDocument document;
    if (document.Parse(text, size) != tinyxml2::XML_SUCCESS || !document.RootElement())
        return false;
    const tinyxml2::XMLElement* root = document.RootElement();
    children.rootName = root->Name();
    for (const auto* a = root->FirstAttribute(); a; a = a->Next())
        children.rootAttributes += std::string(a->Name()) + '=' + a->Value() + ';';
    for (const auto* child = root->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        auto& list = std::strcmp(child->Name(), "Furniture") == 0 ? children.furniture
                                                                     : children.walls;
        list.push_back(Print(*child));
    }
    return true;
}

[[noreturn]] void Differ(const char* what)
{
    std::fprintf(stderr, "split and whole text differ: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    ProjectTextParts parts;
    if (!SplitProjectText(text, size, parts))
        return 0;
    RootChildren whole, walls, furniture;
    const bool wholeRead = Read(text, size, whole);
    const bool wallsRead = Read(parts.walls.constData(), std::size_t(parts.walls.size()), walls);
    const bool furnitureRead
        = Read(parts.furniture.constData(), std::size_t(parts.furniture.size()), furniture);
    if (wholeRead != (wallsRead && furnitureRead))
        Differ(wholeRead ? "a half does not parse" : "the halves parse, the whole does not");
    if (!wholeRead)
        return 0;
    if (walls.rootName != whole.rootName || furniture.rootName != whole.rootName)
        Differ("root names");
    if (walls.rootAttributes != whole.rootAttributes
        || furniture.rootAttributes != whole.rootAttributes)
        Differ("root attributes");
    if (walls.walls != whole.walls || !walls.furniture.empty())
        Differ("the walls half's children");
    if (furniture.furniture != whole.furniture || !furniture.walls.empty())
        Differ("the furniture half's children");
    return 0;
}
