#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Whole searches from the form to the result pages: the booking-site simulator
# on ephemeral ports, farewise-cli search with headless worker browsers.
#
# A clean simulator gives the reference: the same offers in the hand-out order
# of today and in the old one (Pudong repeats on their Hongqiao worker). Then
# every fault the simulator has hits a browser site, a directly asked site and
# an agent; each faulted site must end with its own outcome, the search must
# end, and every other site must find exactly the offers of the clean run.
import collections
import datetime
import json
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from e2e import ALL_SITES, BEIJING_SHANGHAI, SIXTEEN, Simulator, check, finish  # noqa: E402

bin_dir = sys.argv[1]
date = (datetime.date.today() + datetime.timedelta(days=7)).isoformat()
TIMED_OUT = ("timedOut", "")
RESET = ("failed", "connection reset")
HTTP_500 = ("failed", "HTTP 500")
GARBAGE = ("failed", "unreadable reply")
FAULT_OPTIONS = {TIMED_OUT: ["--hang"], RESET: ["--reset"], GARBAGE: ["--garbage"]}
# Browser sites, directly asked sites, then the two agents over two runs.
FAULTS_FIRST = {"海南航空": TIMED_OUT, "东方航空": RESET, "吉祥航空": HTTP_500, "春秋航空": GARBAGE,
                "南方航空": TIMED_OUT, "天津航空": RESET, "金鹿航空": HTTP_500, "西部航空": GARBAGE,
                "携程": TIMED_OUT, "艺龙": HTTP_500}
FAULTS_SECOND = {"携程": RESET, "艺龙": GARBAGE}
# What the engine says about itself while starting; never for the user's terminal.
ENGINE_NOISE = ["GL Type", "Init Parameters", "Sandboxing disabled", "XDG_RUNTIME_DIR", "WebEngineContext used before",
                "No suitable graphics backend"]


class SearchSimulator(Simulator):
    def __init__(self, tmp, name, faults):
        options = []
        for site, outcome in faults.items():
            options += FAULT_OPTIONS[outcome] + [site] if outcome in FAULT_OPTIONS else ["--status", site + "=500"]
        super().__init__(bin_dir, tmp, name, options)

    def search(self, app_dir, *args, env_extra=None):
        env = self.env()
        env.pop("QT_LOGGING_RULES", None)
        env.update(env_extra or {})
        started = time.time()
        run = subprocess.run([os.path.join(bin_dir, "farewise-cli"), "--app-dir", app_dir, "search"]
                             + BEIJING_SHANGHAI + ["--date", date] + list(args), env=env, capture_output=True, text=True, timeout=300)
        run.elapsed = time.time() - started
        for noise in ENGINE_NOISE:
            check(noise not in run.stderr, "the engine's %r reached stderr: %s" % (noise, run.stderr[-800:]))
        return run


def found(record):
    """Every offer of the record (a multiset of their fields) and how many each site added."""
    offers = collections.Counter(tuple(sorted(offer.items())) for offer in record["offers"])
    return offers, {site: o["offers"] for site, o in record["siteOutcomes"].items()}


def record_of(run, label):
    if not check(run.returncode == 0, "%s: exit status %d: %s" % (label, run.returncode, run.stderr[-2000:])):
        return None
    return json.loads(run.stdout)["records"][0]


def check_outcomes_agree(record, label):
    outcomes = record["siteOutcomes"]
    check(sorted(outcomes) == sorted(ALL_SITES), "%s: outcomes for %s" % (label, sorted(outcomes)))
    for site, outcome in outcomes.items():
        check((outcome["state"] == "offers") == (outcome["offers"] > 0), "%s: %s: %s" % (label, site, outcome))
        check(outcome["seconds"] >= 0, "%s: %s seconds %s" % (label, site, outcome["seconds"]))
        check((outcome["detail"] != "") == (outcome["state"] == "failed"),
              "%s: %s detail %r with state %s" % (label, site, outcome["detail"], outcome["state"]))


with tempfile.TemporaryDirectory() as tmp:
    # A folder named as a user here would name it.
    app = os.path.join(tmp, "云翼宝 测试")
    reference = None

    with SearchSimulator(tmp, "clean", {}) as clean:
        # A refused form never starts the engine: the window's message alone.
        refused = subprocess.run([os.path.join(bin_dir, "farewise-cli"), "--app-dir", app, "search",
                                  "--form", "北京,北京,PEK,PEK,%s,FALSE,FALSE,FALSE,,," % date],
                                 capture_output=True, text=True, timeout=60)
        check(refused.returncode == 1 and refused.stderr == "出发城市和到达城市不能相同!\n" and refused.stdout == "",
              "refused form: %d %r %r" % (refused.returncode, refused.stderr, refused.stdout))

        new = clean.search(app, "--sites", SIXTEEN)
        old = clean.search(app, "--sites", SIXTEEN, env_extra={"FAREWISE_BENCH_SERIAL_REPEATS": "1"})
        reference, old_record = record_of(new, "clean run"), record_of(old, "old order")
        print("clean run %.1f s, old order %.1f s" % (new.elapsed, old.elapsed))
        if reference and old_record:
            check_outcomes_agree(reference, "clean run")
            check(found(reference) == found(old_record), "the hand-out order changed the offers found")
            states = {site: o["state"] for site, o in reference["siteOutcomes"].items()}
            check(set(states.values()) <= {"offers", "none"}, "clean run: %s" % states)
            check("none" in states.values(), "no site without a flight on the route: %s" % states)
            check(reference["resultFile"].startswith(os.path.join(app, "data", "ticketinfo") + "/"),
                  "result page outside the program folder: %s" % reference["resultFile"])
            page = open(reference["resultFile"], encoding="utf-8").read()
            agent_page = open(reference["agentFile"], encoding="utf-8").read()
            compare_page = open(reference["compareFile"], encoding="utf-8").read()
            shown = [o for o in reference["offers"] if o["price"] != "0"]
            for offer in shown[:20]:
                check(offer["flightNo"] in (agent_page if offer["agent"] else page),
                      "%s is not on its result page" % offer["flightNo"])
                check(">%s</span>" % offer["flightNo"] in compare_page,
                      "%s is not on the comparison page" % offer["flightNo"])
            check(compare_page.count("<tr data-airline=") == len({(o["flightNo"], o["date"]) for o in shown}),
                  "the comparison page does not hold one row per flight")

        reference = found(reference) if reference else None

        # A result page that cannot be written fails the command; what was found is still printed.
        blocker = os.path.join(tmp, "not-a-folder")
        open(blocker, "w").close()
        unwritable = clean.search(os.path.join(blocker, "app"), "--sites", "春秋航空&")
        check(unwritable.returncode == 1 and '"records"' in unwritable.stdout
              and unwritable.stderr.count("farewise-cli:") == 1,
              "unwritable pages: %d %r %r" % (unwritable.returncode, unwritable.stdout[:200], unwritable.stderr[-400:]))

    def check_faulted(record, faults, label):
        check_outcomes_agree(record, label)
        offers, counts = found(record)
        for site in ALL_SITES:
            outcome = record["siteOutcomes"][site]
            if site in faults:
                check((outcome["state"], outcome["detail"]) == faults[site],
                      "%s: %s ended %s, not %s" % (label, site, outcome, faults[site]))
                check(counts[site] == 0, "%s: the faulted %s has offers" % (label, site))
            elif reference:
                check(counts[site] == reference[1][site],
                      "%s: %s found %d offers, the clean run %d" % (label, site, counts[site], reference[1][site]))
        if reference:
            # The same offers, less those of the faulted sites.
            lost = sum(reference[1][site] for site in faults)
            check(not (offers - reference[0]) and sum(offers.values()) == sum(reference[0].values()) - lost,
                  "%s: %d offers, not the clean run's %d less %d" % (label, sum(offers.values()),
                                                                     sum(reference[0].values()), lost))

    with SearchSimulator(tmp, "faults", FAULTS_FIRST) as faulty:
        run = faulty.search(app, "--sites", SIXTEEN)
        record = record_of(run, "faulted run")
        print("faulted run %.1f s" % run.elapsed)
        if record:
            check_faulted(record, FAULTS_FIRST, "faulted run")

        # Nobody answered: what was found is printed, stderr says so, exit 4.
        silent = faulty.search(app, "--sites", "东方航空&吉祥航空&")
        check(silent.returncode == 4 and "没有网站应答" in silent.stderr,
              "no answer: %d %r" % (silent.returncode, silent.stderr[-400:]))
        if silent.stdout:
            outcomes = json.loads(silent.stdout)["records"][0]["siteOutcomes"]
            check({s: o["state"] for s, o in outcomes.items()} == {"东方航空": "failed", "吉祥航空": "failed"},
                  "no answer: %s" % outcomes)

        # Cut short by --timeout: the hung site counts as stopped, exit 4.
        cut = faulty.search(app, "--sites", "海南航空&春秋航空&", "--timeout", "6")
        check(cut.returncode == 4 and "搜索在 6 秒后停止" in cut.stderr,
              "time-out: %d %r" % (cut.returncode, cut.stderr[-400:]))
        if cut.stdout:
            cut_record = json.loads(cut.stdout)["records"][0]
            states = {s: (o["state"], o["detail"]) for s, o in cut_record["siteOutcomes"].items()}
            check(states == {"海南航空": ("stopped", ""), "春秋航空": GARBAGE}, "time-out: %s" % states)
            check(os.path.exists(cut_record["resultFile"]), "time-out: the result page was not written")

    with SearchSimulator(tmp, "agents", FAULTS_SECOND) as agents:
        run = agents.search(app, "--sites", SIXTEEN, "--format", "table")
        check(run.returncode == 0, "agent faults: exit %d %s" % (run.returncode, run.stderr[-800:]))
        # The table of sites: a header line, then each site with its outcome in the chips' words.
        words = {("none", ""): "无航班", ("failed", "connection reset"): "失败：连接被重置",
                 ("failed", "unreadable reply"): "失败：应答无法识别"}
        lines = {}
        in_sites = False
        for line in run.stdout.splitlines():
            if re.match(r"^网站\s+结果\s+秒$", line):
                in_sites = True
                continue
            m = re.match(r"^(\S+)\s+(.+?)\s+(\d+\.\d)$", line) if in_sites else None
            if m:
                lines[m.group(1)] = m.group(2)
            else:
                in_sites = False
        check(lines, "agent faults: no table of sites in %s" % run.stdout[-1500:])
        for site, outcome in FAULTS_SECOND.items():
            check(lines.get(site) == words[outcome],
                  "agent faults: %s printed %s, not %s" % (site, lines.get(site), words[outcome]))
        check(all(v == words[("none", "")] or v.endswith("个报价") for s, v in lines.items() if s not in FAULTS_SECOND),
              "agent faults: a site that was not faulted failed: %s" % lines)

finish()
