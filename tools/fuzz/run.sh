#!/usr/bin/env bash
# Builds and runs fuzzers for a bounded time (default 300 s), seeded with valid files (the shared
# test files, seeds written by a script) and the committed regression inputs of their reader.
# Crashing, slow and leaking inputs land in <build>/artifacts-<target>; minimise one
# (fuzz_<target> -minimize_crash=1 <input>), fix the fault, and copy the input into the reader's
# regression folder, which the test suite replays:
#   3ds     tests/models/fuzz-regressions              the 3DS loader into a home object
#   l3ds    tests/models/l3ds-fuzz-regressions         the second 3DS reader
#   vxp     tests/projectfiles/fuzz-regressions        the binary project
#   records tests/building/fuzz-regressions            binary records read alone
#   xml     tests/projectfiles/xml-fuzz-regressions    an XML project opened, saved and reopened
#   split   tests/projectfiles/split-fuzz-regressions  the project text cut against the whole
#   dxf     tests/projectfiles/dxf-fuzz-regressions    the DXF reader
#   json    tests/projectfiles/json-fuzz-regressions   the JSON reader
#   item    tests/catalogue/item-fuzz-regressions      a downloaded item description
#   zip     tests/catalogue/zip-fuzz-regressions       an item package unpacked
#   http    tests/service/http-fuzz-regressions        the catalogue service's request heads
# (The first 3ds inputs were found when the harness was checked against loaders with one bounds
# check taken out - face numbers, reads past a chunk's end; it found each within seconds.)
# Usage: tools/fuzz/run.sh [seconds] [build-dir] [target|all]
#   all runs every target at once, one process each, each logging to <build>/logs-<target>/fuzz.log;
#   a target that does not build is reported and the others still run. The run fails when any
#   target does not build or stops on an input (tools/test.sh runs it so, briefly, on the seeds).
#   FUZZ_JOBS=n runs n processes of one target; FUZZ_TIMEOUT (default 30 s) is the time one input
#   may take (a loaded machine needs room); FUZZ_RSS_MB (default 2048) the memory it may use;
#   FUZZ_KEEP_GOING=1 goes on after a finding (libFuzzer's fork mode), for long unattended runs.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
seconds="${1:-300}"
out="$(realpath -m "${2:-$root/build/fuzz}")" # the run works in its log folder
target="${3:-3ds}"
all_targets=(3ds l3ds vxp records xml split dxf json item zip http)

regressions_of() {
  case "$1" in
    3ds) echo "$root/tests/models/fuzz-regressions" ;;
    l3ds) echo "$root/tests/models/l3ds-fuzz-regressions" ;;
    vxp) echo "$root/tests/projectfiles/fuzz-regressions" ;;
    records) echo "$root/tests/building/fuzz-regressions" ;;
    xml|split|dxf|json) echo "$root/tests/projectfiles/$1-fuzz-regressions" ;;
    item|zip) echo "$root/tests/catalogue/$1-fuzz-regressions" ;;
    http) echo "$root/tests/service/http-fuzz-regressions" ;;
    *) echo "fuzz: unknown target $1" >&2; exit 2 ;;
  esac
}

# Fills <build>/seeds-<target> and prints the fuzzer's dictionary option, if it has one.
write_seeds() {
  local t="$1" seeds="$out/seeds-$1" testdata="$root/../shared/testdata"
  mkdir -p "$seeds"
  shopt -s nullglob
  case "$t" in
    3ds|l3ds) for f in "$testdata"/3ds/*.3ds "$testdata"/3ds/*.3DS; do cp -f "$f" "$seeds/"; done ;;
    vxp) python3 "$root/tools/fuzz/make_vxp_seeds.py" "$seeds" ;;
    xml) "$out/write_xml_seeds" "$seeds" ;;
    split) "$out/write_xml_seeds" "$seeds"; python3 "$root/tools/fuzz/make_seeds.py" split "$seeds" ;;
    dxf) cp -f "$testdata"/dxf/*.dxf "$seeds/"; python3 "$root/tools/fuzz/make_seeds.py" dxf "$seeds" ;;
    *) python3 "$root/tools/fuzz/make_seeds.py" "$t" "$seeds" ;;
  esac
  for f in "$(regressions_of "$t")"/*; do cp -f "$f" "$seeds/"; done
  case "$t" in
    3ds|l3ds) echo "-dict=$root/tools/fuzz/3ds.dict" ;;
    vxp) echo "-dict=$root/tools/fuzz/vxp.dict" ;;
    xml|split) echo "-dict=$root/tools/fuzz/xml.dict" ;;
    dxf|json|zip|http) echo "-dict=$root/tools/fuzz/$t.dict" ;;
    item) echo "-dict=$root/tools/fuzz/json.dict" ;;
  esac
}

run_one() {
  local t="$1" dict
  dict="$(write_seeds "$t")"
  local corpus="$out/corpus-$t" artifacts="$out/artifacts-$t"
  mkdir -p "$corpus" "$artifacts" "$out/logs-$t"
  local jobs=()
  if [ "${FUZZ_JOBS:-1}" -gt 1 ]; then
    jobs=(-jobs="$FUZZ_JOBS" -workers="$FUZZ_JOBS")
  fi
  if [ "${FUZZ_KEEP_GOING:-0}" = 1 ]; then
    jobs+=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  fi
  # Parallel jobs write their logs into the working folder.
  (cd "$out/logs-$t" && "$out/fuzz_$t" -max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-30}" \
    -rss_limit_mb="${FUZZ_RSS_MB:-2048}" -malloc_limit_mb="${FUZZ_RSS_MB:-2048}" -max_len=65536 \
    -print_final_stats=1 -close_fd_mask=1 ${dict:+"$dict"} -artifact_prefix="$artifacts/" "${jobs[@]}" \
    "$corpus" "$out/seeds-$t")
}

# The xml and zip targets write files for every input; memory-backed scratch folders keep that cheap.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
if [ "$target" = all ]; then
  # Each target is built on its own, so that one that does not build leaves the others running;
  # each is reported, and any that does not build or stops on an input fails the run.
  status=0
  built=()
  for t in "${all_targets[@]}"; do
    mkdir -p "$out/logs-$t"
    if bash "$root/tools/fuzz/build.sh" "$out" "$t" > "$out/logs-$t/build.log" 2>&1; then
      built+=("$t")
    else
      echo "fuzz: $t does not build; the end of $out/logs-$t/build.log:"
      tail -n 30 "$out/logs-$t/build.log" | sed 's/^/    /'
      status=1
    fi
  done
  pids=()
  for t in "${built[@]}"; do
    run_one "$t" > "$out/logs-$t/fuzz.log" 2>&1 &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do
    t="${built[$i]}" log="$out/logs-${built[$i]}/fuzz.log"
    if wait "${pids[$i]}"; then
      runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
      echo "fuzz: $t ran clean, ${runs:-?} inputs in $seconds s"
    else
      echo "fuzz: $t stopped on an input (or did not start); the end of $log:"
      tail -n 60 "$log" | sed 's/^/    /'
      status=1
    fi
  done
  exit "$status"
fi
# The split target's seeds are written by the xml target's seed writer.
if [ "$target" = split ]; then
  bash "$root/tools/fuzz/build.sh" "$out" xml split
else
  bash "$root/tools/fuzz/build.sh" "$out" "$target"
fi
run_one "$target"
