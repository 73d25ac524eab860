#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A watched trip from end to end on the booking-site simulator: add a watch,
# run it (the baseline: quiet), lower the prices of the site that had the
# lowest one, run again (exactly one new low, on stdout and on the desktop),
# run once more (nothing). One site answers slowly, so a run lasts a few
# seconds. The history's clock moves seven hours between runs,
# so each run finds the watch due; a second run started meanwhile is refused.
# The desktop is a private session bus with a fake notification service.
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
sites = "中国国航&东方航空&携程&"


with tempfile.TemporaryDirectory() as tmp:
    processes = []
    sim = None
    try:
        # Nobody clicks the notifications here: a run ends when its searches do.
        sim = Simulator(bin_dir, tmp, "sites", ["--latency", "中国国航=4000"],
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

        def cli(*args, hours=0, background=False):
            now = (start + datetime.timedelta(hours=hours)).strftime("%Y-%m-%dT%H:%M:%SZ")
            env = sim.env(DBUS_SESSION_BUS_ADDRESS=bus_address, FAREWISE_HISTORY_NOW=now)
            command = [os.path.join(bin_dir, "farewise-cli"), "--app-dir", os.path.join(tmp, "app")] + list(args)
            if background:
                return subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            return subprocess.run(command, env=env, capture_output=True, text=True, timeout=400)

        def lines_of(run):
            return [json.loads(line) for line in run.stdout.splitlines() if line.strip()]

        date = (datetime.date.today() + datetime.timedelta(days=10)).isoformat()
        added = cli("watch", "add", *BEIJING_SHANGHAI, "--date", date, "--sites", sites)
        check(added.returncode == 0, "watch add: %s" % added.stderr)
        watch_id = json.loads(added.stdout)["id"]

        first = cli("watch", "run")
        check(first.returncode == 0, "first run: %s" % first.stderr[-2000:])
        check(lines_of(first) == [], "the first run only sets the baseline: %s" % first.stdout)
        listed = json.loads(cli("watch", "list").stdout)["watches"]
        check(len(listed) == 1 and listed[0]["lowest"] is not None, "the baseline is kept: %s" % listed)
        baseline = listed[0]["lowest"]
        print("baseline:", json.dumps(baseline, ensure_ascii=False))

        # The site with the lowest fare lowers every fare by 100 yuan.
        query = urllib.parse.urlencode({"site": baseline["site"], "delta": "-100"})
        request = urllib.request.Request("http://127.0.0.1:%d/control/price-shift?%s" % (sim.manifest["home"], query),
                                         method="POST", data=b"")
        answer = json.load(urllib.request.urlopen(request, timeout=10))
        check(answer == {"site": baseline["site"], "delta": -100}, "price shift answer: %s" % answer)

        second = cli("watch", "run", hours=7, background=True)
        # It names a watch once it holds the lock; one slow site keeps it
        # searching while a second run is started, which is refused at once.
        started = []
        for line in second.stderr:
            started.append(line)
            if line.startswith("关注 %d：" % watch_id):
                break
        check(started and started[-1].startswith("关注"), "the second run started: %s" % started)
        concurrent = cli("watch", "run", hours=7)
        check(concurrent.returncode == 1 and concurrent.stdout == "" and "另一次关注检查正在进行" in concurrent.stderr,
              "a concurrent run is refused: %d %r %r" % (concurrent.returncode, concurrent.stdout, concurrent.stderr))
        out, err = second.communicate(timeout=400)
        err = "".join(started) + err
        check(second.returncode == 0, "second run: %s" % err[-2000:])
        lows = [json.loads(line) for line in out.splitlines() if line.strip()]
        print("second run:", out.strip())
        check(len(lows) == 1, "exactly one new low: %s" % lows)
        if lows:
            low = lows[0]
            expected = {"id": watch_id, "date": date, "depCode": "PEK", "arrCode": "SHA",
                        "price": baseline["price"] - 100, "previous": baseline["price"],
                        "site": baseline["site"], "reason": "newLow"}
            check(all(low.get(k) == v for k, v in expected.items()) and low.get("flightNo"),
                  "the new low names the site and its new price: %s" % low)

        third = cli("watch", "run", hours=14)
        check(third.returncode == 0 and lines_of(third) == [], "a run with no change says nothing: %s" % third.stdout)

        time.sleep(0.5)
        shown = [json.loads(line) for line in open(received, encoding="utf-8")] if os.path.exists(received) else []
        print("desktop:", json.dumps(shown, ensure_ascii=False))
        check(len(shown) == 1, "one desktop notification: %s" % shown)
        if shown and lows:
            check("北京" in shown[0]["summary"] and date in shown[0]["summary"], "title: route and date")
            for part in (str(lows[0]["price"]), lows[0]["flightNo"], lows[0]["site"]):
                check(part in shown[0]["body"], "text holds %s: %s" % (part, shown[0]["body"]))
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
