#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Whole searches on the simulator whose sites misbehave in ways that once
# spoke for other requests or hid their cause: hung sites across three dates
# (a stopped page's late end must never end, fail or fill the next request),
# and every site resetting (each page of a chain fails at once, with why).
import collections
import datetime
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from e2e import ALL_SITES, BEIJING_SHANGHAI, SIXTEEN, Simulator, check, finish  # noqa: E402

bin_dir = sys.argv[1]
date = (datetime.date.today() + datetime.timedelta(days=7)).isoformat()
DIRECT = {"南方航空", "天津航空", "金鹿航空", "西部航空"}
HUNG = ["携程", "艺龙", "海南航空"]


class SearchSimulator(Simulator):
    def __init__(self, tmp, name, options):
        super().__init__(bin_dir, tmp, name, options)

    def search(self, app_dir, *args):
        started = time.time()
        run = subprocess.run([os.path.join(bin_dir, "farewise-cli"), "--app-dir", app_dir, "search"]
                             + BEIJING_SHANGHAI + ["--date", date, "--sites", SIXTEEN] + list(args),
                             env=self.env(), capture_output=True, text=True, timeout=600)
        run.elapsed = time.time() - started
        run.records = json.loads(run.stdout)["records"] if run.stdout.startswith("{") else []
        return run


with tempfile.TemporaryDirectory() as tmp:
    # The programs run from a copy: a test never writes into the build's folder.
    programs = os.path.join(tmp, "bin")
    shutil.copytree(bin_dir, programs, symlinks=True)
    bin_dir = programs
    app = os.path.join(tmp, "app")

    with SearchSimulator(tmp, "clean", []) as clean:
        reference = clean.search(app, "--three-day")
    check(reference.returncode == 0 and len(reference.records) == 3,
          "clean run: exit %d %s" % (reference.returncode, reference.stderr[-800:]))

    with SearchSimulator(tmp, "hung", sum((["--hang", site] for site in HUNG), [])) as hung:
        run = hung.search(app, "--three-day")
    print("three hung sites over three dates: %.1f s" % run.elapsed)
    check(run.returncode == 0 and len(run.records) == 3, "hung run: exit %d %s" % (run.returncode, run.stderr[-800:]))
    for clean_record, record in zip(reference.records, run.records):
        day = record["date"]
        check(clean_record["date"] == day, "dates differ: %s %s" % (clean_record["date"], day))
        for site in ALL_SITES:
            outcome = record["siteOutcomes"][site]
            if site in HUNG:
                check(outcome["state"] == "timedOut", "%s: the hung %s ended %s" % (day, site, outcome))
                continue
            expected = clean_record["siteOutcomes"][site]
            check((outcome["state"], outcome["offers"]) == (expected["state"], expected["offers"]),
                  "%s: %s ended %s, in the clean run %s" % (day, site, outcome, expected))
        # The same offers as the clean run, less those of the hung sites.
        kept = collections.Counter(tuple(sorted(o.items())) for o in record["offers"])
        clean_offers = collections.Counter(tuple(sorted(o.items())) for o in clean_record["offers"])
        healthy = len(clean_record["offers"]) - sum(clean_record["siteOutcomes"][s]["offers"] for s in HUNG)
        check(not (kept - clean_offers) and sum(kept.values()) == healthy,
              "%s: %d offers kept of the clean run's %d from healthy sites" % (day, sum(kept.values()), healthy))

    # Every page of every site resets, the neutral page too: each request
    # fails at once with the reset named, chains with a page between included.
    with SearchSimulator(tmp, "reset", ["--reset", "all"]) as reset:
        run = reset.search(app)
    print("every site resetting: %.1f s" % run.elapsed)
    check(run.returncode == 4, "reset run: exit %d, not 4: %s" % (run.returncode, run.stderr[-800:]))
    if run.records:
        outcomes = run.records[0]["siteOutcomes"]
        check(sorted(outcomes) == sorted(ALL_SITES), "reset run: outcomes of %s" % sorted(outcomes))
        for site, outcome in outcomes.items():
            detail = "neutral page unavailable: connection reset" if site in DIRECT else "connection reset"
            reason = "neutral_page_unavailable" if site in DIRECT else "connection_reset"
            check((outcome["state"], outcome["detail"], outcome["reason"]) == ("failed", detail, reason),
                  "reset run: %s %s" % (site, outcome))

    # A verification page on a browser site, a directly asked site and an
    # agent: those three are blocked, never "no flights"; the rest answer as
    # in the clean run.
    checked = ["春秋航空", "南方航空", "携程"]
    with SearchSimulator(tmp, "challenge", sum((["--challenge", site] for site in checked), [])) as challenge:
        run = challenge.search(app)
        table = challenge.search(app, "--sites", "".join(site + "&" for site in checked), "--format", "table")
    check(run.returncode == 0 and run.records, "challenge run: exit %d %s" % (run.returncode, run.stderr[-800:]))
    if run.records and reference.records:
        clean_record, record = reference.records[0], run.records[0]
        for site in ALL_SITES:
            outcome = record["siteOutcomes"][site]
            if site in checked:
                check((outcome["state"], outcome["detail"], outcome["reason"])
                      == ("blocked", "verification required", "verification_required"),
                      "challenge run: %s ended %s" % (site, outcome))
                continue
            expected = clean_record["siteOutcomes"][site]
            check((outcome["state"], outcome["offers"]) == (expected["state"], expected["offers"]),
                  "challenge run: %s ended %s, in the clean run %s" % (site, outcome, expected))
    # Nobody else asked: blocked counts as no answer (exit 4), and the table
    # says what to do.
    check(table.returncode == 4, "challenge table: exit %d %s" % (table.returncode, table.stderr[-400:]))
    for site in checked:
        check(any(line.split()[:2] == [site, "需验证：请在云翼宝窗口中完成验证"]
                  for line in table.stdout.splitlines()), "challenge table: no line for %s:\n%s" % (site, table.stdout))

finish()
