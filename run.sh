#!/usr/bin/env bash
# Builds Tolvane (RelWithDebInfo) and starts it.
#   ./run.sh [options]  build, then start the tray application build/tolvane
#                       (needs a desktop session: X11 or Wayland; without one it
#                       writes a picture of the popover to build/screens/popover.png)
#   ./run.sh mcp        build, then run the MCP server tolvane-mcp on this terminal's
#                       standard input and output (what an MCP client does; see README.md)
set -euo pipefail
cd "$(dirname "$0")"
mode=${1:-app}

build() {
  scripts/deps.sh run
  cmake --preset default >/dev/null
  # Only the two programs this script starts; the tests build with ./test.sh.
  cmake --build --preset default -j "$(nproc)" --target tolvane tolvane-mcp
}

if [ "$mode" = mcp ]; then
  # Standard output belongs to the MCP protocol: build messages go to standard error.
  build >&2
  exec build/tolvane-mcp
fi

build
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # No desktop session: draw the popover offscreen once instead.
  mkdir -p build/screens
  QT_QPA_PLATFORM=offscreen build/tolvane --capture-popover build/screens/popover.png
  echo "$(pwd)/build/screens/popover.png"
  exit 0
fi
exec build/tolvane "$@"
