#!/usr/bin/env bash
# Builds and runs the render benchmark under Xvfb: whole frames (main pass and overview map, with
# the main view's samples) of speed mode (the camera still and moving), speed with shadows and
# quality for fixed plan, orbit and walk-through poses of a generated home and of the XML
# benchmark's project, a walk and a plan pan over that project at walking speed, and edits each
# followed by such a move, against one bare vertex-buffer pass over the same triangles.
# Usage: bench/render/run.sh [build-dir] [frames per pose] [folder for a picture of each pose]
#        [home|project: that part alone; speed: the speed frames of both alone;
#         walk: the project's walk and plan pan at walking speed alone (and the edit rows);
#         edit: the project's edits each followed by a walk or plan pan alone]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=../common.sh
source "$here/../common.sh"
out="${1:-$root/build/bench-render}"
frames="${2:-60}"
bench_build "$here" "$out"

xvfb-run -a -s "-screen 0 1600x1000x24" "$out/bench_render" "$frames" "${3:-}" ${4:+"$4"}
