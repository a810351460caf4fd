#!/usr/bin/env bash
# Idle memory of `tolvane` under Xvfb with a session bus, in the same run:
# (a) VmRSS, RssAnon and RssFile `seconds` after start with the main window
# never opened (welcome already seen, no options); and a run that opens the
# main window and shows every page once in sidebar order (the app's
# TOLVANE_SHELL_TOUR hook), measured twice: (open) `seconds` after the last
# page, the window still up on it, then (b) `seconds` after the window was
# closed. Rounds alternate (a) and the touring run; the summary gives the
# median and range of each, and per round what closing the window gave back,
# (open) − (b), in VmRSS, RssAnon (heap: glyph caches, pixmaps, widgets) and
# RssFile (mapped files: the font files the font engines had open), and what
# the closed pages leave behind, (b) − (a). The goal: (b) within 4 MB of (a).
# Usage: bench/app_rss.sh [seconds] [build-dir] [rounds]   (default: 60 s, build, 5)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-60}
build=$(cd "${2:-$here/../build}" && pwd)
rounds=${3:-5}
app=$build/tolvane
[ -x "$app" ] || { echo "missing $app: build the default preset first" >&2; exit 1; }

# Under a private X server and bus unless the caller gave both.
if [ -z "${TOLVANE_RSS_INNER:-}" ]; then
  exec env TOLVANE_RSS_INNER=1 xvfb-run -a dbus-run-session -- "$0" "$seconds" "$build" "$rounds"
fi

# A tray host, as on a desktop with a panel: without one the app opens its
# window at every start, and (a) would not be a run that never opened it.
# Debian's trayer (an XEmbed tray) when installed, else the tests' stand-in
# StatusNotifier host from the build.
tray_log=$(mktemp)
if command -v trayer >/dev/null 2>&1; then
  trayer --expand true --widthtype request >/dev/null 2>&1 &
elif [ -x "$build/test-drivers/FakeTray" ]; then
  "$build/test-drivers/FakeTray" "$tray_log" >/dev/null &
else
  echo "no tray host: install trayer (apt-get install trayer) or build the tests" >&2
  exit 1
fi
tray_pid=$!
sleep 1

figures() { awk '/^(VmRSS|RssAnon|RssFile):/ {printf "%s %.1f MB  ", $1, $2 / 1024}' "/proc/$1/status"; }
# VmRSS RssAnon RssFile in kB, on one line.
sizesKB() { awk '/^(VmRSS|RssAnon|RssFile):/ {v[$1] = $2} END {print v["VmRSS:"], v["RssAnon:"], v["RssFile:"]}' "/proc/$1/status"; }

results=$(mktemp)
trap 'rm -f "$results" "$tray_log"; kill "$tray_pid" 2>/dev/null || true' EXIT

# Waits up to 30 s for `line` in the trace file.
awaitTrace() { # trace, line, pid
  for _ in $(seq 300); do grep -qx "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  echo "no \"$2\" from the app" >&2
  kill "$3"
  exit 1
}

measure() { # round, label, state (a/open/b), pid
  echo "round $1, $2: $(figures "$4")"
  echo "$1 $3 $(sizesKB "$4")" >>"$results"
}

run() { # round, tour (0/1)
  local home pid trace
  home=$(mktemp -d)
  trace=$home/trace.log
  mkdir -p "$home/.config/Tolvane"
  printf '[General]\ndaChao=true\n' >"$home/.config/Tolvane/Tolvane.conf"
  # The window stays up past its measurement, by a margin for a loaded machine.
  HOME=$home QT_QPA_PLATFORM=xcb TOLVANE_SHELL_TRACE=$trace TOLVANE_SHELL_TOUR=$2 \
    TOLVANE_SHELL_TOUR_HOLD=$((seconds + 10)) "$app" >/dev/null 2>&1 &
  pid=$!
  if [ "$2" = 1 ]; then
    awaitTrace "$trace" "tour shown" "$pid"
    sleep "$seconds"
    grep -qx "tour done" "$trace" && { echo "the window closed before it was measured" >&2; kill "$pid"; exit 1; }
    measure "$1" "window open on the last page" open "$pid"
    awaitTrace "$trace" "tour done" "$pid"
    sleep "$seconds"
    measure "$1" "idle, after every page once and the close" b "$pid"
  else
    sleep "$seconds"
    measure "$1" "idle, window never opened" a "$pid"
  fi
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  rm -rf "$home"
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq "$rounds"); do
  run "$round" 0
  run "$round" 1
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$results" <<'PY'
import statistics, sys
by = {"a": {}, "open": {}, "b": {}}  # state -> round -> (VmRSS, RssAnon, RssFile) in MB
for line in open(sys.argv[1]):
    r, state, *kb = line.split()
    by[state][int(r)] = [int(v) / 1024 for v in kb]
def show(label, values):
    print(f"{label}: median {statistics.median(values):.1f} MB, range {min(values):.1f}–{max(values):.1f} MB (n={len(values)})")
def per_round(x, y, field):
    return [by[x][r][field] - by[y][r][field] for r in by[x] if r in by[y]]
show("VmRSS (a) never opened", [v[0] for v in by["a"].values()])
show("VmRSS (open) every page shown, window up", [v[0] for v in by["open"].values()])
show("VmRSS (b) after the close", [v[0] for v in by["b"].values()])
for field, name in enumerate(["VmRSS", "RssAnon", "RssFile"]):
    show(f"closing gave back, (open) − (b), {name}", per_round("open", "b", field))
show("(b) − (a) per round, VmRSS", per_round("b", "a", 0))
PY
