#pragma once

// How the benchmarks time what they compare: the calls take turns, one sample of each per round,
// and the median of the rounds is reported, so load on the machine during the run hits all alike.

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <vector>

namespace BenchTiming {

struct Timing
{
    double wallMs;
    double cpuMs;
};

// CPU time of this thread (user and system), which other work on a busy machine disturbs less
// than the wall clock.
inline double ThreadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Every round's samples of each call: wall[call][round] and cpu[call][round], ms per call.
struct Samples
{
    std::vector<std::vector<double>> wall;
    std::vector<std::vector<double>> cpu;
};

// The ratio of two calls' thread CPU times taken round by round, then its median: the two
// samples of one round meet the same load on the machine.
inline double MedianRatio(const Samples& samples, std::size_t over, std::size_t under)
{
    std::vector<double> ratios;
    for (std::size_t r = 0; r < samples.cpu[over].size(); ++r) {
        if (samples.cpu[under][r] > 0.0)
            ratios.push_back(samples.cpu[over][r] / samples.cpu[under][r]);
    }
    return Median(ratios);
}

// Samples of each call, over at least minRounds rounds and seconds. Each call runs once first
// to warm the file cache and the allocator; a short call is repeated within a sample so that a
// sample lasts about sampleMs.
inline Samples TakeTurnSamples(
    const std::vector<std::function<void()>>& calls, double seconds, int minRounds, double sampleMs)
{
    using Clock = std::chrono::steady_clock;
    const std::size_t n = calls.size();
    std::vector<int> callsPerSample(n, 1);
    for (std::size_t i = 0; i < n; ++i) {
        calls[i]();
        const Clock::time_point start = Clock::now();
        calls[i]();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        callsPerSample[i]
            = ms >= sampleMs ? 1 : static_cast<int>(sampleMs / std::max(ms, 0.001)) + 1;
    }
    std::vector<std::vector<double>> wall(n);
    std::vector<std::vector<double>> cpu(n);
    const Clock::time_point begin = Clock::now();
    for (int round = 0;; ++round) {
        for (std::size_t i = 0; i < n; ++i) {
            const Clock::time_point start = Clock::now();
            const double cpuStart = ThreadCpuMs();
            for (int call = 0; call < callsPerSample[i]; ++call)
                calls[i]();
            cpu[i].push_back((ThreadCpuMs() - cpuStart) / callsPerSample[i]);
            wall[i].push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count()
                / callsPerSample[i]);
        }
        if (round + 1 >= minRounds
            && std::chrono::duration<double>(Clock::now() - begin).count() >= seconds)
            break;
    }
    return Samples { std::move(wall), std::move(cpu) };
}

// Median wall and CPU ms per call of each call (see TakeTurnSamples).
inline std::vector<Timing> TakeTurns(
    const std::vector<std::function<void()>>& calls, double seconds, int minRounds, double sampleMs)
{
    const Samples samples = TakeTurnSamples(calls, seconds, minRounds, sampleMs);
    std::vector<Timing> medians;
    for (std::size_t i = 0; i < calls.size(); ++i)
        medians.push_back(Timing { Median(samples.wall[i]), Median(samples.cpu[i]) });
    return medians;
}

} // namespace BenchTiming
