#!/usr/bin/env python3
"""Heavy-job slot calls through real tolvane-mcp processes sharing one hub,
beside the MCP TypeScript SDK's minimal server in the same harness.

Starts N servers on one fresh hub folder (no application, so no shared
status: every advice is measured by the server itself). Each registers an
agent and makes one untimed call, then calls acquire_slot and release_slot in
turn as fast as it may (25 pairs: 52 calls stay under the server's 60 calls a
minute). Prints the
calls per second of the whole burst and the median, p99 and worst latency of
one call, for N = 1, 4 and 16 (or the counts given), and how the acquire
calls were answered.

Two bursts for each N:
  - heavy: the servers ask for the one slot of a heavy kind ("tests"), as
    agents about to build do. One server holds it at a time, so most acquire
    calls answer "queued" and, asked again in the same second, store nothing:
    this burst is mostly reads of the hub.
  - storing: the servers ask for the "other" kind, which is always granted,
    and release it at once, so every acquire and every release changes the
    hub and writes its state, as a hub where every call stores.

The yardstick runs in the same round: 16 SDK servers
(bench/sdk-minimal-server.mjs, with the SDK installed by `cd tests/e2e &&
npm ci`), each answering one untimed and then 50 calls of a trivial tool
through the same client code. Every round runs the yardstick and then each N; the summary gives the
median and range over the rounds, the ratio of tolvane-mcp's calls per second
at 16 servers (each burst) to the yardstick's, and the load average
around the run.

With --shared-status a fresh status.json stands in for the application's, so
every advice reads it instead of measuring. --no-sdk leaves the yardstick out.

Usage: bench/mcp_slot_burst.py [path/to/tolvane-mcp] [--rounds R] [--shared-status] [--no-sdk] [N ...]
"""
import json
import multiprocessing
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PAIRS = 25
SDK_CALLS = 2 * PAIRS
YARDSTICK = 16
# The slot kind each burst asks for: "tests" is heavy (one holder at a time),
# "other" is always granted.
KINDS = {"heavy": "tests", "storing": "other"}


def client(command, env, workload, ready, start, results):
    latencies, errors = [], []
    proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, env=env)
    counter = [0]

    def request(method, params):
        counter[0] += 1
        message = {"jsonrpc": "2.0", "id": counter[0], "method": method, "params": params}
        began = time.perf_counter()
        proc.stdin.write((json.dumps(message) + "\n").encode())
        proc.stdin.flush()
        reply = json.loads(proc.stdout.readline())
        return time.perf_counter() - began, reply

    def call(name, arguments):
        seconds, reply = request("tools/call", {"name": name, "arguments": arguments})
        return seconds, reply.get("result", {"isError": True, "error": reply.get("error")})

    request("initialize", {"protocolVersion": "2025-06-18", "capabilities": {},
                           "clientInfo": {"name": "burst", "version": "1"}})
    proc.stdin.write(b'{"jsonrpc":"2.0","method":"notifications/initialized"}\n')
    proc.stdin.flush()
    # One untimed call first: a server's first answer waits for its start-up
    # work (tolvane-mcp reads the hardware profile, node compiles its code).
    if workload in KINDS:
        _, registered = call("register_agent", {"tool": "bench", "project": "burst"})
        if registered.get("isError"):
            errors.append(registered)
        call("can_start", {"kind": "tests"})
    else:
        call("ping_tool", {})
    ready.put(True)
    start.wait()
    answers = {}
    if workload in KINDS:
        for _ in range(PAIRS):
            seconds, result = call("acquire_slot", {"kind": KINDS[workload], "ttl_s": 60})
            latencies.append(seconds)
            slot = result.get("structuredContent", {}).get("slot", {})
            if result.get("isError"):
                errors.append(result)
                continue
            answers[slot.get("status")] = answers.get(slot.get("status"), 0) + 1
            if slot.get("status") in ("granted", "already_held"):
                seconds, result = call("release_slot", {"slot_id": slot["slot_id"]})
                latencies.append(seconds)
                if result.get("isError"):
                    errors.append(result)
    else:
        for _ in range(SDK_CALLS):
            seconds, result = call("ping_tool", {})
            latencies.append(seconds)
            if result.get("isError"):
                errors.append(result)
    proc.stdin.close()
    proc.wait()
    results.put((latencies, len(errors), answers))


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


def burst(command, count, workload, shared_status):
    """One burst of `count` servers; (calls/s, median ms, p99 ms, worst ms, errors,
    {acquire answer: count})."""
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, HOME=folder, TOLVANE_AGENTS_DIR=os.path.join(folder, "agents"),
                   TOLVANE_MEASUREMENTS_DIR=os.path.join(folder, "data", "measurements"))
        if shared_status:
            write_status(env["TOLVANE_AGENTS_DIR"])
        # One client process per server, so no client lock skews the figures.
        ready, results = multiprocessing.Queue(), multiprocessing.Queue()
        start = multiprocessing.Event()
        clients = [multiprocessing.Process(target=client, args=(command, env, workload, ready, start, results))
                   for _ in range(count)]
        launched = time.perf_counter()
        for c in clients:
            c.start()
        for _ in clients:
            ready.get()
        # Every server registered and past its first second.
        time.sleep(max(0.5, 2.0 - (time.perf_counter() - launched)))
        began = time.perf_counter()
        start.set()
        latencies, errors, answers = [], 0, {}
        for _ in clients:
            got, failed, answered = results.get()
            latencies += got
            errors += failed
            for status, n in answered.items():
                answers[status] = answers.get(status, 0) + n
        elapsed = time.perf_counter() - began
        for c in clients:
            c.join()
    latencies.sort()
    p99 = latencies[min(len(latencies) - 1, int(len(latencies) * 0.99))]
    return (len(latencies) / elapsed, statistics.median(latencies) * 1e3, p99 * 1e3, latencies[-1] * 1e3, errors,
            answers)


def show(name, figures):
    rate, median, p99, worst, errors, answers = figures
    answered = ", ".join(f"{status} {n}" for status, n in sorted(answers.items()))
    print(f"  {name:<30} {rate:7.1f} calls/s  median {median:6.2f} ms  p99 {p99:7.2f} ms"
          f"  worst {worst:7.2f} ms  errors {errors}" + (f"  acquire: {answered}" if answered else ""), flush=True)


def summary(name, rounds):
    def spread(values, unit):
        return f"{statistics.median(values):7.1f} {unit} [{min(values):.1f}–{max(values):.1f}]"
    print(f"  {name:<30} {spread([r[0] for r in rounds], 'calls/s')}  median {spread([r[1] for r in rounds], 'ms')}"
          f"  p99 {spread([r[2] for r in rounds], 'ms')}")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    args = sys.argv[1:]
    binary = os.path.join(here, "..", "build-release", "tolvane-mcp")
    if args and not args[0].startswith("--") and not args[0].isdigit():
        binary = args.pop(0)
    rounds = 5
    if "--rounds" in args:
        i = args.index("--rounds")
        rounds = int(args[i + 1])
        del args[i:i + 2]
    shared_status = "--shared-status" in args
    sdk = "--no-sdk" not in args
    counts = [int(n) for n in args if not n.startswith("--")] or [1, 4, 16]
    node = shutil.which("node")
    server = os.path.join(here, "sdk-minimal-server.mjs")
    if sdk and (node is None or not os.path.isdir(os.path.join(here, "..", "tests", "e2e", "node_modules"))):
        sys.exit("the yardstick needs node and the SDK: cd tests/e2e && npm ci (or pass --no-sdk)")

    load_before = os.getloadavg()
    figures = {}
    for r in range(rounds):
        print(f"round {r + 1} (load average {os.getloadavg()[0]:.2f})", flush=True)
        runs = [(f"SDK x{YARDSTICK}", [node, server], YARDSTICK, "sdk")] if sdk else []
        runs += [(f"tolvane-mcp x{n} {workload}", [binary], n, workload) for workload in KINDS for n in counts]
        for name, command, count, workload in runs:
            result = burst(command, count, workload, shared_status)
            figures.setdefault(name, []).append(result)
            show(name, result)
    load_after = os.getloadavg()

    print(f"summary over {rounds} rounds: median [range]; load average {load_before[0]:.2f} before, "
          f"{load_after[0]:.2f} after (1 min)")
    for name, results in figures.items():
        summary(name, results)
    anchor = figures.get(f"SDK x{YARDSTICK}")
    for workload in KINDS:
        ours = figures.get(f"tolvane-mcp x{YARDSTICK} {workload}")
        if ours and anchor:
            ratios = [o[0] / a[0] for o, a in zip(ours, anchor)]
            print(f"  tolvane-mcp x{YARDSTICK} {workload} / SDK x{YARDSTICK} calls/s: {statistics.median(ratios):.2f}x "
                  f"[{min(ratios):.2f}–{max(ratios):.2f}]")


if __name__ == "__main__":
    main()
