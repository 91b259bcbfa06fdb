#pragma once

// The older binary project file ("*.VXP", read only) and its string table.
//
// A file is: the title tag; the floor tag and the ground record; the wall tag, a wall count and the
// wall records with their openings; optionally the room tag, a count and room records; optionally
// the furniture tag, a count and per furniture two int32 values and a furniture record. The tag
// texts come from the string table "./stringTable.txt" (lines "key=value", 8-bit text read as
// GB18030); without a tag a section follows directly, and an optional one is missing where the
// file ends. The records are those of the element classes (CFloor, CWall, CRoom, CFurniture).
//
// Reading happens in two steps so a bad file changes nothing: ReadBinaryProject parses the whole
// file into a BinaryProject, checking every count and length against the bytes left, without
// loading any model or touching the document; CommitBinaryProject then replaces the document with
// it. Both run on the GUI thread.

#include "projectfiles/ProjectRefusal.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CDataModel;
class CFloor;
class CFurniture;
class CRoom;
class CWall;

// key=value lines; a line is trimmed and split at "=" with empty parts dropped, the first two
// parts (untrimmed) are key and value, a later line replaces an earlier key.
QMap<QString, QString> ParseStringTable(const QByteArray& bytes);

// The section tags as the bytes the file holds (GB18030); a key the table lacks gives the empty
// tag, which matches without reading anything.
struct BinaryProjectTags
{
    QByteArray title;
    QByteArray floor;
    QByteArray wall;
    QByteArray room;
    QByteArray furniture;

    static BinaryProjectTags FromStringTable(const QMap<QString, QString>& table);
};

// A parsed file, nothing of it in the document yet.
struct BinaryProject
{
    BinaryProject();
    ~BinaryProject();
    BinaryProject(BinaryProject&&) noexcept;
    BinaryProject& operator=(BinaryProject&&) noexcept;

    std::unique_ptr<CFloor> ground;
    std::vector<std::unique_ptr<CWall>> walls;
    std::vector<std::unique_ptr<CRoom>> rooms;
    std::vector<std::unique_ptr<CFurniture>> furniture;
};

struct BinaryProjectError
{
    enum class Kind { None, NotAProject, Malformed };
    Kind kind = Kind::None;
    ProjectRefusal refusal;
};

// Parses the file's bytes. A title, floor or wall tag that does not match gives NotAProject; a
// record or count that does not fit gives Malformed; either way project is left empty.
bool ReadBinaryProject(const QByteArray& bytes, const BinaryProjectTags& tags,
    BinaryProject& project, BinaryProjectError& error);

// Replaces the document by the project: the document is cleared; the ground takes the read
// corners and texture; the walls get new ids, their openings' models, meshes and a place in the
// scene; the furniture whose model loads is added (the others are listed in dropped); the read
// rooms are related to the walls and the rooms are then rebuilt from the walls, which keeps the
// read rooms the walls enclose and gives every room its floor and ceiling.
void CommitBinaryProject(CDataModel& model, BinaryProject& project, QStringList& dropped);
