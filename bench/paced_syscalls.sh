#!/usr/bin/env bash
# Counts the system calls of one paced pass of bench_ProcessAnalyzerBench's
# BM_PacedTick (a warm reading of the process table and a whole tick, PACE
# seconds apart, 10 by default), run under strace: per pass, by call and by
# the /proc file they touch (a pread without an open in the same pass is a
# file kept open between passes). Only the bench's own thread is counted,
# not the ps it starts. The counts don't depend on the machine's load, only
# on its processes and how much they change between passes.
# Usage: bench/paced_syscalls.sh [build-dir]   Environment: PACE, PASSES (3).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
analyzer=$build/bench/bench_ProcessAnalyzerBench
[ -x "$analyzer" ] || { echo "missing $analyzer: build the default or release preset first" >&2; exit 1; }
command -v strace >/dev/null || { echo "strace is needed" >&2; exit 1; }
trace=$(mktemp)
trap 'rm -f "$trace"' EXIT
TOLVANE_PACE=${PACE:-10} TOLVANE_PACED_TICKS=${PASSES:-3} strace -f -qq -o "$trace" \
  "$analyzer" --benchmark_filter='^BM_PacedTick/' >/dev/null 2>&1
python3 - "$trace" <<'PY'
import collections, re, sys
main, passes, calls, files, fds = None, [], None, None, {}
for line in open(sys.argv[1]):
    m = re.match(r"(\d+)\s+(\w+)\((.*)", line)
    if not m:
        continue
    pid, call, rest = m.groups()
    main = main or pid
    if pid != main:
        continue
    if call == "clock_nanosleep":  # the pause starts a pass
        calls, files = collections.Counter(), collections.Counter()
        passes.append((calls, files))
        continue
    p = re.search(r'"([^"]*)"', rest)
    kind = re.sub(r"^(/proc/)?\d+/", "N/", p.group(1) if p else "")
    if call == "fcntl" and "F_DUPFD" in rest:  # a kept file moved up
        d, r = re.match(r"(\d+),", rest), re.search(r"=\s*(\d+)\s*$", line)
        if d and r:
            fds[r.group(1)] = fds.get(d.group(1), "?")
    if call == "openat":  # files opened before the first pass are followed too
        r = re.search(r"=\s*(\d+)\s*$", line)
        if r:
            fds[r.group(1)] = kind
    if calls is None:
        continue
    calls[call] += 1
    if call == "openat":
        files["open " + kind] += 1
    elif call in ("pread64", "read"):
        d = re.match(r"(\d+),", rest)
        if d:
            files[call + " " + fds.get(d.group(1), "?")] += 1
    elif call in ("readlinkat", "readlink"):
        files["readlink " + (kind if kind.startswith("N/") else "other")] += 1
n = len(passes)
total_calls, total_files = collections.Counter(), collections.Counter()
for c, f in passes:
    total_calls.update(c)
    total_files.update(f)
print(f"per paced pass (a warm reading and a whole tick), mean of {n}:")
print(f"  {sum(total_calls.values()) / n:8.1f}  system calls")
for label, count in sorted(total_calls.items(), key=lambda x: -x[1]):
    if count / n >= 0.5:
        print(f"  {count / n:8.1f}  {label}")
print("by file:")
for label, count in sorted(total_files.items(), key=lambda x: -x[1]):
    if count / n >= 0.5:
        print(f"  {count / n:8.1f}  {label}")
PY
