#!/usr/bin/env bash
# Builds libFuzzer targets with clang, AddressSanitizer and UBSan:
#   3ds   fuzz_3ds   the 3DS loader into a home object
#   l3ds  fuzz_l3ds  the second 3DS reader into a normalised model
#   vxp   fuzz_vxp   the binary project reader
#   records fuzz_records the binary project's records read alone
#   xml   fuzz_xml   the XML project opened, saved and opened again
#   split fuzz_split the project text cut in two against the whole parse
#   dxf   fuzz_dxf   the DXF reader of the floor-plan drawing
#   json  fuzz_json  the JSON reader
#   item  fuzz_item  a downloaded item description
#   zip   fuzz_zip   an item package unpacked into its item folder
#   http  fuzz_http  the catalogue service's request heads and Range headers
# and write_xml_seeds, the seed writer of the xml and split targets, with the xml target.
# Usage: tools/fuzz/build.sh [build-dir] [target...]   (default: build/fuzz, every target)
# Then:  tools/fuzz/run.sh [seconds] [build-dir] [target]   (runs one; see there)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
out="${1:-$root/build/fuzz}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(3ds l3ds vxp records xml split dxf json item zip http)
mkdir -p "$out/obj"

packages=(clang libclang-rt-14-dev qt6-base-dev qt6-base-dev-tools libglew-dev libglu1-mesa-dev
          pkg-config libtinyxml2-dev libjsoncpp-dev libminizip-dev libpolyclipping-dev)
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
# Objects come from the compiler cache when it has them (CI builds every target on each run).
launcher="$(command -v ccache || true)"
moc="$(pkg-config --variable=libexecdir Qt6Core 2>/dev/null || echo /usr/lib/qt6/libexec)/moc"
[ -x "$moc" ] || moc=/usr/lib/qt6/libexec/moc
# Plan regions stand on Clipper.
libs_from=(Qt6Core Qt6Gui Qt6Network glew glu tinyxml2 jsoncpp minizip polyclipping)
read -r -a pkg_cflags <<< "$(pkg-config --cflags Qt6Core Qt6Gui Qt6Network tinyxml2 jsoncpp polyclipping)"
read -r -a pkg_libs <<< "$(pkg-config --libs "${libs_from[@]}")"
cflags=(-std=c++17 -g1 -O1 -fPIC -fno-omit-frame-pointer
        -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
        -I"$root/src" -I"$root/tests" "${pkg_cflags[@]}")

# What each target is made of, besides its own tools/fuzz/fuzz_<name>.cpp.
sources_of() {
  local list=()
  # Spreadsheets (libxlsxwriter) are no reader's business.
  for f in "$root"/src/platform/*.cpp; do
    [ "$(basename "$f")" = "Spreadsheet.cpp" ] || list+=("$f")
  done
  list+=("$root"/src/core/*.cpp)
  case "$1" in
    3ds|l3ds) list+=("$root"/src/models/*.cpp) ;; # the loaders and what they stand on
    vxp)
      list+=("$root"/src/models/*.cpp "$root"/src/building/*.cpp
             "$root"/src/projectfiles/BinaryProject.cpp "$root"/src/projectfiles/ProjectRefusal.cpp
             "$root"/src/projectfiles/XMLNumbers.cpp) ;;
    records)
      list+=("$root"/src/models/*.cpp "$root"/src/building/*.cpp) ;;
    xml)
      list+=("$root"/src/models/*.cpp "$root"/src/building/*.cpp "$root"/src/projectfiles/XML*.cpp
             "$root"/src/projectfiles/{Furniture,Room,Wall}XMLStrategy.cpp
             "$root"/src/projectfiles/WallMeshShare.cpp "$root"/src/projectfiles/JsonUtils.cpp
             "$root"/src/projectfiles/ProjectTextSplit.cpp "$root"/src/projectfiles/ProjectRefusal.cpp) ;;
    split) list+=("$root"/src/projectfiles/ProjectTextSplit.cpp) ;;
    dxf) list+=("$root"/src/projectfiles/DXF*.cpp) ;;
    json) list+=("$root"/src/projectfiles/JsonUtils.cpp) ;;
    item)
      list+=("$root"/src/projectfiles/JsonUtils.cpp "$root"/src/catalogue/ItemDescription.cpp
             "$root"/src/catalogue/ProductRecords.cpp) ;;
    zip) list+=("$root"/src/catalogue/ZipUnpack.cpp) ;;
    http) list+=("$root"/src/service/HttpRequestHead.cpp "$root"/src/service/ByteRange.cpp) ;;
    *) echo "fuzz: unknown target $1" >&2; exit 2 ;;
  esac
  printf '%s\n' "${list[@]}"
}

# Meta-object code for the Qt objects among a target's sources.
moc_sources() {
  local src header generated
  while read -r src; do
    header="${src%.cpp}.h"
    if [ -f "$header" ] && grep -q 'Q_OBJECT' "$header"; then
      rel="${header#"$root"/}"
      generated="$out/moc/moc_${rel//\//_}.cpp"
      mkdir -p "$out/moc"
      if [ ! -f "$generated" ] || [ "$header" -nt "$generated" ]; then
        "$moc" -I"$root/src" "$header" -o "$generated"
      fi
      echo "$generated"
    fi
  done
}

export cxx launcher
export CFLAGS_LIST="${cflags[*]}"
for target in "${targets[@]}"; do
  mapfile -t sources < <(sources_of "$target")
  mapfile -t mocs < <(printf '%s\n' "${sources[@]}" | moc_sources)
  sources+=("${mocs[@]}" "$root/tools/fuzz/fuzz_$target.cpp")

  objects=()
  stale=()
  for src in "${sources[@]}"; do
    rel="${src#"$root"/}"
    obj="$out/obj/${rel//\//_}.o"
    objects+=("$obj")
    if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ] \
       || [ -n "$(find "$root/src" "$root/tests" -name '*.h' -newer "$obj" -print -quit)" ]; then
      stale+=("$src" "$obj")
    fi
  done

  # Compile in parallel (FUZZ_BUILD_JOBS, default 4); the flags travel as one word list (the
  # project path must have no spaces).
  if [ ${#stale[@]} -gt 0 ]; then
    printf '%s\0' "${stale[@]}" | xargs -0 -n 2 -P "${FUZZ_BUILD_JOBS:-4}" \
      bash -c 'read -r -a flags <<< "$CFLAGS_LIST"; echo "  $0"
               ${launcher:+"$launcher"} "$cxx" "${flags[@]}" -c "$0" -o "$1"'
  fi

  "$cxx" -fsanitize=fuzzer,address,undefined -fPIC "${objects[@]}" "${pkg_libs[@]}" \
    -o "$out/fuzz_$target"
  echo "fuzz: built $out/fuzz_$target"
  if [ "$target" = xml ]; then
    # The seed writer: the xml target's code with a main of its own instead of the fuzzer's.
    seeder="$out/obj/tools_fuzz_write_xml_seeds.cpp.o"
    read -r -a flags <<< "$CFLAGS_LIST"
    "$cxx" "${flags[@]}" -c "$root/tools/fuzz/write_xml_seeds.cpp" -o "$seeder"
    "$cxx" -fsanitize=fuzzer-no-link,address,undefined -fPIC "${objects[@]:0:${#objects[@]}-1}" \
      "$seeder" "${pkg_libs[@]}" -o "$out/write_xml_seeds"
  fi
done
