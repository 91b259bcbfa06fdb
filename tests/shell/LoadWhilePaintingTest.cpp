// Frames are painted while the loader threads read a project, as the busy dialog's event loop
// lets the view paint. Under ThreadSanitizer (tools/tsan.sh) this shows whether the threads touch
// anything the painter uses; in every build it shows that the commit happens after the threads.

#include "shell/ProjectCommands.h"

#include "building/Room.h"
#include "editing/EditorFixture.h"
#include "projectfiles/GridDesign.h"
#include "projectfiles/XMLTestSupport.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace XMLTest;

namespace {

constexpr int kCells = 4;
constexpr int kFurniture = 30;

QByteArray GridProject()
{
    Document source;
    GridDesign grid;
    grid.cells = kCells;
    grid.furniture = kFurniture;
    grid.doorModel = [](int) { return kDoorModel; };
    grid.furnitureModel = [](int) { return kChairModel; };
    BuildGridDesign(source.model(), grid);
    return WriteXMLProject(source.model());
}

using LoadWhilePaintingTest = EditorFixture;

TEST_F(LoadWhilePaintingTest, FramesArePaintedWhileAProjectLoads)
{
    Workspace space;
    space.WriteModel(kDoorModel);
    space.WriteModel(kChairModel);
    space.Write(QStringLiteral("grid.xml"), GridProject());
    const QString path = space.Path(QStringLiteral("grid.xml"));

    QWidget window;
    ProjectCommands commands(&window, [](const QString&) {});
    commands.setDocument(&Model());
    std::vector<ProjectMessage> messages;
    commands.setMessagePresenter([&messages](QWidget*, const ProjectMessage& message) {
        messages.push_back(message);
        return message.defaultButton;
    });
    // Each thread waits at its first element until the view has painted a few frames, then
    // reads on at a slower pace, so frames fall inside the load however fast either side is.
    std::atomic<int> elements { 0 };
    std::atomic<int> framesDuringLoad { 0 };
    commands.setLoaderElementHook([&elements, &framesDuringLoad] {
        ++elements;
        QElapsedTimer waited;
        waited.start();
        while (framesDuringLoad.load() < 3 && waited.elapsed() < 20000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    QTimer painter;
    painter.setInterval(1);
    QObject::connect(&painter, &QTimer::timeout, [&] {
        Frame();
        if (elements.load() > 0)
            ++framesDuringLoad;
    });
    painter.start();

    ASSERT_TRUE(commands.loadXML(path));
    painter.stop();

    EXPECT_GE(framesDuringLoad.load(), 3);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Model().GetWalls().size(), size_t(2 * kCells * (kCells + 1)));
    EXPECT_EQ(Model().m_aRoom.size(), size_t(kCells * kCells));
    EXPECT_EQ(Model().GetFurniture().size(), size_t(kFurniture));
    for (int i = 0; i < 3; ++i)
        Frame(); // the committed design, drawn while the released threads end
}

} // namespace
