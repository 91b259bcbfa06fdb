#!/usr/bin/env bash
# Builds and runs the 3DS loader fuzzer for a bounded time (default 300 s), seeded with the shared
# 3DS test files and the committed regression inputs. Crashing inputs land in <build>/artifacts;
# copy each one into tests/models/fuzz-regressions/ once it is fixed, so the test suite replays it.
# (The first inputs there were found when the harness was checked against loaders with one bounds
# check taken out - face numbers, reads past a chunk's end; it found each within seconds.)
# Usage: tools/fuzz/run.sh [seconds] [build-dir]; FUZZ_JOBS=n runs n fuzzers in parallel.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
seconds="${1:-300}"
out="${2:-$root/build/fuzz}"
bash "$root/tools/fuzz/build.sh" "$out"

mkdir -p "$out/corpus" "$out/seeds" "$out/artifacts"
shopt -s nullglob
for f in "$root"/../shared/testdata/3ds/*.3ds "$root"/../shared/testdata/3ds/*.3DS \
         "$root"/tests/models/fuzz-regressions/*; do
  cp -f "$f" "$out/seeds/"
done

jobs=()
if [ "${FUZZ_JOBS:-1}" -gt 1 ]; then
  jobs=(-jobs="$FUZZ_JOBS" -workers="$FUZZ_JOBS")
fi
cd "$out" # parallel jobs write their logs into the working directory

export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
"$out/fuzz_3ds" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -dict="$root/tools/fuzz/3ds.dict" -artifact_prefix="$out/artifacts/" \
  "${jobs[@]}" \
  "$out/corpus" "$out/seeds"
