#!/usr/bin/env python3
"""Heavy-job slot calls through real tolvane-mcp processes sharing one hub.

Starts N servers on one fresh hub folder (no application, so no shared
status: every advice is measured by the server itself). Each registers an
agent, then calls acquire_slot and release_slot in turn as fast as it may
(25 pairs: 51 calls stay under the server's 60 calls a minute). Prints the
calls per second of the whole burst and the median, p99 and worst latency of
one call, for N = 1, 4 and 16 (or the counts given).

With --shared-status a fresh status.json stands in for the application's, so
every advice reads it instead of measuring.

Usage: bench/mcp_slot_burst.py [path/to/tolvane-mcp] [--shared-status] [N ...]
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import multiprocessing
import time

PAIRS = 25


def client(binary, env, results, start):
    latencies, errors = [], []
    proc = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, env=env)
    counter = [0]

    def call(name, arguments):
        counter[0] += 1
        request = {"jsonrpc": "2.0", "id": counter[0], "method": "tools/call",
                   "params": {"name": name, "arguments": arguments}}
        began = time.perf_counter()
        proc.stdin.write((json.dumps(request) + "\n").encode())
        proc.stdin.flush()
        reply = json.loads(proc.stdout.readline())
        return time.perf_counter() - began, reply["result"]

    _, registered = call("register_agent", {"tool": "bench", "project": "burst"})
    if registered.get("isError"):
        errors.append(registered)
    start.wait()
    for _ in range(PAIRS):
        seconds, result = call("acquire_slot", {"kind": "tests", "ttl_s": 60})
        latencies.append(seconds)
        slot = result.get("structuredContent", {}).get("slot", {})
        if result.get("isError"):
            errors.append(result)
            continue
        if slot.get("status") in ("granted", "already_held"):
            seconds, result = call("release_slot", {"slot_id": slot["slot_id"]})
            latencies.append(seconds)
            if result.get("isError"):
                errors.append(result)
    proc.stdin.close()
    proc.wait()
    results.put((latencies, len(errors)))


def write_status(folder):
    # What the application shares while agents are active: a fresh status, so
    # the figures are the hub's and not the servers' own measuring.
    os.makedirs(folder, mode=0o700, exist_ok=True)
    status = {"measuredAt": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime()), "source": "app",
              "ramTotalGB": 16, "ramUsedPercent": 50, "swapUsedGB": 0, "profile": "16 GB",
              "freezeWarningMBPerMin": 3000, "topGroups": [], "agentSessions": [],
              "pressure": "normal", "swapMBPerMin": 0, "healthScore": 90, "strained": False}
    with open(os.path.join(folder, "status.json"), "w") as f:
        json.dump(status, f)


def burst(binary, count, shared_status):
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, TOLVANE_AGENTS_DIR=os.path.join(folder, "agents"),
                   TOLVANE_MEASUREMENTS_DIR=os.path.join(folder, "data", "measurements"))
        if shared_status:
            write_status(env["TOLVANE_AGENTS_DIR"])
        # One client process per server, so no client lock skews the figures.
        results = multiprocessing.Queue()
        start = multiprocessing.Event()
        clients = [multiprocessing.Process(target=client, args=(binary, env, results, start))
                   for _ in range(count)]
        for c in clients:
            c.start()
        time.sleep(2.0)  # every server registered and past its first second
        began = time.perf_counter()
        start.set()
        latencies, errors = [], 0
        for _ in clients:
            got, failed = results.get()
            latencies += got
            errors += failed
        elapsed = time.perf_counter() - began
        for c in clients:
            c.join()
    latencies.sort()
    p99 = latencies[min(len(latencies) - 1, int(len(latencies) * 0.99))]
    print(f"{count:2d} servers: {len(latencies) / elapsed:7.1f} calls/s  median {statistics.median(latencies) * 1e3:6.2f} ms"
          f"  p99 {p99 * 1e3:7.2f} ms  worst {latencies[-1] * 1e3:7.2f} ms  errors {errors}")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build-release", "tolvane-mcp")
    args = sys.argv[2:]
    shared_status = "--shared-status" in args
    counts = [int(n) for n in args if n != "--shared-status"] or [1, 4, 16]
    for count in counts:
        burst(binary, count, shared_status)


if __name__ == "__main__":
    main()
