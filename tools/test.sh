#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: a normal build, then an ASan+UBSan build, then
# every fuzz target briefly on its seeds.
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

run_suite() {
  local dir="$1"; shift
  # Line tables are enough for the sanitizers' reports and compile noticeably faster than full
  # debug information. Each suite runs as one process: far fewer process starts and X connections.
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    -DWENDMOOR_WERROR=ON -DWENDMOOR_TEST_PER_SUITE=ON "$@"
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 1500) && return 0
  retry_lost_display "$dir"
}

# The output of test $2 in the ctest log $1.
test_output() {
  awk -v name="$2" '
    $0 ~ "^[0-9]+/[0-9]+ Test: " name "$" { found = 1; next }
    found && !on && $0 == "Output:" { on = 1; next }
    on && index($0, "\"" name "\" end time:") == 1 { exit }
    on { print }' "$1"
}

# Xvfb sometimes resets a client connection while others come and go, and Qt then aborts, often
# before any test ran. The leak checker itself can crash at exit after every test passed, when it
# catches a thread of the system's libraries half gone (the test main waits for those it knows).
# Only a suite that failed so is run again (twice at most), and every retry is printed with what
# failed, so a flaky test shows in the log instead of passing quietly.
retry_lost_display() {
  local dir="$1" status=0 name output attempt
  local display_lost='could not connect to display|X11 connection broke|XIO: +fatal IO error|Maximum number of clients|failed to start because no Qt platform plugin'
  local checker_crashed='LeakSanitizer has encountered a fatal error'
  local failed; failed="$(cut -d: -f2- "$dir/Testing/Temporary/LastTestsFailed.log")"
  # Each retry writes a new log: keep the whole run's.
  local log; log="$(mktemp)"
  cp "$dir/Testing/Temporary/LastTest.log" "$log"
  for name in $failed; do
    for attempt in 1 2; do
      if [ "$attempt" -eq 1 ]; then
        output="$(test_output "$log" "$name")"
      else
        output="$(test_output "$dir/Testing/Temporary/LastTest.log" "$name")"
      fi
      if ! grep -qE "$display_lost" <<<"$output" && grep -qF '[ RUN      ]' <<<"$output" \
        && ! { grep -qF "$checker_crashed" <<<"$output" && grep -qF '[  PASSED  ]' <<<"$output" \
          && ! grep -qF '[  FAILED  ]' <<<"$output"; }; then
        echo "test: $name failed (not a lost display; not run again):"
        grep -F '[  FAILED  ]' <<<"$output" | sed 's/^/    /' || true
        status=1
        break
      fi
      echo "test: RETRY $attempt of $name after a lost display, a crash of the leak checker or no test started:"
      { grep -E "$display_lost|$checker_crashed" <<<"$output" | head -n 3
        grep -F '[  FAILED  ]' <<<"$output"
        grep -qF '[ RUN      ]' <<<"$output" || tail -n 3 <<<"$output"; } | sed 's/^/    /' || true
      if (cd "$dir" && ctest --output-on-failure --timeout 1500 -R "^${name}\$"); then
        echo "test: $name passed on retry $attempt"
        break
      fi
      [ "$attempt" -eq 2 ] && status=1
    done
  done
  rm -f "$log"
  return "$status"
}

export QT_QPA_PLATFORM=xcb
# No session bus here: without this, the D-Bus library forks a launcher from Qt's D-Bus thread,
# and a child forked while a sanitizer holds its allocator lock hangs for good.
export DBUS_SESSION_BUS_ADDRESS="disabled:"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_odr_violation=0"
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

echo "== normal build =="
run_suite "$root/build/test"
echo "== sanitizer build (address, undefined) =="
run_suite "$root/build/sanitize" -DWENDMOOR_SANITIZE=ON

# Every fuzz target is built (clang and its libFuzzer runtime are installed by the build script)
# and run on its seeds and regression inputs for a few seconds, all at once: a target that no
# longer links, or stops on an input of its own, fails the run. Long runs are tools/fuzz/run.sh's.
fuzz_seconds="${FUZZ_SECONDS:-15}"
fuzz_dir="$root/build/fuzz-ci"
echo "== fuzz targets ($fuzz_seconds s each, on their seeds) =="
rm -rf "$fuzz_dir"/corpus-* "$fuzz_dir"/artifacts-*
FUZZ_BUILD_JOBS="$jobs" bash "$root/tools/fuzz/run.sh" "$fuzz_seconds" "$fuzz_dir" all
