#include "projectfiles/WallMeshShare.h"

#include "building/Wall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct Walls
{
    std::vector<std::unique_ptr<CWall>> owned;

    explicit Walls(int count)
    {
        for (int i = 0; i < count; ++i) {
            owned.push_back(std::make_unique<CWall>());
            owned.back()->SetEndpoints(
                CPlanPoint(0, i * 100), CPlanPoint(400, i * 100), CWall::kSquareBoth);
        }
    }

    std::vector<CWall*> Pointers() const
    {
        std::vector<CWall*> walls;
        for (const auto& wall : owned)
            walls.push_back(wall.get());
        return walls;
    }

    int Meshed() const
    {
        int meshed = 0;
        for (const auto& wall : owned)
            meshed += wall->GetVertices().empty() ? 0 : 1;
        return meshed;
    }
};

} // namespace

// A helper that comes early waits for the walls and builds beside the walls thread; every wall
// gets its mesh once, and closing returns only when the helper is done with them.
TEST(WallMeshShareTest, HelperWaitsForTheWallsAndBothBuild)
{
    Walls walls(200);
    WallMeshShare share;
    std::atomic<bool> stop { false };
    share.Open();
    std::thread helper([&] { share.Help(stop); });
    share.Publish(walls.Pointers());
    share.FinishAndClose(stop);
    EXPECT_EQ(walls.Meshed(), 200);
    helper.join();
}

// The helper never waits for a walls thread that has not opened the share, nor for one that
// closed it without walls (a failed read); a late helper builds nothing.
TEST(WallMeshShareTest, HelperNeverWaitsForWallsThatDoNotCome)
{
    std::atomic<bool> stop { false };
    {
        WallMeshShare share;
        share.Help(stop); // returns at once
    }
    {
        WallMeshShare share;
        share.Open();
        std::thread helper([&] { share.Help(stop); });
        share.FinishAndClose(stop);
        helper.join();
    }
    {
        Walls walls(3);
        WallMeshShare share;
        share.Open();
        share.Publish(walls.Pointers());
        share.FinishAndClose(stop);
        share.Help(stop);
        EXPECT_EQ(walls.Meshed(), 3);
    }
}

// A stop request ends the building and the helper's wait; closing still returns.
TEST(WallMeshShareTest, StopEndsBuildingAndWaiting)
{
    std::atomic<bool> stop { false };
    WallMeshShare waiting;
    waiting.Open();
    std::thread helper([&] { waiting.Help(stop); });
    stop.store(true);
    helper.join();

    Walls walls(5);
    WallMeshShare share;
    share.Open();
    share.Publish(walls.Pointers());
    share.FinishAndClose(stop);
    EXPECT_EQ(walls.Meshed(), 0);
}
