#!/usr/bin/env bash
# Sets up, builds and starts the application.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/setup.sh"
cmake -S "$root" -B "$root/build/app" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWENDMOOR_TESTS=OFF
cmake --build "$root/build/app" -j "$(nproc)"

app="$root/build/app/src/WendmoorDesign"
if [ ! -x "$app" ]; then
  echo "run-app: the libraries are built; the application window is not part of this build yet"
  exit 0
fi
exec "$app"
