#!/usr/bin/env bash
# Builds and runs the download benchmark under Xvfb: a 5 MB furniture package dropped onto the
# view from the catalogue service started in the process, from the drop to the placed piece,
# beside libcurl fetching the same requests (installed here for the benchmark only) in the same
# process. Prints median ms per step and the ratio of our download to curl's.
# Usage: bench/download/run.sh [build-dir] [runs]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=../common.sh
source "$here/../common.sh"
out="${1:-$root/build/bench-download}"
runs="${2:-9}"
bench_install libcurl4-openssl-dev
bench_build "$here" "$out" bench_download

# The view paints frame after frame; Mesa's software renderer would spread each frame over every
# core and starve the download and service threads, so it draws on one thread here.
LP_NUM_THREADS="${LP_NUM_THREADS:-1}" DBUS_SESSION_BUS_ADDRESS="disabled:" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1600x1000x24" "$out/bench_download" "$runs"
