# SPDX-License-Identifier: GPL-3.0-or-later
"""What the end-to-end scripts share: checks that collect failures instead of
stopping at the first, and the booking-site simulator on free ports with a
settings file that points Farewise at it."""
import datetime
import json
import os
import subprocess
import sys
import time

ALL_SITES = ["春秋航空", "上海航空", "吉祥航空", "南方航空", "东方航空", "山东航空", "中国国航", "四川航空",
             "深圳航空", "厦门航空", "海南航空", "天津航空", "金鹿航空", "西部航空", "携程", "艺龙"]
# Named one by one, so the seventh worker takes part as in a search that names 深圳航空.
SIXTEEN = "".join(site + "&" for site in ALL_SITES)
# The trip every script searches, before its date.
BEIJING_SHANGHAI = ["--dep-city", "北京", "--arr-city", "上海", "--dep-code", "PEK", "--arr-code", "SHA"]

failures = []


def check(ok, message):
    """Notes a failure (said at once, so a script that later hangs still shows it) and gives `ok`."""
    if not ok:
        failures.append(message)
        print("FAIL:", message, flush=True)
    return ok


def finish(passed_message=None):
    """Ends the script: status 1 when any check failed."""
    if not failures and passed_message:
        print(passed_message)
    sys.exit(1 if failures else 0)


def wait_for_file(path, seconds=30):
    """True once `path` exists and is not empty."""
    end = time.time() + seconds
    while time.time() < end:
        if os.path.exists(path) and os.path.getsize(path) > 0:
            return True
        time.sleep(0.05)
    return False


class Simulator:
    """farewise-sites on free ports while a with-block runs. `options` are its
    command-line options; `extra_settings` more KEY=VALUE lines for the settings file.
    Its fares count their days ahead from the day it started (`--today`), so a
    test that runs past midnight still compares the prices of one day."""

    def __init__(self, bin_dir, tmp, name, options=(), extra_settings=()):
        self.tmp = tmp
        manifest = os.path.join(tmp, name + ".json")
        self.process = subprocess.Popen([os.path.join(bin_dir, "farewise-sites"), "--base-port", "0",
                                         "--manifest", manifest, "--today", datetime.date.today().isoformat()]
                                        + list(options), stdout=subprocess.DEVNULL)
        if not wait_for_file(manifest):
            self.stop()
            raise RuntimeError("farewise-sites %s wrote no manifest" % " ".join(options))
        self.manifest = json.load(open(manifest, encoding="utf-8"))
        self.settings_file = os.path.join(tmp, name + ".settings")
        with open(self.settings_file, "w", encoding="utf-8") as f:
            f.writelines("%s=%s\n" % kv for kv in self.manifest["settings"].items())
            f.writelines(line + "\n" for line in extra_settings)

    def env(self, **extra):
        """An environment for a Farewise program on this simulator, with a price history of the test's own."""
        return dict(os.environ, FAREWISE_SETTINGS=self.settings_file, QT_QPA_PLATFORM="offscreen",
                    XDG_DATA_HOME=self.tmp, **extra)

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
