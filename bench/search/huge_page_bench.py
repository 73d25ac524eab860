#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# What a 5 MB result page adds to a site's time in the worker browsers: one
# browser site (东方航空, two result pages) searched on the simulator with its
# pages plain and with `--huge` (each page wrapped in megabytes of filler).
# Reports the site's seconds from hand-out to its last request, as the search
# record's outcome gives them, and the offers found.
#
#   bench/search/huge_page_bench.py BUILD/bin [--runs N]
import datetime
import json
import os
import subprocess
import sys
import tempfile
import time

from bench_verdict import LoadWatch
from simulator_launch import start_simulator

bin_dir = sys.argv[1]
runs = int(sys.argv[sys.argv.index("--runs") + 1]) if "--runs" in sys.argv else 3
SITE = "东方航空"



def one_search(tmp, settings):
    date = (datetime.date.today() + datetime.timedelta(days=5)).isoformat()
    env = dict(os.environ, FAREWISE_SETTINGS=settings, QT_QPA_PLATFORM="offscreen")
    run = subprocess.run([os.path.join(bin_dir, "farewise-cli"), "--app-dir", os.path.join(tmp, "app"), "search",
                          "--dep-city", "北京", "--arr-city", "上海", "--dep-code", "PEK", "--arr-code", "SHA",
                          "--date", date, "--sites", SITE + "&", "--timeout", "300"],
                         env=env, capture_output=True, text=True)
    record = json.loads(run.stdout)["records"][0]
    outcome = record.get("siteOutcomes", {}).get(SITE, {})
    return outcome.get("seconds", float("nan")), len(record["offers"]), outcome.get("state", "?")


with tempfile.TemporaryDirectory() as tmp:
    load = LoadWatch()
    seconds = {}
    for label, extra in (("plain", []), ("huge", ["--huge", SITE])):
        sim, settings = start_simulator(bin_dir, tmp, extra)
        try:
            samples = [one_search(tmp, settings) for _ in range(runs)]
        finally:
            sim.terminate()
            sim.wait()
        seconds[label] = sorted(s[0] for s in samples)[len(samples) // 2]
        print("%s %-5s: %.2f s (median of %d), %d offers, %s" % (SITE, label, seconds[label], runs, samples[0][1],
                                                                 samples[0][2]))
    print("two 5 MB pages add %.2f s" % (seconds["huge"] - seconds["plain"]))
    load.finish()
