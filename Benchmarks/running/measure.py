#!/usr/bin/env python3
"""Measures the running app bundle on a heavy home: restarts with the database present, and
the CPU time of each thread over refresh passes. Run by run.sh inside a private session bus.

A pass is asked for by writing gauge.json again (the app answers a new gauge file with a
pass). The first pass after a start shows its end as notification-state.json being written (the
file is removed before each start: a run's first pass that changes no alert machine leaves a file
it read alone); a later pass writes that file only when an alert machine changed, so its end is taken as the
moment the process's threads stop using the CPU after the snapshot thread has run. CPU time comes from /proc/<pid>/task/<tid>/schedstat (nanoseconds on the
CPU), with /proc/<pid>/task/<tid>/stat's ticks beside it as a check.
"""
import os
import statistics
import subprocess
import sys
import time

app, heavy_home, home = sys.argv[1], sys.argv[2], sys.argv[3]
restarts = int(os.environ.get("BRIMWELL_RUNNING_RESTARTS", "3"))
passes = int(os.environ.get("BRIMWELL_RUNNING_PASSES", "10"))
new_lines = int(os.environ.get("BRIMWELL_RUNNING_NEW_LINES", "100"))

support = os.path.join(home, "Library", "Application Support", "Brimwell")
state_file = os.path.join(support, "notification-state.json")
tick = os.sysconf("SC_CLK_TCK")

env = dict(os.environ)
env.update(HOME=home, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=os.path.join(home, ".config"))
for key in ("DISPLAY", "WAYLAND_DISPLAY"):
    env.pop(key, None)


def state_mtime():
    try:
        return os.stat(state_file).st_mtime_ns
    except FileNotFoundError:
        return 0


def wait_for_publish(since, timeout):
    """Seconds until notification-state.json is written after mtime `since`, or None."""
    start = time.monotonic()
    while time.monotonic() - start < timeout:
        if state_mtime() != since:
            return time.monotonic() - start
        time.sleep(0.002)
    return None


def wait_for_quiet(pid, before, timeout, quiet=0.3):
    """Seconds until the pass that follows `before` ended: the snapshot thread has run since
    and no thread has used the CPU for `quiet` seconds (the views' work after the publication
    included), or None."""
    start = time.monotonic()
    last_total, last_change, snapshot_ran = None, start, False
    while time.monotonic() - start < timeout:
        now_threads = threads(pid)
        total = sum(ns for _, ns, _ in now_threads.values())
        if total != last_total:
            last_total, last_change = total, time.monotonic()
        snapshot_ran = snapshot_ran or any(
            role(pid, tid, name) == "snapshot" and ns != (before[tid][1] if tid in before else 0)
            for tid, (name, ns, _) in now_threads.items())
        if snapshot_ran and time.monotonic() - last_change >= quiet:
            return last_change - start
        time.sleep(0.01)
    return None


def wait_for_database(pid, timeout, quiet=1.0):
    """Seconds until the database threads last used the CPU before `quiet` seconds without it,
    or None: a first start shows its data before it has stored it."""
    start = time.monotonic()
    last_total, last_change = None, start
    while time.monotonic() - start < timeout:
        total = sum(ns for tid, (name, ns, _) in threads(pid).items() if role(pid, tid, name) == "database")
        if total != last_total:
            last_total, last_change = total, time.monotonic()
        if time.monotonic() - last_change >= quiet:
            return last_change - start
        time.sleep(0.05)
    return None


def threads(pid):
    """{tid: (name, ns on CPU, ticks)} of the process."""
    out = {}
    base = f"/proc/{pid}/task"
    for tid in os.listdir(base):
        try:
            with open(f"{base}/{tid}/comm") as f:
                name = f.read().strip()
            with open(f"{base}/{tid}/schedstat") as f:
                ns = int(f.read().split()[0])
            with open(f"{base}/{tid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
                ticks = int(fields[11]) + int(fields[12])  # utime + stime
        except (FileNotFoundError, ProcessLookupError):
            continue
        out[int(tid)] = (name, ns, ticks)
    return out


def role(pid, tid, name):
    if tid == pid:
        return "main"
    if name.startswith("brimwell-datab"):
        return "database"
    if name.startswith("brimwell-snaps"):
        return "snapshot"
    return "other"


def delta(pid, before, after):
    ms = {"main": 0.0, "database": 0.0, "snapshot": 0.0, "other": 0.0}
    ticks = 0
    for tid, (name, ns, t) in after.items():
        ns0, t0 = (before[tid][1], before[tid][2]) if tid in before else (0, 0)
        ms[role(pid, tid, name)] += (ns - ns0) / 1e6
        ticks += t - t0
    ms["all"] = sum(ms.values())
    ms["all_stat"] = ticks * 1000.0 / tick
    return ms


def start_app():
    # A missing state file is always written by the first pass, which marks its end.
    try:
        os.remove(state_file)
    except FileNotFoundError:
        pass
    t0 = time.monotonic()
    since = state_mtime()
    proc = subprocess.Popen([app], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shown = wait_for_publish(since, 120)
    return proc, (None if shown is None else time.monotonic() - t0)


def stop_app(proc):
    proc.terminate()
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def settle(seconds):
    time.sleep(seconds)


def measured_pass(proc, before_trigger=None):
    """CPU per thread over one pass asked for through gauge.json."""
    if before_trigger:
        before_trigger()
    before = threads(proc.pid)
    subprocess.run([heavy_home, "gauge", home], check=True)
    took = wait_for_quiet(proc.pid, before, 60)
    after = threads(proc.pid)
    result = delta(proc.pid, before, after)
    result["wall"] = (took or float("nan")) * 1000
    return result


def quiet_window(proc, seconds):
    before = threads(proc.pid)
    time.sleep(seconds)
    return delta(proc.pid, before, threads(proc.pid))


def summary(label, rows):
    keys = ["all", "main", "database", "snapshot", "other", "all_stat", "wall"]
    print(f"{label}: {len(rows)} passes, median (min to max) in ms")
    for k in keys:
        values = [r[k] for r in rows]
        print(f"  {k:9s} {statistics.median(values):8.1f}  ({min(values):.1f} to {max(values):.1f})")


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


print(f"load average before: {load()}")

# The first start builds the database when it is missing; then restarts with it present.
proc, first = start_app()
print(f"first start: data shown after {first:.2f} s" if first else "first start: no data within 120 s")
# Stopped only once the database is whole, so that the restarts below find it so.
stored = wait_for_database(proc.pid, 120)
if first and stored is not None:
    print(f"first start: stored and indexed after {first + stored:.2f} s")
settle(3)
stop_app(proc)
times = []
for _ in range(restarts):
    proc, shown = start_app()
    times.append(shown)
    settle(3)
    if _ + 1 < restarts:
        stop_app(proc)
print("restart with the database present: data shown after " + ", ".join(
    f"{t:.2f} s" if t else "never" for t in times))

quiet = quiet_window(proc, 2.0)
print(f"between passes, 2 s without a pass: all threads {quiet['all']:.1f} ms, main {quiet['main']:.1f} ms")

idle = []
for _ in range(passes):
    idle.append(measured_pass(proc))
    settle(0.5)
summary("idle pass", idle)

grown = []
for _ in range(passes):
    grown.append(measured_pass(proc, lambda: subprocess.run([heavy_home, "append", home, str(new_lines)], check=True)))
    settle(0.5)
summary(f"pass storing {new_lines} new lines", grown)

rss = 0
with open(f"/proc/{proc.pid}/status") as f:
    for line in f:
        if line.startswith("VmRSS:"):
            rss = int(line.split()[1]) // 1024
print(f"resident memory after the passes: {rss} MB")
print(f"load average after: {load()}")
stop_app(proc)
