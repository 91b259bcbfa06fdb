#pragma once

// A floor of its own on every room, saved and opened again: which floor each room of the opened
// design receives. Shared by the room record tests and the wall drawing tests.

#include "building/Floor.h"
#include "building/Room.h"
#include "projectfiles/RoomXMLStrategy.h"
#include "projectfiles/XMLEvents.h"
#include "projectfiles/XMLTestSupport.h"

#include <QElapsedTimer>
#include <QStringList>

#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace XMLTest {

// The room's corners as text, in a fixed order, to find the same room in another document.
inline QString OutlineText(const CRoom& room)
{
    QStringList corners;
    for (const CPlanPoint& p : room.GetNodeArray())
        corners << QStringLiteral("(%1,%2)").arg(p.x).arg(p.y);
    corners.removeDuplicates();
    corners.sort();
    return corners.join(u' ');
}

// Gives every room's floor a catalogue record of its own: "./model/f<i>/f<i>.jpg" for room i.
inline void LayFloorOnEveryRoom(CDataModel& model)
{
    const std::vector<CRoom*>& rooms = model.GetRooms();
    for (size_t i = 0; i < rooms.size(); ++i) {
        ASSERT_NE(rooms[i]->GetFloor(), nullptr);
        MaterialInfo item;
        item.m_filePath = QStringLiteral("./model/f%1/f%1.jpg").arg(i);
        item.m_count = 1;
        rooms[i]->GetFloor()->GetCatalogueItems() = { item };
        rooms[i]->SetFloorTileSize(60.0, 60.0);
    }
}

// The floor texts the open of the file hands out, by room index of the opened document.
using FloorsByRoom = std::map<int, std::vector<QString>>;

inline FloorsByRoom OpenWithFloors(CDataModel& model, const QString& path)
{
    FloorsByRoom floors;
    QObject receiver;
    QObject::connect(XMLLoadEventDispatcher::Instance(), &XMLLoadEventDispatcher::floorLoadFinished,
        &receiver,
        [&floors](RoomEvent* floor) { floors[floor->roomIndex].push_back(floor->matPath); });
    XMLLoadReport report;
    EXPECT_TRUE(LoadProject(model, path, report)) << report.error.toStdString();
    // The deadline only catches a hang.
    QElapsedTimer timer;
    timer.start();
    while (XMLLoadEventDispatcher::Instance()->PendingCount() > 0 && timer.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(XMLLoadEventDispatcher::Instance()->PendingCount(), 0);
    return floors;
}

// Saves the source into the workspace, opens it into target and expects every room there to
// receive exactly the floor of the source room with the same outline.
inline void ExpectEveryRoomKeepsItsFloor(CDataModel& source, CDataModel& target, Workspace& space)
{
    std::map<QString, QString> floorByOutline;
    for (CRoom* room : source.GetRooms())
        floorByOutline[OutlineText(*room)] = RoomXMLStrategy::floorMaterialText(*room->GetFloor());
    space.Write(QStringLiteral("floors.xml"), WriteXMLProject(source));
    const FloorsByRoom floors = OpenWithFloors(target, space.Path(QStringLiteral("floors.xml")));
    const std::vector<CRoom*>& rooms = target.GetRooms();
    EXPECT_EQ(rooms.size(), source.GetRooms().size());
    for (size_t i = 0; i < rooms.size(); ++i) {
        const QString outline = OutlineText(*rooms[i]);
        SCOPED_TRACE(outline.toStdString());
        const auto found = floors.find(int(i));
        ASSERT_NE(found, floors.end()) << "the room reopens bare";
        ASSERT_EQ(found->second.size(), 1u) << "floors of several records on one room";
        EXPECT_EQ(found->second.front(), floorByOutline[outline]);
    }
}

} // namespace XMLTest
