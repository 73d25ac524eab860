#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A whole sixteen-site search (北京 -> 上海, five days ahead) in the window at
# 1600x1000 on Xvfb, with the software rendering a machine without a GPU
# has, against the same search from farewise-cli; at 0 and 500 ms per answer.
# Both are timed from the hand-out of the first requests to the end of the
# search; the window also to the page saying "搜索完成" and to its table
# holding every offer. Prints one line per run (with the CPU time of all the
# processes each run started, which load does not change, and what the
# window did: script calls into its page, loads of result frames) and a
# table of the medians, with the sites that did not answer, the load average
# before and after, and one line per goal, judged only on a quiet machine.
#
#   bench/window/window_search_bench.py BUILD/bin [--runs N] [--size WxH] [--pages DIR] [--latencies 0,500]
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
from bench_verdict import CpuCount, LoadWatch, goal_line  # noqa: E402
from simulator_launch import start_simulator  # noqa: E402

bin_dir = os.path.abspath(sys.argv[1])
runs = int(sys.argv[sys.argv.index("--runs") + 1]) if "--runs" in sys.argv else 3
size = sys.argv[sys.argv.index("--size") + 1] if "--size" in sys.argv else "1600x1000"
latencies = [int(v) for v in (sys.argv[sys.argv.index("--latencies") + 1] if "--latencies" in sys.argv else "0,500").split(",")]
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
    cpu = CpuCount(tmp)
    # The JSON goes to a file: read from a pipe only after stderr ends, a reply
    # larger than the pipe would hold the search and the bench forever.
    out_file = tempfile.TemporaryFile("w+", dir=tmp)
    proc = subprocess.Popen(cpu.wrap([os.path.join(bin_dir, "farewise-cli"), "--app-dir", app_dir(tmp), "search",
                             "--dep-city", "北京", "--arr-city", "上海", "--dep-code", "PEK", "--arr-code", "SHA",
                             "--date", date, "--sites", "ALL", "--timeout", "300"]),
                            env=env, stdout=out_file, stderr=subprocess.PIPE, text=True)
    handed_out, last = 0.0, 0.0
    for line in proc.stderr:
        if line.startswith("searching:") or line.startswith("开始搜索"):
            handed_out = time.monotonic() - started
        elif " | " in line:
            last = time.monotonic() - started
    proc.wait()
    out_file.seek(0)
    out = out_file.read()
    out_file.close()
    outcomes = json.loads(out)["records"][0].get("siteOutcomes", {})
    return {"seconds": last - handed_out, "outcomes": {s: o["state"] for s, o in outcomes.items()},
            "processCpu": cpu.seconds()}


def window_search(tmp, settings):
    # Xvfb has no GPU: the window and its pages render in software, as on a
    # virtual machine or a remote desktop.
    env = dict(os.environ, FAREWISE_SETTINGS=settings, XDG_DATA_HOME=tmp, XDG_CONFIG_HOME=os.path.join(tmp, "config"),
               XDG_CACHE_HOME=os.path.join(tmp, "cache"), QT_QPA_PLATFORM="xcb", LIBGL_ALWAYS_SOFTWARE="1")
    env.pop("WAYLAND_DISPLAY", None)
    # The window remembers its last search there: the bench's, not the user's.
    env["XDG_STATE_HOME"] = os.path.join(tmp, "state")
    cpu = CpuCount(tmp)
    out = subprocess.run(cpu.wrap(["xvfb-run", "-a", "-s", "-screen 0 %sx%sx24 -nolisten tcp" % (width, height), driver,
                          app_dir(tmp), width, height, date]),
                         env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=400).stdout
    line = [l for l in out.splitlines() if l.startswith("{")]
    if not line:
        return {"seconds": float("nan"), "cpu": float("nan"), "outcomes": {}, "processCpu": float("nan")}
    result = json.loads(line[-1])
    # The CPU of every process of the run, the X server's drawing included
    # (the whole run: the engine's start as well as the search).
    result["processCpu"] = cpu.seconds()
    return result


def unanswered(outcomes):
    return sorted(s for s, state in outcomes.items() if state not in ("offers", "none"))


load = LoadWatch()
table = []
with tempfile.TemporaryDirectory() as tmp:
    settings = os.path.join(tmp, "home")
    for latency in latencies:
        extra = ["--base-port", "0"] + (["--latency", "all=%d" % latency] if latency else [])
        sim, settings = start_simulator(bin_dir, tmp, extra)
        try:
            cli, win = [], []
            for i in range(runs):
                c = cli_search(tmp, settings)
                w = window_search(tmp, settings)
                cli.append(c)
                win.append(w)
                print("  %3d ms run %d: cli %.2f s (%d answered, CPU of the run %.1f s), window %.2f s to the end, "
                      "%.2f s to \"搜索完成\", %.2f s to the last offer on the page (%d answered, window process "
                      "CPU %.1f s during the search, its processes %.1f s (the page's renderer %.1f s, drawing %.1f s), CPU "
                      "of the run %.1f s; %d script calls, %d frame loads)%s" % (
                          latency, i + 1, c["seconds"], 16 - len(unanswered(c["outcomes"])), c["processCpu"],
                          w["seconds"], w.get("done", float("nan")), w.get("full", float("nan")),
                          len(w["outcomes"]) - len(unanswered(w["outcomes"])), w.get("cpu", float("nan")),
                          w.get("treeCpu", float("nan")), w.get("pageRendererCpu", float("nan")),
                          w.get("gpuCpu", float("nan")), w["processCpu"], w.get("scriptCalls", -1),
                          w.get("frameLoads", -1),
                          "; not answered: " + " ".join(unanswered(w["outcomes"])) if unanswered(w["outcomes"]) else ""))
                sys.stdout.flush()
            c_med = statistics.median(r["seconds"] for r in cli)
            w_med = statistics.median(r["seconds"] for r in win)
            # What the traveller waits for: the page saying the search is done.
            done_med = statistics.median(r.get("done", float("nan")) for r in win)
            # The last offer reaching the page after "搜索完成" (0 when it came first).
            lag = max(max(r.get("full", float("nan")) - r.get("done", float("nan")), 0.0) for r in win)
            answered = min(len(w["outcomes"]) - len(unanswered(w["outcomes"])) for w in win)
            table.append((latency, c_med, w_med, done_med, lag, answered))
        finally:
            sim.terminate()
            sim.wait()

load.finish()
print()
print("| latency per answer | farewise-cli | window %s to its end | window / cli | to \"搜索完成\" | done / cli "
      "| last offer after \"搜索完成\" (worst run) | sites answered (worst run) |" % size)
print("|---|---|---|---|---|---|---|---|")
for latency, c, w, done, lag, answered in table:
    print("| %d ms | %.2f s | %.2f s | %.2f | %.2f s | %.2f | %.2f s | %d / 16 |" % (
        latency, c, w, w / c, done, done / c, lag, answered))
print()
print("summary (performance goals):")
for latency, c, w, done, lag, answered in table:
    # Judged on "搜索完成": the search is over for the traveller when the page says so.
    print(goal_line("window vs farewise-cli, 16 sites, %d ms per answer <= 1.2 x" % latency,
                    "%.2f s vs %.2f s = %.2f x" % (done, c, done / c), done / c <= 1.2 if done == done else None,
                    load.quiet()))
print(goal_line("\"搜索完成\" to the last offer on the page: at once (within 0.05 s)",
                "%.2f s" % max(row[4] for row in table), max(row[4] for row in table) <= 0.05
                if all(row[4] == row[4] for row in table) else None, load.quiet()))
