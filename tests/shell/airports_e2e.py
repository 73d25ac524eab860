#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Every airport of a city, on the simulator: a 北京-成都 search asks the sites
# that fly from 大兴 and 天府 for them too, each offer naming its own airports;
# an airport typed by its own name or code is searched alone; the closed 南苑
# is offered nowhere, but a stored search of it still names it.
import datetime
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from e2e import Simulator, check, finish  # noqa: E402

bin_dir = sys.argv[1]
cli = os.path.join(bin_dir, "farewise-cli")
date = (datetime.date.today() + datetime.timedelta(days=7)).isoformat()
BEIJING, CHENGDU = {"PEK", "PKX"}, {"CTU", "TFU"}


def search(sim, app, *args):
    run = subprocess.run([cli, "--app-dir", app, "search", "--date", date] + list(args),
                         env=sim.env(), capture_output=True, text=True, timeout=400)
    if not check(run.returncode == 0, "search %s: exit %d: %s" % (args, run.returncode, run.stderr[-1500:])):
        return None
    return json.loads(run.stdout)["records"][0]


with tempfile.TemporaryDirectory() as tmp:
    app = os.path.join(tmp, "app")
    with Simulator(bin_dir, tmp, "sites") as sim:
        record = search(sim, app, "--dep-city", "北京", "--arr-city", "成都", "--sites", "ALL")
        if record:
            offers = record["offers"]
            airline = [o for o in offers if not o["agent"]]
            pairs = {(o["depCode"], o["arrCode"]) for o in airline}
            print("airline offers by airports:", sorted(pairs))
            check(pairs == {(a, b) for a in BEIJING for b in CHENGDU},
                  "the airline offers do not cover every pair of airports: %s" % sorted(pairs))
            for o in airline:
                # The request for the second airport names it: its offers carry its code and place.
                check(("大兴" in o["depPlace"]) == (o["depCode"] == "PKX")
                      and ("天府" in o["arrPlace"]) == (o["arrCode"] == "TFU"),
                      "%s %s-%s shows %s-%s" % (o["flightNo"], o["depCode"], o["arrCode"], o["depPlace"], o["arrPlace"]))
            check(not any("NAY" in (o["depCode"], o["arrCode"]) or "南苑" in o["depPlace"] + o["arrPlace"]
                          for o in offers), "an offer at the closed 南苑")
            agents = [o for o in offers if o["agent"]]
            check(any("大兴" in o["depPlace"] for o in agents) and any("天府" in o["arrPlace"] for o in agents),
                  "the agents do not sell 大兴 and 天府 as Beijing and Chengdu")
            states = {s: o["state"] for s, o in record["siteOutcomes"].items()}
            check(set(states.values()) <= {"offers", "none"}, "outcomes: %s" % states)
            # Each airline's offers are the flights it flies between the two cities.
            for site in ("东方航空", "四川航空", "南方航空"):
                codes = {(o["depCode"], o["arrCode"]) for o in airline if o["company"] == site}
                check(any(c[0] == "PKX" or c[1] == "TFU" for c in codes), "%s found no second airport: %s" % (site, codes))
            page = open(record["resultFile"], encoding="utf-8").read()
            compare = open(record["compareFile"], encoding="utf-8").read()
            for name in ("北京大兴机场", "成都天府机场", "北京首都机场", "成都双流机场"):
                check(name in page and name in compare, "%s is on neither the airline nor the per-flight page" % name)

        # An airport's own name or code searches that airport alone.
        for typed in ("大兴", "PKX"):
            alone = search(sim, app, "--dep-city", typed, "--arr-city", "广州", "--sites", "东方航空&南方航空&携程&")
            if alone:
                codes = {o["depCode"] for o in alone["offers"]}
                check(alone["depCode"] == "PKX" and alone["offers"] and codes == {"PKX"},
                      "%s: searched %s, offers from %s" % (typed, alone["depCode"], codes))

        # The closed airport is refused with the day it closed, before anything is searched.
        closed = subprocess.run([cli, "--app-dir", app, "search", "--dep-city", "南苑", "--arr-city", "上海",
                                 "--date", date], env=sim.env(), capture_output=True, text=True, timeout=60)
        check(closed.returncode == 2 and "2019-09-25" in closed.stderr and not closed.stdout,
              "南苑: %d %r" % (closed.returncode, closed.stderr))

    # A search stored while 南苑 was open still names it.
    stored = os.path.join(tmp, "stored.json")
    with open(stored, "w", encoding="utf-8") as f:
        json.dump({"depCode": "NAY", "arrCode": "SHA", "date": "2019-06-27", "fullPrice": "1130",
                   "resultFile": os.path.join(tmp, "NAY_SHA.html"), "agentFile": os.path.join(tmp, "NAY_SHA_AGENTS.html"),
                   "offers": [{"flightNo": "CZ3907", "company": "南方航空", "depTime": "07:50", "arrTime": "10:00",
                               "price": "650", "depCode": "NAY", "arrCode": "SHA", "depPlace": "北京南苑",
                               "arrPlace": "上海虹桥", "date": "2019-06-27"}]}, f, ensure_ascii=False)
    rendered = subprocess.run([cli, "--app-dir", app, "render", "--record", stored], capture_output=True, text=True,
                              timeout=60)
    if check(rendered.returncode == 0, "render: %s" % rendered.stderr):
        check("北京南苑机场" in open(os.path.join(tmp, "NAY_SHA.html"), encoding="utf-8").read(),
              "the stored 南苑 offer lost its airport's name")

finish("every airport of a city: passed")
