#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Times the main window's start: from starting Farewise to its page being
# ready (the window shown with data/index.html complete). The first timer tick
# comes after 1 s by design, so that second is part of every figure. Prints
# each run and the median. Needs a display; without one it starts Xvfb.
#
#   bench/window/startup_bench.py BUILD/bin [--runs N]
import os
import statistics
import subprocess
import sys
import tempfile
import time

bin_dir = sys.argv[1]
runs = int(sys.argv[sys.argv.index("--runs") + 1]) if "--runs" in sys.argv else 7

xvfb = None
env = dict(os.environ)
if not env.get("DISPLAY") and not env.get("WAYLAND_DISPLAY"):
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                            pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        env["DISPLAY"] = ":" + f.readline().strip()



def load_line(when):
    one, five, fifteen = os.getloadavg()
    print("load average %s: %.2f / %.2f / %.2f on %d cores" % (when, one, five, fifteen, os.cpu_count()))
    return one


# A figure taken beside other work says nothing of the program.
loads = [load_line("before")]
times = []
try:
    with tempfile.TemporaryDirectory() as tmp:
        settings = os.path.join(tmp, "settings")
        with open(settings, "w") as f:
            f.write("home_site=http://127.0.0.1:9\n")  # no update check reaches anything
        env.update(XDG_CONFIG_HOME=tmp, FAREWISE_SETTINGS=settings, QT_LOGGING_RULES="farewise.window.info=true")
        env["XDG_STATE_HOME"] = os.path.join(tmp, "state")
        for i in range(runs):
            started = time.monotonic()
            p = subprocess.Popen([os.path.join(bin_dir, "Farewise")], env=env, stderr=subprocess.PIPE, text=True)
            elapsed = None
            for line in p.stderr:
                if "page ready" in line:
                    elapsed = time.monotonic() - started
                    break
            p.terminate()
            p.wait(timeout=30)
            if elapsed is None:
                sys.exit("Farewise ended before its page was ready")
            times.append(elapsed)
            print("run %d: %.3f s" % (i + 1, elapsed))
finally:
    if xvfb:
        xvfb.terminate()
        xvfb.wait()

loads.append(load_line("after"))
print("start to page ready: median %.3f s, min %.3f s, max %.3f s over %d runs%s"
      % (statistics.median(times), min(times), max(times), len(times),
         " (UNDER LOAD: not evidence)" if max(loads) > 1.5 else ""))
