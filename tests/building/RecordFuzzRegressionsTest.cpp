#include "building/Floor.h"
#include "building/Furniture.h"
#include "building/Room.h"
#include "building/Wall.h"
#include "building/WallDoor.h"
#include "building/WallWindow.h"
#include "building/support/WallFixtures.h"
#include "core/Globals.h"
#include "support/FuzzRegressions.h"

#include <QDataStream>

#include <gtest/gtest.h>

namespace {

// Reads the record as the records fuzzer does: the first byte picks it, the rest is the record.
// Returns whether it was read; a refused record must leave the stream marked.
bool ReadRecord(const QByteArray& input, QDataStream::Status& status)
{
    const QByteArray bytes = input.mid(1);
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::LittleEndian);
    bool read = false;
    const auto wall = WallFixtures::MakeWall(0, 0, 400, 0);
    switch (quint8(input[0]) % 6) {
    case 0:
        read = CFurniture().Read(in);
        break;
    case 1: {
        CWall record;
        read = record.Read(in);
        if (read)
            record.BuildMesh(0, 0.0, 0.0);
        break;
    }
    case 2: {
        CWallDoor door;
        door.SetWall(wall.get());
        read = door.Read(in);
        break;
    }
    case 3: {
        CWallWindow window;
        window.SetWall(wall.get());
        read = window.Read(in);
        break;
    }
    case 4:
        read = CFloor().Read(in);
        break;
    default: {
        CRoom room;
        read = room.Read(in);
        if (read)
            room.ContainsPoint(0, 0);
        break;
    }
    }
    status = in.status();
    return read;
}

} // namespace

// Every record the fuzzer of the binary records stopped on is now read, or refused with the
// stream marked.
TEST(RecordFuzzRegressions, InputsAreReadOrRefused)
{
    const QString saved = g_szCurrentPath;
    g_szCurrentPath = QStringLiteral("/nonexistent-fuzz-folder");
    const auto inputs = FuzzRegressionInputs(__FILE__, "fuzz-regressions");
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name.toStdString());
        if (bytes.isEmpty())
            continue;
        QDataStream::Status status = QDataStream::Ok;
        if (!ReadRecord(bytes, status)) {
            EXPECT_NE(status, QDataStream::Ok);
        }
    }
    g_szCurrentPath = saved;
    if (inputs.empty())
        GTEST_SKIP() << "no fuzz regression inputs";
}
