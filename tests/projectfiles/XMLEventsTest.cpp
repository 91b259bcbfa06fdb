#include "projectfiles/XMLEvents.h"

#include "projectfiles/XMLTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using namespace XMLTest;

namespace {

class XMLEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WatchDocumentClears(m_document.model());
        auto* wall = new CWall();
        wall->SetEndpoints(CPlanPoint(0, 0), CPlanPoint(400, 0), CWall::kSquareBoth);
        m_document.model().AddWall(wall);
        m_wall = wall;
        QObject::connect(XMLLoadEventDispatcher::Instance(),
            &XMLLoadEventDispatcher::wallPaperLoadFinished, &m_receiver,
            [this](WallEventPtr*) { ++m_walls; });
        QObject::connect(XMLLoadEventDispatcher::Instance(),
            &XMLLoadEventDispatcher::floorLoadFinished, &m_receiver,
            [this](RoomEvent*) { ++m_floors; });
    }

    std::array<WallEvent, 2> Sides()
    {
        std::array<WallEvent, 2> sides;
        for (WallEvent& side : sides) {
            side.wall = m_wall;
            side.generation = CurrentDocumentGeneration();
        }
        return sides;
    }

    Document m_document;
    CWall* m_wall = nullptr;
    QObject m_receiver;
    int m_walls = 0;
    int m_floors = 0;
};

} // namespace

TEST_F(XMLEventsTest, DeliversQueuedRecordsOfTheCurrentDocument)
{
    XMLLoadEventDispatcher::Instance()->PostWallMaterial(Sides());
    EXPECT_EQ(m_walls, 0); // queued, not delivered inside the commit
    QCoreApplication::processEvents();
    EXPECT_EQ(m_walls, 1);
    EXPECT_EQ(XMLLoadEventDispatcher::Instance()->PendingCount(), 0);
}

// Regression: a queued record naming a wall that Clear destroyed must never be applied.
TEST_F(XMLEventsTest, RecordsQueuedBeforeClearAreDropped)
{
    XMLLoadEventDispatcher::Instance()->PostWallMaterial(Sides());
    RoomEvent floor;
    floor.generation = CurrentDocumentGeneration();
    XMLLoadEventDispatcher::Instance()->PostFloorMaterial(floor);
    m_document.model().Clear();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_walls, 0);
    EXPECT_EQ(m_floors, 0);
}

TEST_F(XMLEventsTest, RecordsForWallsOrRoomsNoLongerThereAreDropped)
{
    std::array<WallEvent, 2> sides = Sides();
    XMLLoadEventDispatcher::Instance()->PostWallMaterial(sides);
    m_document.model().RemoveWall(m_wall);
    RoomEvent floor;
    floor.generation = CurrentDocumentGeneration();
    floor.roomIndex = 3; // the document has no room
    XMLLoadEventDispatcher::Instance()->PostFloorMaterial(floor);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_walls, 0);
    EXPECT_EQ(m_floors, 0);
}

// Fault pinned: a document made at the address of an earlier, watched one was never watched (the
// mark was kept by address), so its Clear left records queued for its old contents current.
TEST(XMLEventsWatchTest, ADocumentAtAnEarlierOnesAddressIsWatched)
{
    std::optional<CDataModel> model;
    model.emplace();
    WatchDocumentClears(*model);
    const CDataModel* first = &*model;
    model.reset();
    model.emplace();
    ASSERT_EQ(&*model, first);
    WatchDocumentClears(*model);
    WatchDocumentClears(*model);
    const std::uint64_t before = CurrentDocumentGeneration();
    model->Clear();
    EXPECT_EQ(CurrentDocumentGeneration(), before + 1) << "watched once, however often asked";
}
