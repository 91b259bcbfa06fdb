/*
 * Splits rows into contiguous bands, runs all but the first on new threads and the first on the
 * caller, and joins them before returning.
 */
#include "models/RowBands.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// Rows below this are not worth a thread.
constexpr int kRowsPerBand = 64;
constexpr unsigned int kMostBands = 4;

} // namespace

void ForRowBands(int rows, const std::function<void(int first, int end)>& work)
{
    if (rows <= 0)
        return;
    const unsigned int cores = std::max(1u, std::thread::hardware_concurrency());
    // 300 rows on eight cores give min(8, 4, 5) = 4 bands.
    const int bands = static_cast<int>(std::min({ cores, kMostBands,
        static_cast<unsigned int>((rows + kRowsPerBand - 1) / kRowsPerBand) }));
    if (bands <= 1) {
        work(0, rows);
        return;
    }
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<std::size_t>(bands - 1));
    const auto bandStart = [rows, bands](int band) {
        // The long long product keeps rows * band within range; 300 rows in 4 bands start at 0,
        // 75, 150, 225, and the last ends at 300.
        return static_cast<int>(static_cast<long long>(rows) * band / bands);
    };
    for (int band = 1; band < bands; ++band)
        helpers.emplace_back(
            [&work, first = bandStart(band), end = bandStart(band + 1)] { work(first, end); });
    work(0, bandStart(1));
    // work is captured by reference, so every helper must be joined before it goes out of scope.
    for (std::thread& helper : helpers)
        helper.join();
}
