#!/usr/bin/env bash
# Builds and runs the DXF reading benchmark: our reader against dxflib, which is installed here
# for the benchmark only. Prints median ms per file, MB/s and our time relative to dxflib's.
# Usage: bench/dxf/run.sh [build-dir] [seconds per file]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=../common.sh
source "$here/../common.sh"
out="${1:-$root/build/bench-dxf}"
seconds="${2:-3}"
bench_install libdxflib-dev cmake g++ qt6-base-dev pkg-config

bench_build "$here" "$out"

plan="$out/floorplan.dxf"
"$out/gen_floorplan_dxf" "$plan" 100000 20000

files=()
shopt -s nullglob
for f in "$root"/../shared/testdata/dxf/*.dxf "$root"/../shared/testdata/dxf/*.DXF; do
  files+=("$f")
done
[ ${#files[@]} -gt 0 ] || echo "bench: shared DXF test files not found; only the generated plan"
files+=("$plan")

"$out/bench_dxf" "$seconds" "${files[@]}"
