#pragma once

// Why a project file is refused. Every refusal has two forms: the detail for the log, in English
// as the reader found it, and the reason the user reads under the refusal box, in Chinese: what is
// wrong, in which element and on which line (for a binary project: which record, at which byte).
// All the readers' refusals are worded here, and nowhere else.

#include <QString>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

struct ProjectRefusal
{
    QString detail; // English, for the log
    QString reason; // Chinese, for the user

    bool IsEmpty() const { return detail.isEmpty(); }
};

// --- XML projects ------------------------------------------------------------------------------

// What is wrong with a value or an element.
enum class XMLProblem {
    Missing, // the element or attribute is not there
    NotANumber,
    NotAWholeNumber,
    OutOfRange,
    NotAPositiveSize,
    BeyondThePlan,
    NoLength, // the end point is the start point
    FewerThanFourCorners,
    NotAUnitDirection,
    AlongTheWall,
    CornerOffItsJoint,
    LengthMismatch,
    BoundariesNotAscending,
    TooManyOpenings,
    NotTwoParts,
    TopNotAboveBottom,
    BeyondTheWall,
    OverlapsAnother,
};

// The element of the design a refused value belongs to.
struct XMLOwner
{
    enum class Kind { Project, Wall, WallDoor, WallWindow, Furniture, Room };
    Kind kind = Kind::Project;
    int index = 0; // of the wall, furniture or room, from 0
};

// A value or element refused: the child element `child` of parent (parent itself when child is
// null), its attribute when one is named, else the element's text. A missing element or attribute
// is named as missing, on the line of the element that lacks it, whatever problem the caller saw;
// otherwise the line is that of the element holding the value.
ProjectRefusal XMLValueRefusal(const XMLOwner& owner, XMLProblem problem,
    const tinyxml2::XMLElement* parent, const char* child, const char* attribute = nullptr);

// TinyXML could not parse the text, or its root is not "WendmoorProject".
ProjectRefusal XMLParseRefusal(const tinyxml2::XMLDocument& document);
ProjectRefusal XMLRootRefusal(const tinyxml2::XMLDocument& document);
// The file names rooms (the first "Room" element on that line), but its walls enclose none.
ProjectRefusal XMLRoomsWithoutRoomsRefusal(int line);

// --- any project file --------------------------------------------------------------------------

// The file could not be opened or read; the system's words go to the log.
ProjectRefusal FileOpenRefusal(const QString& path, const QString& systemError);
// A loader was started without a file, or without the parsed file it was promised.
ProjectRefusal NoProjectGivenRefusal();
ProjectRefusal NotParsedRefusal();

// --- binary projects ---------------------------------------------------------------------------

enum class BinarySection { Title, Floor, Wall, Room, Furniture };
enum class BinaryProblem {
    TagMissing, // the section's tag is not where it must be
    CountMissing, // the file ends before the section's record count
    CountTooLarge, // more records than the bytes left can hold
    RecordMalformed, // a record is cut short or holds impossible values
};

// offset: where in the file the reader stood; index and count: the record (from 1) and how many
// the section holds, for RecordMalformed; count and left for CountTooLarge.
ProjectRefusal BinaryRefusal(BinaryProblem problem, BinarySection section, qint64 offset,
    qint64 index = 0, qint64 count = 0, qint64 left = 0);
