/*
 * Reads a binary project into a BinaryProject: a floor, walls, and optional rooms and furniture,
 * each section behind a tag taken from a string table. ParseStringTable and
 * BinaryProjectTags::FromStringTable turn the table text into tag bytes. ReadBinaryProject wraps
 * the bytes in a ProjectReader, and ReadSections reads the sections in a fixed order into a local
 * project that replaces the caller's only when every section was read. Each failure records its
 * kind, section and byte offset in the caller's BinaryProjectError. CommitBinaryProject then
 * clears the model and hands it the objects, listing in dropped those whose model files did not
 * load.
 */
#include "projectfiles/BinaryProject.h"

#include "building/DataModel.h"
#include "building/Floor.h"
#include "building/Furniture.h"
#include "building/Room.h"
#include "building/Wall.h"
#include "building/WallDoor.h"
#include "building/WallWindow.h"
#include "core/ModelData.h"
#include "core/SceneHooks.h"
#include "models/Utils.h"

#include <QDataStream>
#include <QIODevice>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtDebug>

namespace {

// The smallest size of each repeated record, to check counts against the bytes left.
constexpr qint64 kMinWallRecord = 300;
constexpr qint64 kMinRoomRecord = 4 + 4 + 4;
constexpr qint64 kMinFurnitureEntry = 4 + 4 + 8 * 8 + 4;

// A key missing from the table gives an empty tag, which Tag matches without reading anything, so
// that section is read untagged. The tag is encoded as GB18030 when that encoder is valid,
// otherwise as Latin-1.
QByteArray TagBytes(const QMap<QString, QString>& table, const char* key)
{
    const QString text = table.value(QString::fromLatin1(key));
    QStringEncoder encoder("GB18030");
    return encoder.isValid() ? QByteArray(encoder.encode(text)) : text.toLatin1();
}

class ProjectReader
{
public:
    // The QDataStream reads the byte array through a read-only buffer, so Left and Offset are that
    // buffer's remaining bytes and position. All numbers are read little-endian.
    ProjectReader(const QByteArray& bytes, BinaryProjectError& error)
        : m_in(bytes)
        , m_error(error)
    {
        m_in.setByteOrder(QDataStream::LittleEndian);
    }

    qint64 Left() const { return m_in.device()->bytesAvailable(); }
    qint64 Offset() const { return m_in.device()->pos(); }

    // Skips the tag when the next bytes are the tag; an empty tag always matches.
    bool Tag(const QByteArray& tag)
    {
        if (tag.isEmpty())
            return true;
        // peek leaves the position where it was, so a mismatch consumes nothing.
        if (m_in.device()->peek(tag.size()) != tag)
            return false;
        m_in.skipRawData(int(tag.size()));
        return true;
    }

    // A section that may be missing: its tag, or without a tag the file going on.
    bool OptionalTag(const QByteArray& tag) { return tag.isEmpty() ? Left() > 0 : Tag(tag); }

    bool RequiredTag(const QByteArray& tag, BinarySection section)
    {
        if (Tag(tag))
            return true;
        return Fail(BinaryProjectError::Kind::NotAProject,
            BinaryRefusal(BinaryProblem::TagMissing, section, Offset()));
    }

    // An int32 count of records no smaller than recordSize each, all within the bytes left.
    bool Count(qint32& count, qint64 recordSize, BinarySection section)
    {
        const qint64 offset = Offset();
        if (Left() < 4)
            return Fail(BinaryProjectError::Kind::Malformed,
                BinaryRefusal(BinaryProblem::CountMissing, section, offset));
        m_in >> count;
        // With 100 bytes left after the count and rooms of at least 12 bytes, at most 8 rooms are
        // accepted. A count of 9, or a negative one, fails before any record is made.
        if (count < 0 || count > Left() / recordSize)
            return Fail(BinaryProjectError::Kind::Malformed,
                BinaryRefusal(BinaryProblem::CountTooLarge, section, offset, 0, count, Left()));
        return true;
    }

    // Record index (from 0) of count, read from offset on, is cut short or impossible.
    bool Malformed(BinarySection section, qint64 offset, qint32 index = 0, qint32 count = 0)
    {
        // The index is reported from 1, so the third record of ten reads as 3 of 10.
        return Fail(BinaryProjectError::Kind::Malformed,
            BinaryRefusal(BinaryProblem::RecordMalformed, section, offset, index + 1, count));
    }

    bool Int32(qint32& value)
    {
        // Fewer than four bytes fail without touching the stream.
        if (Left() < 4)
            return false;
        m_in >> value;
        return true;
    }

    QDataStream& Stream() { return m_in; }

    // Returns false so that a caller can report the failure and leave in one return.
    bool Fail(BinaryProjectError::Kind kind, const ProjectRefusal& refusal)
    {
        m_error.kind = kind;
        m_error.refusal = refusal;
        return false;
    }

private:
    QDataStream m_in;
    BinaryProjectError& m_error;
};

bool ReadSections(ProjectReader& reader, const BinaryProjectTags& tags, BinaryProject& project)
{
    // The title section is a tag only; the floor record follows the floor tag directly.
    if (!reader.RequiredTag(tags.title, BinarySection::Title)
        || !reader.RequiredTag(tags.floor, BinarySection::Floor))
        return false;
    project.ground = std::make_unique<CFloor>();
    qint64 offset = reader.Offset();
    // The offset is taken before each record, so a failure points at where that record began.
    if (!project.ground->Read(reader.Stream()))
        return reader.Malformed(BinarySection::Floor, offset);

    if (!reader.RequiredTag(tags.wall, BinarySection::Wall))
        return false;
    qint32 count = 0;
    if (!reader.Count(count, kMinWallRecord, BinarySection::Wall))
        return false;
    for (qint32 i = 0; i < count; ++i) {
        auto wall = std::make_unique<CWall>();
        offset = reader.Offset();
        if (!wall->Read(reader.Stream()))
            return reader.Malformed(BinarySection::Wall, offset, i, count);
        project.walls.push_back(std::move(wall));
    }

    // The room and furniture sections may be missing; then their tags are not there.
    if (reader.OptionalTag(tags.room)) {
        if (!reader.Count(count, kMinRoomRecord, BinarySection::Room))
            return false;
        for (qint32 i = 0; i < count; ++i) {
            auto room = std::make_unique<CRoom>();
            offset = reader.Offset();
            if (!room->Read(reader.Stream()))
                return reader.Malformed(BinarySection::Room, offset, i, count);
            project.rooms.push_back(std::move(room));
        }
    }
    // With an empty furniture tag, the section is read whenever bytes remain after the rooms.
    if (reader.OptionalTag(tags.furniture)) {
        if (!reader.Count(count, kMinFurnitureEntry, BinarySection::Furniture))
            return false;
        for (qint32 i = 0; i < count; ++i) {
            qint32 classCode = 0;
            qint32 subType = 0;
            auto furniture = std::make_unique<CFurniture>();
            offset = reader.Offset();
            // Two int32 values come before each furniture record and are read to move past them; a
            // short read of either counts as a malformed record.
            if (!reader.Int32(classCode) || !reader.Int32(subType)
                || !furniture->Read(reader.Stream()))
                return reader.Malformed(BinarySection::Furniture, offset, i, count);
            // Rebuilds the transform from the fields just read.
            furniture->UpdateTransform();
            project.furniture.push_back(std::move(furniture));
        }
    }
    return true;
}

} // namespace

QMap<QString, QString> ParseStringTable(const QByteArray& bytes)
{
    QStringDecoder decoder("GB18030");
    const QString text = decoder.isValid() ? decoder.decode(bytes) : QString::fromLatin1(bytes);
    QMap<QString, QString> table;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // "KEY=text" gives KEY → text, and "KEY=a=b" keeps only a. A line with no '=' or with an
        // empty side leaves fewer than two parts and is skipped.
        const QStringList parts = line.trimmed().split(QLatin1Char('='), Qt::SkipEmptyParts);
        if (parts.size() < 2)
            continue;
        // insert replaces an existing key, so of two lines with the same key the later wins.
        table.insert(parts[0], parts[1]);
    }
    return table;
}

BinaryProjectTags BinaryProjectTags::FromStringTable(const QMap<QString, QString>& table)
{
    BinaryProjectTags tags;
    tags.title = TagBytes(table, "IDS_VX_PROJECT_TITLE");
    tags.floor = TagBytes(table, "IDS_VX_PROJECT_FLOOR");
    tags.wall = TagBytes(table, "IDS_VX_PROJECT_WALL");
    tags.room = TagBytes(table, "IDS_VX_PROJECT_ROOM");
    tags.furniture = TagBytes(table, "IDS_VX_PROJECT_FURNITURE");
    return tags;
}

BinaryProject::BinaryProject() = default;
BinaryProject::~BinaryProject() = default;
BinaryProject::BinaryProject(BinaryProject&&) noexcept = default;
BinaryProject& BinaryProject::operator=(BinaryProject&&) noexcept = default;

bool ReadBinaryProject(const QByteArray& bytes, const BinaryProjectTags& tags,
    BinaryProject& project, BinaryProjectError& error)
{
    // The error is reset first, so after a success it holds the default kind.
    error = BinaryProjectError();
    BinaryProject read;
    ProjectReader reader(bytes, error);
    if (!ReadSections(reader, tags, read))
        return false;
    // The caller's project is replaced only here; after a failure it keeps what it held.
    project = std::move(read);
    return true;
}

void CommitBinaryProject(CDataModel& model, BinaryProject& project, QStringList& dropped)
{
    model.Clear();
    if (CFloor* ground = model.GetDefaultFloor(); ground && project.ground) {
        CPlanPoint corners[4];
        project.ground->GetCorners(corners);
        // Only the corners and the texture are taken from the read floor; the model keeps its own
        // floor object.
        ground->SetCorners(corners, 4);
        ground->SetTextureName(project.ground->GetTextureName());
    }

    for (auto& wall : project.walls) {
        // Ids were taken before the document was cleared.
        wall->SetWallId(model.NextWallId());
        for (int i = 0; i < wall->GetOpeningCount(); ++i) {
            auto* opening = static_cast<CWallOpening*>(wall->GetOpening(i));
            // An opening whose mesh does not load stays on the wall but is not added to the scene;
            // its path is listed in dropped.
            if (opening->LoadModelMesh(opening->GetModelPath()))
                AddObjectToScene(opening);
            else
                dropped.append(QStringLiteral("门窗：") + opening->GetModelPath());
        }
        // Model data, transform and mesh are built in this order before the pointer is released
        // from its unique_ptr and handed to the model.
        wall->CreateModelData();
        wall->UpdateTransform();
        wall->BuildMesh(0, 0.0, 0.0);
        model.AddWall(wall.release());
    }
    project.walls.clear();

    for (auto& furniture : project.furniture) {
        const QString name = furniture->GetModelName();
        // Furniture whose model does not load stays in project.furniture and is freed by the clear
        // below.
        if (!Utils::GetInstance()->Load3ds(furniture.get(), name)) {
            dropped.append(QStringLiteral("家具：") + name);
            continue;
        }
        // Counted as a user of its model, and sized as furniture without a description is.
        furniture->SetModelName(name);
        furniture->ApplyModelScale();
        furniture->UpdateTransform();
        model.AddFurniture(furniture.release());
    }
    project.furniture.clear();

    for (auto& room : project.rooms) {
        // Rooms are related to walls only once every wall is in the model, which is why rooms come
        // last.
        room->RelateWalls(model.GetWalls());
        model.GetRooms().push_back(room.release());
    }
    project.rooms.clear();
    // RebuildRooms and the view refresh run once, over the finished model.
    RebuildRooms(model);
    model.RefreshOtherViews(nullptr);
}
