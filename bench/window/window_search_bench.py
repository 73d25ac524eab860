#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A whole sixteen-site search (北京 -> 上海, five days ahead) in the window at
# 1600x1000 on Xvfb, with the software rendering a machine without a GPU
# has, against the same search from farewise-cli; at 0 and 500 ms per answer.
# Both are timed from the hand-out of the first requests to the end of the
# search. Prints one line per run and a table of the medians, with the sites
# that did not answer and the machine's load, since a shared machine skews
# the figures.
#
#   bench/window/window_search_bench.py BUILD/bin [--runs N] [--size WxH] [--pages DIR]
#
# --pages DIR takes the window page's files from DIR instead of BUILD/bin/data
# (an older page, to compare).
import datetime
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "search"))
from simulator_launch import start_simulator  # noqa: E402

bin_dir = os.path.abspath(sys.argv[1])
runs = int(sys.argv[sys.argv.index("--runs") + 1]) if "--runs" in sys.argv else 3
size = sys.argv[sys.argv.index("--size") + 1] if "--size" in sys.argv else "1600x1000"
width, height = size.split("x")
pages = os.path.abspath(sys.argv[sys.argv.index("--pages") + 1]) if "--pages" in sys.argv else os.path.join(bin_dir, "data")
driver = os.path.join(bin_dir, "..", "bench", "window_search_driver")
SITES = ["春秋航空", "上海航空", "吉祥航空", "南方航空", "东方航空", "山东航空", "中国国航", "四川航空",
         "深圳航空", "厦门航空", "海南航空", "天津航空", "金鹿航空", "西部航空", "携程", "艺龙"]
date = (datetime.date.today() + datetime.timedelta(days=5)).isoformat()


def app_dir(tmp):
    """A program folder of the bench's own: the built page files, results written apart."""
    app = os.path.join(tmp, "app")
    data = os.path.join(app, "data")
    os.makedirs(os.path.join(data, "ticketinfo"), exist_ok=True)
    for entry in os.listdir(pages):
        if entry != "ticketinfo" and not os.path.exists(os.path.join(data, entry)):
            os.symlink(os.path.join(pages, entry), os.path.join(data, entry))
    return app


def cli_search(tmp, settings):
    env = dict(os.environ, FAREWISE_SETTINGS=settings, QT_QPA_PLATFORM="offscreen", XDG_DATA_HOME=tmp)
    started = time.monotonic()
    proc = subprocess.Popen([os.path.join(bin_dir, "farewise-cli"), "--app-dir", app_dir(tmp), "search",
                             "--dep-city", "北京", "--arr-city", "上海", "--dep-code", "PEK", "--arr-code", "SHA",
                             "--date", date, "--sites", "ALL", "--timeout", "300"],
                            env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    handed_out, last = 0.0, 0.0
    for line in proc.stderr:
        if line.startswith("searching:"):
            handed_out = time.monotonic() - started
        elif " | " in line:
            last = time.monotonic() - started
    out = proc.stdout.read()
    proc.wait()
    outcomes = json.loads(out)["records"][0].get("siteOutcomes", {})
    return {"seconds": last - handed_out, "outcomes": {s: o["state"] for s, o in outcomes.items()}}


def window_search(tmp, settings):
    # Xvfb has no GPU: the window and its pages render in software, as on a
    # virtual machine or a remote desktop.
    env = dict(os.environ, FAREWISE_SETTINGS=settings, XDG_DATA_HOME=tmp, XDG_CONFIG_HOME=os.path.join(tmp, "config"),
               XDG_CACHE_HOME=os.path.join(tmp, "cache"), QT_QPA_PLATFORM="xcb", LIBGL_ALWAYS_SOFTWARE="1")
    env.pop("WAYLAND_DISPLAY", None)
    # The window remembers its last search there: the bench's, not the user's.
    env["XDG_STATE_HOME"] = os.path.join(tmp, "state")
    out = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 %sx%sx24 -nolisten tcp" % (width, height), driver,
                          app_dir(tmp), width, height, date],
                         env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=400).stdout
    line = [l for l in out.splitlines() if l.startswith("{")]
    if not line:
        return {"seconds": float("nan"), "cpu": float("nan"), "outcomes": {}}
    return json.loads(line[-1])


def unanswered(outcomes):
    return sorted(s for s, state in outcomes.items() if state not in ("offers", "none"))


print("load average before: %s" % " ".join(open("/proc/loadavg").read().split()[:3]))
table = []
with tempfile.TemporaryDirectory() as tmp:
    settings = os.path.join(tmp, "home")
    for latency in (0, 500):
        extra = ["--base-port", "0"] + (["--latency", "all=%d" % latency] if latency else [])
        sim, settings = start_simulator(bin_dir, tmp, extra)
        try:
            cli, win = [], []
            for i in range(runs):
                c = cli_search(tmp, settings)
                w = window_search(tmp, settings)
                cli.append(c)
                win.append(w)
                print("  %3d ms run %d: cli %.2f s (%d answered), window %.2f s (%d answered, window CPU %.1f s)%s" % (
                    latency, i + 1, c["seconds"], 16 - len(unanswered(c["outcomes"])), w["seconds"],
                    len(w["outcomes"]) - len(unanswered(w["outcomes"])), w.get("cpu", float("nan")),
                    "; not answered: " + " ".join(unanswered(w["outcomes"])) if unanswered(w["outcomes"]) else ""))
                sys.stdout.flush()
            c_med = statistics.median(r["seconds"] for r in cli)
            w_med = statistics.median(r["seconds"] for r in win)
            answered = min(len(w["outcomes"]) - len(unanswered(w["outcomes"])) for w in win)
            table.append((latency, c_med, w_med, answered))
        finally:
            sim.terminate()
            sim.wait()

print("load average after: %s" % " ".join(open("/proc/loadavg").read().split()[:3]))
print()
print("| latency per answer | farewise-cli | window %s | window / cli | sites answered (worst run) |" % size)
print("|---|---|---|---|---|")
for latency, c, w, answered in table:
    print("| %d ms | %.2f s | %.2f s | %.2f | %d / 16 |" % (latency, c, w, w / c, answered))
