# Sourced by the benchmarks that measure under churn: a spawner that starts
# CHURN processes every 10 s, as on a developer's machine where programs
# come and go. Two in three end at once (/bin/true, a 50-ms sleep), the rest
# live 1 to 5 s, so some live across a reading. The spawner leads a process
# group of its own; stop_churn ends it with every child still sleeping, and
# it writes "started seconds" to $churn_report.
# Needs: $work (a scratch directory), $churn (processes per 10 s), python3.
spawner=
churn_report=$work/spawned
cat >"$work/spawner.py" <<'PY'
import random, signal, subprocess, sys, time
per10s, report = float(sys.argv[1]), sys.argv[2]
started, began = 0, time.monotonic()
def stop(*_):
    with open(report, "w") as f:
        f.write(f"{started} {time.monotonic() - began:.1f}\n")
    sys.exit(0)
signal.signal(signal.SIGTERM, stop)
children = []
rng = random.Random(1)
period = 10.0 / per10s
next_at = time.monotonic()
while True:
    pick = rng.random()
    if pick < 1 / 3:
        argv = ["/bin/true"]
    elif pick < 2 / 3:
        argv = ["sleep", "0.05"]
    else:
        argv = ["sleep", str(rng.randint(1, 5))]
    children.append(subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL))
    started += 1
    children = [c for c in children if c.poll() is None]
    next_at += period
    time.sleep(max(0.0, next_at - time.monotonic()))
PY
start_churn() {
  setsid python3 "$work/spawner.py" "$churn" "$churn_report" &
  spawner=$!
  # Long enough for the 1-5 s processes to reach their steady number.
  sleep 5
}
stop_churn() {
  [ -n "$spawner" ] && kill -TERM -- "-$spawner" 2>/dev/null || true
  [ -n "$spawner" ] && wait "$spawner" 2>/dev/null || true
  spawner=
}
