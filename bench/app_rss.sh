#!/usr/bin/env bash
# Idle memory of `tolvane` under Xvfb with a session bus: VmRSS, RssAnon and
# RssFile 60 s after start with the main window closed (welcome already seen,
# no options), then the same for a run that first opened the main window,
# showed every page once and closed it again (the app's TOLVANE_SHELL_TOUR
# hook), measured 60 s after that tour.
# Usage: bench/app_rss.sh [seconds] [build-dir]   (default: 60 s, build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-60}
build=$(cd "${2:-$here/../build}" && pwd)
app=$build/tolvane
[ -x "$app" ] || { echo "missing $app: build the default preset first" >&2; exit 1; }

# Under a private X server and bus unless the caller gave both.
if [ -z "${TOLVANE_RSS_INNER:-}" ]; then
  exec env TOLVANE_RSS_INNER=1 xvfb-run -a dbus-run-session -- "$0" "$seconds" "$build"
fi

figures() { awk '/^(VmRSS|RssAnon|RssFile):/ {printf "%s %.1f MB  ", $1, $2 / 1024}' "/proc/$1/status"; }

run() { # label, tour (0/1)
  local home pid trace
  home=$(mktemp -d)
  trace=$home/trace.log
  mkdir -p "$home/.config/Tolvane"
  printf '[General]\ndaChao=true\n' >"$home/.config/Tolvane/Tolvane.conf"
  HOME=$home QT_QPA_PLATFORM=xcb TOLVANE_SHELL_TRACE=$trace TOLVANE_SHELL_TOUR=$2 "$app" >/dev/null 2>&1 &
  pid=$!
  if [ "$2" = 1 ]; then
    for _ in $(seq 300); do grep -q "tour done" "$trace" 2>/dev/null && break; sleep 0.1; done
    grep -q "tour done" "$trace" || { echo "the tour did not finish" >&2; kill "$pid"; exit 1; }
  fi
  sleep "$seconds"
  echo "$1: $(figures "$pid")"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  rm -rf "$home"
}

run "idle, window never opened" 0
run "idle, after every page once" 1
