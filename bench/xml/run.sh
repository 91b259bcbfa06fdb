#!/usr/bin/env bash
# Builds and runs the XML project benchmark: a generated project of 500 walls and 1000 furniture
# sharing ten models is saved and loaded (parse, build, commit); load times are given as ratios
# to tinyxml2 parsing the same file alone. Prints median ms per step.
# Usage: bench/xml/run.sh [build-dir] [runs]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="${1:-$root/build/bench-xml}"
runs="${2:-7}"
mkdir -p "$out"

cmake -S "$here" -B "$out" -DCMAKE_BUILD_TYPE=Release > "$out/configure.log" 2>&1 \
  || { cat "$out/configure.log"; exit 1; }
cmake --build "$out" -j "$(nproc)" --target bench_xml > "$out/build.log" 2>&1 \
  || { cat "$out/build.log"; exit 1; }

QT_QPA_PLATFORM=offscreen "$out/bench_xml" "$runs"
