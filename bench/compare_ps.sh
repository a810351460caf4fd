#!/usr/bin/env bash
# Compares the CPU cost of one warm process-table reading (and of a whole
# analysis tick) with one run of
#   ps -eo pid,ppid,uid,rss,time,comm,args
# on this machine, in the same run. Prints the figures and the ratios.
# Usage: bench/compare_ps.sh [build-dir]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
reader=$build/bench/bench_ProcessReaderBench
analyzer=$build/bench/bench_ProcessAnalyzerBench
for b in "$reader" "$analyzer"; do
  [ -x "$b" ] || { echo "missing $b: build the default preset first" >&2; exit 1; }
done

runs=${PS_RUNS:-100}
processes=$(ps -e --no-headers | wc -l)

# CPU of the ps runs themselves (user + system of the children), per run.
TIMEFORMAT='%3U %3S'
ps_times=$( { time (for _ in $(seq "$runs"); do ps -eo pid,ppid,uid,rss,time,comm,args >/dev/null; done) ; } 2>&1 )
read -r ps_user ps_sys <<<"$ps_times"
# Starting any program costs something; /bin/true shows how much of ps that is.
true_times=$( { time (for _ in $(seq "$runs"); do /bin/true; done) ; } 2>&1 )
read -r true_user true_sys <<<"$true_times"

# Google Benchmark reports process CPU time (user + system) per iteration.
cpu_ms() { # binary filter
  "$1" --benchmark_filter="$2" --benchmark_min_time=1 --benchmark_format=json 2>/dev/null |
    python3 -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; s={"ns":1e-6,"us":1e-3,"ms":1,"s":1e3}[b["time_unit"]]; print(b["cpu_time"]*s)'
}
read_ms=$(cpu_ms "$reader" 'BM_ReadAllWarm$')
cold_ms=$(cpu_ms "$reader" 'BM_ReadAllCold$')
analyze_ms=$(cpu_ms "$analyzer" 'BM_AnalyzeOnce$')
tick_ms=$(cpu_ms "$analyzer" 'BM_RunTick$')

python3 - "$runs" "$ps_user" "$ps_sys" "$read_ms" "$cold_ms" "$analyze_ms" "$tick_ms" "$processes" "$true_user" "$true_sys" <<'PY'
import sys
runs, user, sys_, read, cold, analyze, tick, n, tuser, tsys = sys.argv[1:]
ps = (float(user) + float(sys_)) * 1000 / int(runs)
start = (float(tuser) + float(tsys)) * 1000 / int(runs)
read, cold, analyze, tick = map(float, (read, cold, analyze, tick))
print(f"processes on this machine:          {n}")
print(f"ps -eo ... (CPU per run, {runs} runs): {ps:8.3f} ms")
print(f"  of which starting a program:      {start:8.3f} ms (/bin/true)")
print(f"readAll, warm cache (CPU per call): {read:8.3f} ms   ratio to ps {read/ps:.3f}")
print(f"readAll, empty cache:               {cold:8.3f} ms   ratio to ps {cold/ps:.3f}")
print(f"analyze of one reading:             {analyze:8.3f} ms")
print(f"whole tick (readAll + analyze):     {tick:8.3f} ms   ratio to ps {tick/ps:.3f}")
net = ps - start
if net > 0:
    print(f"ps without its start-up:            {net:8.3f} ms; warm readAll ratio {read/net:.3f}, tick ratio {tick/net:.3f}")
print("target met" if read < ps and tick < ps else "TARGET MISSED: a warm reading costs more than ps")
PY
