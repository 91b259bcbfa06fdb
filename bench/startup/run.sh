#!/usr/bin/env bash
# Times the application's start as the user meets it: from the launch to the main window on the
# screen (the splash alone lasts five seconds), under its own Xvfb, several launches one after the
# other. The application is started from its working folder, as tools/run-app.sh starts it; the
# catalogue service is not needed for the window to appear.
# Usage: bench/startup/run.sh [build-dir with app/WendmoorDesign] [launches]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build/run}"
launches="${2:-5}"
app="$build/app/WendmoorDesign"
[ -x "$app" ] || { echo "bench: $app is not built (tools/run-app.sh builds it)" >&2; exit 1; }

# shellcheck source=../../tools/display.sh
source "$root/tools/display.sh"
xvfb_pid=""; app_pid=""
trap '[ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null; [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; true' EXIT
start_display
export QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled:

# Whether a viewable main window exists: titled "WendmoorDesign / ..." (the splash is titled
# "WendmoorDesign" alone).
main_window_shown() {
  local id
  for id in $(xwininfo -root -tree 2>/dev/null | awk '/^ *0x[0-9a-f]+ "WendmoorDesign / {print $1}'); do
    xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable" && return 0
  done
  return 1
}

# Whether the splash is on the screen (a viewable window titled "WendmoorDesign" alone).
splash_shown() {
  local id
  for id in $(xwininfo -root -tree 2>/dev/null | awk '/^ *0x[0-9a-f]+ "WendmoorDesign"/ {print $1}'); do
    xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable" && return 0
  done
  return 1
}

times=()
for ((run = 1; run <= launches; ++run)); do
  start=$(date +%s.%N)
  (cd "$build/app" && exec ./WendmoorDesign) >"$build/app/bench-startup.log" 2>&1 &
  app_pid=$!
  splash=""
  until main_window_shown; do
    [ -z "$splash" ] && splash_shown && splash=$(date +%s.%N)
    kill -0 "$app_pid" 2>/dev/null || { echo "bench: the application ended" >&2; exit 1; }
    sleep 0.05
  done
  shown=$(date +%s.%N)
  seconds=$(echo "$shown - $start" | bc -l)
  times+=("$seconds")
  if [ -n "$splash" ]; then
    printf 'launch %d: splash after %.2f s, main window after %.2f s\n' "$run" \
      "$(echo "$splash - $start" | bc -l)" "$seconds"
  else
    printf 'launch %d: main window after %.2f s\n' "$run" "$seconds"
  fi
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
printf 'median of %d launches: main window %.2f s after launch (goal <= 6 s on a busy machine; the splash lasts 5 s)\n' \
  "$launches" "$median"
