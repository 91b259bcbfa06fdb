#!/usr/bin/env bash
# Builds and runs the 3DS loading benchmark: our loader against lib3ds and assimp, which are
# installed here for the benchmark only. Prints ms per model, MB/s and the ratios.
# Usage: bench/load3ds/run.sh [build-dir]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=../common.sh
source "$here/../common.sh"
out="${1:-$root/build/bench-load3ds}"
bench_install lib3ds-dev libassimp-dev cmake g++ qt6-base-dev libglew-dev libglu1-mesa-dev

bench_build "$here" "$out"

large="$out/large.3ds"
"$out/gen_large_3ds" "$large" 8 101

files=()
shopt -s nullglob
for f in "$root"/../shared/testdata/3ds/*.3ds "$root"/../shared/testdata/3ds/*.3DS; do
  files+=("$f")
done
[ ${#files[@]} -gt 0 ] || echo "bench: shared 3DS test files not found; only the large model"
files+=("$large")

"$out/bench_load3ds" "${files[@]}"
