#!/usr/bin/env bash
# Compares, in the same run, the CPU cost of one reading of the process
# table and of one whole analysis tick with one run of
#     ps -eo pid,ppid,uid,rss,time,comm,args
# at the app's own pace, and back to back.
#  - Paced (the figures of record): bench_ProcessAnalyzerBench's BM_PacedTick
#    sleeps PACE seconds (10, the app's interval) between passes, so /proc
#    changes between them as it does under the app; each pass times a warm
#    reading, a whole tick (reading, running apps, analysis) and one ps run.
#    Targets: reading at most 0.06 of ps, tick at most 0.1 (with
#    EXTRA_PROCESSES, reading at most 0.1).
#  - Back to back: the readings and ticks looped without a pause (what /proc
#    hardly changes between), beside PS_RUNS ps runs in a row.
#  - Under churn: the paced pass and the back-to-back ps runs again, on a
#    machine where programs start and end as on a developer's: a spawner
#    this script starts (and ends with everything it started) begins CHURN
#    processes every 10 s (30 by default; 0 leaves this part out), two in
#    three ending at once (/bin/true, a 50-ms sleep), the rest living 1 to 5 s,
#    so some live across a reading. Targets: reading at most 0.1 of ps, tick
#    at most 0.15.
# Every ratio is taken against ps run back to back in the same round (its
# cheaper figure); the ratio to ps run at the pace is printed beside it.
# Each round repeats everything; the median and the range over ROUNDS rounds
# (default 5) are printed with each round's load average.
# EXTRA_PROCESSES=N starts N sleeping processes for the run (ended after it).
# Usage: bench/compare_ps.sh [build-dir]   (default: build)
# Environment: ROUNDS, PS_RUNS, PACE, PACED_TICKS, EXTRA_PROCESSES, CHURN.
# Needs: ps, python3. For the app beside htop, see bench/app_vs_htop.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
reader=$build/bench/bench_ProcessReaderBench
analyzer=$build/bench/bench_ProcessAnalyzerBench
for b in "$reader" "$analyzer"; do
  [ -x "$b" ] || { echo "missing $b: build the default or release preset first" >&2; exit 1; }
done

runs=${PS_RUNS:-100}
rounds=${ROUNDS:-5}
pace=${PACE:-10}
paced_ticks=${PACED_TICKS:-6}
extra=${EXTRA_PROCESSES:-0}
churn=${CHURN:-30}
work=$(mktemp -d)
sleepers=()
# shellcheck source=bench/churn.sh
source "$here/churn.sh"
cleanup() {
  stop_churn
  [ ${#sleepers[@]} -gt 0 ] && kill "${sleepers[@]}" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
if [ "$extra" -gt 0 ]; then
  for _ in $(seq "$extra"); do
    sleep 100000 &
    sleepers+=($!)
  done
  echo "started $extra sleeping processes" >&2
fi

# Google Benchmark reports process CPU time (user + system) per iteration.
cpu_ms() { # binary filter [extra arguments]
  "$1" --benchmark_filter="$2" --benchmark_format=json "${@:3}" 2>/dev/null |
    python3 -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; s={"ns":1e-6,"us":1e-3,"ms":1,"s":1e3}[b["time_unit"]]; print(b["cpu_time"]*s)'
}
# The paced pass: "reading tick ps" in ms, each the mean over the pass's ticks.
paced_ms() {
  TOLVANE_PACE=$pace TOLVANE_PACED_TICKS=$paced_ticks \
    "$analyzer" --benchmark_filter='^BM_PacedTick/' --benchmark_format=json 2>/dev/null |
    python3 -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; print(b["read_ms"], b["tick_ms"], b["ps_ms"], int(b["processes"]))'
}

TIMEFORMAT='%3U %3S'
# CPU of the ps runs themselves (user + system of the children): "user sys" in s.
ps_back_to_back() {
  { time (for _ in $(seq "$runs"); do ps -eo pid,ppid,uid,rss,time,comm,args >/dev/null; done) ; } 2>&1
}

results=$work/results
churned=$work/churned
: >"$results"
: >"$churned"
for round in $(seq "$rounds"); do
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  read -r ps_user ps_sys <<<"$(ps_back_to_back)"
  # Starting any program costs something; /bin/true shows how much of ps that is.
  true_times=$( { time (for _ in $(seq "$runs"); do /bin/true; done) ; } 2>&1 )
  read -r true_user true_sys <<<"$true_times"
  read_ms=$(cpu_ms "$reader" 'BM_ReadAllWarm$' --benchmark_min_time=1)
  cold_ms=$(cpu_ms "$reader" 'BM_ReadAllCold$' --benchmark_min_time=1)
  analyze_ms=$(cpu_ms "$analyzer" 'BM_AnalyzeOnce$' --benchmark_min_time=1)
  tick_ms=$(cpu_ms "$analyzer" 'BM_RunTick$' --benchmark_min_time=1)
  read -r paced_read paced_tick paced_ps processes <<<"$(paced_ms)"
  echo "$round|$load|$runs|$ps_user|$ps_sys|$true_user|$true_sys|$read_ms|$cold_ms|$analyze_ms|$tick_ms|$paced_read|$paced_tick|$paced_ps|$processes" >>"$results"
  if [ "$churn" != 0 ]; then
    start_churn
    churn_load=$(cut -d' ' -f1-3 /proc/loadavg)
    read -r churn_ps_user churn_ps_sys <<<"$(ps_back_to_back)"
    read -r churn_read churn_tick churn_ps churn_processes <<<"$(paced_ms)"
    stop_churn
    spawned=0 spawn_seconds=0
    [ -s "$churn_report" ] && read -r spawned spawn_seconds <"$churn_report"
    rm -f "$churn_report"
    echo "$round|$churn_load|$runs|$churn_ps_user|$churn_ps_sys|$churn_read|$churn_tick|$churn_ps|$churn_processes|$spawned|$spawn_seconds" >>"$churned"
  fi
  echo "round $round done (load $load)" >&2
done

python3 - "$results" "$pace" "$paced_ticks" "$extra" "$churned" "$churn" <<'PY'
import statistics, sys
rows = [l.strip().split("|") for l in open(sys.argv[1]) if l.strip()]
pace, ticks, extra = sys.argv[2], sys.argv[3], int(sys.argv[4])
print(f"paced: a pass every {pace} s, {ticks} passes per round" + (f"; {extra} extra sleeping processes" if extra else ""))
def paced(ratios, pread, ptick, ps, pps):
    """Prints a round's paced reading and tick and keeps their ratios to ps, back to back and paced."""
    print(f"  paced reading, warm:          {pread:8.3f} ms  ratio to ps {pread/ps:.3f}  (to paced ps {pread/pps:.3f})")
    print(f"  paced whole tick:             {ptick:8.3f} ms  ratio to ps {ptick/ps:.3f}  (to paced ps {ptick/pps:.3f})")
    ratios["paced read"].append(pread / ps)
    ratios["paced tick"].append(ptick / ps)
    ratios["paced read/paced ps"].append(pread / pps)
    ratios["paced tick/paced ps"].append(ptick / pps)

ratios = {k: [] for k in ("paced read", "paced tick", "read", "tick", "paced read/paced ps", "paced tick/paced ps")}
for r in rows:
    rnd, load, runs = r[0], r[1], int(r[2])
    ps_user, ps_sys, t_user, t_sys, read, cold, analyze, tick, pread, ptick, pps, procs = map(float, r[3:])
    ps = (ps_user + ps_sys) * 1000 / runs
    start = (t_user + t_sys) * 1000 / runs
    print(f"round {rnd} (load {load}, {procs:.0f} processes):")
    print(f"  ps -eo ... back to back:      {ps:8.3f} ms  (of which starting a program {start:.3f} ms)")
    print(f"  ps -eo ... at the pace:       {pps:8.3f} ms")
    paced(ratios, pread, ptick, ps, pps)
    print(f"  back-to-back reading, warm:   {read:8.3f} ms  ratio to ps {read/ps:.3f}")
    print(f"  back-to-back first reading:   {cold:8.3f} ms  ratio to ps {cold/ps:.3f}")
    print(f"  back-to-back analysis only:   {analyze:8.3f} ms")
    print(f"  back-to-back whole tick:      {tick:8.3f} ms  ratio to ps {tick/ps:.3f}")
    ratios["read"].append(read / ps)
    ratios["tick"].append(tick / ps)
targets = {"paced read": ("paced warm reading / ps", 0.1 if extra else 0.06),
           "paced tick": ("paced whole tick / ps", None if extra else 0.1),
           "paced read/paced ps": ("paced warm reading / paced ps", None),
           "paced tick/paced ps": ("paced whole tick / paced ps", None),
           "read": ("back-to-back warm reading / ps", None),
           "tick": ("back-to-back whole tick / ps", None)}
def summarise(ratios, targets, width):
    """Prints each ratio's median and range against its target; True when a target is missed."""
    missed = False
    for key, values in ratios.items():
        name, target = targets[key]
        median = statistics.median(values)
        verdict = ""
        if target is not None:
            ok = median <= target
            missed = missed or not ok
            verdict = f"  target {target}  {'met' if ok else 'MISSED'}"
        print(f"  {name:{width}s} {median:.3f}  [{min(values):.3f} .. {max(values):.3f}]{verdict}")
    return missed

print("summary over the rounds (median, range):")
print("all targets met" if not summarise(ratios, targets, 32) else "TARGET MISSED")

churned = [l.strip().split("|") for l in open(sys.argv[5]) if l.strip()]
if churned:
    print(f"under churn: about {sys.argv[6]} processes started every 10 s, paced as above")
    cratios = {"paced read": [], "paced tick": [], "paced read/paced ps": [], "paced tick/paced ps": []}
    for r in churned:
        rnd, load, runs = r[0], r[1], int(r[2])
        ps_user, ps_sys, pread, ptick, pps, procs, spawned, seconds = map(float, r[3:])
        ps = (ps_user + ps_sys) * 1000 / runs
        print(f"round {rnd} under churn (load {load}, {procs:.0f} processes, {spawned:.0f} started in {seconds:.0f} s):")
        print(f"  ps -eo ... back to back:      {ps:8.3f} ms")
        print(f"  ps -eo ... at the pace:       {pps:8.3f} ms")
        paced(cratios, pread, ptick, ps, pps)
    ctargets = {"paced read": ("churn: paced warm reading / ps", 0.1),
                "paced tick": ("churn: paced whole tick / ps", None if extra else 0.15),
                "paced read/paced ps": ("churn: paced warm reading / paced ps", None),
                "paced tick/paced ps": ("churn: paced whole tick / paced ps", None)}
    print("summary under churn over the rounds (median, range):")
    missed = summarise(cratios, ctargets, 38)
    print("under churn: all targets met" if not missed else "under churn: TARGET MISSED")
PY
