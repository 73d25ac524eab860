#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A watch of one flight over five days on the booking-site simulator: its days
# are one scan, only that flight counts, and a new low on the third day is
# told once, naming that day, on stdout and on the desktop.
# The flight and the range are chosen from the simulator's own fares (one
# search of twelve days first) so that the watched flight is cheapest on the
# third day, while other flights of the site may be cheaper still; the site
# then lowers every fare, so the next run finds a new low on that day alone.
import datetime
import json
import os
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from e2e import BEIJING_SHANGHAI, Simulator, check, finish  # noqa: E402

bin_dir, fake_service = sys.argv[1], sys.argv[2]
# Airline sites with many flights on the route; the first flight with a day
# cheaper than the two days either side of it is watched.
CANDIDATES = ["东方航空", "中国国航", "上海航空"]
SCAN_DAYS = 12


def lowest_per_flight_day(records):
    """{flight: [lowest price of each day or None]}."""
    lows = {}
    for i, record in enumerate(records):
        for o in record["offers"]:
            if not (o["price"].isdigit() and int(o["price"]) > 0 and o["flightNo"]):
                continue
            days = lows.setdefault(o["flightNo"], [None] * len(records))
            days[i] = int(o["price"]) if days[i] is None else min(days[i], int(o["price"]))
    return lows


def third_day_low(lows):
    """The index of a day whose price is below the two days either side."""
    for m in range(2, len(lows) - 2):
        around = [lows[j] for j in range(m - 2, m + 3) if j != m]
        if lows[m] is not None and all(p is not None and lows[m] < p for p in around):
            return m
    return None


with tempfile.TemporaryDirectory() as tmp:
    processes = []
    sim = None
    try:
        sim = Simulator(bin_dir, tmp, "sites", [],
                        ["history.path=" + os.path.join(tmp, "history.sqlite"), "watch.notify_wait_seconds=0"])
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address",
                                "--address=unix:path=" + os.path.join(tmp, "bus")],
                               stdout=subprocess.PIPE, text=True)
        processes.append(bus)
        bus_address = bus.stdout.readline().strip()
        received = os.path.join(tmp, "notifications.jsonl")
        service = subprocess.Popen([fake_service, received], stdout=subprocess.PIPE, text=True,
                                   env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=bus_address))
        processes.append(service)
        check(service.stdout.readline().strip() == "ready", "the fake notification service started")

        start = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)

        def cli(*args, hours=0):
            now = (start + datetime.timedelta(hours=hours)).strftime("%Y-%m-%dT%H:%M:%SZ")
            env = sim.env(DBUS_SESSION_BUS_ADDRESS=bus_address, FAREWISE_HISTORY_NOW=now)
            command = [os.path.join(bin_dir, "farewise-cli"), "--app-dir", os.path.join(tmp, "app")] + list(args)
            return subprocess.run(command, env=env, capture_output=True, text=True, timeout=600)

        first_day = datetime.date.today() + datetime.timedelta(days=10)
        site, flight, day, others = None, None, None, None
        for candidate in CANDIDATES:
            scan = cli("--set", "history.enabled=0", "search", *BEIJING_SHANGHAI, "--date", first_day.isoformat(),
                       "--days", str(SCAN_DAYS), "--sites", candidate + "&")
            check(scan.returncode == 0, "scan of %s: %s" % (candidate, scan.stderr[-1500:]))
            if scan.returncode != 0:
                break
            records = json.loads(scan.stdout)["records"]
            for number, lows in sorted(lowest_per_flight_day(records).items()):
                m = third_day_low(lows)
                if m is not None:
                    site, flight, day = candidate, number, first_day + datetime.timedelta(days=m)
                    # The cheapest of any flight in the range, for the filter's check.
                    others = min(int(o["price"]) for r in records[m - 2:m + 3] for o in r["offers"]
                                 if o["price"].isdigit() and int(o["price"]) > 0)
                    print("%s %s: %s" % (candidate, number, lows))
                    break
            if site:
                break
        check(site is not None, "a flight with a day cheaper than the two either side of it")
        if site is None:
            raise SystemExit(finish())

        date_from = (day - datetime.timedelta(days=2)).isoformat()
        date_to = (day + datetime.timedelta(days=2)).isoformat()
        print("$ farewise-cli watch add --dep-city 北京 --arr-city 上海 --date-from %s --date-to %s --flight %s "
              "--sites %s&" % (date_from, date_to, flight, site))
        added = cli("watch", "add", *BEIJING_SHANGHAI, "--date-from", date_from, "--date-to", date_to,
                    "--flight", flight, "--sites", site + "&")
        print(added.stdout.strip())
        check(added.returncode == 0, "watch add: %s" % added.stderr)
        watch_id = json.loads(added.stdout)["id"]

        first = cli("watch", "run")
        check(first.returncode == 0, "first run: %s" % first.stderr[-2000:])
        check(first.stdout.strip() == "", "the first run only sets the baseline: %s" % first.stdout)
        check(("%s 至 %s" % (date_from, date_to)) in first.stderr, "the run names the range: %s" % first.stderr)
        watch = json.loads(cli("watch", "list").stdout)["watches"][0]
        baseline = watch["lowest"]
        check(baseline is not None and baseline["date"] == day.isoformat() and baseline["flightNo"] == flight,
              "the baseline is the watched flight's on the third day: %s" % baseline)
        print("cheapest of any flight in the range: %d; of %s: %s" % (others, flight, baseline and baseline["price"]))
        # One scan: every day of the range is stored by that one run.
        history = json.loads(cli("history", "--dep-code", "PEK", "--arr-code", "SHA").stdout)["searches"]
        check(sorted(s["date"] for s in history) == [(day + datetime.timedelta(days=k)).isoformat()
                                                     for k in range(-2, 3)],
              "the five days were searched once each: %s" % [s["date"] for s in history])

        query = urllib.parse.urlencode({"site": site, "delta": "-100"})
        request = urllib.request.Request("http://127.0.0.1:%d/control/price-shift?%s" % (sim.manifest["home"], query),
                                         method="POST", data=b"")
        check(json.load(urllib.request.urlopen(request, timeout=10)) == {"site": site, "delta": -100},
              "the site lowers its fares")

        second = cli("watch", "run", hours=7)
        check(second.returncode == 0, "second run: %s" % second.stderr[-2000:])
        print("$ farewise-cli watch run")
        print(second.stdout.strip())
        lows = [json.loads(line) for line in second.stdout.splitlines() if line.strip()]
        check(len(lows) == 1, "exactly one new low for the range: %s" % lows)
        if lows:
            expected = {"id": watch_id, "date": day.isoformat(), "depCode": "PEK", "arrCode": "SHA",
                        "price": baseline["price"] - 100, "previous": baseline["price"], "flightNo": flight,
                        "site": site, "reason": "newLow"}
            check(all(lows[0].get(k) == v for k, v in expected.items()), "the low names the third day: %s" % lows[0])

        table = cli("watch", "list", "--format", "table")
        print("$ farewise-cli watch list --format table")
        print(table.stdout.rstrip())
        check("%s 至 %s" % (date_from, date_to[5:]) in table.stdout and day.isoformat()[5:] in table.stdout,
              "the table shows the range and the day of the low")

        time.sleep(0.5)
        shown = [json.loads(line) for line in open(received, encoding="utf-8")] if os.path.exists(received) else []
        print("desktop:", json.dumps(shown, ensure_ascii=False))
        check(len(shown) == 1, "one desktop notification: %s" % shown)
        if shown:
            check(day.isoformat() in shown[0]["summary"], "the title names the day: %s" % shown[0]["summary"])
            check(day.isoformat()[5:] + " " in shown[0]["body"] and "出发" in shown[0]["body"],
                  "the text names the day: %s" % shown[0]["body"])
    finally:
        for p in reversed(processes):
            p.terminate()
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
        if sim:
            sim.stop()

finish()
