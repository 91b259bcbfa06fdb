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

// Median milliseconds per call of each method, the methods taking turns.
std::vector<double> MeasureMs(const std::vector<Method>& methods, const RoomPlan& plan,
    double seconds, std::vector<int>& rooms)
{
    rooms.assign(methods.size(), 0);
    std::vector<std::function<void()>> calls;
    for (std::size_t i = 0; i < methods.size(); ++i)
        calls.push_back([&methods, &plan, &rooms, i] { rooms[i] = methods[i].run(plan); });
    std::vector<double> medians;
    for (const BenchTiming::Timing& t : BenchTiming::TakeTurns(calls, seconds, 15, 2.0))
        medians.push_back(t.wallMs);
    return medians;
}

} // namespace

int main(int argc, char** argv)
{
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

    std::printf("median ms per call; finder = the application's room finding in RebuildRooms (wall "
                "index, walls cut at wall ends into the graph, cycles found and read); cycles only "
                "= the search on the graph already built\n");
    std::printf("full = every room of the document found again with floors and ceilings; "
                "unchanged = a rebuild that keeps every room\n");
    std::printf("%-15s %6s %6s %6s | %9s %9s %9s %9s %9s | %11s %9s %11s\n", "plan", "walls",
        "nodes", "rooms", "finder", "cycles", "CGAL", "full", "unchanged", "finder/CGAL",
        "full/CGAL", "us per room");
    std::vector<double> finderMs(plans.size()), cgalMs(plans.size()), fullMs(plans.size());
    bool allAgree = true;
    for (std::size_t p = 0; p < plans.size(); ++p) {
        const RoomPlan& plan = plans[p];
        document.Load(plan);
        // "cycles only" runs on the graph the method before it left: this plan's.
        document.FindRooms();
        std::vector<int> found;
        const std::vector<double> ms = MeasureMs(methods, plan, seconds, found);
        finderMs[p] = ms[kFinder];
        cgalMs[p] = ms[kCgal];
        fullMs[p] = ms[kFull];
        std::printf("%-15s %6zu %6d %6d | %9.3f %9.3f %9.3f %9.3f %9.3f | %10.2fx %8.2fx %11.3f\n",
            plan.name.c_str(), plan.walls.size(), document.GraphNodes(), found[kFinder],
            ms[kFinder], ms[kCyclesOnly], ms[kCgal], ms[kFull], ms[kUnchanged],
            ms[kFinder] / ms[kCgal], ms[kFull] / ms[kCgal],
            1000.0 * ms[kFinder] / std::max(1, found[kFinder]));
        for (std::size_t m = 0; m < methods.size(); ++m) {
            if (found[m] != plan.expectedRooms) {
                std::printf("  %s found %d rooms, expected %d\n", methods[m].name.c_str(), found[m],
                    plan.expectedRooms);
                allAgree = false;
            }
        }
    }
    std::printf("30x30 / 10x10 (9x the rooms): finder %.2fx, full rebuild %.2fx, CGAL %.2fx\n",
        finderMs[3] / finderMs[1], fullMs[3] / fullMs[1], cgalMs[3] / cgalMs[1]);
    return allAgree ? 0 : 1;
}
