#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# farewise-cli search on the simulator, stopped (SIGSTOP) for longer than a
# site's time-out while its sites are being asked, then continued: no site
# may be blamed for the pause, and the search keeps what a run without it
# keeps. Also a host setting that can never be an address: its site fails,
# naming the host, instead of timing out.
# Usage: pause_e2e.py BIN_DIR
import datetime
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from e2e import ALL_SITES, BEIJING_SHANGHAI, SIXTEEN, Simulator, check, finish  # noqa: E402

bin_dir = sys.argv[1]
date = (datetime.date.today() + datetime.timedelta(days=7)).isoformat()
PAUSE_SECONDS = 33  # longer than the 30 seconds a site is given


def search(simulator, app, extra=(), pause=False):
    process = subprocess.Popen([os.path.join(bin_dir, "farewise-cli"), "--app-dir", app] + list(extra) + ["search"]
                               + BEIJING_SHANGHAI + ["--date", date, "--sites", SIXTEEN],
                               env=simulator.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    asking = threading.Event()
    errors = []

    def read_progress():
        for line in process.stderr:
            errors.append(line)
            if " | " in line:  # a site has answered: the others are being asked
                asking.set()

    reader = threading.Thread(target=read_progress)
    reader.start()
    paused = False
    if pause and asking.wait(240) and process.poll() is None:
        process.send_signal(signal.SIGSTOP)
        time.sleep(PAUSE_SECONDS)
        process.send_signal(signal.SIGCONT)
        paused = True
    out = process.stdout.read()
    process.wait(timeout=600)
    reader.join()
    records = json.loads(out)["records"] if out.startswith("{") else []
    return process.returncode, records, paused, "".join(errors)[-800:]


with tempfile.TemporaryDirectory() as tmp:
    programs = os.path.join(tmp, "bin")
    shutil.copytree(bin_dir, programs, symlinks=True)
    bin_dir = programs
    app = os.path.join(tmp, "app")
    with Simulator(bin_dir, tmp, "sites") as simulator:
        status, clean, _, errors = search(simulator, app)
        check(status == 0 and len(clean) == 1, "clean run: exit %d %s" % (status, errors))
        status, paused, did_pause, errors = search(simulator, app, pause=True)
        check(did_pause, "the search ended before it could be stopped")
        check(status == 0 and len(paused) == 1, "paused run: exit %d %s" % (status, errors))
        if clean and paused:
            for site in ALL_SITES:
                before, after = clean[0]["siteOutcomes"][site], paused[0]["siteOutcomes"][site]
                check((after["state"], after["offers"], after["detail"]) == (before["state"], before["offers"],
                                                                           before["detail"]),
                      "paused run: %s %s, clean run %s" % (site, after, before))
            check(len(paused[0]["offers"]) == len(clean[0]["offers"]),
                  "paused run kept %d offers, the clean run %d" % (len(paused[0]["offers"]), len(clean[0]["offers"])))

        status, bad, _, errors = search(simulator, app, ["--set", "spring.search_host=256.1.1.1"])
        spring = bad[0]["siteOutcomes"]["春秋航空"] if bad else {}
        check((spring.get("state"), spring.get("detail")) == ("failed", "host cannot be an address: 256.1.1.1"),
              "256.1.1.1: 春秋航空 %s %s" % (spring, errors))
        if bad and clean:
            check(bad[0]["siteOutcomes"]["东方航空"]["state"] == clean[0]["siteOutcomes"]["东方航空"]["state"],
                  "256.1.1.1: the other sites as before")

finish()
