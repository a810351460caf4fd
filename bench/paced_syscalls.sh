#!/usr/bin/env bash
# Counts the system calls of one paced pass of bench_ProcessAnalyzerBench's
# BM_PacedTick (a warm reading of the process table and a whole tick, PACE
# seconds apart, 10 by default), run under strace: per pass, by call and by
# the /proc file they touch (a pread without an open in the same pass is a
# file kept open between passes), and per process the reading (and the tick)
# first meets, beside what one `ps -eo pid,ppid,uid,rss,time,comm,args`
# spends per process (all its calls over the processes it lists). A call on
# a descriptor counts for the process whose file it is, so the closing of a
# kept file when its process has ended counts for that process too. Only the
# bench's own thread is traced, not the ps it starts nor other threads. The
# counts don't depend on the machine's load, only on its processes and how
# much they change between passes: run a churn of short commands beside it
# to see what new processes cost. The first pass is the second reading of
# the bench's trackers, which then open the files a process keeps only once
# it lived through an interval for every process at once; it is left out.
# Usage: bench/paced_syscalls.sh [build-dir]   Environment: PACE, PASSES (4, the first left out).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
analyzer=$build/bench/bench_ProcessAnalyzerBench
[ -x "$analyzer" ] || { echo "missing $analyzer: build the default or release preset first" >&2; exit 1; }
command -v strace >/dev/null || { echo "strace is needed" >&2; exit 1; }
trace=$(mktemp)
pstrace=$(mktemp)
trap 'rm -f "$trace" "$pstrace"' EXIT
TOLVANE_PACE=${PACE:-10} TOLVANE_PACED_TICKS=${PASSES:-4} strace -qq -o "$trace" \
  "$analyzer" --benchmark_filter='^BM_PacedTick/' >/dev/null 2>&1
ps_processes=$(strace -f -c -o "$pstrace" ps -eo pid,ppid,uid,rss,time,comm,args | tail -n +2 | wc -l)
python3 - "$trace" "$pstrace" "$ps_processes" <<'PY'
import collections, re, sys
passes, calls, files, fds = [], None, None, {}
owner = {}      # descriptor -> pid whose /proc file it reads
first_met = {}  # (part, pid) -> the pass that first touched it (0: before the first)
per_pid = None  # (part, pid) -> Counter of its calls in the current pass
alive = None    # (part, pid) that gave a read in the current pass
part, marks = None, 0
for line in open(sys.argv[1]):
    m = re.match(r"(\w+)\((.*)", line)
    if not m:
        continue
    call, rest = m.groups()
    if call == "clock_nanosleep":  # the pause starts a pass
        calls, files = collections.Counter(), collections.Counter()
        per_pid, alive = collections.defaultdict(collections.Counter), set()
        passes.append((calls, files, per_pid, alive))
        marks, part = 0, None
        continue
    if call == "clock_gettime" and "CPUTIME" in rest and calls is not None:
        # The bench times the reading and the tick by the process's CPU
        # clock, the reading first in every other pass.
        marks += 1
        reading_first = len(passes) % 2 == 1
        part = {1: "reading" if reading_first else "tick", 3: "tick" if reading_first else "reading"}.get(marks)
        continue
    p = re.search(r'"([^"]*)"', rest)
    path = p.group(1) if p else ""
    kind = "N" if re.fullmatch(r"\d+", path) else re.sub(r"^(/proc/)?\d+/", "N/", path)
    pm = re.match(r"(?:/proc/)?(\d+)(?:/|$)", path)
    pid = pm.group(1) if pm and not (path.startswith("/") and not path.startswith("/proc/")) else None
    r = re.search(r"\)\s*=\s*(-?\d+)", line)
    result = int(r.group(1)) if r else None
    d = re.match(r"(\d+),", rest) or re.match(r"(\d+)\)", rest)
    fd = d.group(1) if d else None
    if pid is None and fd and call in ("pread64", "read", "fcntl", "close"):
        pid = owner.get(fd)
    if call == "fcntl" and "F_DUPFD" in rest and fd and result is not None and result >= 0:
        fds[str(result)] = fds.get(fd, "?")  # a kept file moved up
        owner[str(result)] = owner.get(fd)
    if call == "openat" and result is not None and result >= 0:
        fds[str(result)] = kind  # files opened before the first pass are followed too
        owner[str(result)] = pid
    if call == "close" and fd:
        owner.pop(fd, None)
    if pid is not None:
        for q in (("reading", "tick") if calls is None else (part,)):
            first_met.setdefault((q, pid), len(passes))
    if calls is None:
        continue
    calls[call] += 1
    if pid is not None and part:
        per_pid[(part, pid)][call] += 1
        if call in ("pread64", "read") and result and result > 0:
            alive.add((part, pid))
    if call == "openat":
        files["open " + kind] += 1
    elif call in ("pread64", "read"):
        if fd:
            files[call + " " + fds.get(fd, "?")] += 1
    elif call in ("readlinkat", "readlink"):
        files["readlink " + (kind if kind.startswith("N/") else "other")] += 1
    elif call == "newfstatat" and kind == "N":
        files["look at a pid"] += 1
n = len(passes)
total_calls, total_files = collections.Counter(), collections.Counter()
for c, f, _, _ in passes[1:]:
    total_calls.update(c)
    total_files.update(f)
m = max(n - 1, 1)
print(f"per paced pass (a warm reading and a whole tick), mean of {n - 1} after the first:")
print(f"  {sum(total_calls.values()) / m:8.1f}  system calls")
for label, count in sorted(total_calls.items(), key=lambda x: -x[1]):
    if count / m >= 0.5:
        print(f"  {count / m:8.1f}  {label}")
print("by file:")
for label, count in sorted(total_files.items(), key=lambda x: -x[1]):
    if count / m >= 0.5:
        print(f"  {count / m:8.1f}  {label}")
# A process first met and read in pass i (after the first): its calls
# there, and for one that ended before pass i + 1, the calls of that pass on
# it too (a failed read, the closing of its kept files). Pids looked at and
# found gone are counted apart.
for which in ("reading", "tick"):
    met = [(pid, i) for (q, pid), i in first_met.items() if q == which and i >= 2]
    new = [pid for pid, i in met if (which, pid) in passes[i - 1][3]]
    looked = len(met) - len(new)
    if not new:
        continue
    first, short, short_calls, gone = collections.Counter(), 0, collections.Counter(), 0
    for pid, i in met:
        here = passes[i - 1][2].get((which, pid), collections.Counter())
        if (which, pid) not in passes[i - 1][3]:
            gone += sum(here.values())
            continue
        first.update(here)
        if i < n and (which, pid) not in passes[i][3]:
            short += 1
            short_calls.update(here)
            short_calls.update(passes[i][2].get((which, pid), {}))
    k = len(new)
    print(f"per new process read by the {which} ({k / m:.1f} a pass): {sum(first.values()) / k:.1f} calls in that pass")
    for label, count in sorted(first.items(), key=lambda x: -x[1]):
        if count / k >= 0.05:
            print(f"  {count / k:8.2f}  {label}")
    if short:
        print(f"  {short} ended before the next pass: {sum(short_calls.values()) / short:.1f} calls each in all")
    if looked:
        print(f"  and {looked / m:.1f} pids a pass looked at and found gone or no process: {gone / looked:.1f} calls each")
ps_total, ps_processes = None, int(sys.argv[3])
for line in open(sys.argv[2]):
    f = line.split()
    if f and f[-1] == "total":
        ps_total = int(f[3])
if ps_total and ps_processes:
    print(f"ps -eo pid,ppid,uid,rss,time,comm,args: {ps_total} calls for {ps_processes} processes, "
          f"{ps_total / ps_processes:.1f} per process")
PY
