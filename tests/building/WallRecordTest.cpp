/*
 * Tests the binary record that CWall::Write produces and CWall::Read consumes. The record has a
 * fixed 300-byte part at known offsets, then for each opening an int32 subtype and that opening's
 * fields, all little-endian. The tests write a wall, read it into another and compare by writing
 * again. They also damage single fields with PutInt32 and PutDouble and require Read to refuse the
 * result, set the stream status and leave the target wall as it was. A scene-adder hook counts
 * objects, so reading must never put an opening into the scene.
 */
#include "building/Wall.h"

#include "building/WallDoor.h"
#include "building/WallWindow.h"
#include "core/Globals.h"
#include "core/SceneHooks.h"
#include "support/WallFixtures.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using WallFixtures::MakeWall;

namespace {

// Offsets of the fixed part of the record.
constexpr int kCornersAt = 16;
// The direction area spans 48 bytes, six doubles. The tests touch the first pair and the pairs at
// +16 and +32. The boundary table from 120 to 296 holds 22 doubles.
constexpr int kDirectionAt = 56;
constexpr int kLengthAt = 104;
constexpr int kHalfThicknessAt = 112;
constexpr int kBoundariesAt = 120;
constexpr int kCountAt = 296;
constexpr int kFixedSize = 300;

class WallRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The opening model paths are built from this path, so it is swapped here and restored in
        // TearDown, where the hook is also cleared.
        m_savedPath = g_szCurrentPath;
        g_szCurrentPath = QStringLiteral("/opt/home-design");
        // Nothing read from a record may enter the scene.
        SetSceneObjectAdder([](CObject*) { ++Added(); });
        Added() = 0;
    }
    void TearDown() override
    {
        SetSceneObjectAdder(nullptr);
        g_szCurrentPath = m_savedPath;
    }
    // A function-local static counter lets the captureless lambda passed to SetSceneObjectAdder
    // count calls without any state of its own.
    static int& Added()
    {
        static int added = 0;
        return added;
    }

private:
    QString m_savedPath;
};

// The Write result is checked with EXPECT rather than ASSERT so the helper can still return the
// bytes; a failed write shows up as a test failure.
QByteArray Written(const CWall& wall)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    EXPECT_TRUE(wall.Write(out));
    return bytes;
}

// A 400 cm wall with a window at 100 and a door at 300, both given model paths.
std::unique_ptr<CWall> WallWithOpenings()
{
    auto wall = MakeWall(0, 0, 400, 0);
    CWallWindow* window = wall->CreateWindow(100.0, 60.0);
    CWallDoor* door = wall->CreateDoor(300.0, 70.0);
    EXPECT_TRUE(window && door);
    window->SetModelPath(g_szCurrentPath + QStringLiteral("/model/window.3ds"));
    door->SetModelPath(g_szCurrentPath + QStringLiteral("/model/door.3ds"));
    return wall;
}

// Writes the value in place as little-endian at the byte offset, matching the record's layout. The
// offset plus 4 must lie inside the array.
void PutInt32(QByteArray& bytes, int at, qint32 value)
{
    qToLittleEndian<qint32>(value, bytes.data() + at);
}

// The double's bits are copied through memcpy and stored little-endian, so NaN and other special
// values reach the record exactly.
void PutDouble(QByteArray& bytes, int at, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    qToLittleEndian<quint64>(bits, bytes.data() + at);
}

// The stream status is reported separately from the return value, so tests can require both a
// false result and a failed stream.
bool ReadInto(CWall& wall, const QByteArray& bytes, QDataStream::Status* status = nullptr)
{
    QDataStream in(bytes);
    const bool read = wall.Read(in);
    if (status)
        *status = in.status();
    return read;
}

} // namespace

TEST_F(WallRecordTest, AWallWithoutOpeningsTakesThreeHundredBytesAndReadsBack)
{
    auto source = MakeWall(-120, 40, 280, 340);
    source->SetHalfThickness(12);
    source->SetHeight(280);
    const QByteArray bytes = Written(*source);
    ASSERT_EQ(bytes.size(), kFixedSize);
    // The opening count is the int32 at offset 296, and a wall with no openings ends right there.
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + kCountAt), 0);

    CWall wall;
    ASSERT_TRUE(ReadInto(wall, bytes));
    EXPECT_EQ(wall.GetStart(), CPlanPoint(-120, 40));
    EXPECT_EQ(wall.GetEnd(), CPlanPoint(280, 340));
    EXPECT_EQ(wall.GetHalfThickness(), 12);
    EXPECT_EQ(wall.GetHeight(), 280);
    EXPECT_DOUBLE_EQ(wall.GetLength(), source->GetLength());
    for (int i = 0; i < CWall::kCornerCount; ++i)
        EXPECT_EQ(wall.GetCorner(i), source->GetCorner(i)) << "corner " << i;
    double dx = 0.0, dz = 0.0;
    wall.GetDirection(dx, dz);
    // The wall runs 400 along x and 300 along z, 500 long, so the direction stored and read back
    // is 400 / 500 = 0.8 and 300 / 500 = 0.6.
    EXPECT_DOUBLE_EQ(dx, 0.8);
    EXPECT_DOUBLE_EQ(dz, 0.6);
    EXPECT_EQ(Written(wall), bytes);
}

TEST_F(WallRecordTest, OpeningsAreReadInFileOrderWithoutLoadingTheirModels)
{
    const auto source = WallWithOpenings();
    const QByteArray bytes = Written(*source);
    // Subtypes 15 then 14 follow the fixed part.
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + kFixedSize), 15);

    CWall wall;
    ASSERT_TRUE(ReadInto(wall, bytes));
    ASSERT_EQ(wall.GetOpeningCount(), 2);
    auto* window = dynamic_cast<CWallWindow*>(wall.GetOpening(0));
    auto* door = dynamic_cast<CWallDoor*>(wall.GetOpening(1));
    ASSERT_NE(window, nullptr);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(window->GetWall(), &wall);
    EXPECT_DOUBLE_EQ(window->GetPosition(), 100.0);
    EXPECT_DOUBLE_EQ(door->GetPosition(), 300.0);
    EXPECT_DOUBLE_EQ(door->GetWidth(), 70.0);
    EXPECT_EQ(door->GetModelPath(), g_szCurrentPath + QStringLiteral("/model/door.3ds"));
    EXPECT_EQ(WallFixtures::UsedBoundaries(wall), WallFixtures::UsedBoundaries(*source));
    EXPECT_TRUE(door->GetVertices().empty());
    EXPECT_EQ(Added(), 0);
    EXPECT_EQ(Written(wall), bytes);
}

TEST_F(WallRecordTest, BoundariesPastTheOpeningsAreNotLookedAt)
{
    // With no openings only boundaries 0 and 1 are used. NaN in entries 2 and up must neither
    // cause a refusal nor survive the read: the wall reads back 0 there.
    QByteArray bytes = Written(*MakeWall(0, 0, 400, 0));
    for (int i = 2; i < CWall::kBoundaryCount; ++i)
        PutDouble(bytes, kBoundariesAt + 8 * i, std::numeric_limits<double>::quiet_NaN());
    CWall wall;
    ASSERT_TRUE(ReadInto(wall, bytes));
    EXPECT_EQ(wall.GetBoundary(2), 0.0);
    // The wall takes openings as usual afterwards.
    EXPECT_NE(wall.CreateDoor(200.0, 70.0), nullptr);
}

TEST_F(WallRecordTest, MalformedRecordsAreRefusedAndLeaveTheWallAsItWas)
{
    const auto source = WallWithOpenings();
    const QByteArray good = Written(*source);
    const int firstOpeningAt = kFixedSize + 4;
    struct Case
    {
        const char* name;
        std::function<void(QByteArray&)> damage;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The good record has a window at 40 .. 160 and a door at 230 .. 370. Boundary 2, at +16, is
    // the window's end, 160, so writing 350 there puts it past the door's start at 230. Boundary
    // 5, at +40, is the wall end, 400. The opening fields are addressed from just after the first
    // subtype.
    const Case cases[] = {
        { "end point off the plan", [](QByteArray& b) { PutInt32(b, 8, 50001); } },
        { "start equals end",
            [](QByteArray& b) {
                PutInt32(b, 8, 0);
                PutInt32(b, 12, 0);
            } },
        { "fifth corner differs", [](QByteArray& b) { PutInt32(b, kCornersAt + 32, 7); } },
        { "direction not finite", [nan](QByteArray& b) { PutDouble(b, kDirectionAt, nan); } },
        // The end face's normal comes from the joint: a vanishing one gave a zero normal.
        { "joint direction vanishing",
            [](QByteArray& b) {
                // A joint vector of 1e-300 and 0 is finite but collapses when normalized, which is
                // the vanishing case.
                PutDouble(b, kDirectionAt + 32, 1e-300);
                PutDouble(b, kDirectionAt + 40, 0.0);
            } },
        { "length off the end points", [](QByteArray& b) { PutDouble(b, kLengthAt, 500.0); } },
        { "half-thickness 0", [](QByteArray& b) { PutInt32(b, kHalfThicknessAt, 0); } },
        { "eleven openings", [](QByteArray& b) { PutInt32(b, kCountAt, 11); } },
        { "negative opening count", [](QByteArray& b) { PutInt32(b, kCountAt, -1); } },
        { "boundaries descending", [](QByteArray& b) { PutDouble(b, kBoundariesAt + 16, 350.0); } },
        { "boundary past the length",
            [](QByteArray& b) { PutDouble(b, kBoundariesAt + 40, 401.0); } },
        // Corners and rooms are placed along the direction: one off the end points put them
        // beyond int, as did a joint along the wall.
        { "direction across the end points",
            [](QByteArray& b) {
                PutDouble(b, kDirectionAt, 0.0);
                PutDouble(b, kDirectionAt + 8, 1.0);
            } },
        { "direction reversed", [](QByteArray& b) { PutDouble(b, kDirectionAt, -1.0); } },
        { "joint along the wall",
            [](QByteArray& b) {
                PutDouble(b, kDirectionAt + 16, 1.0);
                PutDouble(b, kDirectionAt + 24, 1e-12);
            } },
        { "opening path length 1024",
            [=](QByteArray& b) { PutInt32(b, firstOpeningAt + 32, 1024); } },
        { "more openings than the file holds", [](QByteArray& b) { PutInt32(b, kCountAt, 3); } },
        // Heights become whole centimetres when the wall is drawn: beyond int they were undefined.
        { "window top beyond any wall",
            [=](QByteArray& b) { PutDouble(b, firstOpeningAt + 16, 1e15); } },
        { "window reaching past the wall's start",
            [=](QByteArray& b) { PutDouble(b, firstOpeningAt, 10.0); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = good;
        c.damage(bytes);
        auto wall = MakeWall(10, 10, 210, 10);
        CWallDoor* door = wall->CreateDoor(100.0, 70.0);
        const QByteArray before = Written(*wall);
        QDataStream::Status status = QDataStream::Ok;
        EXPECT_FALSE(ReadInto(*wall, bytes, &status));
        EXPECT_NE(status, QDataStream::Ok);
        // The target wall is a different wall with its own door, and its record must be
        // byte-for-byte unchanged. The door pointer must stay the same object, not a rebuilt one.
        EXPECT_EQ(Written(*wall), before);
        EXPECT_EQ(wall->GetOpening(0), door);
    }
    // Every cut of the record is refused too.
    for (int length = 0; length < good.size(); ++length) {
        CWall wall;
        ASSERT_FALSE(ReadInto(wall, good.left(length))) << length;
        ASSERT_EQ(wall.GetOpeningCount(), 0) << length;
    }
    EXPECT_EQ(Added(), 0);
}
