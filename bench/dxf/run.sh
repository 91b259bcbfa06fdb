#!/usr/bin/env bash
# Builds and runs the DXF reading benchmark: our reader against dxflib, which is installed here
# for the benchmark only. Prints median ms per file, MB/s and our time relative to dxflib's.
# Usage: bench/dxf/run.sh [build-dir] [seconds per file]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="${1:-$root/build/bench-dxf}"
seconds="${2:-3}"
mkdir -p "$out"

missing=()
for p in libdxflib-dev cmake g++ qt6-base-dev pkg-config; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "bench: installing ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S "$here" -B "$out" -DCMAKE_BUILD_TYPE=Release > "$out/configure.log" 2>&1 \
  || { cat "$out/configure.log"; exit 1; }
cmake --build "$out" -j "$(nproc)" > "$out/build.log" 2>&1 || { cat "$out/build.log"; exit 1; }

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
