#pragma once

#include <functional>

// Runs work(first, end) over bands of the rows [0, rows) on up to four threads, this one
// included, and returns when every band is done. Each row is in exactly one band; bands must not
// write to each other's rows. Few rows are done here alone.
void ForRowBands(int rows, const std::function<void(int first, int end)>& work);
