#!/usr/bin/env bash
# Builds the libFuzzer target for the 3DS loader with clang, AddressSanitizer and UBSan.
# Usage: tools/fuzz/build.sh [build-dir]   (default: build/fuzz under the project root)
# Then:  tools/fuzz/run.sh [seconds]       (runs it; see there)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
out="${1:-$root/build/fuzz}"
mkdir -p "$out/obj"

packages=(clang libclang-rt-14-dev qt6-base-dev libglew-dev libglu1-mesa-dev pkg-config)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "fuzz: installing ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

cxx="${CXX_FUZZ:-clang++}"
read -r -a pkg_cflags <<< "$(pkg-config --cflags Qt6Core Qt6Gui)"
read -r -a pkg_libs <<< "$(pkg-config --libs Qt6Core Qt6Gui glew glu)"
cflags=(-std=c++17 -g -O1 -fPIC -fno-omit-frame-pointer
        -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
        -I"$root/src" "${pkg_cflags[@]}")

# The loader and what it stands on; the Qt object of the models library is not needed.
sources=("$root"/src/platform/*.cpp "$root"/src/core/*.cpp)
for f in "$root"/src/models/*.cpp; do
  [ "$(basename "$f")" = "Utils.cpp" ] || sources+=("$f")
done
sources+=("$root/tools/fuzz/fuzz_3ds.cpp")

objects=()
stale=()
for src in "${sources[@]}"; do
  rel="${src#"$root"/}"
  obj="$out/obj/${rel//\//_}.o"
  objects+=("$obj")
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ] \
     || [ -n "$(find "$root/src" -name '*.h' -newer "$obj" -print -quit)" ]; then
    stale+=("$src" "$obj")
  fi
done

# Compile in parallel; the flags travel as one word list (the project path must have no spaces).
export cxx
export CFLAGS_LIST="${cflags[*]}"
if [ ${#stale[@]} -gt 0 ]; then
  printf '%s\0' "${stale[@]}" | xargs -0 -n 2 -P "$(nproc)" \
    bash -c 'read -r -a flags <<< "$CFLAGS_LIST"; echo "  $0"; "$cxx" "${flags[@]}" -c "$0" -o "$1"'
fi

"$cxx" -fsanitize=fuzzer,address,undefined -fPIC "${objects[@]}" "${pkg_libs[@]}" -o "$out/fuzz_3ds"
echo "fuzz: built $out/fuzz_3ds"
