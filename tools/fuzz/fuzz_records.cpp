// libFuzzer target: the binary project's records read on their own, little-endian as the project
// reader streams them. The first byte picks the record (furniture, wall with its doors and windows,
// door, window, ground, room); the rest is the record. Each must be read, or refused with the
// stream marked (aborts otherwise); crashes, hangs, leaks and sanitizer reports are bugs.
#include "FuzzSetup.h"
#include "building/Floor.h"
#include "building/Furniture.h"
#include "building/Room.h"
#include "building/Wall.h"
#include "building/WallDoor.h"
#include "building/WallWindow.h"
#include "core/Globals.h"

#include <QByteArray>
#include <QDataStream>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

bool Read(std::uint8_t kind, QDataStream& in)
{
    auto wall = std::make_unique<CWall>();
    wall->SetEndpoints(CPlanPoint(0, 0), CPlanPoint(400, 0), CWall::kSquareBoth);
    switch (kind % 6) {
    case 0:
        return CFurniture().Read(in);
    case 1: {
        CWall record;
        const bool read = record.Read(in);
        if (read)
            record.BuildMesh(0, 0.0, 0.0);
        return read;
    }
    case 2: {
        CWallDoor door;
        door.SetWall(wall.get());
        return door.Read(in);
    }
    case 3: {
        CWallWindow window;
        window.SetWall(wall.get());
        return window.Read(in);
    }
    case 4:
        return CFloor().Read(in);
    default: {
        CRoom room;
        const bool read = room.Read(in);
        // A read room answers point tests from its region at once.
        if (read)
            room.ContainsPoint(0, 0);
        return read;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceQtMessages();
    PointModelPathsNowhere();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1),
        static_cast<qsizetype>(size - 1));
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::LittleEndian);
    if (!Read(data[0], in) && in.status() == QDataStream::Ok) {
        std::fprintf(stderr, "a record was refused without marking the stream\n");
        std::abort();
    }
    return 0;
}
