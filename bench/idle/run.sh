#!/usr/bin/env bash
# Idle CPU of the application in each view: the design stands still, nobody touches the window.
# The application runs from its working folder under its own Xvfb with the catalogue service, as
# tools/run-app.sh starts it; the view is changed with the right pane's change-view button (plan,
# orbit, walk-through). Per view, after a settling time, the CPU time the application's process
# (all its threads) and its helper processes (the catalogue page's renderer) spent over the
# measuring time, in percent of one core, beside the machine's load at the time. The plan and
# orbit views, which draw nothing while still, are the reference.
# Usage: bench/idle/run.sh [build-dir with app/WendmoorDesign] [settle-s] [measure-s]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build/run}"
settle="${2:-10}"
measure="${3:-20}"
app="$build/app/WendmoorDesign"
for f in "$app" "$build/tools/wendmoor-screengrab"; do
  [ -x "$f" ] || { echo "bench: $f is not built (tools/run-app.sh builds it)" >&2; exit 1; }
done

# shellcheck source=../../tools/run-app.sh
source "$root/tools/run-app.sh"
xvfb_pid=""; app_pid=""; service_pid=""
trap '[ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null; [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; stop_catalogue; true' EXIT
start_catalogue "$build" >/dev/null
start_display
export QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled:
(cd "$build/app" && exec ./WendmoorDesign) >"$build/app/bench-idle.log" 2>&1 &
app_pid=$!

waited=0 id=""
until [ -n "$id" ]; do
  kill -0 "$app_pid" 2>/dev/null || { echo "bench: the application ended" >&2; exit 1; }
  [ "$waited" -lt 600 ] || { echo "bench: no main window" >&2; exit 1; }
  sleep 0.2; waited=$((waited + 1))
  id="$(main_window_id)"
done
until grep -q "GET /wendmoor/previews/" "$service_log" 2>/dev/null; do sleep 0.5; done
sleep 3
info="$(xwininfo -id "$id")"
wx="$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")"
wy="$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")"
ww="$(awk '/Width:/ {print $NF}' <<<"$info")"
wh="$(awk '/Height:/ {print $NF}' <<<"$info")"

# CPU ticks of a process and of every process below it.
ticks() {
  local pid="$1" total child
  total="$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo 0)"
  for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do
    total=$((total + $(ticks "$child")))
  done
  echo "$total"
}
own_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

hz="$(getconf CLK_TCK)"
report() {
  local view="$1"
  sleep "$settle"
  local own0 all0 own1 all1 load
  own0="$(own_ticks "$app_pid")"; all0="$(ticks "$app_pid")"
  sleep "$measure"
  own1="$(own_ticks "$app_pid")"; all1="$(ticks "$app_pid")"
  load="$(cut -d' ' -f1-3 /proc/loadavg)"
  printf '%-14s application %6.2f %% of a core, with helper processes %6.2f %% (load %s)\n' "$view" \
    "$(echo "100 * ($own1 - $own0) / $hz / $measure" | bc -l)" \
    "$(echo "100 * ($all1 - $all0) / $hz / $measure" | bc -l)" "$load"
  "$build/tools/wendmoor-screengrab" "$build/app/bench-idle-$view.png" "$wx" "$wy" "$ww" "$wh" \
    >/dev/null 2>&1
}

# The change-view button: the last row of the right pane's tool buttons, on the left.
change_view() {
  xdotool mousemove "$((wx + ww - 138))" "$((wy + 340))" click 1
  # The pointer leaves the window's buttons alone while measuring.
  xdotool mousemove "$((wx + ww / 3))" "$((wy + wh - 20))"
}

report plan
change_view
report orbit
change_view
report walk-through
