#include "building/WallJoining.h"

#include "building/Wall.h"
#include "building/WallDoor.h"
#include "building/WallJoiningGeometry.h"
#include "building/WallWindow.h"
#include "core/SceneHooks.h"
#include "support/WallFixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// The walls of a document: the list owns them, as the document's list does.
struct WallList
{
    WallList() = default;
    WallList(const WallList&) = delete;
    WallList& operator=(const WallList&) = delete;
    ~WallList()
    {
        for (CWall* wall : walls)
            delete wall;
    }

    CWall* Add(int x1, int z1, int x2, int z2, int halfThickness = CWall::kDefaultHalfThickness)
    {
        auto* wall = new CWall();
        wall->SetEndpoints(CPlanPoint(x1, z1), CPlanPoint(x2, z2), CWall::kSquareBoth);
        if (halfThickness != CWall::kDefaultHalfThickness)
            wall->SetHalfThickness(halfThickness);
        walls.push_back(wall);
        return wall;
    }

    std::vector<CWall*> walls;
};

void ExpectNear(
    const CPlanPoint& actual, const CPlanPoint& expected, int tolerance, const char* what)
{
    EXPECT_LE(std::abs(actual.x - expected.x), tolerance)
        << what << ": (" << actual.x << ", " << actual.y << ")";
    EXPECT_LE(std::abs(actual.y - expected.y), tolerance)
        << what << ": (" << actual.x << ", " << actual.y << ")";
}

void ExpectPoint(const CPlanPoint& actual, const CPlanPoint& expected)
{
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
}

// Records what a split asks of the document, reading each opening while it is still alive.
class SplitHooksRecorder : public IWallSplitHooks
{
public:
    void OnOpeningDiscarded(CHomeObject& opening) override
    {
        discardedSubtypes.push_back(opening.GetSubType());
    }
    void OnSideItemTaken(int side, const MaterialInfo& item) override
    {
        sideItems.push_back(std::to_string(side) + ":" + item.m_filePath.toStdString());
    }
    void OnWallSplit(CWall& /*first*/, CWall& /*second*/) override { ++splits; }

    std::vector<int> discardedSubtypes;
    std::vector<std::string> sideItems;
    int splits = 0;
};

// Records the objects put into the scene while it lives.
class SceneAdditions
{
public:
    SceneAdditions()
    {
        Added().clear();
        SetSceneObjectAdder(&Record);
    }
    ~SceneAdditions() { SetSceneObjectAdder(nullptr); }
    SceneAdditions(const SceneAdditions&) = delete;
    SceneAdditions& operator=(const SceneAdditions&) = delete;

    bool Contains(const CObject* object) const
    {
        for (const CObject* added : Added()) {
            if (added == object)
                return true;
        }
        return false;
    }

private:
    static std::vector<CObject*>& Added()
    {
        static std::vector<CObject*> added;
        return added;
    }
    static void Record(CObject* object) { Added().push_back(object); }
};

} // namespace

// --- corners -----------------------------------------------------------------------------------

TEST(WallCornersTest, LJointMitresBothWallsOntoTheSideLineCrossings)
{
    WallList list;
    CWall* a = list.Add(0, 0, 100, 0, 10);
    CWall* b = list.Add(100, 0, 100, 100, 10);

    std::vector<WallJointEntry> atStart;
    std::vector<WallJointEntry> atEnd;
    CollectJointWalls(list.walls, a, atStart, atEnd);
    ASSERT_EQ(atStart.size(), 1u);
    ASSERT_EQ(atEnd.size(), 2u);
    EXPECT_EQ(atEnd[0].wall, b);
    EXPECT_EQ(atEnd[0].end, 0);
    EXPECT_EQ(atEnd[1].wall, a);
    EXPECT_EQ(atEnd[1].end, 1);
    int first = -100;
    int second = -100;
    ChooseMitrePair(atEnd, first, second);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);

    UpdateWallCorners(list.walls, a);
    // P = (90, 10) and Q = (110, -10), within the truncation of the mitre offset.
    ExpectNear(a->GetCorner(2), CPlanPoint(90, 10), 1, "A c2");
    ExpectNear(a->GetCorner(3), CPlanPoint(110, -10), 1, "A c3");
    ExpectNear(b->GetCorner(1), CPlanPoint(90, 10), 1, "B c1");
    ExpectNear(b->GetCorner(0), CPlanPoint(110, -10), 1, "B c0");
    // The far ends stay square.
    ExpectPoint(a->GetCorner(0), CPlanPoint(0, -10));
    ExpectPoint(b->GetCorner(3), CPlanPoint(110, 100));
}

TEST(WallCornersTest, StraightJointSquaresBothEnds)
{
    WallList list;
    CWall* a = list.Add(0, 0, 100, 0);
    CWall* b = list.Add(100, 0, 200, 0);
    a->SetJoint(1.0, -1.0, 1);
    ASSERT_NE(a->GetCorner(2).x, 100);

    UpdateWallCorners(list.walls, a);
    ExpectPoint(a->GetCorner(2), CPlanPoint(100, 15));
    ExpectPoint(a->GetCorner(3), CPlanPoint(100, -15));
    ExpectPoint(b->GetCorner(0), CPlanPoint(100, -15));
    ExpectPoint(b->GetCorner(1), CPlanPoint(100, 15));
    // Squared walls get a new mesh.
    EXPECT_FALSE(a->GetVertices().empty());
    EXPECT_FALSE(b->GetVertices().empty());
}

TEST(WallCornersTest, PairsWithinAboutOneDegreeOfStraightAreStraightJoints)
{
    struct Case
    {
        const char* name;
        int endX, endZ;
        bool straight;
    };
    const Case cases[] = {
        { "dead straight", 1100, 0, true },
        { "0.97 degrees", 1100, 17, true },
        { "1.32 degrees", 1100, 23, false },
        { "right angle", 100, 1000, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WallList list;
        CWall* a = list.Add(0, 0, 100, 0);
        list.Add(100, 0, c.endX, c.endZ);
        std::vector<WallJointEntry> atStart;
        std::vector<WallJointEntry> atEnd;
        CollectJointWalls(list.walls, a, atStart, atEnd);
        int first = -100;
        int second = -100;
        ChooseMitrePair(atEnd, first, second);
        if (c.straight) {
            EXPECT_EQ(first, -1);
        } else {
            EXPECT_EQ(first, 1);
            EXPECT_EQ(second, 0);
        }
    }
}

TEST(WallCornersTest, WallsLeavingTheJointTogetherGiveNoPair)
{
    WallList list;
    CWall* a = list.Add(0, 0, 100, 0);
    list.Add(0, 0, 200, 0);
    std::vector<WallJointEntry> atStart;
    std::vector<WallJointEntry> atEnd;
    CollectJointWalls(list.walls, a, atStart, atEnd);
    int first = -100;
    int second = -100;
    ChooseMitrePair(atStart, first, second);
    EXPECT_EQ(first, -100);
    EXPECT_EQ(second, -100);
}

TEST(WallCornersTest, ThreeWallsMitreTheMostOppositePairAndSquareTheThird)
{
    WallList list;
    CWall* a = list.Add(0, 0, 100, 0);
    CWall* b = list.Add(100, 0, 180, -60);
    CWall* c = list.Add(100, 0, 100, 100);
    c->SetJoint(1.0, 1.0, 0);

    UpdateWallCorners(list.walls, c);
    // A and B (dot -0.8) meet in a mitre: the inner corner (95, -15), the outer (105, 15).
    ExpectNear(a->GetCorner(3), CPlanPoint(95, -15), 1, "A c3");
    ExpectNear(b->GetCorner(0), CPlanPoint(95, -15), 1, "B c0");
    ExpectNear(a->GetCorner(2), CPlanPoint(105, 15), 1, "A c2");
    ExpectNear(b->GetCorner(1), CPlanPoint(105, 15), 1, "B c1");
    // C gets a square start and a new mesh.
    ExpectPoint(c->GetCorner(0), CPlanPoint(115, 0));
    ExpectPoint(c->GetCorner(1), CPlanPoint(85, 0));
    EXPECT_FALSE(c->GetVertices().empty());
}

// Rejoining a wall reads its neighbours' side lines, not their far-end corners: those of an end
// mitred with a thicker wall lie off the side lines, and rejoining from them (a wall between
// them deleted: its neighbours' ends are rejoined one after the other) narrowed the far joint
// to the axis and then turned the first mitre along the wall, a joint no file can hold.
TEST(WallCornersTest, RejoiningMitresFromTheSideLinesNotTheFarCorners)
{
    WallList list;
    CWall* thin = list.Add(0, 210, 0, -84, 5);
    CWall* thick = list.Add(0, 210, 620, 445, 15);
    CWall* top = list.Add(0, -84, 408, -83, 5);
    UpdateWallCorners(list.walls, thick);
    UpdateWallCorners(list.walls, top);
    double first[2] = { 0.0, 0.0 };
    thin->GetJoint(0, first);

    for (CWall* wall : { thin, thick, thin, top })
        UpdateWallCorners(list.walls, wall);

    for (CWall* wall : list.walls) {
        double dx = 0.0;
        double dz = 0.0;
        wall->GetDirection(dx, dz);
        for (int end = 0; end < 2; ++end) {
            double joint[2] = { 0.0, 0.0 };
            wall->GetJoint(end, joint);
            EXPECT_GT(std::fabs(dx * joint[1] - dz * joint[0]), 0.1)
                << "end " << end << " runs along its wall";
        }
    }
    // The same mitre as at first, and the far joint of the thin wall as wide as the wall.
    double again[2] = { 0.0, 0.0 };
    thin->GetJoint(0, again);
    EXPECT_NEAR(again[0], first[0], 1e-9);
    EXPECT_NEAR(again[1], first[1], 1e-9);
    ExpectNear(thin->GetCorner(2), CPlanPoint(5, -79), 1, "thin c2");
    ExpectNear(thin->GetCorner(3), CPlanPoint(-5, -89), 1, "thin c3");
}

// A thin wall leaving a joint just over a degree from a much thicker one: their side lines cross
// thousands of units away and the mitre would run along the thin wall, which no file can hold.
// Both ends are squared instead.
TEST(WallCornersTest, MitreRunningAlongAWallGivesSquareEnds)
{
    WallList list;
    CWall* thin = list.Add(0, 0, 10000, 0, 2);
    CWall* thick = list.Add(0, 0, 10000, 250, 100);
    thin->SetJoint(1.0, 1.0, 0);
    thick->SetJoint(1.0, 1.0, 0);

    UpdateWallCorners(list.walls, thin);
    ExpectPoint(thin->GetCorner(0), CPlanPoint(0, -2));
    ExpectPoint(thin->GetCorner(1), CPlanPoint(0, 2));
    double joint[2] = { 0.0, 0.0 };
    thick->GetJoint(0, joint);
    double dx = 0.0;
    double dz = 0.0;
    thick->GetDirection(dx, dz);
    EXPECT_NEAR(joint[0], dz, 1e-12);
    EXPECT_NEAR(joint[1], -dx, 1e-12);
}

TEST(WallCornersTest, CollectWallsJoinedToWall)
{
    WallList list;
    CWall* w = list.Add(0, 0, 100, 0);
    CWall* atStart = list.Add(0, 100, 0, 0);
    list.Add(300, 0, 400, 0);
    CWall* atEnd = list.Add(100, 0, 100, 100);
    std::vector<CWall*> joined;
    std::vector<int> ends;
    ASSERT_EQ(CollectWallsJoinedToWall(list.walls, w, joined, ends), 2);
    EXPECT_EQ(joined, (std::vector<CWall*> { atStart, atEnd }));
    EXPECT_EQ(ends, (std::vector<int> { 1, 0 }));
}

// --- trims -------------------------------------------------------------------------------------

TEST(WallTrimTest, TrimWallStartToCrossing)
{
    struct Case
    {
        const char* name;
        CPlanPoint start;
        bool secondWall; // another wall along z = -50
        CPlanPoint expected;
    };
    const Case cases[] = {
        { "overshooting start pulled onto the centre line", { 0, -30 }, false, { 0, 0 } },
        { "start beyond the wall, leading away, kept", { 0, 30 }, false, { 0, 30 } },
        { "start inside the other wall kept", { 0, -10 }, false, { 0, -10 } },
        { "overshoot beyond 110 kept", { 0, -150 }, false, { 0, -150 } },
        { "nearest crossing wins", { 0, -100 }, true, { 0, -50 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WallList list;
        list.Add(-200, 0, 200, 0);
        if (c.secondWall)
            list.Add(-200, -50, 200, -50);
        CWall* w = list.Add(c.start.x, c.start.y, 0, 200);
        TrimWallStartToCrossing(list.walls, w);
        ExpectPoint(w->GetStart(), c.expected);
        ExpectPoint(w->GetEnd(), CPlanPoint(0, 200));
    }
}

TEST(WallTrimTest, EndAcrossTwoParallelWallsStopsAtTheFirstOneSeenFromTheStart)
{
    struct Case
    {
        const char* name;
        int startZ;
        CPlanPoint expectedEnd;
    };
    const Case cases[] = {
        { "first crossing far enough from the start", -100, { 0, 0 } },
        // A crossing nearer than a wall thickness to the start does not count.
        { "first crossing too near the start", -20, { 0, 200 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WallList list;
        list.Add(-200, 0, 200, 0);
        list.Add(-200, 200, 200, 200);
        CWall* w = list.Add(0, c.startZ, 0, 300);
        TrimWallEndToCrossing(list.walls, w);
        ExpectPoint(w->GetEnd(), c.expectedEnd);
        ExpectPoint(w->GetStart(), CPlanPoint(0, c.startZ));
    }
}

TEST(WallTrimTest, EndTrimMovesTheChosenWallsEndOntoTheCrossing)
{
    WallList list;
    CWall* x = list.Add(-10, 200, 200, 200);
    CWall* w = list.Add(0, 100, 0, 300);
    TrimWallEndToCrossing(list.walls, w);
    ExpectPoint(w->GetEnd(), CPlanPoint(0, 200));
    ExpectPoint(x->GetStart(), CPlanPoint(0, 200));
    ExpectPoint(x->GetEnd(), CPlanPoint(200, 200));
}

// Regression: every crossing taken during the scan moved its wall's end, even when a later
// crossing replaced it as the wall's new end.
TEST(WallTrimTest, EndTrimLeavesRejectedCandidatesAlone)
{
    WallList list;
    CWall* later = list.Add(-10, 200, 200, 200); // scanned first, its start near the crossing
    CWall* first = list.Add(-200, 0, 200, 0);
    CWall* w = list.Add(0, -100, 0, 300);
    TrimWallEndToCrossing(list.walls, w);
    ExpectPoint(w->GetEnd(), CPlanPoint(0, 0));
    ExpectPoint(later->GetStart(), CPlanPoint(-10, 200));
    ExpectPoint(first->GetStart(), CPlanPoint(-200, 0));
    ExpectPoint(first->GetEnd(), CPlanPoint(200, 0));
}

// Regression: the trims pulled a neighbour's end that other walls were joined to onto the new
// wall, opening the joint; the rooms there no longer closed alike.
TEST(WallTrimTest, NeighbourEndJoinedToOtherWallsStaysAtItsJoint)
{
    struct Case
    {
        const char* name;
        bool endTrim; // else the neighbour snap
        CPlanPoint start, end; // of the wall drawn
        CPlanPoint expectedEnd;
    };
    const Case cases[] = {
        // Crosses the second wall 10 from its start: the wall ends on the joint instead.
        { "end trimmed near the joint", true, { 0, -100 }, { 0, 200 }, { -10, 40 } },
        // Crosses the slanted wall 40 from its start at the T.
        { "neighbour overshooting the wall", false, { -300, 80 }, { 300, 80 }, { 300, 80 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WallList list;
        // Thin walls (the dialog's narrowest): the probe behind the slanted wall's start misses
        // the two in line, so only the joint itself tells that the start is held.
        list.Add(-200, 40, -10, 40, 2);
        list.Add(-10, 40, 200, 40, 2);
        list.Add(-10, 40, 20, 280, 2); // a T on the two walls in line
        for (CWall* wall : list.walls)
            UpdateWallCorners(list.walls, wall);
        std::vector<std::pair<CPlanPoint, CPlanPoint>> before;
        for (const CWall* wall : list.walls)
            before.emplace_back(wall->GetStart(), wall->GetEnd());
        CWall* w = list.Add(c.start.x, c.start.y, c.end.x, c.end.y);
        if (c.endTrim)
            TrimWallEndToCrossing(list.walls, w);
        else
            SnapNeighbourEndsToWall(list.walls, w);
        for (size_t i = 0; i < before.size(); ++i) {
            ExpectPoint(list.walls[i]->GetStart(), before[i].first);
            ExpectPoint(list.walls[i]->GetEnd(), before[i].second);
        }
        ExpectPoint(w->GetStart(), c.start);
        ExpectPoint(w->GetEnd(), c.expectedEnd);
    }
}

TEST(WallTrimTest, SnapNeighbourEndsToWall)
{
    struct Case
    {
        const char* name;
        CPlanPoint start, end;
        bool thirdWall; // along z = -100, holding a start at (0, -100)
        CPlanPoint expectedStart, expectedEnd;
    };
    const Case cases[] = {
        { "overshooting end pulled back", { 0, -300 }, { 0, 40 }, false, { 0, -300 }, { 0, 0 } },
        { "overshoot beyond 110 kept", { 0, -300 }, { 0, 200 }, false, { 0, -300 }, { 0, 200 } },
        { "near start pulled first", { 0, -100 }, { 0, 40 }, false, { 0, 0 }, { 0, 40 } },
        { "start embedded in a third wall stays", { 0, -100 }, { 0, 40 }, true, { 0, -100 },
            { 0, 0 } },
        { "no crossing", { 300, -100 }, { 300, 40 }, false, { 300, -100 }, { 300, 40 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WallList list;
        CWall* w = list.Add(-200, 0, 200, 0);
        if (c.thirdWall)
            list.Add(-200, -100, 200, -100);
        CWall* d = list.Add(c.start.x, c.start.y, c.end.x, c.end.y);
        SnapNeighbourEndsToWall(list.walls, w);
        ExpectPoint(d->GetStart(), c.expectedStart);
        ExpectPoint(d->GetEnd(), c.expectedEnd);
        const bool moved = c.expectedStart != c.start || c.expectedEnd != c.end;
        EXPECT_EQ(!d->GetVertices().empty(), moved) << "a moved wall gets a new mesh";
    }
}

// Regression: a slanted wall's truncated corners can leave its own end point outside its
// footprint; a short neighbour ending there "crossed" it at that shared end and had its other end
// pulled onto it, a wall of no length that the next open refuses.
TEST(WallTrimTest, NeighbourEndingWhereTheWallEndsKeepsItsLength)
{
    struct Case
    {
        const char* name;
        CPlanPoint neighbourStart, neighbourEnd;
    };
    const Case cases[] = {
        { "neighbour's end on the wall's end", { 124, 21 }, { 196, 15 } },
        { "neighbour's start on the wall's end", { 196, 15 }, { 124, 21 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WallList list;
        CWall* d = list.Add(c.neighbourStart.x, c.neighbourStart.y, c.neighbourEnd.x,
            c.neighbourEnd.y, 12);
        CWall* w = list.Add(28, -327, 196, 15);
        SnapNeighbourEndsToWall(list.walls, w);
        ExpectPoint(d->GetStart(), c.neighbourStart);
        ExpectPoint(d->GetEnd(), c.neighbourEnd);
    }
}

// Regression: a wall ending (or starting) inside a neighbour just past its centre line crosses it
// there; the snap pulled the neighbour's free end onto the crossing, and the split then cut the
// neighbour again at the wall's own end a unit or two away: a stub of a wall, and the doors and
// windows beyond it moved. The wall's end goes to the crossing too, so the two meet there.
TEST(WallTrimTest, WallEndingInsideASnappedNeighbourMeetsItAtTheCrossing)
{
    struct Case
    {
        const char* name;
        CPlanPoint neighbourStart, neighbourEnd;
        int neighbourHalf;
        CPlanPoint start, end;
        bool startInside; // else the end
        bool snapSplit;
        CPlanPoint crossing;
    };
    const Case cases[] = {
        { "end on a slanted neighbour", { 44, 126 }, { 377, 76 }, 10, { -350, 401 }, { 91, 118 },
            false, true, { 89, 119 } },
        { "end on a straight neighbour", { 0, 0 }, { 400, 0 }, 10, { 50, -200 }, { 52, 3 }, false,
            false, { 51, 0 } },
        { "start on a straight neighbour", { 0, 0 }, { 400, 0 }, 10, { 52, 3 }, { 50, -200 }, true,
            false, { 51, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WallList list;
        CWall* d = list.Add(c.neighbourStart.x, c.neighbourStart.y, c.neighbourEnd.x,
            c.neighbourEnd.y, c.neighbourHalf);
        CWallWindow* window = d->CreateWindow(d->GetLength() - 100.0, 40);
        ASSERT_TRUE(window);
        CWall* w = list.Add(c.start.x, c.start.y, c.end.x, c.end.y, 15);

        SnapNeighbourEndsToWall(list.walls, w);
        ASSERT_TRUE(SplitWallsAtWallEnds(list.walls, w, c.snapSplit));

        if (list.walls.size() != 2u || list.walls[0] != d) {
            ADD_FAILURE() << "the neighbour was split";
            continue;
        }
        ExpectPoint(d->GetStart(), c.crossing);
        ExpectPoint(d->GetEnd(), c.neighbourEnd);
        ExpectPoint(c.startInside ? w->GetStart() : w->GetEnd(), c.crossing);
        ExpectPoint(c.startInside ? w->GetEnd() : w->GetStart(), c.startInside ? c.end : c.start);
        // The window stays as far from the neighbour's end as it was.
        ASSERT_EQ(d->GetOpeningCount(), 1);
        EXPECT_DOUBLE_EQ(d->GetLength() - window->GetPosition(), 100.0);
    }
}

// A wall too short to stop at the crossing leaves the neighbour whole: it ends on it, a T.
TEST(WallTrimTest, WallTooShortToMeetAtTheCrossingLeavesTheNeighbourWhole)
{
    WallList list;
    CWall* d = list.Add(0, 0, 400, 0, 10);
    CWall* w = list.Add(50, -44, 52, 9, 15); // 53 long; 44 to the crossing at (51, 0), below 45
    SnapNeighbourEndsToWall(list.walls, w);
    ExpectPoint(d->GetStart(), CPlanPoint(0, 0));
    ExpectPoint(w->GetEnd(), CPlanPoint(52, 9));
    ASSERT_TRUE(SplitWallsAtWallEnds(list.walls, w, false));
    ASSERT_EQ(list.walls.size(), 3u);
    ExpectPoint(list.walls[0]->GetStart(), CPlanPoint(0, 0));
    ExpectPoint(list.walls[0]->GetEnd(), CPlanPoint(52, 9));
}

// Regression: the crossing of nearly parallel lines lies far beyond the int range and was
// truncated to ints regardless (undefined behaviour).
TEST(WallTrimTest, CrossingsOutsideThePlanRangeAreRefused)
{
    struct Case
    {
        const char* name;
        double x, y;
        bool accepted;
        CPlanPoint point;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        { "plain", 12.9, -12.9, true, { 12, -12 } },
        { "just inside the int range", 2147483647.9, -2147483648.9, true, { INT_MAX, INT_MIN } },
        { "just beyond INT_MAX", 2147483648.0, 0.0, false, {} },
        { "just beyond INT_MIN", 0.0, -2147483649.0, false, {} },
        { "nearly parallel crossing", 5.0e11, 5.0e6, false, {} },
        { "not a number", nan, 0.0, false, {} },
        { "infinite", 0.0, std::numeric_limits<double>::infinity(), false, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPlanPoint point(7, 7);
        const PlanVector v { c.x, c.y };
        EXPECT_EQ(WallJoiningGeometry::TruncateToPlanPoint(v, point), c.accepted);
        ExpectPoint(point, c.accepted ? c.point : CPlanPoint(7, 7));
    }
}

TEST(WallTrimTest, NearlyParallelWallsChangeNothing)
{
    // Directions differ by about 1e-10 radians: the centre lines cross some 5e11 cm ahead.
    WallList list;
    CWall* x = list.Add(0, -50, 99999, -49);
    CWall* w = list.Add(0, 0, 100000, 1);
    TrimWallStartToCrossing(list.walls, w);
    TrimWallEndToCrossing(list.walls, w);
    SnapNeighbourEndsToWall(list.walls, w);
    ExpectPoint(w->GetStart(), CPlanPoint(0, 0));
    ExpectPoint(w->GetEnd(), CPlanPoint(100000, 1));
    ExpectPoint(x->GetStart(), CPlanPoint(0, -50));
    ExpectPoint(x->GetEnd(), CPlanPoint(99999, -49));
    EXPECT_TRUE(SplitWallsAtWallEnds(list.walls, w, true));
    EXPECT_EQ(list.walls.size(), 2u);
}

// --- splitting ---------------------------------------------------------------------------------

TEST(WallSplitTest, WallEndingOnAnotherSplitsItIntoHalvesWithItsSurfaces)
{
    WallFixtures::RemovalRecorder removals;
    SceneAdditions additions;
    SplitHooksRecorder hooks;
    WallList list;
    CWall* host = list.Add(0, 0, 400, 0, 12);
    host->SetHeight(280);
    host->GetWallMaterial().SetName("hostwall");
    MATERIAL3D paper;
    paper.SetName("paper");
    host->SetSideMaterial(1, paper);
    host->SetTileSize(1, 60.0, 40.0);
    host->SetTextureOffset(0, 5.0, 0.0);
    host->SetTextureAngle(0, 0.5);
    MaterialInfo item;
    item.m_filePath = "/paper.jpg";
    host->GetSideItems(1).append(item);
    CWall* w = list.Add(200, 0, 200, 200);

    ASSERT_TRUE(SplitWallsAtWallEnds(list.walls, w, true, &hooks));
    ASSERT_EQ(list.walls.size(), 3u);
    CWall* a = list.walls[0];
    CWall* b = list.walls[1];
    EXPECT_EQ(list.walls[2], w);
    ExpectPoint(a->GetStart(), CPlanPoint(0, 0));
    ExpectPoint(a->GetEnd(), CPlanPoint(200, 0));
    ExpectPoint(b->GetStart(), CPlanPoint(200, 0));
    ExpectPoint(b->GetEnd(), CPlanPoint(400, 0));
    for (CWall* half : { a, b }) {
        EXPECT_EQ(half->GetHeight(), 280);
        EXPECT_EQ(half->GetHalfThickness(), 12);
        EXPECT_STREQ(half->GetWallMaterial().GetName(), "hostwall");
        EXPECT_STREQ(half->GetSideMaterial(1).GetName(), "paper");
        double width = 0.0;
        double height = 0.0;
        half->GetTileSize(1, width, height);
        EXPECT_EQ(width, 60.0);
        EXPECT_EQ(height, 40.0);
        double u = 0.0;
        double v = 0.0;
        half->GetTextureOffset(0, u, v);
        EXPECT_EQ(u, 5.0);
        EXPECT_EQ(half->GetTextureAngle2(), 0.5);
        ASSERT_EQ(half->GetSideItems(1).size(), 1);
        EXPECT_EQ(half->GetSideItems(1).front().m_filePath, "/paper.jpg");
        EXPECT_FALSE(half->GetVertices().empty());
        EXPECT_TRUE(additions.Contains(half));
    }
    EXPECT_EQ(hooks.sideItems, (std::vector<std::string> { "1:/paper.jpg" }));
    // The document is told once, so it bills both halves' copies of the records.
    EXPECT_EQ(hooks.splits, 1);
    // The host left the scene before it was deleted (the recorder read it then).
    EXPECT_EQ(removals.subtypes(), (std::vector<int> { ObjectType::kWall }));
    // The halves continue each other through the T: square ends there.
    ExpectPoint(a->GetCorner(2), CPlanPoint(200, 12));
    ExpectPoint(b->GetCorner(0), CPlanPoint(200, -12));
}

TEST(WallSplitTest, SnapMovesTheEndOntoTheHostsCentreLine)
{
    struct Case
    {
        const char* name;
        bool snap;
        CPlanPoint split;
    };
    const Case cases[] = {
        { "with snap", true, { 200, 0 } },
        { "without snap", false, { 200, 5 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WallList list;
        list.Add(0, 0, 400, 0);
        CWall* w = list.Add(200, 5, 200, 200);
        ASSERT_TRUE(SplitWallsAtWallEnds(list.walls, w, c.snap));
        ASSERT_EQ(list.walls.size(), 3u);
        ExpectPoint(w->GetStart(), c.split);
        ExpectPoint(list.walls[0]->GetEnd(), c.split);
        ExpectPoint(list.walls[1]->GetStart(), c.split);
    }
}

TEST(WallSplitTest, EndNearTheHostsEndOrInItsEndCapSplitsNothing)
{
    // Host from (0, 0) to (400, 0), half-thickness 20. A split point less than that from either
    // end of its centre line, or in the end cap past it, would leave a stub of a half.
    struct Case
    {
        const char* name;
        CPlanPoint wallStart;
        CPlanPoint wallEnd;
        bool snap;
        bool splits;
        CPlanPoint split;
    };
    const Case cases[] = {
        // A shortened wall whose new start lands in the cap of a wall ending on it.
        { "in the end cap, off the centre line", { 400, 14 }, { 400, 300 }, false, false, {} },
        { "on the centre line near the end", { 390, 0 }, { 390, 300 }, false, false, {} },
        { "near the start", { 10, -5 }, { 10, -300 }, false, false, {} },
        // The end lies in the cap; its crossing with the centre line lies past the host's end.
        { "snapped past the end", { 400, 15 }, { 300, 200 }, true, false, {} },
        { "its half-thickness from the end", { 380, 5 }, { 380, 300 }, false, true, { 380, 5 } },
        { "snapped its half-thickness from the start", { 20, -5 }, { 20, -300 }, true, true,
            { 20, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WallList list;
        CWall* host = list.Add(0, 0, 400, 0, 20);
        ASSERT_TRUE(host->ContainsPoint(c.wallStart.x, c.wallStart.y));
        CWall* w = list.Add(c.wallStart.x, c.wallStart.y, c.wallEnd.x, c.wallEnd.y);
        ASSERT_TRUE(SplitWallsAtWallEnds(list.walls, w, c.snap));
        if (!c.splits) {
            // Only a host still in the list is alive to be read.
            const bool kept = list.walls == std::vector<CWall*> { host, w };
            EXPECT_TRUE(kept) << list.walls.size() << " walls";
            if (kept) {
                ExpectPoint(host->GetStart(), CPlanPoint(0, 0));
                ExpectPoint(host->GetEnd(), CPlanPoint(400, 0));
            }
            continue;
        }
        ASSERT_EQ(list.walls.size(), 3u);
        ExpectPoint(list.walls[0]->GetEnd(), c.split);
        ExpectPoint(list.walls[1]->GetStart(), c.split);
        for (CWall* half : { list.walls[0], list.walls[1] })
            EXPECT_GE(half->GetLength(), 20.0);
    }
}

// Regression: with snap, an end on a wall met at a shallow angle moved along the drawn line to
// where it crosses that wall's centre line, far from the end, beyond the wall or out of the plan,
// and the wall was split there. Such an end now stays where it was drawn.
TEST(WallSplitTest, SnapOnlyMovesAnEndOntoTheHostNearIt)
{
    struct Case
    {
        const char* name;
        CPlanPoint hostEnd;
        CPlanPoint start;
        CPlanPoint end;
        CPlanPoint snappedStart;
        CPlanPoint snappedEnd;
    };
    const Case cases[] = {
        { "steep enough", { 400, 0 }, { 100, -100 }, { 195, -5 }, { 100, -100 }, { 200, 0 } },
        { "shallow: crossing on the host but far from the end", { 1000, 0 }, { -100, 10 },
            { 100, 2 }, { -100, 10 }, { 100, 2 } },
        { "shallow at the start", { 1000, 0 }, { 100, 2 }, { -100, 10 }, { 100, 2 },
            { -100, 10 } },
        { "nearly parallel: crossing beyond the host", { 1000, 0 }, { -500, 30 }, { 900, 5 },
            { -500, 30 }, { 900, 5 } },
        { "crossing past the host's end point", { 400, 0 }, { 200, -210 }, { 399, -9 },
            { 200, -210 }, { 399, -9 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WallList list;
        const CWall* host = list.Add(0, 0, c.hostEnd.x, c.hostEnd.y, 10);
        const double hostLength = host->GetLength();
        CWall* w = list.Add(c.start.x, c.start.y, c.end.x, c.end.y);
        ASSERT_TRUE(SplitWallsAtWallEnds(list.walls, w, true));
        ExpectPoint(w->GetStart(), c.snappedStart);
        ExpectPoint(w->GetEnd(), c.snappedEnd);
        EXPECT_TRUE(w->IsValid());
        // What is left of the host lies on it and runs its way.
        for (const CWall* part : list.walls) {
            if (part == w)
                continue;
            for (const CPlanPoint& p : { part->GetStart(), part->GetEnd() }) {
                EXPECT_GE(p.x, 0) << p.x << ", " << p.y;
                EXPECT_LE(p.x, hostLength) << p.x << ", " << p.y;
                EXPECT_LE(std::abs(p.y), 10) << p.x << ", " << p.y;
            }
            EXPECT_LT(part->GetStart().x, part->GetEnd().x);
        }
    }
}

TEST(WallSplitTest, SnapThatWouldLeaveTooShortAWallIsDropped)
{
    // Both ends snapped would leave 40, less than the wall's three half-thicknesses.
    WallList list;
    list.Add(0, 0, 200, 0, 10);
    list.Add(0, 40, 200, 40, 10);
    CWall* w = list.Add(100, -9, 100, 49);
    ASSERT_TRUE(w->IsValid());
    ASSERT_TRUE(SplitWallsAtWallEnds(list.walls, w, true));
    ExpectPoint(w->GetStart(), CPlanPoint(100, -9));
    ExpectPoint(w->GetEnd(), CPlanPoint(100, 49));
    EXPECT_TRUE(w->IsValid());
}

TEST(WallSplitTest, WallLyingInsideAnotherIsRefused)
{
    WallList list;
    CWall* host = list.Add(0, 0, 400, 0);
    CWall* w = list.Add(100, 0, 200, 0);
    EXPECT_FALSE(SplitWallsAtWallEnds(list.walls, w, true));
    EXPECT_EQ(list.walls, (std::vector<CWall*> { host, w }));
    ExpectPoint(host->GetStart(), CPlanPoint(0, 0));
    ExpectPoint(host->GetEnd(), CPlanPoint(400, 0));
    ExpectPoint(w->GetStart(), CPlanPoint(100, 0));
}

TEST(WallSplitTest, WallMeetingAnotherAtItsEndPointSplitsNothing)
{
    WallList list;
    list.Add(0, 0, 400, 0);
    CWall* w = list.Add(400, 0, 400, 200);
    EXPECT_TRUE(SplitWallsAtWallEnds(list.walls, w, true));
    EXPECT_EQ(list.walls.size(), 2u);
}

TEST(WallSplitTest, OpeningsBeforeOnAndAfterTheSplitPoint)
{
    SceneAdditions additions;
    SplitHooksRecorder hooks;
    WallList list;
    CWall* host = list.Add(0, 0, 600, 0);
    CWallDoor* before = host->CreateDoor(120, 70); // 50 .. 190
    CWallWindow* across = host->CreateWindow(300, 60); // 240 .. 360, holds the split point
    CWallDoor* after = host->CreateDoor(480, 70); // 410 .. 550
    ASSERT_TRUE(before && across && after);
    CWall* w = list.Add(300, 0, 300, 200);

    ASSERT_TRUE(SplitWallsAtWallEnds(list.walls, w, true, &hooks));
    ASSERT_EQ(list.walls.size(), 3u);
    CWall* a = list.walls[0];
    CWall* b = list.walls[1];

    ASSERT_EQ(a->GetOpeningCount(), 1);
    EXPECT_EQ(a->GetOpening(0), before);
    EXPECT_EQ(before->GetWall(), a);
    EXPECT_DOUBLE_EQ(before->GetPosition(), 120.0);
    EXPECT_EQ(WallFixtures::UsedBoundaries(*a), (std::vector<double> { 0, 50, 190, 300 }));

    ASSERT_EQ(b->GetOpeningCount(), 1);
    EXPECT_EQ(b->GetOpening(0), after);
    EXPECT_EQ(after->GetWall(), b);
    EXPECT_DOUBLE_EQ(after->GetPosition(), 180.0);
    EXPECT_EQ(WallFixtures::UsedBoundaries(*b), (std::vector<double> { 0, 110, 250, 300 }));

    // The window on the split point left the bill of materials and was deleted.
    EXPECT_EQ(hooks.discardedSubtypes, (std::vector<int> { ObjectType::kWindow }));
    EXPECT_TRUE(additions.Contains(before));
    EXPECT_TRUE(additions.Contains(after));
}

// Regression: an opening beginning exactly at the split offset went to neither half and kept
// pointing at the deleted host.
TEST(WallSplitTest, OpeningBeginningAtTheSplitOffsetGoesToTheSecondHalf)
{
    WallList list;
    CWall* host = list.Add(0, 0, 600, 0);
    CWallWindow* window = host->CreateWindow(360, 60); // 300 .. 420
    ASSERT_TRUE(window);
    // The split point lies off the host's axis, clear of the window, 300 from the host's start:
    // the split offset is 300.
    auto first = std::make_unique<CWall>();
    first->SetEndpoints(CPlanPoint(0, 0), CPlanPoint(288, 84), CWall::kSquareBoth);
    auto second = std::make_unique<CWall>();
    second->SetEndpoints(CPlanPoint(288, 84), CPlanPoint(600, 0), CWall::kSquareBoth);
    ASSERT_EQ(first->GetLength(), 300.0);
    ASSERT_FALSE(window->ContainsPoint(288, 84));

    ReplaceWallBySplit(list.walls, host, std::move(first), std::move(second));
    ASSERT_EQ(list.walls.size(), 2u);
    CWall* b = list.walls[1];
    EXPECT_EQ(list.walls[0]->GetOpeningCount(), 0);
    ASSERT_EQ(b->GetOpeningCount(), 1);
    EXPECT_EQ(b->GetOpening(0), window);
    EXPECT_EQ(window->GetWall(), b);
    EXPECT_DOUBLE_EQ(window->GetPosition(), 60.0);
}

// Regression: the second half's openings moved by the first half's length cut to a whole number,
// up to a unit too far: on a slanted wall a window near the far end hung past the half's end.
TEST(WallSplitTest, OpeningsMoveByTheFirstHalfsExactLength)
{
    WallList list;
    CWall* host = list.Add(0, 0, 400, 400); // 565.69 long
    CWallWindow* window = host->CreateWindow(535.4, 30); // ends 0.29 short of the far end
    ASSERT_TRUE(window);
    host->KeptOpenings().push_back({ "<WallWindow/>", 535.4, 30 });
    CWall* w = list.Add(200, 0, 100, 100);

    ASSERT_TRUE(SplitWallsAtWallEnds(list.walls, w, true));
    ASSERT_EQ(list.walls.size(), 3u);
    const CWall* a = list.walls[0];
    const CWall* b = list.walls[1];
    ExpectPoint(a->GetEnd(), CPlanPoint(100, 100));
    const double offset = a->GetLength(); // 141.42
    ASSERT_EQ(b->GetOpeningCount(), 1);
    EXPECT_EQ(window->GetPosition(), 535.4 - offset);
    EXPECT_EQ(b->GetBoundary(2), 535.4 - offset + 30);
    EXPECT_LE(b->GetBoundary(2), b->GetLength());
    ASSERT_EQ(b->KeptOpenings().size(), 1u);
    EXPECT_EQ(b->KeptOpenings()[0].position, window->GetPosition());
}

// A door or window kept without its model goes where a placed one at its place goes when its wall
// splits: into the same half at the same position, or, on the split point, out of the design.
TEST(WallSplitTest, KeptOpeningsGoWherePlacedOnesGo)
{
    // Windows 60 wide on a wall from (0, 0) to (600, 0) split at (300, 0), some with their
    // footprint (two beyond the hole) holding the split point though their stretch does not.
    const double positions[] = { 120, 239, 240, 241.5, 242, 243, 300, 357, 358.5, 360, 361, 480 };
    for (const double position : positions) {
        SCOPED_TRACE(position);
        SceneAdditions additions;
        WallList list;
        CWall* host = list.Add(0, 0, 600, 0);
        CWallWindow* window = host->CreateWindow(position, 60);
        ASSERT_TRUE(window);
        host->KeptOpenings().push_back({ "<WallWindow/>", position, 60 });
        CWall* w = list.Add(300, 0, 300, 200);

        SplitHooksRecorder hooks;
        ASSERT_TRUE(SplitWallsAtWallEnds(list.walls, w, true, &hooks));
        ASSERT_EQ(list.walls.size(), 3u);
        const bool deleted = hooks.discardedSubtypes.size() == 1;
        for (const CWall* half : { list.walls[0], list.walls[1] }) {
            SCOPED_TRACE(half == list.walls[0] ? "first half" : "second half");
            const bool holdsPlaced = half->GetOpeningCount() == 1;
            const bool holdsKept = !half->KeptOpenings().empty() && !half->KeptOpenings()[0].lost;
            EXPECT_EQ(holdsKept, holdsPlaced);
            if (holdsPlaced && holdsKept) {
                EXPECT_EQ(half->KeptOpenings()[0].position, window->GetPosition());
            }
        }
        // One on the split point is lost and stays with one half, for the save to name it.
        const size_t keptCount
            = list.walls[0]->KeptOpenings().size() + list.walls[1]->KeptOpenings().size();
        EXPECT_EQ(keptCount, 1u);
        if (deleted) {
            const CWall* holder
                = list.walls[0]->KeptOpenings().empty() ? list.walls[1] : list.walls[0];
            EXPECT_TRUE(holder->KeptOpenings()[0].lost);
        }
    }
}
