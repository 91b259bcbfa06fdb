#pragma once

// Builds binary project files for tests with QDataStream: the section tags, the ground, walls
// written by CWall::Write, room records and furniture entries, in the order the format has them.
// The standard design is a 400 x 300 room of four mitred walls with a door and a window, and two
// pieces of furniture, one of whose models is missing.

#include "building/Room.h"
#include "building/Wall.h"
#include "building/WallDoor.h"
#include "building/WallJoining.h"
#include "building/WallWindow.h"
#include "core/Globals.h"
#include "projectfiles/BinaryProject.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace BinaryProjectTest {

// The string table of the tests: ASCII and Chinese tags, CRLF line ends, one comment-like line.
inline QByteArray StringTable()
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(QStringLiteral("IDS_VX_PROJECT_TITLE=Corvessa Project\r\n"
                                         "IDS_VX_PROJECT_FLOOR=地面\r\n"
                                         "IDS_VX_PROJECT_WALL=墙体\r\n"
                                         "\r\n"
                                         "IDS_VX_PROJECT_ROOM=房间\r\n"
                                         "IDS_VX_PROJECT_FURNITURE=家具\r\n"));
}

inline BinaryProjectTags Tags()
{
    return BinaryProjectTags::FromStringTable(ParseStringTable(StringTable()));
}

inline QByteArray Gb(const QString& text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

struct FurnitureEntry
{
    double values[8]; // centre x, y, z, angle, elevation, width, length, height
    QByteArray path;
};

class ProjectBuilder
{
public:
    explicit ProjectBuilder(const BinaryProjectTags& tags = Tags())
        : m_tags(tags)
        , m_out(&m_bytes, QIODevice::WriteOnly)
    {
        m_out.setByteOrder(QDataStream::LittleEndian);
        m_out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    }

    ProjectBuilder& Raw(const QByteArray& bytes)
    {
        m_out.writeRawData(bytes.constData(), int(bytes.size()));
        return *this;
    }
    ProjectBuilder& Int(qint32 value)
    {
        m_out << value;
        return *this;
    }
    ProjectBuilder& Text(const QByteArray& bytes)
    {
        Int(qint32(bytes.size()));
        return Raw(bytes);
    }
    // Title tag, floor tag, the ground rectangle and its texture.
    ProjectBuilder& Head(const QByteArray& groundTexture = "/model/ground.jpg")
    {
        Raw(m_tags.title).Raw(m_tags.floor);
        for (const int xz : { -500, -500, -500, 800, 900, 800, 900, -500 })
            Int(xz);
        return Text(groundTexture);
    }
    ProjectBuilder& Walls(const std::vector<CWall*>& walls)
    {
        Raw(m_tags.wall).Int(qint32(walls.size()));
        for (const CWall* wall : walls)
            EXPECT_TRUE(wall->Write(m_out));
        return *this;
    }
    ProjectBuilder& Room(
        const QString& name, const std::vector<CPlanPoint>& nodes, const QByteArray& floorTexture)
    {
        Text(Gb(name)).Int(qint32(nodes.size()));
        for (const CPlanPoint& node : nodes)
            Int(node.x).Int(node.y);
        return Text(floorTexture);
    }
    ProjectBuilder& Furniture(const FurnitureEntry& entry)
    {
        Int(11114).Int(19);
        for (double value : entry.values)
            m_out << value;
        return Text(entry.path);
    }
    const BinaryProjectTags& tags() const { return m_tags; }
    QByteArray Bytes() const { return m_bytes; }

private:
    BinaryProjectTags m_tags;
    QByteArray m_bytes;
    QDataStream m_out;
};

// The four walls of the standard design, joined at their corners.
class SquareDesign
{
public:
    SquareDesign()
    {
        const CPlanPoint p[4] = { { 0, 0 }, { 400, 0 }, { 400, 300 }, { 0, 300 } };
        for (int i = 0; i < 4; ++i) {
            m_owned.push_back(std::make_unique<CWall>());
            m_owned.back()->SetEndpoints(p[i], p[(i + 1) % 4], CWall::kSquareBoth);
            m_walls.push_back(m_owned.back().get());
        }
        for (CWall* wall : m_walls)
            UpdateWallCorners(m_walls, wall);
        CWallDoor* door = m_walls[0]->CreateDoor(200.0, 70.0);
        door->SetModelPath(g_szCurrentPath + QStringLiteral("/model/door.3ds"));
        CWallWindow* window = m_walls[2]->CreateWindow(200.0, 60.0);
        window->SetModelPath(g_szCurrentPath + QStringLiteral("/model/window.3ds"));
    }

    const std::vector<CWall*>& walls() const { return m_walls; }
    static std::vector<CPlanPoint> Outline()
    {
        return { { 0, 0 }, { 400, 0 }, { 400, 300 }, { 0, 300 } };
    }
    static FurnitureEntry Chair()
    {
        return { { 100.0, 40.0, 150.0, 90.0, 0.0, 60.0, 120.0, 80.0 }, "/model/chair.3dm" };
    }
    static FurnitureEntry MissingSofa()
    {
        return { { 300.0, 40.0, 100.0, 0.0, 0.0, 90.0, 200.0, 80.0 }, "/model/sofa.3ds" };
    }

private:
    std::vector<std::unique_ptr<CWall>> m_owned;
    std::vector<CWall*> m_walls;
};

// The whole standard file: head, walls, the room, both pieces of furniture.
inline QByteArray FullFile(SquareDesign& design, const BinaryProjectTags& tags = Tags())
{
    ProjectBuilder b(tags);
    b.Head().Walls(design.walls());
    b.Raw(tags.room).Int(1).Room(QStringLiteral("客厅"), SquareDesign::Outline(), "/model/oak.jpg");
    b.Raw(tags.furniture)
        .Int(2)
        .Furniture(SquareDesign::Chair())
        .Furniture(SquareDesign::MissingSofa());
    return b.Bytes();
}

} // namespace BinaryProjectTest
