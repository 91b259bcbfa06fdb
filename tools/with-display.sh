#!/usr/bin/env bash
# Runs a command on an X server of its own. Test suites that run at the same time then never see
# each other's windows over their own (screen grabs) or take each other's focus.
set -euo pipefail
# shellcheck source=display.sh
source "$(dirname "${BASH_SOURCE[0]}")/display.sh"
start_display
trap 'kill "$xvfb_pid" 2>/dev/null' EXIT
"$@"
