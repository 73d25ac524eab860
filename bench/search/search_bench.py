#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Times searches on the simulator, 北京 -> 上海 (so the Pudong repeats run):
# - each site's request chain alone at 500 ms per answer (a one-site search),
#   both as it runs today (its Pudong repeat beside it) and one request after
#   the other (the work it gives the workers);
# - the lower bound of a whole search, max(longest chain, sum of the work / 7),
#   where the work is every request the workers are really given (the Pudong
#   repeats included): one bound for every section below;
# - the whole sixteen-site search at 500 ms, in today's hand-out order and in
#   the old one (FAREWISE_BENCH_SERIAL_REPEATS), side by side: time to the last
#   progress report, ratio to the bound, time to the first offer, and the peak
#   memory of farewise-cli with its browser processes (PSS and RSS sums);
# - the whole search without added latency;
# - what the resource filter saves on pages with pictures and style sheets;
# - the sixteen-site search with 7, 10 and 14 worker browsers (search.workers):
#   ratio to max(longest chain, sum of the work / workers), peak PSS, and
#   what each added worker buys; the first offer against the shortest chain;
# - the thirty-day scan of the two agents (--days 30): total time, ratio to
#   the sum of their work / min(workers, sites x month.per_site) (or one
#   site's own dates, month.per_site at a time, when that is longer), time to
#   the first day's price, peak PSS;
# - small pools behind hung sites: 1, 2 and 3 workers with three sites that
#   never answer (海南航空 with its Pudong repeat, 携程, 艺龙; the first the
#   hand-out reaches), the time until every healthy site has answered and the
#   whole search; and 西部航空 beside a hung 天津航空 and 金鹿航空 (their
#   direct downloads);
# - the load average before and after, and a summary of the performance goals,
#   one line each, with a verdict only when the machine was quiet (a load
#   average of at most 1.5 before and after).
#
#   bench/search/search_bench.py BUILD/bin [--runs N] [--no-filter-runs]
#                                [--only chains,order,workers,month,nolatency,pools,filter]
import datetime
import json
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

from bench_verdict import CpuCount, LoadWatch, goal_line, month_bound, search_bound
from simulator_launch import start_simulator

bin_dir = sys.argv[1]
runs = int(sys.argv[sys.argv.index("--runs") + 1]) if "--runs" in sys.argv else 3
only = set(sys.argv[sys.argv.index("--only") + 1].split(",")) if "--only" in sys.argv else None


def wanted(section):
    return only is None or section in only


def tree_memory_kib(pid):
    """RSS and PSS of a process and all its descendants, in KiB."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                stat = open("/proc/%s/stat" % entry).read()
                ppid = int(stat.rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    rss, pss, stack = 0, 0, [pid]
    while stack:
        p = stack.pop()
        try:
            # The rollup gives both: PSS shares the pages the browser
            # processes have in common, where RSS counts them in each one.
            for line in open("/proc/%d/smaps_rollup" % p):
                if line.startswith("Rss:"):
                    rss += int(line.split()[1])
                elif line.startswith("Pss:"):
                    pss += int(line.split()[1])
        except OSError:
            pass
        stack.extend(children.get(p, []))
    return rss, pss



def search_pid(pid):
    """farewise-cli itself when `pid` is the perf that runs it."""
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                stat = open("/proc/%s/stat" % entry).read()
                if "(farewise-cli)" in stat and int(stat.rsplit(")", 1)[1].split()[1]) == pid:
                    return int(entry)
            except (OSError, IndexError, ValueError):
                pass
    return pid


def one_search(tmp, settings, env_extra=None, sites="ALL", workers=None, days=None):
    date = (datetime.date.today() + datetime.timedelta(days=5)).isoformat()
    # The searches are stored in a price history of their own, never the user's.
    env = dict(os.environ, FAREWISE_SETTINGS=settings, QT_QPA_PLATFORM="offscreen", XDG_DATA_HOME=tmp,
               **(env_extra or {}))
    started = time.monotonic()
    pool = ["--set", "search.workers=%d" % workers] if workers else []
    scan = ["--days", str(days)] if days else []
    cpu = CpuCount(tmp)
    proc = subprocess.Popen(cpu.wrap([os.path.join(bin_dir, "farewise-cli"), "--app-dir", os.path.join(tmp, "app")] + pool +
                            ["search", "--dep-city", "北京", "--arr-city", "上海", "--dep-code", "PEK", "--arr-code", "SHA",
                             "--date", date] + (["--sites", sites] if sites else []) + scan + ["--timeout", "600"]),
                            env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    peak = [0, 0]
    reports = []
    answered = []  # (time, the sites that have answered by then)
    first_offer = [float("nan")]
    first_price = [float("nan")]
    handed_out = [0.0]

    def sample():
        while proc.poll() is None:
            # The search's own processes, not the perf that counts their CPU.
            rss, pss = tree_memory_kib(search_pid(proc.pid))
            peak[0], peak[1] = max(peak[0], rss), max(peak[1], pss)
            time.sleep(0.1)

    def read_progress():
        for line in proc.stderr:
            # Measured from the hand-out of the first requests, so the browser
            # engine's own start-up is not counted against the schedule.
            if line.startswith("searching:") or line.startswith("开始搜索"):
                handed_out[0] = time.monotonic() - started
            elif " | " in line:  # a progress line: one finished site
                reports.append(time.monotonic() - started - handed_out[0])
                counts = [int(entry.rsplit(":", 1)[1]) for entry in line.split(" | ")[0].split()]
                answered.append((reports[-1], {entry.rsplit(":", 1)[0] for entry in line.split(" | ")[0].split()}))
                if any(counts) and first_offer[0] != first_offer[0]:
                    first_offer[0] = reports[-1]
                # "... | 最低价 A / 代理最低价 B" ("lowest A / agents B" before): the first record with a price.
                found = re.search(r"(?:lowest|最低价) (\S*) / (?:agents|代理最低价) (\S*)", line)
                prices = list(found.groups()) if found else []
                if any(p.strip() not in ("", "0") for p in prices) and first_price[0] != first_price[0]:
                    first_price[0] = reports[-1]

    threads = [threading.Thread(target=sample), threading.Thread(target=read_progress)]
    for t in threads:
        t.start()
    out = proc.stdout.read()
    proc.wait()
    for t in threads:
        t.join()
    result = json.loads(out)
    outcomes = result["records"][0].get("siteOutcomes", {})
    return {"last_setall": reports[-1] if reports else float("nan"), "requests": len(reports), "cpu": cpu.seconds(),
            "first_offer": first_offer[0], "first_price": first_price[0],
            "records": len(result["records"]), "peak_mib": peak[0] / 1024.0, "peak_pss_mib": peak[1] / 1024.0,
            "offers": sum(len(r["offers"]) for r in result["records"]),
            "seconds": {site: o["seconds"] for site, o in outcomes.items()},
            "states": {site: o["state"] for site, o in outcomes.items()}, "answered": answered}


def all_answered(sample, sites):
    """When every one of `sites` had answered, from the first hand-out; nan if some never did."""
    for at, done in sample["answered"]:
        if set(sites) <= done:
            return at
    return float("nan")


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


SITES = ["春秋航空", "上海航空", "吉祥航空", "南方航空", "东方航空", "山东航空", "中国国航", "四川航空",
         "深圳航空", "厦门航空", "海南航空", "天津航空", "金鹿航空", "西部航空", "携程", "艺龙"]
# Named one by one: a search that names 深圳航空 has all seven workers.
SIXTEEN = "".join(site + "&" for site in SITES)
SERIAL = {"FAREWISE_BENCH_SERIAL_REPEATS": "1"}

# What the summary judges, filled by the sections that ran.
figures = {}


def summary(load):
    quiet = load.quiet()
    nan = float("nan")

    def judged(key, goal, fmt, test):
        value = figures.get(key, nan)
        measured = value == value
        print(goal_line(goal, fmt % value if measured else "-", test(value) if measured else None, quiet))

    print()
    print("summary (performance goals):")
    judged("whole_ratio", "whole 16-site search, 500 ms, 7 workers <= 1.15 x the bound", "%.2f x", lambda v: v <= 1.15)
    judged("first_ratio", "first offer, 500 ms <= 1.1 x the shortest chain", "%.2f x", lambda v: v <= 1.1)
    judged("nolatency", "whole search, no added latency <= 1.4 s", "%.2f s", lambda v: v <= 1.4)
    judged("month_ratio", "30-day agent scan, 500 ms <= 1.15 x its bound", "%.2f x", lambda v: v <= 1.15)
    judged("month_first", "30-day agent scan: first day's price <= 1.5 s", "%.2f s", lambda v: v <= 1.5)
    judged("month_pss", "30-day agent scan: peak PSS < 400 MiB", "%.0f MiB", lambda v: v < 400)


with tempfile.TemporaryDirectory() as tmp:
    load = LoadWatch()
    sim, settings = start_simulator(bin_dir, tmp, ["--latency", "all=500"])
    try:
        # Each site alone: its chain as it runs now, and its work in series.
        # Each site's chain (its Pudong repeat beside it, as handed out now)
        # and its work (every request it gives the workers, one after the
        # other): one bound for every section, from the work really handed out.
        chain, work = {}, {}
        for site in SITES if only is None or only & {"chains", "order", "workers", "month"} else []:
            chain[site] = median([one_search(tmp, settings, sites=site + "&")["seconds"][site] for _ in range(runs)])
            work[site] = median([one_search(tmp, settings, SERIAL, site + "&")["seconds"][site] for _ in range(runs)])
            print("  %-6s chain %.2f s, work %.2f s" % (site, chain[site], work[site]))
        if chain:
            bound, longest, _, total_work = search_bound(chain, work, 7)
            shortest = min(chain, key=chain.get)
            print("chains: longest %.2f s (%s), shortest %.2f s (%s), sum %.2f s; work handed out %.2f s" % (
                chain[longest], longest, chain[shortest], shortest, sum(chain.values()), total_work))

        if wanted("order"):
            print("lower bound %.2f s: longest chain %.2f s (%s), work %.2f s / 7 = %.2f s" % (
                bound, chain[longest], longest, total_work, total_work / 7))
            whole = {}
            for label, env in (("today's order", {}), ("old order", SERIAL)):
                samples = [one_search(tmp, settings, env, SIXTEEN) for _ in range(runs)]
                whole[label] = median([s["last_setall"] for s in samples])
                first = median([s["first_offer"] for s in samples])
                print("500 ms, %s: whole search %.2f s (median of %d), %.2f x the bound, first offer %.2f s "
                      "= %.2f x the shortest chain, %d offers, peak memory PSS %.0f MiB (RSS sum %.0f MiB)" % (
                          label, whole[label], runs, whole[label] / bound, first, first / chain[shortest],
                          samples[0]["offers"], max(s["peak_pss_mib"] for s in samples),
                          max(s["peak_mib"] for s in samples)))
                if label == "today's order":
                    figures["whole_ratio"] = whole[label] / bound
                    figures["first_ratio"] = first / chain[shortest]
            print("today's order is %.2f x as fast as the old one" % (whole["old order"] / whole["today's order"]))

        if wanted("workers"):
            # The pool's size: what each added worker buys, and what it costs.
            previous = None
            for workers in (7, 10, 14):
                samples = [one_search(tmp, settings, sites=SIXTEEN, workers=workers) for _ in range(runs)]
                total = median([s["last_setall"] for s in samples])
                bound = search_bound(chain, work, workers)[0]
                first = median([s["first_offer"] for s in samples])
                pss = max(s["peak_pss_mib"] for s in samples)
                bought = ""
                if previous:
                    bought = ", %.2f s less than %d workers (%.3f s per added worker), %+.0f MiB PSS" % (
                        previous[1] - total, previous[0], (previous[1] - total) / (workers - previous[0]),
                        pss - previous[2])
                print("500 ms, %2d workers: whole search %.2f s (median of %d), bound %.2f s = max(longest %.2f, "
                      "work %.2f / %d), %.2f x the bound, first offer %.2f s = %.2f x the shortest chain, "
                      "peak PSS %.0f MiB (RSS sum %.0f MiB)%s" % (
                          workers, total, runs, bound, chain[longest], total_work, workers, total / bound, first,
                          first / chain[shortest], pss, max(s["peak_mib"] for s in samples), bought))
                if workers == 7 and "whole_ratio" not in figures:
                    figures["whole_ratio"] = total / bound
                    figures["first_ratio"] = first / chain[shortest]
                previous = (workers, total, pss)

        if wanted("month"):
            # Thirty days of the two agents: at most month.per_site (3) at one
            # site, so min(7 workers, 2 x 3) requests under way.
            agents = ["携程", "艺龙"]
            bound, at_once = month_bound({a: work[a] for a in agents}, 30, 7, 3)
            samples = [one_search(tmp, settings, sites=None, days=30) for _ in range(runs)]
            total = median([s["last_setall"] for s in samples])
            figures["month_ratio"] = total / bound
            figures["month_first"] = median([s["first_price"] for s in samples])
            figures["month_pss"] = max(s["peak_pss_mib"] for s in samples)
            print("500 ms, --days 30 (携程&艺龙): whole scan %.2f s (median of %d), %d records, bound %.2f s = "
                  "30 x (%.2f + %.2f) / %d, %.2f x the bound, first day's price %.2f s, peak PSS %.0f MiB "
                  "(RSS sum %.0f MiB)" % (
                      total, runs, samples[0]["records"], bound, work["携程"], work["艺龙"], at_once, total / bound,
                      figures["month_first"], figures["month_pss"], max(s["peak_mib"] for s in samples)))
    finally:
        sim.terminate()
        sim.wait()

    if wanted("nolatency"):
        # Without added latency: what the program itself costs.
        sim, settings = start_simulator(bin_dir, tmp, [])
        try:
            samples = [one_search(tmp, settings, sites=SIXTEEN) for _ in range(runs)]
        finally:
            sim.terminate()
            sim.wait()
        figures["nolatency"] = median([s["last_setall"] for s in samples])
        print("no latency: whole search %.2f s (median of %d), CPU time of all its processes %.2f s (engine start "
              "included), %d sites reported, %d offers, peak memory PSS %.0f MiB (RSS sum %.0f MiB)" % (
                  figures["nolatency"], runs, median([s["cpu"] for s in samples]),
                                              samples[0]["requests"], samples[0]["offers"],
                                              max(s["peak_pss_mib"] for s in samples),
                                              max(s["peak_mib"] for s in samples)))

    if wanted("pools"):
        # A hung request must never keep the healthy sites waiting, whatever
        # the pool's size (search.workers counts the extra worker, which a
        # search naming 深圳航空 uses).
        hung = ["海南航空", "携程", "艺龙"]
        sim, settings = start_simulator(bin_dir, tmp, sum((["--hang", site] for site in hung), []))
        try:
            healthy = [site for site in SITES if site not in hung]
            for workers in (1, 2, 3):
                samples = [one_search(tmp, settings, sites=SIXTEEN, workers=workers) for _ in range(runs)]
                print("three hung sites, %d worker%s: every healthy site answered at %.2f s, whole search %.2f s "
                      "(medians of %d), hung sites %s" % (
                          workers, "" if workers == 1 else "s", median([all_answered(s, healthy) for s in samples]),
                          median([s["last_setall"] for s in samples]), runs,
                          ", ".join("%s %s" % (site, samples[0]["states"].get(site)) for site in hung)))
        finally:
            sim.terminate()
            sim.wait()
        # Two hung direct downloads beside a healthy one.
        sim, settings = start_simulator(bin_dir, tmp, ["--hang", "天津航空", "--hang", "金鹿航空"])
        try:
            samples = [one_search(tmp, settings, sites="天津航空&金鹿航空&西部航空&") for _ in range(runs)]
            print("天津航空 and 金鹿航空 hung: 西部航空 answered in %.2f s (%s), whole search %.2f s (medians of %d)" % (
                median([s["seconds"]["西部航空"] for s in samples]), samples[0]["states"]["西部航空"],
                median([s["last_setall"] for s in samples]), runs))
        finally:
            sim.terminate()
            sim.wait()

    if "--no-filter-runs" in sys.argv or not wanted("filter"):
        load.finish()
        summary(load)
        sys.exit(0)
    # The resource filter: the sites' pages carry pictures and style sheets,
    # each answer delayed like the pages themselves (500 ms).
    sim, settings = start_simulator(bin_dir, tmp, ["--latency", "all=500"])
    try:
        for label, env in (("filter on ", {}), ("filter off", {"FAREWISE_BENCH_NO_FILTER": "1"})):
            samples = [one_search(tmp, settings, env) for _ in range(runs)]
            print("500 ms, %s: last setall %.2f s, peak memory %.0f MiB" % (
                label, median([s["last_setall"] for s in samples]), max(s["peak_mib"] for s in samples)))
    finally:
        sim.terminate()
        sim.wait()
    load.finish()
    summary(load)
