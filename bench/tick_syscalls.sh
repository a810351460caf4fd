#!/usr/bin/env bash
# Counts what one process tick of the app's Monitor opens, lists and reads
# under /proc, per tick: bench_MonitorBench's process tick (50 ticks after
# the first one) run under strace, its calls grouped by the /proc file they
# touch (an "open" without a matching count of reads is a file kept open
# between ticks and read again with pread). Usage: bench/tick_syscalls.sh [build-dir] [benchmark]
#   benchmark: BM_ProcessTick (the default).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
name=${2:-BM_ProcessTick}
monitor=$build/bench/bench_MonitorBench
[ -x "$monitor" ] || { echo "missing $monitor: build the app and its benchmarks first" >&2; exit 1; }
command -v strace >/dev/null || { echo "strace is needed" >&2; exit 1; }
trace=$(mktemp)
trap 'rm -f "$trace"' EXIT
strace -f -qq -o "$trace" -e trace=openat,readlinkat,readlink,newfstatat,statx,pread64,read,getdents64,sendto \
  "$monitor" --benchmark_filter="^$name/" >/dev/null 2>&1
python3 - "$trace" 51 <<'PY'
import collections, re, sys
path, ticks = sys.argv[1], int(sys.argv[2])
files = collections.Counter()
calls = collections.Counter()
fds = {}  # descriptor -> /proc file it was opened on, per process
for line in open(path):
    m = re.match(r"(\d+)\s+(\w+)\((.*)", line)
    if not m:
        continue
    pid, call, rest = m.groups()
    p = re.search(r'"([^"]*)"', rest)
    target = p.group(1) if p else ""
    kind = re.sub(r"^(/proc/)?\d+/", "N/", target)
    if call == "openat":
        if not (kind.startswith("N/") or target in ("/proc",)):
            continue
        label = ("list " if "O_DIRECTORY" in rest else "open ") + kind
        files[label] += 1
        r = re.search(r"=\s*(\d+)\s*$", line)
        if r:
            fds[(pid, r.group(1))] = kind
    elif call in ("readlinkat", "readlink"):
        if kind.startswith("N/"):
            files["readlink " + kind] += 1
        elif re.match(r"\d+, \"\d+\"", rest):
            files["readlink N/fd/<n>"] += 1
    elif call in ("pread64", "read"):
        d = re.match(r"(\d+),", rest)
        if d and (pid, d.group(1)) in fds:
            files["pread " + fds[(pid, d.group(1))]] += 1
    elif call == "sendto" and "SOCK_DIAG" in rest:
        files["sock_diag request"] += 1
    calls[call] += 1
print(f"per tick, over {ticks} ticks:")
for label, n in sorted(files.items(), key=lambda x: -x[1]):
    if n / ticks >= 0.05:
        print(f"  {n / ticks:8.1f}  {label}")
PY
