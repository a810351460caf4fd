#!/usr/bin/env bash
# Builds Tolvane (RelWithDebInfo) and starts it.
#   ./run.sh        build, then start the application (until it exists: the MCP server)
#   ./run.sh mcp    build, then run the MCP server tolvane-mcp on this terminal's
#                   standard input and output (what an MCP client does; see README.md)
set -euo pipefail
cd "$(dirname "$0")"
mode=${1:-app}

build() {
  scripts/deps.sh run
  cmake --preset default >/dev/null
  cmake --build --preset default -j "$(nproc)"
}

if [ "$mode" = mcp ]; then
  # Standard output belongs to the MCP protocol: build messages go to standard error.
  build >&2
  exec build/tolvane-mcp
fi

build
if [ -x build/tolvane ]; then
  exec build/tolvane "$@"
fi
# The desktop application is not part of the build yet: the program a user runs
# today is the MCP server, which MCP clients start (see README.md).
echo "Starting build/tolvane-mcp (the MCP server) on this terminal: type JSON-RPC lines, end with Ctrl-D." >&2
exec build/tolvane-mcp
