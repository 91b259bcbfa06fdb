#!/usr/bin/env bash
# Builds and runs one fuzzer for a bounded time (default 300 s), seeded with the shared test files
# and the committed regression inputs of its reader. Crashing inputs land in <build>/artifacts-<target>;
# copy each one into the reader's fuzz-regressions folder once it is fixed, so the test suite
# replays it:
#   3ds   tests/models/fuzz-regressions        (seeds: ../shared/testdata/3ds)
#   l3ds  tests/models/l3ds-fuzz-regressions   (seeds: ../shared/testdata/3ds)
#   vxp   tests/projectfiles/fuzz-regressions  (seeds: written by make_vxp_seeds.py)
# (The first 3ds inputs were found when the harness was checked against loaders with one bounds
# check taken out - face numbers, reads past a chunk's end; it found each within seconds.)
# Usage: tools/fuzz/run.sh [seconds] [build-dir] [target]; FUZZ_JOBS=n runs n fuzzers in parallel;
# FUZZ_TIMEOUT (default 30 s) is the time one input may take (a loaded machine needs room).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
seconds="${1:-300}"
out="$(realpath -m "${2:-$root/build/fuzz}")" # the run works in its log folder
target="${3:-3ds}"
bash "$root/tools/fuzz/build.sh" "$out" "$target"

corpus="$out/corpus-$target"
seeds="$out/seeds-$target"
artifacts="$out/artifacts-$target"
mkdir -p "$corpus" "$seeds" "$artifacts"
shopt -s nullglob
dict=()
case "$target" in
  3ds|l3ds)
    regressions="$root/tests/models/fuzz-regressions"
    [ "$target" = l3ds ] && regressions="$root/tests/models/l3ds-fuzz-regressions"
    for f in "$root"/../shared/testdata/3ds/*.3ds "$root"/../shared/testdata/3ds/*.3DS \
             "$regressions"/*; do
      cp -f "$f" "$seeds/"
    done
    dict=(-dict="$root/tools/fuzz/3ds.dict") ;;
  vxp)
    python3 "$root/tools/fuzz/make_vxp_seeds.py" "$seeds"
    for f in "$root"/tests/projectfiles/fuzz-regressions/*; do
      cp -f "$f" "$seeds/"
    done
    dict=(-dict="$root/tools/fuzz/vxp.dict") ;;
esac

jobs=()
if [ "${FUZZ_JOBS:-1}" -gt 1 ]; then
  jobs=(-jobs="$FUZZ_JOBS" -workers="$FUZZ_JOBS")
fi
mkdir -p "$out/logs-$target"
cd "$out/logs-$target" # parallel jobs write their logs into the working directory

export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
"$out/fuzz_$target" -max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-30}" -rss_limit_mb=2048 -max_len=65536 \
  "${dict[@]}" -artifact_prefix="$artifacts/" \
  "${jobs[@]}" \
  "$corpus" "$seeds"
