/*
 * Tests the wall and furniture loader threads: how they fail, stop and share parsed text.
 * WALLLoaderThread::preLoad parses the file when called and reports failure by signal without
 * emitting startLoadThread. A started FurnitureLoaderThread loads, reports success or failure,
 * then stays in its event loop until RequestStop or quit. A furniture loader bound to the document
 * whose wall loader ran preLoad reads the text preLoad parsed, while a loader for another document
 * reads the file itself.
 */
#include "projectfiles/XMLLoaderThreads.h"

#include "projectfiles/XMLTestSupport.h"

#include <QSemaphore>

#include <gtest/gtest.h>

using namespace XMLTest;

TEST(XMLLoaderThreadsTest, PreLoadOfABrokenFileFailsOnceWithoutStarting)
{
    Workspace space;
    space.Write(QStringLiteral("broken.xml"), "<WendmoorProject><Wall>");
    Document document;
    const QString path = space.Path(QStringLiteral("broken.xml"));
    WALLLoaderThread walls(path, 1, &document.model());
    QStringList failures;
    int starts = 0;
    // These lambdas have no receiver, so they run inside preLoad and the counts are final when it
    // returns.
    QObject::connect(&walls, &WALLLoaderThread::WallLoadFailed,
        [&](const QString& failed) { failures.append(failed); });
    QObject::connect(&walls, &WALLLoaderThread::startLoadThread, [&] { ++starts; });
    EXPECT_FALSE(walls.preLoad(path));
    EXPECT_EQ(failures, QStringList { path });
    EXPECT_EQ(starts, 0);
}

TEST(XMLLoaderThreadsTest, EmptyPathFailsOnceAndReadsNothing)
{
    Document document;
    FurnitureLoaderThread furniture(QString(), 1, &document.model());
    QObject receiver;
    int failures = 0;
    // The receiver lives on the main thread, so the signal is queued and the count changes only
    // while processEvents runs.
    QObject::connect(&furniture, &FurnitureLoaderThread::FurnitureLoadFailed, &receiver,
        [&](const QString& path) {
            EXPECT_TRUE(path.isEmpty());
            ++failures;
        });
    furniture.start();
    QElapsedTimer timer;
    timer.start();
    // Pumps events in 10 ms slices for up to 10 s until the first failure arrives.
    while (failures == 0 && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // After its result the thread waits in its own event loop until it is asked to quit.
    EXPECT_TRUE(furniture.isRunning());
    furniture.RequestStop();
    EXPECT_TRUE(furniture.wait(10000));
    // Delivers anything queued before the thread ended, so a second failure would make the count
    // 2.
    QCoreApplication::processEvents();
    EXPECT_EQ(failures, 1);
}

// A stop request ends a load between two elements and hands back nothing.
TEST(XMLLoaderThreadsTest, StopEndsTheLoadAtTheNextElement)
{
    Workspace space;
    QByteArray text = "<?xml version=\"1.0\"?><WendmoorProject>";
    for (int i = 0; i < 20; ++i) {
        text += "<Furniture><center x=\"1\" y=\"2\" z=\"3\"/><yAngle>0</yAngle><width>1</width>"
                "<bottom>0</bottom><length>1</length><height>1</height>"
                "<filePath>./m/a.3ds</filePath></Furniture>";
    }
    text += "</WendmoorProject>";
    space.Write(QStringLiteral("many.xml"), text);
    space.WriteModel(QStringLiteral("./m/a.3ds"));
    Document document;
    FurnitureLoaderThread furniture(space.Path(QStringLiteral("many.xml")), 1, &document.model());
    QSemaphore reached;
    QSemaphore goOn;
    int elements = 0;
    // Runs on the loader thread for each element; at the third it wakes the test and blocks until
    // the stop is requested, so the stop falls between elements 3 and 4.
    furniture.SetElementHook([&] {
        if (++elements == 3) {
            reached.release();
            goOn.acquire();
        }
    });
    furniture.start();
    ASSERT_TRUE(reached.tryAcquire(1, 10000));
    furniture.RequestStop();
    goOn.release();
    ASSERT_TRUE(furniture.wait(10000));
    EXPECT_TRUE(furniture.Report().cancelled);
    XMLProjectBatch batch;
    furniture.TakeBatch(batch);
    EXPECT_TRUE(batch.furniture.empty());
    // A count of 3 shows no element was read after the stop.
    EXPECT_EQ(elements, 3);
}

// The furniture thread reads the document preLoad parsed, so walls and furniture come from one
// text even when the file changes between the two.
TEST(XMLLoaderThreadsTest, FurnitureThreadReadsTheDocumentPreLoadParsed)
{
    const auto project = [](int furnitureCount) {
        QByteArray text = "<?xml version=\"1.0\"?><WendmoorProject>";
        for (int i = 0; i < furnitureCount; ++i) {
            text += "<Furniture><center x=\"1\" y=\"2\" z=\"3\"/><yAngle>0</yAngle><width>1</width>"
                    "<bottom>0</bottom><length>1</length><height>1</height>"
                    "<filePath>./m/a.3ds</filePath></Furniture>";
        }
        return text + "</WendmoorProject>";
    };
    Workspace space;
    space.WriteModel(QStringLiteral("./m/a.3ds"));
    space.Write(QStringLiteral("p.xml"), project(2));
    const QString path = space.Path(QStringLiteral("p.xml"));
    Document document;
    Document other;
    WALLLoaderThread walls(path, 1, &document.model());
    FurnitureLoaderThread furniture(path, 1, &document.model());
    FurnitureLoaderThread otherDocument(path, 1, &other.model());
    ASSERT_TRUE(walls.preLoad(path));
    // Rewriting the file with five furniture elements after preLoad means a count of 2 can only
    // come from the parsed text.
    space.Write(QStringLiteral("p.xml"), project(5));

    for (FurnitureLoaderThread* thread : { &furniture, &otherDocument }) {
        // The thread's event loop ends as soon as the load has reported.
        QObject::connect(thread, &FurnitureLoaderThread::FurnitureLoadSuccess, thread,
            [thread] { thread->quit(); }, Qt::DirectConnection);
        QObject::connect(thread, &FurnitureLoaderThread::FurnitureLoadFailed, thread,
            [thread] { thread->quit(); }, Qt::DirectConnection);
        thread->start();
        ASSERT_TRUE(thread->wait(10000));
        EXPECT_FALSE(thread->Report().Failed());
    }
    XMLProjectBatch batch;
    furniture.TakeBatch(batch);
    EXPECT_EQ(batch.furniture.size(), 2u);
    // A loader of another document parses the file itself.
    XMLProjectBatch otherBatch;
    otherDocument.TakeBatch(otherBatch);
    EXPECT_EQ(otherBatch.furniture.size(), 5u);
}
