#!/usr/bin/env bash
# Renders the application's pictures from resources/art/glyphs into resources/ (style folders,
# window icon, menu icons), and the framed style's pictures into src/shell/arthurstyle/images.
# The results are committed, so only a change of the artwork needs this.
# Needs qt6-svg-dev on top of the build packages.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if ! dpkg-query -W -f='${Status}' qt6-svg-dev 2>/dev/null | grep -q "install ok installed"; then
  echo "render-icons: qt6-svg-dev is needed (apt-get install qt6-svg-dev)" >&2
  exit 1
fi
build="$(mktemp -d)"
trap 'rm -rf "$build"' EXIT
cmake -S "$root/tools/icons" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" >/dev/null
QT_QPA_PLATFORM=offscreen "$build/render-icons" "$root/resources" \
  "$root/src/shell/arthurstyle/images"
echo "render-icons: pictures written under $root/resources"
