/*
 * Checks carpets. One made by a room lies flat on its floor around a given position, and one on a
 * wall stands off the chosen face. The textured pass draws only in mode 2 with a texture, and
 * nothing is drawn without a room or wall parent. Geometry is read back through GL feedback and
 * compared as a bounding box, while CountingTextures counts texture acquisitions, holds and binds.
 */
#include "building/Carpet.h"

#include "building/Room.h"
#include "support/CountingTextures.h"
#include "support/GLFeedback.h"
#include "support/GLTestContext.h"
#include "support/WallFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace {

// A 400 x 400 square room, listed from (x, z) round its corners.
std::unique_ptr<CRoom> RoomFrom(int x, int z)
{
    auto room = std::make_unique<CRoom>();
    const std::vector<CPlanPoint> nodes
        = { { x, z }, { x + 400, z }, { x + 400, z + 400 }, { x, z + 400 } };
    room->SetNodes(int(nodes.size()), nodes.data());
    return room;
}

// Each axis of the box may be off by 0.1 either way.
void ExpectBox(const FeedbackBox& box, std::array<double, 3> low, std::array<double, 3> high)
{
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(box.low[k], low[size_t(k)], 0.1) << "axis " << k;
        EXPECT_NEAR(box.high[k], high[size_t(k)], 0.1) << "axis " << k;
    }
}

class CarpetTest : public GLTest
{
};

} // namespace

TEST_F(CarpetTest, ARoomsCarpetLiesOnTheFloorAroundItsPosition)
{
    struct Case
    {
        const char* name;
        int firstX, firstZ;
        CVector3 position;
        std::array<double, 3> low, high;
    };
    // Width runs along x and length along z, centred on the position. For example, (100, 150) with
    // 200 x 300 gives x from 0 to 200 and z from 0 to 300. The carpet lies at height 1.5 whatever
    // the room's first corner.
    const Case cases[] = {
        { "room from the origin", 0, 0, { 100, 0, 150 }, { 0, 1.5, 0 }, { 200, 1.5, 300 } },
        { "room from elsewhere", 50, 20, { 150, 0, 170 }, { 50, 1.5, 20 }, { 250, 1.5, 320 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto room = RoomFrom(c.firstX, c.firstZ);
        CCarpet* carpet = room->CreateCarpet(200.0f, 300.0f, c.position, QString());
        ASSERT_NE(carpet, nullptr);
        EXPECT_EQ(carpet->GetParent(), room.get());
        ASSERT_EQ(room->GetCarpets().size(), 1u);
        EXPECT_EQ(room->GetCarpets()[0].get(), carpet);
        EXPECT_EQ(carpet->GetType(), ObjectType::kCarpetClass);
        EXPECT_EQ(carpet->GetSubType(), ObjectType::kCarpet);
        const FeedbackCapture capture = CaptureFeedback([&] { carpet->Draw(); });
        ASSERT_FALSE(capture.polygons.empty());
        ExpectBox(FeedbackBounds(capture), c.low, c.high);
    }
}

TEST_F(CarpetTest, AWallsCarpetStandsOffTheChosenFace)
{
    // Wall along +x with half-thickness 15: face 0 runs along z = 15, the other along z = -15.
    const auto wall = WallFixtures::MakeWall(0, 0, 400, 0);
    struct Case
    {
        const char* name;
        int face;
        double z;
    };
    const Case cases[] = { { "face 0", 0, 18.5 }, { "the other face", 1, -18.5 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCarpet carpet;
        carpet.SetParent(wall.get());
        carpet.SetWidth(100.0f);
        carpet.SetLength(200.0f);
        carpet.SetOffset(200.0f, 150.0f, 0.0f);
        carpet.SetFace(c.face);
        const FeedbackCapture capture = CaptureFeedback([&] { carpet.Draw(); });
        ASSERT_FALSE(capture.polygons.empty());
        // The offset places the centre: x is 200 ± 50 for the width and the height is 150 ± 100
        // for the length. The carpet lies 3.5 beyond the face, at z 18.5 or -18.5.
        ExpectBox(FeedbackBounds(capture), { 150, 50, c.z }, { 250, 250, c.z });
    }
}

TEST_F(CarpetTest, TexturedDrawingNeedsModeTwoAndATexture)
{
    CountingTextures textures;
    auto room = RoomFrom(0, 0);
    CCarpet* carpet = room->CreateCarpet(100.0f, 100.0f, CVector3(50, 0, 50), QString());
    // Without a texture the mode-2 pass draws nothing.
    EXPECT_TRUE(CaptureFeedback([&] { carpet->Update(2); }).polygons.empty());

    carpet->SetTexture(QStringLiteral("/pictures/rug.jpg"));
    carpet->SetTexture(QStringLiteral("/pictures/rug.jpg"));
    // Setting the same path again neither acquires it again nor adds a hold.
    EXPECT_EQ(textures.acquired[QStringLiteral("/pictures/rug.jpg")], 1);
    EXPECT_EQ(textures.held[QStringLiteral("/pictures/rug.jpg")], 1);
    for (const int mode : { 0, 1, 3 })
        EXPECT_TRUE(CaptureFeedback([&] { carpet->Update(mode); }).polygons.empty()) << mode;

    // Mode 2 with a texture draws, binding the texture once.
    const FeedbackCapture capture = CaptureFeedback([&] { carpet->Update(2); });
    ASSERT_FALSE(capture.polygons.empty());
    EXPECT_EQ(textures.binds, 1);
    // The corners carry the whole picture once.
    std::vector<std::pair<float, float>> corners;
    for (const FeedbackPolygon& polygon : capture.polygons)
        for (const FeedbackVertex& v : polygon)
            corners.emplace_back(v.texture[0], v.texture[1]);
    for (const auto& expected :
        std::vector<std::pair<float, float>> { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } })
        EXPECT_NE(std::find(corners.begin(), corners.end(), expected), corners.end());

    carpet->SetTexture(QStringLiteral("/pictures/mat.jpg"));
    // Changing the texture releases the old one.
    EXPECT_EQ(textures.held[QStringLiteral("/pictures/rug.jpg")], 0);
    // Destroying the room, which holds the carpet, releases the current texture too.
    room.reset();
    EXPECT_EQ(textures.held[QStringLiteral("/pictures/mat.jpg")], 0);
}

TEST_F(CarpetTest, WithoutARoomOrWallNothingIsDrawn)
{
    CCarpet carpet;
    carpet.SetWidth(100.0f);
    carpet.SetLength(100.0f);
    EXPECT_TRUE(CaptureFeedback([&] { carpet.Draw(); }).polygons.empty());
    CHomeObject other;
    // A plain CHomeObject parent is neither room nor wall, so still nothing is drawn.
    carpet.SetParent(&other);
    EXPECT_TRUE(CaptureFeedback([&] { carpet.Draw(); }).polygons.empty());
}
