#!/usr/bin/env bash
# Builds and runs the room-finding benchmark: our finder against CGAL's Arrangement_2, which is
# installed here for the benchmark only. Prints median ms per plan and the ratios.
# Usage: bench/rooms/run.sh [build-dir] [seconds per plan]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="${1:-$root/build/bench-rooms}"
seconds="${2:-2}"
mkdir -p "$out"

missing=()
for p in libcgal-dev cmake g++; do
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

"$out/bench_rooms" "$seconds"
