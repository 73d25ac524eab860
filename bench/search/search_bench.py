#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Times whole searches on the simulator: all sixteen sites, 北京 -> 上海, with
# no added latency and with 500 ms per answer. Reports the time to the last
# progress report ("setall"), its ratio to the ideal schedule of seven workers
# (ceil(requests / 7) x latency), and the peak memory of farewise-cli together
# with its browser processes. Then what the resource filter saves on pages with
# pictures and style sheets, filter on and off.
#
#   bench/search/search_bench.py BUILD/bin [--runs N]
import datetime
import json
import math
import os
import subprocess
import sys
import tempfile
import threading
import time

bin_dir = sys.argv[1]
runs = int(sys.argv[sys.argv.index("--runs") + 1]) if "--runs" in sys.argv else 3


def tree_rss_kib(pid):
    """RSS of a process and all its descendants, in KiB."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                stat = open("/proc/%s/stat" % entry).read()
                ppid = int(stat.rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    total, stack = 0, [pid]
    while stack:
        p = stack.pop()
        try:
            for line in open("/proc/%d/status" % p):
                if line.startswith("VmRSS:"):
                    total += int(line.split()[1])
        except OSError:
            pass
        stack.extend(children.get(p, []))
    return total


def start_simulator(tmp, extra):
    manifest = os.path.join(tmp, "manifest-%d.json" % time.monotonic_ns())
    sim = subprocess.Popen([os.path.join(bin_dir, "farewise-sites"), "--manifest", manifest] + extra,
                           stdout=subprocess.DEVNULL)
    for _ in range(100):
        if os.path.exists(manifest):
            break
        time.sleep(0.1)
    settings = json.load(open(manifest, encoding="utf-8"))["settings"]
    path = manifest + ".settings"
    with open(path, "w", encoding="utf-8") as f:
        f.writelines("%s=%s\n" % kv for kv in settings.items())
    return sim, path


def one_search(tmp, settings, env_extra=None, sites="ALL"):
    date = (datetime.date.today() + datetime.timedelta(days=5)).isoformat()
    env = dict(os.environ, FAREWISE_SETTINGS=settings, QT_QPA_PLATFORM="offscreen", **(env_extra or {}))
    started = time.monotonic()
    proc = subprocess.Popen([os.path.join(bin_dir, "farewise-cli"), "--app-dir", os.path.join(tmp, "app"), "search",
                             "--dep-city", "北京", "--arr-city", "上海", "--dep-code", "PEK", "--arr-code", "SHA",
                             "--date", date, "--sites", sites, "--timeout", "300"],
                            env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    peak = [0]
    reports = []
    handed_out = [0.0]

    def sample():
        while proc.poll() is None:
            peak[0] = max(peak[0], tree_rss_kib(proc.pid))
            time.sleep(0.1)

    def read_progress():
        for line in proc.stderr:
            # Measured from the hand-out of the first requests, so the browser
            # engine's own start-up is not counted against the schedule.
            if line.startswith("searching:"):
                handed_out[0] = time.monotonic() - started
            elif " | " in line:  # a progress line: one finished request
                reports.append(time.monotonic() - started - handed_out[0])

    threads = [threading.Thread(target=sample), threading.Thread(target=read_progress)]
    for t in threads:
        t.start()
    out = proc.stdout.read()
    proc.wait()
    for t in threads:
        t.join()
    result = json.loads(out)
    return {"last_setall": reports[-1] if reports else float("nan"), "requests": len(reports),
            "peak_mib": peak[0] / 1024.0, "offers": sum(len(r["offers"]) for r in result["records"])}


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


with tempfile.TemporaryDirectory() as tmp:
    for latency in (0, 500):
        sim, settings = start_simulator(tmp, ["--latency", "all=%d" % latency] if latency else [])
        try:
            samples = [one_search(tmp, settings) for _ in range(runs)]
        finally:
            sim.terminate()
            sim.wait()
        last = median([s["last_setall"] for s in samples])
        requests = samples[0]["requests"]
        line = "latency %4d ms: last setall %.2f s (median of %d), %d requests, %d offers, peak memory %.0f MiB" % (
            latency, last, runs, requests, samples[0]["offers"], max(s["peak_mib"] for s in samples))
        if latency:
            ideal = math.ceil(requests / 7) * latency / 1000.0
            line += ", ideal %.2f s, ratio %.2f" % (ideal, last / ideal)
        print(line)

    # The resource filter: the sites' pages carry pictures and style sheets,
    # each answer delayed like the pages themselves (500 ms).
    sim, settings = start_simulator(tmp, ["--latency", "all=500"])
    try:
        for label, env in (("filter on ", {}), ("filter off", {"FAREWISE_BENCH_NO_FILTER": "1"})):
            samples = [one_search(tmp, settings, env) for _ in range(runs)]
            print("500 ms, %s: last setall %.2f s, peak memory %.0f MiB" % (
                label, median([s["last_setall"] for s in samples]), max(s["peak_mib"] for s in samples)))
    finally:
        sim.terminate()
        sim.wait()
