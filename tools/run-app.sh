#!/usr/bin/env bash
# Sets up, builds and starts the application.
#
#   tools/run-app.sh                 install what is missing, build, start the application; on a
#                                    machine without a display it runs under its own Xvfb, waits
#                                    for the main window, saves a picture of it and stops again
#   tools/run-app.sh --check BUILD [PICTURE]
#                                    only the headless start of an application already built in
#                                    BUILD (used by the test suite)
#
# The headless start succeeds only when the main window appeared, the catalogue page fetched its
# pictures and a picture of the window was saved.
#
# Either way the application talks to the project's catalogue service, started here on a free port
# of 127.0.0.1 with the demo catalogue of the build (or the folder in WENDMOOR_CATALOGUE), pointed
# at through the [services] keys of the application's settings.ini, and stopped with it.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
timeout_seconds="${WENDMOOR_RUN_TIMEOUT:-120}"

# shellcheck source=display.sh
source "$root/tools/display.sh"

# The id of the mapped main window, or nothing: its title is "WendmoorDesign", blanks and the
# document title (the splash screen is titled "WendmoorDesign" alone).
main_window_id() {
  local id
  for id in $(xwininfo -root -tree 2>/dev/null | awk '/^ *0x[0-9a-f]+ "WendmoorDesign / {print $1}'); do
    if xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then
      echo "$id"
      return
    fi
  done
}

# Starts the catalogue service of build folder $1 on a free port of 127.0.0.1 and writes its
# address into the application's settings (other sections of the file are kept).
start_catalogue() {
  local build="$1"
  local service="$build/tools/wendmoor-catalogue-service"
  local folder="${WENDMOOR_CATALOGUE:-$build/catalogue}"
  [ -x "$service" ] || { echo "run-app: $service is not built" >&2; return 1; }
  [ -d "$folder" ] || { echo "run-app: no catalogue folder $folder" >&2; return 1; }
  local port_file; port_file="$(mktemp -u)"
  service_log="$build/app/catalogue-service.log"
  # --stop-with: the service also ends when this script is killed without its traps.
  "$service" --folder "$folder" --port-file "$port_file" --stop-with $$ >"$service_log" 2>&1 &
  service_pid=$!
  local waited=0
  while [ ! -s "$port_file" ]; do
    if ! kill -0 "$service_pid" 2>/dev/null || [ "$waited" -ge 200 ]; then
      echo "run-app: the catalogue service did not start:" >&2
      tail -n 5 "$service_log" >&2
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  local port; port="$(cat "$port_file")"
  rm -f "$port_file"
  local base="http://127.0.0.1:$port/" ini="$build/app/settings.ini"
  mkdir -p "$build/app"
  if [ -f "$ini" ]; then
    awk '/^\[/ { skip = ($0 == "[services]") } !skip' "$ini" >"$ini.tmp"
  else
    : >"$ini.tmp"
  fi
  printf '[services]\ncataloguePage=%swendmoor/\ncatalogueService=%s\npriceService=%s\n' \
    "$base" "$base" "$base" >>"$ini.tmp"
  mv "$ini.tmp" "$ini"
  echo "run-app: catalogue service on $base serving $folder (log: $service_log)"
}

stop_catalogue() {
  if [ -n "${service_pid:-}" ]; then
    kill "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
    service_pid=""
  fi
}

# Runs the application of build folder $1 headless and saves a picture of its window to $2.
headless_run() {
  local build="$1" picture="$2"
  local app="$build/app/WendmoorDesign" grab="$build/tools/wendmoor-screengrab"
  for f in "$app" "$grab"; do
    [ -x "$f" ] || { echo "run-app: $f is not built" >&2; return 1; }
  done
  xvfb_pid=""; app_pid=""; service_pid=""
  trap '[ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null; [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; stop_catalogue; true' EXIT
  start_catalogue "$build"
  start_display
  export QT_QPA_PLATFORM=xcb
  local log="$build/app/run-app.log"
  (cd "$build/app" && exec ./WendmoorDesign) >"$log" 2>&1 &
  app_pid=$!
  echo "run-app: started the application on display $DISPLAY (log: $log)"

  local waited=0 id=""
  while [ "$waited" -lt "$timeout_seconds" ]; do
    if ! kill -0 "$app_pid" 2>/dev/null; then
      echo "run-app: the application ended before its window appeared:" >&2
      tail -n 20 "$log" >&2
      return 1
    fi
    id="$(main_window_id)"
    [ -n "$id" ] && break
    sleep 1
    waited=$((waited + 1))
  done
  if [ -z "$id" ]; then
    echo "run-app: no main window after $timeout_seconds s" >&2
    return 1
  fi
  # The catalogue page has loaded when it has asked for its pictures.
  waited=0
  until grep -q "GET /wendmoor/previews/" "$service_log" 2>/dev/null; do
    if [ "$waited" -ge "$timeout_seconds" ]; then
      echo "run-app: the catalogue page fetched no pictures in $timeout_seconds s" >&2
      return 1
    fi
    sleep 1
    waited=$((waited + 1))
  done
  # Let the window lay itself out and draw its first frames.
  sleep 3
  local info x y w h
  info="$(xwininfo -id "$id")"
  x="$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")"
  y="$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")"
  w="$(awk '/Width:/ {print $NF}' <<<"$info")"
  h="$(awk '/Height:/ {print $NF}' <<<"$info")"
  mkdir -p "$(dirname "$picture")"
  "$grab" "$picture" "$x" "$y" "$w" "$h"
  echo "run-app: the main window appeared (${w}x${h}); picture: $picture"
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
  stop_catalogue
}

# Sourced (by the benchmarks): the functions above only.
[ "${BASH_SOURCE[0]}" = "$0" ] || return 0

if [ "${1:-}" = "--check" ]; then
  [ $# -ge 2 ] || { echo "usage: run-app.sh --check BUILD [PICTURE]" >&2; exit 2; }
  headless_run "$2" "${3:-$2/app/screenshot.png}"
  exit 0
fi

bash "$root/tools/setup.sh"
build="$root/build/run"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWENDMOOR_TESTS=OFF
cmake --build "$build" -j "$(nproc)"

if [ -z "${DISPLAY:-}" ]; then
  headless_run "$build" "$build/app/screenshot.png"
  exit 0
fi
service_pid=""
trap 'stop_catalogue' EXIT
start_catalogue "$build"
cd "$build/app"
./WendmoorDesign
