# SPDX-License-Identifier: GPL-3.0-or-later
# What the search and window benches share: the machine's load around a run,
# the lower bounds their figures are held against, and one line per goal.
#
# A figure taken while the machine did something else says nothing about the
# program: a bench run under a load above QUIET_LOAD still prints its figures,
# marked so, but no goal is said to be met or missed.
import os
import shutil

QUIET_LOAD = 1.5


def load_average():
    return os.getloadavg()


def load_text(load):
    return "%.2f / %.2f / %.2f on %d cores" % (load[0], load[1], load[2], os.cpu_count())


class LoadWatch:
    """The one-minute load average before and after a bench's runs."""

    def __init__(self, out=print):
        self.out = out
        self.before = load_average()
        self.after = None
        out("load average before: " + load_text(self.before))

    def finish(self):
        self.after = load_average()
        self.out("load average after: " + load_text(self.after))
        if not self.quiet():
            self.out("UNDER LOAD: the one-minute load average was above %.1f; the figures above are not evidence "
                     "and no goal gets a verdict" % QUIET_LOAD)

    def quiet(self):
        return quiet_load(self.before, self.after)


def quiet_load(before, after):
    """Whether a run between these two load readings may be judged."""
    return after is not None and max(before[0], after[0]) <= QUIET_LOAD


def search_bound(chains, work, workers):
    """The shortest a whole search can take with `workers` workers.

    `chains`: each site's time alone as the hand-out runs it (its second-
    airport repeat beside it), so no site can end sooner; `work`: each site's
    requests one after the other, the repeats included, which is what the
    workers are really given. Returns (bound, longest site, longest chain,
    summed work)."""
    longest = max(chains, key=chains.get)
    total = sum(work.values())
    return max(chains[longest], total / workers), longest, chains[longest], total


def month_bound(work, days, workers, per_site):
    """The shortest a scan of `days` dates over the sites of `work` can take:
    every site's dates at most `per_site` at a time, all of them at most
    min(workers, sites x per_site) at a time. Returns (bound, requests under
    way at once)."""
    at_once = min(workers, len(work) * per_site)
    per_site_bound = max(days * seconds / min(per_site, workers) for seconds in work.values())
    return max(days * sum(work.values()) / at_once, per_site_bound), at_once


def goal_line(goal, figure, met, quiet):
    """One performance goal: its figure (text) and whether it is met
    (None: not measured), or no verdict when the machine was not quiet."""
    if met is None:
        verdict = "not measured"
    elif not quiet:
        verdict = "no verdict (under load)"
    else:
        verdict = "met" if met else "NOT met"
    return "goal: %s: %s -> %s" % (goal, figure, verdict)


class CpuCount:
    """The CPU time of a command and every process it starts, whether or not
    they are waited for (the browser engine's helpers are not), from perf's
    task clock; nan without perf. Unlike wall time, load hardly changes it."""

    def __init__(self, folder):
        self.path = os.path.join(folder, "task-clock-%d.txt" % id(self))
        self.perf = shutil.which("perf")

    def wrap(self, command):
        return ["perf", "stat", "-x,", "-e", "task-clock", "-o", self.path] + command if self.perf else command

    def seconds(self):
        try:
            for line in open(self.path):
                if ",task-clock," in line:
                    return float(line.split(",")[0]) / 1000.0
        except (OSError, ValueError):
            pass
        return float("nan")
