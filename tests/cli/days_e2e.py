#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# `search --days N` on the simulator: thirty dates asked of the agents alone,
# one table row per date with the cheapest marked, every date in the price
# history; --days 2 asks the route's own sites; the usage errors; and the
# worker-pool setting (1 and 16 search, 0 and 17 are refused).
import datetime
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from e2e import BEIJING_SHANGHAI, Simulator, check, finish  # noqa: E402

bin_dir = sys.argv[1]
cli = os.path.join(bin_dir, "farewise-cli")
WEEKDAYS = ["周一", "周二", "周三", "周四", "周五", "周六", "周日"]


with tempfile.TemporaryDirectory() as tmp:
    # 携程 a little dearer on one side: the cheapest must still be found across both.
    simulator = Simulator(bin_dir, tmp, "sites", ["--price-shift", "携程=15"])
    try:
        start = datetime.date.today() + datetime.timedelta(days=3)
        env = simulator.env()
        trip = BEIJING_SHANGHAI + ["--date", start.isoformat()]

        def search(*args, settings=()):
            sets = [a for kv in settings for a in ("--set", kv)]
            return subprocess.run([cli, "--app-dir", os.path.join(tmp, "app")] + sets + ["search"] + trip + list(args),
                                  env=env, capture_output=True, text=True, timeout=600)

        # Usage errors, each naming its option, before any engine starts.
        for extra, named in ((["--days", "1"], "--days"), (["--days", "32"], "--days"), (["--days", "x"], "--days"),
                             (["--days", "30", "--three-day"], "--three-day"),
                             (["--days", "30", "--five-day"], "--five-day"),
                             (["--days", "30", "--return-date", start.isoformat()], "--return-date")):
            run = search(*extra)
            check(run.returncode == 2 and named in run.stderr and not run.stdout,
                  "%s: exit %d, %r" % (extra, run.returncode, run.stderr))
        for value in ("0", "17", "seven"):
            run = search("--sites", "携程&", settings=["search.workers=" + value])
            check(run.returncode == 1 and "search.workers=" + value in run.stderr and "1 到 16" in run.stderr,
                  "search.workers=%s: exit %d, %r" % (value, run.returncode, run.stderr))
        for value in ("1", "16"):
            run = search("--sites", "东方航空&携程&", settings=["search.workers=" + value])
            if check(run.returncode == 0, "search.workers=%s: exit %d %s" % (value, run.returncode, run.stderr[-800:])):
                outcomes = json.loads(run.stdout)["records"][0]["siteOutcomes"]
                check(sorted(outcomes) == ["东方航空", "携程"] and
                      all(o["state"] == "offers" for o in outcomes.values()),
                      "search.workers=%s: %s" % (value, outcomes))

        # Two dates or up to five: the route's own sites, as a search asks them.
        run = search("--days", "2")
        if check(run.returncode == 0, "--days 2: exit %d %s" % (run.returncode, run.stderr[-800:])):
            records = json.loads(run.stdout)["records"]
            check([r["date"] for r in records] == [start.isoformat(), (start + datetime.timedelta(days=1)).isoformat()],
                  "--days 2 dates: %s" % [r["date"] for r in records])
            check(all("东方航空" in r["siteOutcomes"] for r in records), "--days 2 asks the route's airlines")

        run = search("--days", "30", "--format", "table")
    finally:
        simulator.stop()

    if check(run.returncode == 0, "--days 30: exit %d %s" % (run.returncode, run.stderr[-1500:])):
        lines = run.stdout.rstrip("\n").split("\n")
        check(re.match(r"^日期\s+星期\s+官网最低\s+代理最低\s+最低价来自\s+标记\s+未应答的网站$", lines[0]),
              "header: %r" % lines[0])
        rows = [line.split() for line in lines[1:]]
        check(len(rows) == 30, "%d rows for 30 dates" % len(rows))
        dates = [start + datetime.timedelta(days=i) for i in range(30)]
        check([r[0] for r in rows] == [d.isoformat() for d in dates], "one row per date, in order")
        check([r[1] for r in rows] == [WEEKDAYS[d.weekday()] for d in dates], "weekdays")
        # Agents alone: no airline price; the agent price, its site and flight.
        check(all(r[2] == "-" for r in rows), "an airline price in an agents-only scan")
        agent = [int(r[3]) for r in rows if len(r) > 3 and r[3].isdigit()]
        check(len(agent) == 30, "an agent price on every date: %s" % rows[:3])
        check(all(r[4] in ("携程", "艺龙") and re.match(r"^[A-Z0-9]{2}\d+$", r[5]) for r in rows),
              "site and flight of the cheapest: %s" % rows[:3])
        marked = [i for i, r in enumerate(rows) if "最低" in r[6:]]
        check(marked and all(agent[i] == min(agent) for i in marked) and
              all(agent[i] > min(agent) for i in range(30) if i not in marked),
              "the cheapest dates are marked: %s of %s" % (marked, agent))
        # Fares move with the weekday, the days ahead and the holidays: the
        # month's lowest is the lowest of a few days, not of most.
        check(agent and agent.count(min(agent)) <= 5,
              "%d of 30 days share the lowest agent price: %s" % (agent.count(min(agent)) if agent else 0, agent))

    # The price history holds all thirty, each asked of the two agents alone.
    history = subprocess.run([cli, "history", "--dep-code", "PEK", "--arr-code", "SHA"], env=env,
                             capture_output=True, text=True, timeout=60)
    if check(history.returncode == 0, "history: %s" % history.stderr):
        scans = [s for s in json.loads(history.stdout)["searches"] if sorted(s["siteOutcomes"]) == ["携程", "艺龙"]
                 and s["agentMinPrice"]]
        check(len({s["date"] for s in scans}) == 30, "%d scanned dates in the history" % len(scans))

finish("days search: ok")
