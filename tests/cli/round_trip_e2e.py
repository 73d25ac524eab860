#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# `search --return-date` on the simulator: the JSON's "roundTrips" (cheapest
# pairs first, at most 20, every offer with its site, totals that add up,
# no offer without a sound price), the table's five pairs after the two legs,
# the round-trip page beside the outbound's pages; a one-way search has no pairs.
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
SITES = "东方航空&中国国航&携程&"
FIELDS = ["flightNo", "planeType", "company", "depTime", "arrTime", "price", "depCode", "arrCode", "depPlace",
          "arrPlace", "date", "agent", "remark"]


def sound(price):
    """The price rule: whole yuan 1..99,999 (separators in threes allowed)."""
    if not re.fullmatch(r"\d{1,3}(,\d{3})*|\d+", price or ""):
        return None
    value = int(price.replace(",", ""))
    return value if 1 <= value <= 99999 else None


def key(offer):
    return tuple(offer.get(f, "") for f in FIELDS)


with tempfile.TemporaryDirectory() as tmp:
    simulator = Simulator(bin_dir, tmp, "sites")
    try:
        out_date = datetime.date.today() + datetime.timedelta(days=1)
        back_date = datetime.date.today() + datetime.timedelta(days=4)
        env = simulator.env()

        def search(*args):
            return subprocess.run([cli, "--app-dir", os.path.join(tmp, "app"), "search"] + BEIJING_SHANGHAI +
                                  ["--date", out_date.isoformat(), "--sites", SITES] + list(args),
                                  env=env, capture_output=True, text=True, timeout=600)

        json_run = search("--return-date", back_date.isoformat())
        table_run = search("--return-date", back_date.isoformat(), "--format", "table")
        one_way = search()
    finally:
        simulator.stop()

    if check(json_run.returncode == 0, "json: exit %d %s" % (json_run.returncode, json_run.stderr[-1500:])):
        result = json.loads(json_run.stdout)
        records = result["records"]
        check(sorted(result) == ["records", "roundTrips"], "keys: %s" % sorted(result))
        outbound = [r for r in records if r["depCode"] == "PEK" and r["date"] == out_date.isoformat()]
        back = [r for r in records if r["depCode"] == "SHA" and r["date"] == back_date.isoformat()]
        check(len(outbound) == 1 and len(back) == 1, "the two legs: %s" % [(r["depCode"], r["date"]) for r in records])
        pairs = result["roundTrips"]
        check(0 < len(pairs) <= 20, "%d pairs" % len(pairs))
        if outbound and back and pairs:
            out_offers = {key(o) for o in outbound[0]["offers"]}
            back_offers = {key(o) for o in back[0]["offers"]}
            out_prices = [sound(o["price"]) for o in outbound[0]["offers"] if sound(o["price"])]
            back_prices = [sound(o["price"]) for o in back[0]["offers"] if sound(o["price"])]
            # Both legs have unsound offers too on the simulator ("0": sold out), which never pair.
            check(len(out_prices) * len(back_prices) >= 20, "the legs' sound offers: %d x %d"
                  % (len(out_prices), len(back_prices)))
            check(len(pairs) == min(20, len(out_prices) * len(back_prices)), "%d pairs, not 20" % len(pairs))
            check(int(pairs[0]["total"]) == min(out_prices) + min(back_prices),
                  "cheapest total %s, legs %d + %d" % (pairs[0]["total"], min(out_prices), min(back_prices)))
            totals = [int(p["total"]) for p in pairs]
            check(totals == sorted(totals), "totals in order: %s" % totals)
            every = sorted(a + b for a in out_prices for b in back_prices)[:len(pairs)]
            check(totals == every, "the cheapest totals of all pairs: %s, not %s" % (totals, every))
            for p in pairs:
                o, r = p["outbound"], p["return"]
                check(isinstance(p["total"], str) and int(p["total"]) == sound(o["price"]) + sound(r["price"]),
                      "total %r of %r + %r" % (p["total"], o["price"], r["price"]))
                check(key(o) in out_offers and key(r) in back_offers, "a pair of offers the legs hold: %s" % p)
                for offer in (o, r):
                    check(offer.get("site") == (offer["agent"] or offer["company"]), "site of %s" % offer)
                    check(all(isinstance(offer.get(f), str) for f in FIELDS), "fields of %s" % offer)
        page = re.sub(r"\.html$", "_ROUNDTRIP.html", outbound[0]["resultFile"]) if outbound else ""
        check(page and os.path.exists(page), "round-trip page %s" % page)

    if check(table_run.returncode == 0, "table: exit %d %s" % (table_run.returncode, table_run.stderr[-1500:])):
        text = table_run.stdout
        heading = text.find("往返组合（总价最低的 5 个）")
        return_leg = text.find("上海 SHA → 北京 PEK  " + back_date.isoformat())
        check(0 <= return_leg < heading, "the pairs after the two legs:\n%s" % text[-3000:])
        lines = text[heading:].split("\n")
        check(re.match(r"^\s*总价\s+行程\s+航班\s+航空公司\s+起飞\s+到达\s+出发机场\s+到达机场\s+售票方\s+价格$", lines[2]),
              "pairs header: %r" % lines[2])
        rows = lines[3:13]
        check([r.split()[1 if i % 2 == 0 else 0][:2] for i, r in enumerate(rows)] == ["去程", "返程"] * 5,
              "two rows per pair:\n%s" % "\n".join(rows))
        if json_run.returncode == 0 and pairs:
            check(rows[0].split()[0] == "¥" + pairs[0]["total"], "first total %r" % rows[0])

    if check(one_way.returncode == 0, "one way: exit %d %s" % (one_way.returncode, one_way.stderr[-1500:])):
        check("roundTrips" not in json.loads(one_way.stdout), "a one-way search has no pairs")

finish("round trips: ok")
