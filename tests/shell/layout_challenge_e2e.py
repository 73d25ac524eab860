#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# farewise-cli search on the simulator with every site in a changed layout
# (--layout all: each site "page not recognised", never "none"), and with a
# verification page on a browser airline, a directly fetched airline, the two
# airlines that show a waiting page first, and an agent (--challenge: those
# blocked, every other site as in a clean run).
# Usage: layout_challenge_e2e.py BIN_DIR
import datetime
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from e2e import ALL_SITES, BEIJING_SHANGHAI, SIXTEEN, Simulator, check, finish  # noqa: E402

bin_dir = sys.argv[1]
date = (datetime.date.today() + datetime.timedelta(days=7)).isoformat()
CHALLENGED = ["春秋航空", "南方航空", "海南航空", "深圳航空", "携程"]


def outcomes(tmp, name, options):
    with Simulator(bin_dir, tmp, name, options) as simulator:
        run = subprocess.run([os.path.join(bin_dir, "farewise-cli"), "--app-dir", os.path.join(tmp, "app"), "search"]
                             + BEIJING_SHANGHAI + ["--date", date, "--sites", SIXTEEN, "--format", "json"],
                             env=simulator.env(), capture_output=True, text=True, timeout=300)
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

finish()
