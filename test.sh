#!/usr/bin/env bash
# Builds Tolvane with AddressSanitizer + UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh test
# The sources follow .clang-format (scripts/format-check.sh --fix formats them).
scripts/format-check.sh

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$(nproc)"
# LeakSanitizer stays on; what Qt, fontconfig and D-Bus keep until exit is
# suppressed per test by tests/app/lsan.supp (set in tests/CMakeLists.txt).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The end-to-end MCP test's client library, pinned by tests/e2e/package-lock.json.
if [ ! -d tests/e2e/node_modules ]; then
  (cd tests/e2e && npm ci --no-audit --no-fund)
fi
# The app tests need an X server and a session bus of their own: xvfb-run
# starts one display per run (-a picks a free number), dbus-run-session a bus
# that ends with the tests.
xvfb-run -a dbus-run-session -- ctest --preset asan -j "$(nproc)" "$@"
