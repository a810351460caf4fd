#!/usr/bin/env bash
# Builds Tolvane (RelWithDebInfo) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh run

cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"

if [ -x build/tolvane-mcp ]; then
  echo "Built build/tolvane-mcp (the MCP server; an MCP client starts it, see README.md)."
else
  echo "Built the core library; no executable exists yet."
fi
