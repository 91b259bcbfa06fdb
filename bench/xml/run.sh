#!/usr/bin/env bash
# Builds and runs the XML project benchmark under Xvfb: a generated project of 500 walls and 1000
# furniture sharing ten textured models is saved and opened as the application opens it (read and
# check, loader threads, commit, texture pass); open times are given as ratios to tinyxml2 parsing
# the same file alone. Prints median ms per step.
# Usage: bench/xml/run.sh [build-dir] [runs] [light|all] [folder to keep the project and models in]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="${1:-$root/build/bench-xml}"
runs="${2:-7}"
mkdir -p "$out"

cmake -S "$here" -B "$out" -DCMAKE_BUILD_TYPE=Release > "$out/configure.log" 2>&1 \
  || { cat "$out/configure.log"; exit 1; }
cmake --build "$out" -j "${BENCH_JOBS:-$(nproc)}" --target bench_xml > "$out/build.log" 2>&1 \
  || { cat "$out/build.log"; exit 1; }

DBUS_SESSION_BUS_ADDRESS=disabled: QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1600x1000x24" "$out/bench_xml" "$runs" ${3:+"$3"} ${4:+"$4"}
