#!/usr/bin/env bash
# The whole app's CPU while it runs idle (headless monitor, no window shown),
# as a percentage of one core, beside the CPU of one `ps` reading in the same run.
# Usage: bench/app_idle.sh [seconds] [build-dir]   (default: 300 s, build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-300}
build=${2:-$here/../build}
app=$build/tolvane
[ -x "$app" ] || { echo "missing $app: build the default preset first" >&2; exit 1; }

home=$(mktemp -d)
# Welcome already seen: a first run would open the window for the welcome sheet.
mkdir -p "$home/.config/Tolvane"
printf '[General]\ndaChao=true\n' >"$home/.config/Tolvane/Tolvane.conf"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$home"' EXIT
HOME=$home QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS=disabled: "$app" >/dev/null 2>&1 &
pid=$!
sleep 10 # past the start-up
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
start=$(ticks)
sleep "$seconds"
end=$(ticks)
rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
python3 - "$start" "$end" "$hz" "$seconds" "$rss" <<'PY'
import sys
start, end, hz, seconds, rss = map(float, sys.argv[1:])
cpu = (end - start) / hz
print(f"tolvane idle: {cpu:.2f} s CPU in {seconds:.0f} s = {100 * cpu / seconds:.3f} % of one core, RSS {rss / 1024:.1f} MB")
PY
TIMEFORMAT='%3U %3S'
runs=20
t=$( { time (for _ in $(seq $runs); do ps -eo pid,ppid,uid,rss,time,comm,args >/dev/null; done); } 2>&1 )
read -r u s <<<"$t"
python3 -c "import sys; u,s,n=map(float,sys.argv[1:]); print(f'one ps reading: {1000*(u+s)/n:.2f} ms CPU')" "$u" "$s" "$runs"
