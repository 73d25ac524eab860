#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# farewise-cli search on the simulator with every site in a changed layout
# (--layout all: each site "page not recognised", never "none"), and with a
# verification page on a browser airline, a directly fetched airline and an
# agent (--challenge: those blocked, every other site as in a clean run).
# Usage: layout_challenge_e2e.py BIN_DIR
import datetime
import json
import os
import subprocess
import sys
import tempfile
import time

bin_dir = sys.argv[1]
date = (datetime.date.today() + datetime.timedelta(days=7)).isoformat()
ALL_SITES = ["春秋航空", "上海航空", "吉祥航空", "南方航空", "东方航空", "山东航空", "中国国航", "四川航空",
             "深圳航空", "厦门航空", "海南航空", "天津航空", "金鹿航空", "西部航空", "携程", "艺龙"]
CHALLENGED = ["春秋航空", "南方航空", "携程"]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def outcomes(tmp, name, options):
    manifest = os.path.join(tmp, name + ".json")
    simulator = subprocess.Popen([os.path.join(bin_dir, "farewise-sites"), "--base-port", "0", "--manifest", manifest]
                                 + options, stdout=subprocess.DEVNULL)
    try:
        for _ in range(200):
            if os.path.exists(manifest):
                break
            time.sleep(0.05)
        settings = os.path.join(tmp, name + ".settings")
        with open(settings, "w", encoding="utf-8") as f:
            f.writelines("%s=%s\n" % kv for kv in json.load(open(manifest, encoding="utf-8"))["settings"].items())
        env = dict(os.environ, FAREWISE_SETTINGS=settings, QT_QPA_PLATFORM="offscreen", XDG_DATA_HOME=tmp)
        run = subprocess.run([os.path.join(bin_dir, "farewise-cli"), "--app-dir", os.path.join(tmp, "app"), "search",
                              "--dep-city", "北京", "--arr-city", "上海", "--dep-code", "PEK", "--arr-code", "SHA",
                              "--date", date, "--sites", "".join(s + "&" for s in ALL_SITES), "--format", "json"],
                             env=env, capture_output=True, text=True, timeout=300)
    finally:
        simulator.terminate()
        simulator.wait(timeout=15)
    return run.returncode, json.loads(run.stdout)["records"][0]["siteOutcomes"] if run.stdout else {}


with tempfile.TemporaryDirectory() as tmp:
    status, changed = outcomes(tmp, "layout", ["--layout", "all"])
    check(status == 4, "--layout all: exit status %d, not 4 (no site answered)" % status)
    check(sorted(changed) == sorted(ALL_SITES), "--layout all: outcomes for %s" % sorted(changed))
    for site, o in changed.items():
        check((o["state"], o["detail"], o["offers"]) == ("failed", "page not recognised", 0),
              "--layout all: %s: %s" % (site, o))

    _, clean = outcomes(tmp, "clean", [])
    check({"offers", "none"} == {o["state"] for o in clean.values()}, "clean run: %s" % clean)
    status, guarded = outcomes(tmp, "challenge", sum((["--challenge", s] for s in CHALLENGED), []))
    check(status == 0, "--challenge: exit status %d" % status)
    for site in ALL_SITES:
        o = guarded.get(site, {})
        if site in CHALLENGED:
            check((o.get("state"), o.get("detail"), o.get("offers")) == ("blocked", "verification required", 0),
                  "--challenge: %s: %s" % (site, o))
        else:
            check((o.get("state"), o.get("offers"), o.get("detail")) == (clean[site]["state"], clean[site]["offers"],
                                                                         clean[site]["detail"]),
                  "--challenge: %s: %s, clean run %s" % (site, o, clean[site]))

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
