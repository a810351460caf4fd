#!/usr/bin/env bash
# Builds Tolvane (RelWithDebInfo) and starts it.
#   ./run.sh        build, then start the application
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
if [ -x build/tolvane-mcp ]; then
  echo "Built build/tolvane-mcp (the MCP server; an MCP client starts it, see README.md; './run.sh mcp' runs it here)."
else
  echo "Built the core library; no executable exists yet."
fi
