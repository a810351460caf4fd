#!/usr/bin/env bash
# Runs the disk-walk benchmark and prints files per second of measureSize and
# of `du -s -B1` over the same 100,000-file tree, and their ratio.
# Usage: bench/disk_scan_vs_du.sh [build folder, default build]
set -euo pipefail
build=${1:-build}
bin="$build/bench/bench_DiskScannerBench"
[ -x "$bin" ] || cmake --build "$build" --target bench_DiskScannerBench >/dev/null
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$bin" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
       --benchmark_format=json >"$out"
python3 - "$out" <<'PY'
import json, sys
runs = {b["run_name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("aggregate_name") == "median"}
ours = runs["measureSize"]["items_per_second"]
du = runs["duDashS"]["items_per_second"]
print(f"measureSize: {ours:,.0f} files/s ({runs['measureSize']['real_time']:.1f} ms per walk)")
print(f"du -s -B1:   {du:,.0f} files/s ({runs['duDashS']['real_time']:.1f} ms per walk)")
print(f"ratio (measureSize / du): {ours / du:.2f}")
PY
