#!/usr/bin/env bash
# Builds and runs the room-finding benchmark: our finder against CGAL's Arrangement_2, which is
# installed here for the benchmark only. Prints median ms per plan and the ratios.
# Usage: bench/rooms/run.sh [build-dir] [seconds per plan]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=../common.sh
source "$here/../common.sh"
out="${1:-$root/build/bench-rooms}"
seconds="${2:-2}"
bench_install libcgal-dev cmake g++

bench_build "$here" "$out"

"$out/bench_rooms" "$seconds"
