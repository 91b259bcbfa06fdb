#!/usr/bin/env bash
# Builds the project loader, shell and catalogue service tests with ThreadSanitizer and runs the
# tests in which the loader threads work beside the GUI thread, frames painted during a load
# included, those of the arrays that copies of a model share across threads, and every service
# test (the page-look thread, the body senders and the password workers beside the service's
# thread). Not part of the CI run. The system's Qt and Mesa are not instrumented: what they do
# inside is invisible to the sanitizer, so tools/tsan.supp keeps their own calls out of the reports.
# Usage: tools/tsan.sh [build-dir]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/tsan}"

bash "$root/tools/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DWENDMOOR_WERROR=ON -DWENDMOOR_TEST_PER_SUITE=ON -DWENDMOOR_TSAN=ON
cmake --build "$build" -j "$(nproc)" --target test_core test_projectfiles test_shell \
  test_service

# shellcheck source=display.sh
source "$root/tools/display.sh"
start_display
trap 'kill "$xvfb_pid" 2>/dev/null' EXIT
export QT_QPA_PLATFORM=xcb
# No session bus: the D-Bus library would fork a launcher from Qt's D-Bus thread (see test.sh).
export DBUS_SESSION_BUS_ADDRESS="disabled:"
# Xlib's display lock is taken and released across its client libraries in ways the mutex
# checks misread; our own locks are scoped std::mutex locks, so those checks are left out.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:report_mutex_bugs=0:report_destroy_locked=0:suppressions=$root/tools/tsan.supp"

"$build/tests/test_core" --gtest_filter='CopyOnWrite*'
"$build/tests/test_projectfiles" --gtest_filter='XMLLoaderThreads*:XMLProject*:*XMLStrategy*:WallMeshShare*:ProjectTextSplit*'
"$build/tests/test_shell" --gtest_filter='LoadWhilePainting*:ProjectCommands*'
(cd "$build/tests" && ./test_service)
echo "ThreadSanitizer: no reports"
