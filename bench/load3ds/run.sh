#!/usr/bin/env bash
# Builds and runs the 3DS loading benchmark: our loader against lib3ds and assimp, which are
# installed here for the benchmark only. Prints ms per model, MB/s and the ratios.
# Usage: bench/load3ds/run.sh [build-dir]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="${1:-$root/build/bench-load3ds}"
mkdir -p "$out"

missing=()
for p in lib3ds-dev libassimp-dev cmake g++ qt6-base-dev libglew-dev libglu1-mesa-dev; do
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
