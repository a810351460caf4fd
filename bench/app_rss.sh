#!/usr/bin/env bash
# Idle memory of `tolvane` under Xvfb with a session bus, in the same run:
# (a) VmRSS, RssAnon and RssFile `seconds` after start with the main window
# never opened (welcome already seen, no options), and (b) the same for a run
# that first opened the main window, showed every page once in sidebar order
# and closed it again (the app's TOLVANE_SHELL_TOUR hook), measured `seconds`
# after that tour. Rounds alternate (a) and (b); the summary gives the median
# and range of each, and of (b) − (a) per round. The goal: (b) within 4 MB of (a).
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
rssKB() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }

results=$(mktemp)
trap 'rm -f "$results" "$tray_log"; kill "$tray_pid" 2>/dev/null || true' EXIT

run() { # round, label, tour (0/1)
  local home pid trace
  home=$(mktemp -d)
  trace=$home/trace.log
  mkdir -p "$home/.config/Tolvane"
  printf '[General]\ndaChao=true\n' >"$home/.config/Tolvane/Tolvane.conf"
  HOME=$home QT_QPA_PLATFORM=xcb TOLVANE_SHELL_TRACE=$trace TOLVANE_SHELL_TOUR=$3 "$app" >/dev/null 2>&1 &
  pid=$!
  if [ "$3" = 1 ]; then
    for _ in $(seq 300); do grep -q "tour done" "$trace" 2>/dev/null && break; sleep 0.1; done
    grep -q "tour done" "$trace" || { echo "the tour did not finish" >&2; kill "$pid"; exit 1; }
  fi
  sleep "$seconds"
  echo "round $1, $2: $(figures "$pid")"
  echo "$1 $3 $(rssKB "$pid")" >>"$results"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  rm -rf "$home"
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq "$rounds"); do
  run "$round" "idle, window never opened" 0
  run "$round" "idle, after every page once" 1
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$results" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
by = {0: {}, 1: {}}
for r, tour, kb in rows:
    by[int(tour)][int(r)] = int(kb) / 1024
def show(label, values):
    print(f"{label}: median {statistics.median(values):.1f} MB, range {min(values):.1f}–{max(values):.1f} MB (n={len(values)})")
show("VmRSS (a) never opened", list(by[0].values()))
show("VmRSS (b) after the tour", list(by[1].values()))
show("(b) − (a) per round", [by[1][r] - by[0][r] for r in by[0] if r in by[1]])
PY
