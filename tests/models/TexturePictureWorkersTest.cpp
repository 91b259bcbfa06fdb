#include "models/TexturePictureWorkers.h"

#include "models/TexturePicture.h"
#include "platform/KeptThreads.h"
#include "support/TextureReadback.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kWaitMs = 10000;

// Pictures of odd sizes, so that the levels are scaled before they are halved.
std::vector<std::string> WritePictures(const QTemporaryDir& dir, int count)
{
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        QImage image(37 + i, 23, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb((x * 7 + i) % 256, (y * 11) % 256, (x * y) % 256));
        const QString path = dir.path() + QStringLiteral("/p%1.png").arg(i);
        EXPECT_TRUE(image.save(path));
        paths.push_back(path.toStdString());
    }
    return paths;
}

TEST(TexturePictureWorkers, EachFileIsMadeOnceAsTheGuiThreadWouldAndKeptUntilEveryUserTookIt)
{
    QTemporaryDir dir;
    const std::vector<std::string> paths = WritePictures(dir, 2);
    const TextureLevelOneFits fits = TextureSizeLimit(32);
    TexturePictureWorkers workers(fits);
    workers.Add(paths[0]);
    workers.Add(paths[0]);
    workers.Add(paths[1]);
    workers.Start();

    struct Case
    {
        const char* name;
        const std::string& path;
        int users;
    };
    const Case cases[] = { { "two users", paths[0], 2 }, { "one user", paths[1], 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(workers.Wait(c.path, QDeadlineTimer(kWaitMs)));
        const QImage picture = ReadTexturePicture(QString::fromStdString(c.path));
        const std::vector<QImage> levels = BuildTextureLevels(picture, fits);
        for (int user = 0; user < c.users; ++user) {
            PreparedTexture texture;
            ASSERT_TRUE(workers.Take(c.path, texture));
            EXPECT_EQ(texture.picture, picture);
            EXPECT_EQ(FirstLevelDifference(texture.levels, levels), "");
        }
        PreparedTexture none;
        EXPECT_FALSE(workers.Take(c.path, none)) << "more takes than users";
    }

    // A file nobody added: nothing to wait for, nothing to take.
    PreparedTexture none;
    EXPECT_TRUE(workers.Wait("/nowhere/p.png", QDeadlineTimer(0)));
    EXPECT_FALSE(workers.Take("/nowhere/p.png", none));
}

// Regression: the workers rest while enough finished pictures wait for their takers; one taken
// in another order than the files were added must still be made rather than wait forever.
TEST(TexturePictureWorkers, AFileWaitedForIsMadeWhileFinishedOnesWaitForTheirTakers)
{
    QTemporaryDir dir;
    const std::vector<std::string> paths = WritePictures(dir, 16);
    TexturePictureWorkers workers(TextureSizeLimit(64));
    for (const std::string& path : paths)
        workers.Add(path);
    workers.Start();
    for (auto path = paths.rbegin(); path != paths.rend(); ++path) {
        ASSERT_TRUE(workers.Wait(*path, QDeadlineTimer(kWaitMs))) << *path;
        PreparedTexture texture;
        ASSERT_TRUE(workers.Take(*path, texture));
        EXPECT_FALSE(texture.levels.empty());
    }
}

TEST(TexturePictureWorkers, CancelledWorkIsNotHandedOut)
{
    QTemporaryDir dir;
    const std::vector<std::string> paths = WritePictures(dir, 3);
    TexturePictureWorkers workers(TextureSizeLimit(64));
    for (const std::string& path : paths)
        workers.Add(path);
    workers.Start();
    workers.Cancel();
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(workers.Wait(path, QDeadlineTimer(kWaitMs)));
        PreparedTexture texture;
        EXPECT_FALSE(workers.Take(path, texture));
    }
}

// Destroyed while the workers run: they stop before it returns (the sanitizer build watches).
TEST(TexturePictureWorkers, DestroyedWhileWorking)
{
    QTemporaryDir dir;
    const std::vector<std::string> paths = WritePictures(dir, 12);
    auto workers = std::make_unique<TexturePictureWorkers>(TextureSizeLimit(64));
    for (const std::string& path : paths)
        workers->Add(path);
    workers->Start();
    workers.reset();
}

// After the end of main has stopped the kept threads, the workers refuse to start, and their
// owner is then destroyed at once: nothing was left running for it to wait for. In a process of
// its own, since the threads stay stopped.
TEST(TexturePictureWorkersDeathTest, RefusedAfterTheKeptThreadsStopped)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QTemporaryDir dir;
            const std::vector<std::string> paths = WritePictures(dir, 2);
            StopKeptThreads();
            std::atomic<bool> refused { false };
            std::atomic<bool> destroyed { false };
            std::thread owner([&] {
                {
                    TexturePictureWorkers workers(TextureSizeLimit(64));
                    for (const std::string& path : paths)
                        workers.Add(path);
                    try {
                        workers.Start();
                    } catch (const std::logic_error&) {
                        refused = true;
                    }
                }
                destroyed = true;
            });
            QElapsedTimer waited;
            waited.start();
            while (!destroyed && waited.elapsed() < 120000)
                QThread::msleep(10);
            if (!destroyed) {
                std::fprintf(stderr, "the destroyed workers wait for a start that was refused\n");
                std::_Exit(1);
            }
            owner.join();
            std::fprintf(stderr, "start %s\n", refused ? "refused" : "taken");
            std::exit(refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
