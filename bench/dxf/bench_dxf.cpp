// Reads DXF files many times with our reader and with dxflib, both collecting the LINE, CIRCLE and
// ARC entities of the drawing (not of its blocks), and prints median ms per file (wall clock and
// CPU time), MB/s and our time relative to dxflib's. Usage: bench_dxf <seconds per file>
// <file.dxf>...  Timing only: nothing here is a test. bench_dxf --only-ours <file.dxf>... reads
// with our reader alone, for profiling.
#include "../BenchTiming.h"
#include "platform/MemoryTuning.h"
#include "projectfiles/DXFReader.h"
#include "projectfiles/DXFStore.h"

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <QFileInfo>
#include <QLoggingCategory>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Counts
{
    std::size_t lines = 0;
    std::size_t circles = 0;
    std::size_t arcs = 0;
    bool operator==(const Counts& o) const
    {
        return lines == o.lines && circles == o.circles && arcs == o.arcs;
    }
};

// The same entities as our reader keeps: LINE, CIRCLE and ARC outside blocks, stored.
class Collector : public DL_CreationAdapter
{
public:
    void addBlock(const DL_BlockData&) override { m_inBlock = true; }
    void endBlock() override { m_inBlock = false; }
    void addLine(const DL_LineData& d) override
    {
        if (!m_inBlock)
            lines.push_back(d);
    }
    void addCircle(const DL_CircleData& d) override
    {
        if (!m_inBlock)
            circles.push_back(d);
    }
    void addArc(const DL_ArcData& d) override
    {
        if (!m_inBlock)
            arcs.push_back(d);
    }

    std::vector<DL_LineData> lines;
    std::vector<DL_CircleData> circles;
    std::vector<DL_ArcData> arcs;

private:
    bool m_inBlock = false;
};

Counts ReadOurs(const QString& path)
{
    DXFStore store;
    DXFReader reader(store);
    reader.Parse(path);
    Counts c;
    c.lines = store.GetLines().size();
    c.arcs = store.GetArcs().size();
    c.circles = store.Size() - c.lines - c.arcs;
    return c;
}

Counts ReadDxflib(const std::string& path)
{
    Collector collector;
    DL_Dxf dxf;
    dxf.in(path, &collector);
    return Counts { collector.lines.size(), collector.circles.size(), collector.arcs.size() };
}

// Median wall and CPU ms per read of each reader, the readers taking turns.
std::vector<BenchTiming::Timing> MeasureMs(const std::vector<std::function<Counts()>>& readers,
    std::vector<Counts>& results, double seconds, int minRounds = 9)
{
    results.assign(readers.size(), Counts());
    std::vector<std::function<void()>> calls;
    for (std::size_t i = 0; i < readers.size(); ++i)
        calls.push_back([&readers, &results, i] { results[i] = readers[i](); });
    return BenchTiming::TakeTurns(calls, seconds, minRounds, 2.0);
}

} // namespace

int main(int argc, char** argv)
{
    // The application's allocator settings, for both readers alike.
    KeepFreedMemoryForReuse();
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <seconds per file> <file.dxf>...\n", argv[0]);
        return 2;
    }
    // The reader's one summary line per reading would flood the output.
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false\ndefault.warning=false"));
    const int first = 1;
    if (std::string(argv[1]) == "--only-ours") {
        for (int round = 0; round < 20; ++round) {
            for (int i = 2; i < argc; ++i)
                ReadOurs(QString::fromLocal8Bit(argv[i]));
        }
        return 0;
    }
    const double seconds = std::atof(argv[first]);

    std::printf("%-18s %7s %6s %6s %5s | %9s %7s %8s | %9s %7s %8s | %6s %6s\n", "file", "MB",
        "lines", "circ", "arcs", "ours ms", "MB/s", "cpu ms", "dxflib ms", "MB/s", "cpu ms",
        "ratio", "cpu");
    BenchTiming::Timing ours { 0, 0 };
    BenchTiming::Timing theirs { 0, 0 };
    for (int i = first + 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        const std::string stdPath = argv[i];
        const double mb = QFileInfo(path).size() / 1e6;
        std::vector<Counts> results;
        const std::vector<BenchTiming::Timing> t
            = MeasureMs({ [&] { return ReadOurs(path); }, [&] { return ReadDxflib(stdPath); } },
                results, seconds);
        ours.wallMs += t[0].wallMs;
        ours.cpuMs += t[0].cpuMs;
        theirs.wallMs += t[1].wallMs;
        theirs.cpuMs += t[1].cpuMs;
        const std::string name = QFileInfo(path).fileName().left(18).toStdString();
        std::printf("%-18s %7.3f %6zu %6zu %5zu | %9.3f %7.1f %8.3f | %9.3f %7.1f %8.3f | %6.3f "
                    "%6.3f%s\n",
            name.c_str(), mb, results[0].lines, results[0].circles, results[0].arcs, t[0].wallMs,
            mb / (t[0].wallMs / 1000.0), t[0].cpuMs, t[1].wallMs, mb / (t[1].wallMs / 1000.0),
            t[1].cpuMs, t[0].wallMs / t[1].wallMs, t[0].cpuMs / t[1].cpuMs,
            results[0] == results[1] ? "" : "  (entity counts differ from dxflib's)");
        if (!(results[0] == results[1])) {
            std::printf("%18s dxflib: %zu lines, %zu circles, %zu arcs\n", "", results[1].lines,
                results[1].circles, results[1].arcs);
        }
    }
    std::printf("sum of medians: ours %.3f ms (cpu %.3f), dxflib %.3f ms (cpu %.3f), "
                "ratio %.3f (cpu %.3f)\n",
        ours.wallMs, ours.cpuMs, theirs.wallMs, theirs.cpuMs, ours.wallMs / theirs.wallMs,
        ours.cpuMs / theirs.cpuMs);
    return 0;
}
