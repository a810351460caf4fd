#!/usr/bin/env bash
# The whole app's CPU with its main window on the processes page (a process
# tick every 10 s) beside htop refreshing at the same interval (htop -d 100),
# side by side over the same SECONDS (60 by default), for ROUNDS rounds
# (default 5): each round starts a fresh app under Xvfb with a session bus
# of its own and a fresh htop in a terminal of its own (a private tmux
# server), lets both settle for WARMUP seconds (15), then takes the user +
# system CPU of each from /proc/PID/stat over the window. The X server's and
# the terminal's own work is left out of both. Before the app settles the
# pointer is moved to the screen's far corner, off the window: xvfb-run puts
# it at the centre of the screen, over the process table, and a table under
# the pointer holds its rows still and does about half its work. Prints each
# round with the load average, then the median and range of app / htop
# (target: at most 1.0).
# Under churn: in each round, after the still window, the same app and htop
# are measured over a second window of SECONDS while a spawner starts CHURN
# processes every 10 s (30 by default; 0 leaves this part out), as
# bench/compare_ps.sh does (see bench/churn.sh): most end at once, some live
# across a reading, so rows come and go in the table. Target: at most 1.0.
# Tray only (TRAY_ONLY=1): the app as most runs have it, started with no
# window under a real tray host (Debian's trayer, an XEmbed tray, started on
# the app's X server first), living in the tray alone: the same windows and
# figures, with the pointer in the screen's top-right corner, away from the
# tray. The round fails unless the app made its tray icon and never showed
# its window.
# Usage: bench/app_vs_htop.sh [build-dir]   (default: build)
# Environment: SECONDS_MEASURED, ROUNDS, WARMUP, CHURN, TRAY_ONLY.
# Needs: xvfb-run, dbus-run-session, tmux, htop, xdotool, python3, and for
# TRAY_ONLY trayer (as root, the missing ones among htop, xdotool, tmux and
# trayer are installed).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
app=$build/tolvane
[ -x "$app" ] || { echo "missing $app: build the app first" >&2; exit 1; }
tray_only=${TRAY_ONLY:-0}
tools=(tmux htop xdotool)
[ "$tray_only" = 1 ] && tools+=(trayer)
missing=()
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ] && [ "$(id -u)" -eq 0 ]; then
  echo "installing ${missing[*]}" >&2
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null ||
    { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; }
fi
for tool in xvfb-run dbus-run-session "${tools[@]}" python3; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
seconds=${SECONDS_MEASURED:-60}
rounds=${ROUNDS:-5}
warmup=${WARMUP:-15}
churn=${CHURN:-30}
hz=$(getconf CLK_TCK)
work=$(mktemp -d)
socket=tolvane-bench-$$
wrapper=
# shellcheck source=bench/churn.sh
source "$here/churn.sh"
cleanup() {
  stop_churn
  tmux -L "$socket" kill-server 2>/dev/null || true
  [ -n "$wrapper" ] && kill -- "-$wrapper" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# xdotool on the app's own X server: "$(on_display PID)" xdotool ...
on_display() {
  tr '\0' '\n' <"/proc/$1/environ" | grep -E '^(DISPLAY|XAUTHORITY)=' | tr '\n' ' '
}
# Moves the pointer to the screen's bottom-right corner and checks it rests
# over none of the app's windows; prints where it is.
pointer_off_window() { # app-pid
  local display windows at window
  display=$(on_display "$1")
  # The window is mapped a little after the process starts.
  for _ in $(seq 100); do
    windows=$(env $display xdotool search --onlyvisible --pid "$1" 2>/dev/null || true)
    [ -n "$windows" ] && break
    sleep 0.2
  done
  [ -n "$windows" ] || { echo "no window of the app found" >&2; return 1; }
  env $display xdotool mousemove 1279 799
  at=$(env $display xdotool getmouselocation --shell)
  window=$(sed -n 's/^WINDOW=//p' <<<"$at")
  if grep -qx "$window" <<<"$windows"; then
    echo "the pointer is still over the app's window $window" >&2
    return 1
  fi
  sed -n 's/^[XY]=//p' <<<"$at" | paste -sd,
}
# The first process named $2 among the descendants of $1.
descendant() {
  python3 - "$1" "$2" <<'PY'
import os, sys
root, name = int(sys.argv[1]), sys.argv[2]
parent, comm = {}, {}
for d in os.listdir("/proc"):
    if not d.isdigit():
        continue
    try:
        text = open(f"/proc/{d}/stat").read()
    except OSError:
        continue
    end = text.rfind(")")
    comm[int(d)] = text[text.find("(") + 1:end]
    parent[int(d)] = int(text[end + 2:].split()[1])
for pid, c in comm.items():
    p = pid
    while p > 1 and p != root:
        p = parent.get(p, 0)
    if p == root and c == name and pid != root:
        print(pid)
        break
PY
}

results=$work/results
churned=$work/churned
: >"$results"
: >"$churned"
for round in $(seq "$rounds"); do
  home=$work/home-$round
  mkdir -p "$home/.config/Tolvane"
  # Welcome already seen: the window opens on the page asked for.
  printf '[General]\ndaChao=true\n' >"$home/.config/Tolvane/Tolvane.conf"
  trace=$work/trace-$round
  if [ "$tray_only" = 1 ]; then
    # The tray host first, on the same X server and bus: the app finds it at
    # start and opens no window.
    setsid env HOME="$home" TOLVANE_SHELL_TRACE="$trace" xvfb-run -a -s '-screen 0 1280x800x24' \
      dbus-run-session -- sh -c 'trayer --expand true --widthtype request >/dev/null 2>&1 & sleep 1; exec "$0"' \
      "$app" >"$work/app.log" 2>&1 &
  else
    setsid env HOME="$home" xvfb-run -a -s '-screen 0 1280x800x24' dbus-run-session -- \
      "$app" --window processes >"$work/app.log" 2>&1 &
  fi
  wrapper=$!
  TERM=xterm tmux -L "$socket" -f /dev/null new-session -d -x 200 -y 50 "htop -d 100"
  htop_pid=$(tmux -L "$socket" list-panes -F '#{pane_pid}')
  app_pid=
  for _ in $(seq 100); do
    app_pid=$(descendant "$wrapper" tolvane)
    [ -n "$app_pid" ] && break
    sleep 0.2
  done
  [ -n "$app_pid" ] || { echo "the app did not start:" >&2; cat "$work/app.log" >&2; exit 1; }
  if [ "$tray_only" = 1 ]; then
    for _ in $(seq 100); do grep -qx tray "$trace" 2>/dev/null && break; sleep 0.2; done
    grep -qx tray "$trace" 2>/dev/null || { echo "the app made no tray icon:" >&2; cat "$work/app.log" >&2; exit 1; }
    env $(on_display "$app_pid") xdotool mousemove 1279 0
    pointer=1279,0
  else
    pointer=$(pointer_off_window "$app_pid")
  fi
  sleep "$warmup"
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  app0=$(ticks "$app_pid") htop0=$(ticks "$htop_pid")
  sleep "$seconds"
  app1=$(ticks "$app_pid") htop1=$(ticks "$htop_pid")
  procs=$(find /proc -maxdepth 1 -name '[0-9]*' 2>/dev/null | wc -l)
  echo "$round|$load|$procs|$app0|$app1|$htop0|$htop1" >>"$results"
  if [ "$churn" != 0 ]; then
    start_churn
    churn_load=$(cut -d' ' -f1-3 /proc/loadavg)
    capp0=$(ticks "$app_pid") chtop0=$(ticks "$htop_pid")
    sleep "$seconds"
    capp1=$(ticks "$app_pid") chtop1=$(ticks "$htop_pid")
    cprocs=$(find /proc -maxdepth 1 -name '[0-9]*' 2>/dev/null | wc -l)
    stop_churn
    spawned=0 spawn_seconds=0
    [ -s "$churn_report" ] && read -r spawned spawn_seconds <"$churn_report"
    rm -f "$churn_report"
    echo "$round|$churn_load|$cprocs|$capp0|$capp1|$chtop0|$chtop1|$spawned" >>"$churned"
    echo "round $round under churn: app $((capp1 - capp0)), htop $((chtop1 - chtop0)) clock ticks, $spawned started" >&2
  fi
  if [ "$tray_only" = 1 ] && grep -q '^main-window .* visible$' "$trace"; then
    echo "the app showed its window: not a tray-only run" >&2
    exit 1
  fi
  tmux -L "$socket" kill-server
  kill -TERM "$app_pid"
  for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.2; done
  kill -- "-$wrapper" 2>/dev/null || true
  wait "$wrapper" 2>/dev/null || true
  wrapper=
  echo "round $round done (load $load, pointer at $pointer): app $((app1 - app0)), htop $((htop1 - htop0)) clock ticks" >&2
done

python3 - "$results" "$hz" "$seconds" "$churned" "$churn" "$tray_only" <<'PY'
import statistics, sys
hz, seconds = float(sys.argv[2]), float(sys.argv[3])
shown = "in the tray only" if sys.argv[6] == "1" else "with the processes page"
def summary(path, title, churn=False):
    """Prints each round's app and htop CPU and their ratio, then the median and range."""
    ratios = []
    for line in open(path):
        fields = line.strip().split("|")
        rnd, load, procs, a0, a1, h0, h1 = fields[:7]
        app = (float(a1) - float(a0)) / hz * 1000
        htop = (float(h1) - float(h0)) / hz * 1000
        ratio = app / htop if htop else float("inf")
        ratios.append(ratio)
        started = f", {fields[7]} started" if churn else ""
        print(f"round {rnd} (load {load}, {procs} processes{started}): app {app:6.0f} ms, htop {htop:6.0f} ms CPU in {seconds:.0f} s; app / htop {ratio:.2f}")
    if not ratios:
        return
    median = statistics.median(ratios)
    print(f"{title}: median {median:.2f} [{min(ratios):.2f} .. {max(ratios):.2f}]  target 1.0  {'met' if median <= 1.0 else 'MISSED'}")
summary(sys.argv[1], f"app {shown} / htop -d 100")
if sys.argv[5] != "0":
    print(f"under churn: about {sys.argv[5]} processes started every 10 s")
    summary(sys.argv[4], f"under churn: app {shown} / htop -d 100", churn=True)
PY
