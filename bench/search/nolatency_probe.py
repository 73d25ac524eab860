#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# One figure, for `git bisect run`: the whole sixteen-site search (北京 -> 上海)
# on the simulator with no added latency, from the hand-out of the first
# requests to the last site's report, median of N runs, and the CPU time of
# all the search's processes (perf's task clock, engine start included).
# Self-contained, so that a copy outside the tree measures any older commit;
# it reads the progress lines of every version of farewise-cli.
#
#   nolatency_probe.py BUILD/bin [--runs N] [--bad-above SECONDS] [--any-load]
#
# With --bad-above it exits 1 when the median is above SECONDS, 0 otherwise,
# and 125 (skip) when the programs are missing; it refuses (exit 125) when
# the one-minute load average is above 1.5, since such a figure is not evidence
# (--any-load measures anyway, to try the probe itself).
import datetime
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

bin_dir = os.path.abspath(sys.argv[1])
runs = int(sys.argv[sys.argv.index("--runs") + 1]) if "--runs" in sys.argv else 5
bad_above = float(sys.argv[sys.argv.index("--bad-above") + 1]) if "--bad-above" in sys.argv else None
SITES = "春秋航空&上海航空&吉祥航空&南方航空&东方航空&山东航空&中国国航&四川航空&深圳航空&厦门航空&海南航空&天津航空&金鹿航空&西部航空&携程&艺龙&"

for program in ("farewise-cli", "farewise-sites"):
    if not os.access(os.path.join(bin_dir, program), os.X_OK):
        print("no %s in %s" % (program, bin_dir))
        sys.exit(125)
if os.getloadavg()[0] > 1.5 and "--any-load" not in sys.argv:
    print("load average %.2f above 1.5: no figure" % os.getloadavg()[0])
    sys.exit(125)


def start_simulator(tmp):
    manifest = os.path.join(tmp, "manifest.json")
    sim = subprocess.Popen([os.path.join(bin_dir, "farewise-sites"), "--manifest", manifest], stdout=subprocess.DEVNULL)
    for _ in range(100):
        if os.path.exists(manifest) and os.path.getsize(manifest) > 0:
            break
        time.sleep(0.1)
    settings = os.path.join(tmp, "settings")
    with open(settings, "w", encoding="utf-8") as f:
        f.writelines("%s=%s\n" % kv for kv in json.load(open(manifest, encoding="utf-8"))["settings"].items())
    return sim, settings


def one_search(tmp, settings, n):
    date = (datetime.date.today() + datetime.timedelta(days=5)).isoformat()
    env = dict(os.environ, FAREWISE_SETTINGS=settings, QT_QPA_PLATFORM="offscreen", XDG_DATA_HOME=tmp)
    counts = os.path.join(tmp, "task-clock-%d" % n)
    perf = ["perf", "stat", "-x,", "-e", "task-clock", "-o", counts] if shutil.which("perf") else []
    started = time.monotonic()
    proc = subprocess.Popen(perf + [os.path.join(bin_dir, "farewise-cli"), "--app-dir", os.path.join(tmp, "app"),
                                    "search", "--dep-city", "北京", "--arr-city", "上海", "--dep-code", "PEK",
                                    "--arr-code", "SHA", "--date", date, "--sites", SITES, "--timeout", "120"],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    handed_out, last = None, None
    for line in proc.stderr:
        now = time.monotonic() - started
        if line.lstrip().startswith(("searching:", "开始搜索")):
            handed_out = now
        elif " | " in line:
            last = now
    proc.wait()
    cpu = float("nan")
    if perf and os.path.exists(counts):
        for line in open(counts):
            if ",task-clock," in line:
                cpu = float(line.split(",")[0]) / 1000.0
    if handed_out is None or last is None:
        return float("nan"), cpu
    return last - handed_out, cpu


with tempfile.TemporaryDirectory() as tmp:
    sim, settings = start_simulator(tmp)
    try:
        samples = [one_search(tmp, settings, n) for n in range(runs)]
    finally:
        sim.terminate()
        sim.wait()
seconds = statistics.median(s[0] for s in samples)
cpu = statistics.median(s[1] for s in samples)
print("no latency: whole search %.2f s (median of %d: %s), CPU of its processes %.2f s, load after %.2f" % (
    seconds, runs, " ".join("%.2f" % s[0] for s in samples), cpu, os.getloadavg()[0]))
if bad_above is not None:
    if seconds != seconds:
        sys.exit(125)
    sys.exit(1 if seconds > bad_above else 0)
