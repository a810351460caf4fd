#!/usr/bin/env bash
# Compares, in the same run, the CPU cost of
#  - one warm process-table reading and one whole analysis tick with one run of
#      ps -eo pid,ppid,uid,rss,time,comm,args
#    (targets: reading at most 0.06 of ps, tick at most 0.08);
#  - one process tick of the app's Monitor with the processes page shown
#    (bench_MonitorBench) with one refresh of htop (target: at most 0.5).
# htop's figure is its whole-process CPU (user + system, /usr/bin/time) over
# a fixed time at a fixed refresh delay, divided by its refreshes; the
# refreshes are counted in a separate run under strace (it reads
# /proc/meminfo once per refresh), or, when that counts fewer, taken as the
# time over the delay plus one, so the figure per refresh is never too high.
# Each measurement is repeated for ROUNDS rounds (default 5); the median and
# the range of every ratio are printed with the load average of each round.
# Usage: bench/compare_ps.sh [build-dir]   (default: build)
# Environment: ROUNDS, PS_RUNS, HTOP_SECONDS, HTOP_DELAY, MONITOR_BENCH.
# Needs: ps, python3, htop, script (util-linux), /usr/bin/time; strace is optional.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
reader=$build/bench/bench_ProcessReaderBench
analyzer=$build/bench/bench_ProcessAnalyzerBench
monitor=$build/bench/bench_MonitorBench
for b in "$reader" "$analyzer"; do
  [ -x "$b" ] || { echo "missing $b: build the default or release preset first" >&2; exit 1; }
done
have_monitor=1
[ -x "$monitor" ] || { echo "no $monitor (the app is not built): the htop comparison is left out" >&2; have_monitor=0; }
have_htop=1
for tool in htop script /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "no $tool: the htop comparison is left out" >&2; have_htop=0; }
done

runs=${PS_RUNS:-100}
rounds=${ROUNDS:-5}
htop_seconds=${HTOP_SECONDS:-10}
htop_delay=${HTOP_DELAY:-5} # tenths of a second, as htop -d takes it
monitor_bench=${MONITOR_BENCH:-BM_ProcessTick} # the Monitor's process tick to compare
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Google Benchmark reports process CPU time (user + system) per iteration.
cpu_ms() { # binary filter [extra arguments]
  "$1" --benchmark_filter="$2" --benchmark_format=json "${@:3}" 2>/dev/null |
    python3 -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; s={"ns":1e-6,"us":1e-3,"ms":1,"s":1e3}[b["time_unit"]]; print(b["cpu_time"]*s)'
}
# The Monitor's process tick: CPU of the analysis thread and the GUI thread
# per tick (the benchmark's manual time).
monitor_ms() {
  "$monitor" --benchmark_filter="^$monitor_bench/" --benchmark_format=json 2>/dev/null |
    python3 -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; s={"ns":1e-6,"us":1e-3,"ms":1,"s":1e3}[b["time_unit"]]; print(b["real_time"]*s)'
}

# htop in a terminal of its own for a fixed time; prints its CPU seconds.
htop_cpu() {
  local times=$work/htop.time
  script -qec "stty cols 200 rows 50; TERM=xterm /usr/bin/time -f '%U %S' -o '$times' \
      timeout --foreground -s TERM $htop_seconds htop -d $htop_delay" /dev/null >/dev/null 2>&1 || true
  awk 'END { print $1 + $2 }' "$times"
}
# The refreshes htop makes in that time, as counted under strace.
htop_refreshes() {
  local estimate
  estimate=$(python3 -c "print(int($htop_seconds * 10 / $htop_delay) + 1)")
  if command -v strace >/dev/null; then
    local trace=$work/htop.trace
    script -qec "stty cols 200 rows 50; TERM=xterm strace -f -qq --seccomp-bpf -e trace=openat -e signal=none \
        -o '$trace' timeout --foreground -s TERM $htop_seconds htop -d $htop_delay" /dev/null >/dev/null 2>&1 || true
    local counted
    counted=$(grep -c '"/proc/meminfo"' "$trace" 2>/dev/null || echo 0)
    [ "$counted" -gt "$estimate" ] && estimate=$counted
  fi
  echo "$estimate"
}

results=$work/results
: >"$results"
processes=$(ps -e --no-headers | wc -l)
for round in $(seq "$rounds"); do
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  # CPU of the ps runs themselves (user + system of the children), per run.
  TIMEFORMAT='%3U %3S'
  ps_times=$( { time (for _ in $(seq "$runs"); do ps -eo pid,ppid,uid,rss,time,comm,args >/dev/null; done) ; } 2>&1 )
  read -r ps_user ps_sys <<<"$ps_times"
  # Starting any program costs something; /bin/true shows how much of ps that is.
  true_times=$( { time (for _ in $(seq "$runs"); do /bin/true; done) ; } 2>&1 )
  read -r true_user true_sys <<<"$true_times"
  read_ms=$(cpu_ms "$reader" 'BM_ReadAllWarm$' --benchmark_min_time=1)
  cold_ms=$(cpu_ms "$reader" 'BM_ReadAllCold$' --benchmark_min_time=1)
  analyze_ms=$(cpu_ms "$analyzer" 'BM_AnalyzeOnce$' --benchmark_min_time=1)
  tick_ms=$(cpu_ms "$analyzer" 'BM_RunTick$' --benchmark_min_time=1)
  monitor_tick=nan htop_s=nan refreshes=0
  if [ "$have_monitor" = 1 ] && [ "$have_htop" = 1 ]; then
    monitor_tick=$(monitor_ms)
    refreshes=$(htop_refreshes)
    htop_s=$(htop_cpu)
  fi
  echo "$round|$load|$runs|$ps_user|$ps_sys|$true_user|$true_sys|$read_ms|$cold_ms|$analyze_ms|$tick_ms|$monitor_tick|$htop_s|$refreshes" >>"$results"
  echo "round $round done (load $load)" >&2
done

python3 - "$results" "$processes" <<'PY'
import math, statistics, sys
rows = [l.strip().split("|") for l in open(sys.argv[1]) if l.strip()]
print(f"processes on this machine: {sys.argv[2]}")
ratios = {"read": [], "tick": [], "monitor": []}
for r in rows:
    rnd, load, runs = r[0], r[1], int(r[2])
    ps_user, ps_sys, t_user, t_sys, read, cold, analyze, tick, mon, htop, refreshes = map(float, r[3:])
    ps = (ps_user + ps_sys) * 1000 / runs
    start = (t_user + t_sys) * 1000 / runs
    print(f"round {rnd} (load {load}):")
    print(f"  ps -eo ... per run:           {ps:8.3f} ms  (of which starting a program {start:.3f} ms)")
    print(f"  readAll, warm:                {read:8.3f} ms  ratio to ps {read/ps:.3f}")
    print(f"  readAll, first reading:       {cold:8.3f} ms  ratio to ps {cold/ps:.3f}")
    print(f"  analyze of one reading:       {analyze:8.3f} ms")
    print(f"  whole tick (read + analyze):  {tick:8.3f} ms  ratio to ps {tick/ps:.3f}")
    ratios["read"].append(read / ps)
    ratios["tick"].append(tick / ps)
    if not math.isnan(mon) and refreshes > 0:
        per = htop * 1000 / refreshes
        print(f"  htop: {htop*1000:.0f} ms CPU over {refreshes:.0f} refreshes = {per:8.3f} ms per refresh")
        print(f"  Monitor process tick:         {mon:8.3f} ms  ratio to one htop refresh {mon/per:.3f}")
        ratios["monitor"].append(mon / per)
targets = {"read": ("warm reading / ps", 0.06), "tick": ("whole tick / ps", 0.08),
           "monitor": ("Monitor process tick / htop refresh", 0.5)}
missed = False
print("summary over the rounds (median, range):")
for key, values in ratios.items():
    if not values:
        continue
    name, target = targets[key]
    median = statistics.median(values)
    ok = median <= target
    missed = missed or not ok
    print(f"  {name:38s} {median:.3f}  [{min(values):.3f} .. {max(values):.3f}]  target {target}  {'met' if ok else 'MISSED'}")
print("all targets met" if not missed else "TARGET MISSED")
PY
