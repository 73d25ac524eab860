#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# The price history from the command line: two searches of the same route on
# the simulator, an hour apart by the history's clock, then `history` lists
# both with their lowest prices, newest first; `search --format csv` and `history --format csv` print the offers.
import csv
import datetime
import io
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from e2e import BEIJING_SHANGHAI, Simulator, check, finish  # noqa: E402

bin_dir = sys.argv[1]
cli = os.path.join(bin_dir, "farewise-cli")


with tempfile.TemporaryDirectory() as tmp:
    # One slow site, so that a search under --timeout 1 is surely cut short.
    simulator = Simulator(bin_dir, tmp, "sites", ["--latency", "携程=3000"])
    try:
        date = (datetime.date.today() + datetime.timedelta(days=9)).isoformat()
        env = simulator.env()
        search = ([cli, "--app-dir", os.path.join(tmp, "app"), "search"] + BEIJING_SHANGHAI
                  + ["--date", date, "--sites", "东方航空&中国国航&携程&", "--timeout", "200"])

        first = subprocess.run(search, env=dict(env, FAREWISE_HISTORY_NOW="2026-12-14T08:00:00Z"),
                               capture_output=True, text=True, timeout=260)
        check(first.returncode == 0, "first search: %d %s" % (first.returncode, first.stderr[-1500:]))
        second = subprocess.run(search + ["--format", "csv"], env=dict(env, FAREWISE_HISTORY_NOW="2026-12-14T09:00:00Z"),
                                capture_output=True, text=True, timeout=260)
        check(second.returncode == 0, "second search: %d %s" % (second.returncode, second.stderr[-1500:]))
        # Cut short by --timeout: kept, marked as not finished (on another date, so the checks below see two).
        cut_date = (datetime.date.today() + datetime.timedelta(days=10)).isoformat()
        cut = subprocess.run([a if a != date else cut_date for a in search[:-2]] + ["--timeout", "1"], env=env,
                             capture_output=True, text=True, timeout=260)
        check(cut.returncode == 4, "search --timeout 1: %d %s" % (cut.returncode, cut.stderr[-1500:]))
    finally:
        simulator.stop()

    records = json.loads(first.stdout)["records"] if first.returncode == 0 else []
    rows = list(csv.reader(io.StringIO(second.stdout))) if second.returncode == 0 else []
    check(rows and rows[0] == ["date", "depCode", "arrCode", "site", "agent", "flightNo", "company", "depTime",
                                "arrTime", "depPlace", "arrPlace", "planeType", "price", "discount"],
          "search --format csv header: %s" % (rows[:1],))
    check(not second.stdout.startswith("\ufeff"), "search --format csv starts with a byte-order mark")
    check(len(rows) > 1 and all(len(r) == 14 for r in rows), "search --format csv rows are not 14 cells")

    shown = subprocess.run([cli, "history", "--dep-code", "PEK", "--arr-code", "SHA", "--date", date, "--format", "json"],
                           env=env, capture_output=True, text=True, timeout=60)
    print(shown.stdout)
    check(shown.returncode == 0, "history: %d %s" % (shown.returncode, shown.stderr))
    searches = json.loads(shown.stdout)["searches"] if shown.returncode == 0 else []
    check(len(searches) == 2, "history lists %d searches" % len(searches))
    if len(searches) == 2 and records:
        newer, older = searches
        # The history's clock starts at FAREWISE_HISTORY_NOW and runs on from there.
        stamps = [datetime.datetime.strptime(s["searchedAt"], "%Y-%m-%dT%H:%M:%SZ") for s in (older, newer)]
        check(stamps[0] - datetime.datetime(2026, 12, 14, 8) < datetime.timedelta(seconds=30) and
              abs((stamps[1] - stamps[0]).total_seconds() - 3600) < 30,
              "searchedAt: %s, %s" % (older["searchedAt"], newer["searchedAt"]))
        check(older["minPrice"] == int(records[0]["minPrice"]), "first search's lowest %s vs %s" %
              (older["minPrice"], records[0]["minPrice"]))
        check(older["agentMinPrice"] == int(records[0]["agentMinPrice"]), "first agent lowest %s vs %s" %
              (older["agentMinPrice"], records[0]["agentMinPrice"]))
        # The simulator's fares do not change between the two searches.
        check((newer["minPrice"], newer["agentMinPrice"]) == (older["minPrice"], older["agentMinPrice"]),
              "lowest prices: %s then %s" % ((older["minPrice"], older["agentMinPrice"]),
                                             (newer["minPrice"], newer["agentMinPrice"])))
        check(set(newer["siteOutcomes"]) == {"东方航空", "中国国航", "携程"}, "outcomes: %s" % newer["siteOutcomes"])
        check("offers" not in newer, "offers listed without --offers")
        check(newer["complete"] is True and older["complete"] is True, "finished searches: %s, %s" %
              (older["complete"], newer["complete"]))
    cut_shown = subprocess.run([cli, "history", "--date", cut_date], env=env, capture_output=True, text=True, timeout=60)
    cut_searches = json.loads(cut_shown.stdout)["searches"] if cut_shown.returncode == 0 else []
    check([s["complete"] for s in cut_searches] == [False], "a search cut short: %s" % cut_shown.stdout[:300])

    csv_run = subprocess.run([cli, "history", "--date", date, "--format", "csv"], env=env, capture_output=True,
                             text=True, timeout=60)
    history_rows = list(csv.reader(io.StringIO(csv_run.stdout)))
    check(history_rows and history_rows[0][:2] == ["searchedAt", "date"], "history csv header: %s" % history_rows[:1])
    check(len(history_rows) - 1 == len(records[0]["offers"]) + len(rows) - 1 if records and rows else False,
          "history csv has %d offers" % (len(history_rows) - 1))
    offers_run = subprocess.run([cli, "history", "--dep-code", "PEK", "--arr-code", "SHA", "--date", date, "--offers"],
                                env=env, capture_output=True, text=True, timeout=60)
    listed = json.loads(offers_run.stdout)["searches"] if offers_run.returncode == 0 else []
    check(listed and listed[0]["offers"] and "site" in listed[0]["offers"][0], "history --offers has no sites")

finish()
