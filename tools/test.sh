#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: a normal build, then an ASan+UBSan build.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

bash "$root/tools/setup.sh"

# Only the spreadsheet export's tests use LibreOffice (to read an exported workbook back), and it
# is large: installed here rather than by setup.sh; without it that test is skipped.
if ! command -v soffice >/dev/null 2>&1 && [ "$(id -u)" -eq 0 ]; then
  { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
      libreoffice-calc-nogui; } || echo "test: LibreOffice could not be installed; its test is skipped" >&2
fi

# One X server for the whole run.
# shellcheck source=display.sh
source "$root/tools/display.sh"

run_suite() {
  local dir="$1"; shift
  # Line tables are enough for the sanitizers' reports and compile noticeably faster than full
  # debug information. Each suite runs as one process: far fewer process starts and X connections.
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    -DWENDMOOR_WERROR=ON -DWENDMOOR_TEST_PER_SUITE=ON "$@"
  cmake --build "$dir" -j "$jobs"
  # Xvfb sometimes resets a new client connection while others come and go; Qt then aborts
  # before any test runs. A failing suite is run again (up to three times in all) so that such a
  # reset does not fail the run; a real failure fails every time.
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 1500 --repeat until-pass:3)
}

export QT_QPA_PLATFORM=xcb
# No session bus here: without this, the D-Bus library forks a launcher from Qt's D-Bus thread,
# and a child forked while a sanitizer holds its allocator lock hangs for good.
export DBUS_SESSION_BUS_ADDRESS="disabled:"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_odr_violation=0"
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

start_display
trap 'kill "$xvfb_pid" 2>/dev/null' EXIT
echo "== normal build =="
run_suite "$root/build/test"
echo "== sanitizer build (address, undefined) =="
run_suite "$root/build/sanitize" -DWENDMOOR_SANITIZE=ON
