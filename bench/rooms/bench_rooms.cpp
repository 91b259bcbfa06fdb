// Times the application's room finding (the step of RebuildRooms that finds the faces of the wall
// graph) on generated plans against CGAL's planar arrangement, which finds the same faces from the
// same wall segments, and prints medians and ratios. Timing only: nothing here is a test.
// Usage: bench_rooms [seconds per plan]
//
// Each plan is measured by a list of methods that take turns round by round, the full rebuild of a
// document (walls to rooms with their floors and ceilings) among them.
#include "../BenchTiming.h"
#include "DocumentRebuild.h"
#include "RoomPlans.h"
#include "platform/MemoryTuning.h"

#include <CGAL/Arr_segment_traits_2.h>
#include <CGAL/Arrangement_2.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
using Traits = CGAL::Arr_segment_traits_2<Kernel>;
using Arrangement = CGAL::Arrangement_2<Traits>;

struct Method
{
    std::string name;
    std::function<int(const RoomPlan&)> run; // returns the number of rooms found
};

// The arrangement of the wall segments and the outer boundary of each bounded face.
int CgalRooms(const RoomPlan& plan)
{
    std::vector<Traits::X_monotone_curve_2> segments;
    segments.reserve(plan.walls.size());
    for (const PlanWall& w : plan.walls)
        segments.emplace_back(Kernel::Point_2(w.x1, w.y1), Kernel::Point_2(w.x2, w.y2));
    Arrangement arrangement;
    CGAL::insert(arrangement, segments.begin(), segments.end());
    std::vector<std::vector<Kernel::Point_2>> rooms;
    for (auto face = arrangement.faces_begin(); face != arrangement.faces_end(); ++face) {
        if (face->is_unbounded())
            continue;
        std::vector<Kernel::Point_2> outline;
        auto edge = face->outer_ccb();
        const auto first = edge;
        do
            outline.push_back(edge->source()->point());
        while (++edge != first);
        rooms.push_back(std::move(outline));
    }
    return static_cast<int>(rooms.size());
}

// Every round's samples of each method, the methods taking turns.
BenchTiming::Samples Measure(const std::vector<Method>& methods, const RoomPlan& plan,
    double seconds, std::vector<int>& rooms)
{
    rooms.assign(methods.size(), 0);
    std::vector<std::function<void()>> calls;
    for (std::size_t i = 0; i < methods.size(); ++i)
        calls.push_back([&methods, &plan, &rooms, i] { rooms[i] = methods[i].run(plan); });
    return BenchTiming::TakeTurnSamples(calls, seconds, 15, 2.0);
}

} // namespace

int main(int argc, char** argv)
{
    // As the application starts: its allocator settings hold for our finder and CGAL alike.
    KeepFreedMemoryForReuse();
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;

    DocumentRebuild document;
    const std::vector<Method> methods {
        { "finder", [&](const RoomPlan&) { return document.FindRooms(); } },
        // Runs on the graph the finder just left.
        { "cycles only", [&](const RoomPlan&) { return document.FindCyclesOnly(); } },
        { "CGAL", CgalRooms },
        { "full rebuild", [&](const RoomPlan&) { return document.RebuildFromScratch(); } },
        { "rebuild, unchanged", [&](const RoomPlan&) { return document.RebuildUnchanged(); } },
    };
    // Indices into methods for the table.
    enum { kFinder, kCyclesOnly, kCgal, kFull, kUnchanged };

    std::vector<RoomPlan> plans;
    for (int k : { 5, 10, 20, 30 })
        plans.push_back(GridPlan(k));
    plans.push_back(GridPlanWithDiagonals(20));

    std::printf("median thread CPU ms per call, ratios the median of each round's ratio; finder = "
                "the application's room finding in RebuildRooms (loose walls set aside, free ends "
                "trimmed, walls cut at wall ends into the graph, cycles found and read); cycles "
                "only = the search on the graph already built\n");
    std::printf("full = every room of the document found again with floors and ceilings; "
                "unchanged = a rebuild that keeps every room\n");
    std::printf("%-15s %6s %6s %6s | %9s %9s %9s %9s %9s | %11s %9s %11s\n", "plan", "walls",
        "nodes", "rooms", "finder", "cycles", "CGAL", "full", "unchanged", "finder/CGAL",
        "full/CGAL", "us per room");
    bool allAgree = true;
    for (std::size_t p = 0; p < plans.size(); ++p) {
        const RoomPlan& plan = plans[p];
        document.Load(plan);
        // "cycles only" runs on the graph the method before it left: this plan's.
        document.FindRooms();
        std::vector<int> found;
        const BenchTiming::Samples samples = Measure(methods, plan, seconds, found);
        std::vector<double> ms;
        for (const std::vector<double>& cpu : samples.cpu)
            ms.push_back(BenchTiming::Median(cpu));
        std::printf("%-15s %6zu %6d %6d | %9.3f %9.3f %9.3f %9.3f %9.3f | %10.2fx %8.2fx %11.3f\n",
            plan.name.c_str(), plan.walls.size(), document.GraphNodes(), found[kFinder],
            ms[kFinder], ms[kCyclesOnly], ms[kCgal], ms[kFull], ms[kUnchanged],
            BenchTiming::MedianRatio(samples, kFinder, kCgal),
            BenchTiming::MedianRatio(samples, kFull, kCgal),
            1000.0 * ms[kFinder] / std::max(1, found[kFinder]));
        for (std::size_t m = 0; m < methods.size(); ++m) {
            if (found[m] != plan.expectedRooms) {
                std::printf("  %s found %d rooms, expected %d\n", methods[m].name.c_str(), found[m],
                    plan.expectedRooms);
                allAgree = false;
            }
        }
    }

    // The scaling from the two plans taking turns in one set of rounds, each round's 30x30
    // sample divided by its 10x10 sample.
    DocumentRebuild small;
    DocumentRebuild large;
    small.Load(plans[1]);
    large.Load(plans[3]);
    const std::vector<std::function<void()>> paired {
        [&] { small.FindRooms(); },
        [&] { large.FindRooms(); },
        [&] { small.RebuildFromScratch(); },
        [&] { large.RebuildFromScratch(); },
        [&] { CgalRooms(plans[1]); },
        [&] { CgalRooms(plans[3]); },
    };
    const BenchTiming::Samples scaling
        = BenchTiming::TakeTurnSamples(paired, 2.0 * seconds, 15, 2.0);
    std::printf("30x30 / 10x10 (9x the rooms), paired rounds: finder %.2fx, full rebuild %.2fx "
                "(goal <= 9), CGAL %.2fx\n",
        BenchTiming::MedianRatio(scaling, 1, 0), BenchTiming::MedianRatio(scaling, 3, 2),
        BenchTiming::MedianRatio(scaling, 5, 4));
    std::printf("goals for full/CGAL: <= 2.5x on the grids, <= 4x with diagonals\n");
    return allAgree ? 0 : 1;
}
