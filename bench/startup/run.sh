#!/usr/bin/env bash
# Times the application's start as the user meets it, under its own Xvfb: from the launch to the
# splash on the screen and to the main window on the screen (the splash itself lasts five
# seconds), over several launches. Each launch of the application is followed by one of a plain
# Qt program that shows the same splash picture and an empty window: the reference, what any Qt
# program takes on this machine under the same load. Both are started from the application's
# working folder, as tools/run-app.sh starts it; the catalogue service is not needed for the
# window to appear. Times are taken from the X server's map events (startup_watch), not polled.
# Usage: bench/startup/run.sh [build-dir with app/WendmoorDesign] [launches]
#   The default build is the one tools/run-app.sh makes (build/run, RelWithDebInfo). For a
#   Release build: cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DWENDMOOR_TESTS=OFF
#   && cmake --build build/release --target WendmoorDesign, then pass build/release.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=../common.sh
source "$here/../common.sh"
build="$(cd "${1:-$root/build/run}" && pwd)"
launches="${2:-7}"
app="$build/app/WendmoorDesign"
[ -x "$app" ] || { echo "bench: $app is not built (tools/run-app.sh builds it)" >&2; exit 1; }
out="$root/build/bench-startup"
bench_build "$here" "$out"

# shellcheck source=../../tools/display.sh
source "$root/tools/display.sh"
xvfb_pid=""
spy_pid=""
trap '[ -n "$spy_pid" ] && kill "$spy_pid" 2>/dev/null; [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; true' EXIT
start_display
export QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled:
# A client that stays connected keeps Xvfb from resetting itself between launches.
xprop -root -spy >/dev/null 2>&1 &
spy_pid=$!

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

type="$(grep -m1 CMAKE_BUILD_TYPE: "$build/CMakeCache.txt" 2>/dev/null | cut -d= -f2 || true)"
echo "bench: $app (${type:-build type unknown}), $launches launches"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
app_splash=(); app_window=(); ref_splash=(); ref_window=()
for ((run = 1; run <= launches; ++run)); do
  read -r s w < <("$out/startup_watch" 120 "$build/app/bench-startup.log" "$build/app" "$app")
  read -r rs rw < <("$out/startup_watch" 60 "$build/app/bench-startup-reference.log" "$build/app" \
    "$out/plain_splash")
  app_splash+=("$s"); app_window+=("$w"); ref_splash+=("$rs"); ref_window+=("$rw")
  printf 'launch %d: splash after %5d ms, main window after %5d ms | plain Qt: splash %4d ms, window %4d ms\n' \
    "$run" "$s" "$w" "$rs" "$rw"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
printf 'median of %d launches: splash after %d ms, main window after %d ms (goal: main window <= 6000 ms; the splash lasts 5000 ms)\n' \
  "$launches" "$(printf '%s\n' "${app_splash[@]}" | median)" "$(printf '%s\n' "${app_window[@]}" | median)"
printf 'reference, plain Qt program:  splash after %d ms, window after %d ms\n' \
  "$(printf '%s\n' "${ref_splash[@]}" | median)" "$(printf '%s\n' "${ref_window[@]}" | median)"
