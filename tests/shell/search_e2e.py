#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A whole search from the form to the result pages: the booking-site simulator
# on ephemeral ports, farewise-cli search with headless worker browsers, all
# sixteen sites, one of them made to hang.
import datetime
import json
import os
import re
import subprocess
import sys
import tempfile
import time

bin_dir = sys.argv[1]
hung_site = "海南航空"

with tempfile.TemporaryDirectory() as tmp:
    manifest = os.path.join(tmp, "manifest.json")
    sim = subprocess.Popen([os.path.join(bin_dir, "farewise-sites"), "--base-port", "0", "--manifest", manifest,
                            "--hang", hung_site], stdout=subprocess.DEVNULL)
    try:
        for _ in range(100):
            if os.path.exists(manifest):
                break
            time.sleep(0.1)
        settings = json.load(open(manifest, encoding="utf-8"))["settings"]
        settings_file = os.path.join(tmp, "settings")
        with open(settings_file, "w", encoding="utf-8") as f:
            f.writelines("%s=%s\n" % kv for kv in settings.items())
        date = (datetime.date.today() + datetime.timedelta(days=7)).isoformat()
        app_dir = os.path.join(tmp, "app")
        env = dict(os.environ, FAREWISE_SETTINGS=settings_file, QT_QPA_PLATFORM="offscreen")
        started = time.time()
        run = subprocess.run([os.path.join(bin_dir, "farewise-cli"), "--app-dir", app_dir, "search",
                              "--dep-city", "北京", "--arr-city", "上海", "--dep-code", "PEK", "--arr-code", "SHA",
                              "--date", date, "--sites", "ALL", "--timeout", "240"],
                             env=env, capture_output=True, text=True, timeout=300)
        elapsed = time.time() - started
    finally:
        sim.terminate()
        sim.wait(timeout=10)

    failures = []
    if run.returncode != 0:
        failures.append("exit status %d: %s" % (run.returncode, run.stderr[-2000:]))
    else:
        result = json.loads(run.stdout)
        record = result["records"][0]
        counts = record["siteCounts"]
        if counts.get(hung_site) != -1:
            failures.append("the hung site was not given up: %s" % counts.get(hung_site))
        with_parser = [line.strip() for line in open(os.path.join(os.path.dirname(__file__), "..", "..",
                                                                   "parsers", "parser_table.cpp"), encoding="utf-8")
                       if line.strip().startswith('{"')]
        sites = [re.match(r'\{"([^"]+)"', row).group(1) for row in with_parser]
        for site in sites:
            if site != hung_site and counts.get(site, -1) < 0:
                failures.append("%s has a parser but never answered" % site)
        offers = [o for o in record["offers"] if o["price"] != "0"]
        if not offers:
            failures.append("no offers found")
        page = open(record["resultFile"], encoding="utf-8").read()
        agent_page = open(record["agentFile"], encoding="utf-8").read()
        for offer in offers[:20]:
            target = agent_page if offer["agent"] else page
            if offer["flightNo"] not in target:
                failures.append("%s is not on its result page" % offer["flightNo"])
        print("search took %.1f s; %d offers; counts %s" % (elapsed, len(offers), counts))

    for f in failures:
        print("FAIL:", f)
    sys.exit(1 if failures else 0)
