#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# What cannot be written, from the command line: a search whose result pages
# land on a full disk still prints what it found and says the failure once;
# `history` reads a history on a read-only file system. Both need small file
# systems of their own (mount, as root): skipped with a message otherwise.
import datetime
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from e2e import BEIJING_SHANGHAI, Simulator, check, finish  # noqa: E402

bin_dir = sys.argv[1]
cli = os.path.join(bin_dir, "farewise-cli")


def mount_tmpfs(path, size):
    os.makedirs(path)
    return subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", path],
                          capture_output=True).returncode == 0


def fill(path):
    """Takes every free byte of the file system under `path`."""
    with open(os.path.join(path, "filler"), "wb", buffering=0) as f:
        try:
            while True:
                f.write(b"\0" * 4096)
        except OSError:
            pass
        try:
            while True:
                f.write(b"\0")
        except OSError:
            pass


with tempfile.TemporaryDirectory() as tmp:
    app = os.path.join(tmp, "app")
    if not mount_tmpfs(app, "512k"):
        print("skipped: cannot mount a tmpfs (needs root)")
        sys.exit(0)
    try:
        with Simulator(bin_dir, tmp, "sites") as simulator:
            env = simulator.env()
            date = (datetime.date.today() + datetime.timedelta(days=9)).isoformat()
            os.makedirs(os.path.join(app, "data", "ticketinfo"))
            fill(app)
            run = subprocess.run([cli, "--app-dir", app, "search"] + BEIJING_SHANGHAI
                                 + ["--date", date, "--sites", "东方航空&携程&艺龙&", "--timeout", "200"],
                                 env=env, capture_output=True, text=True, timeout=260)
            check(run.returncode == 1, "search on a full disk: exit %d" % run.returncode)
            records = json.loads(run.stdout)["records"] if run.stdout.startswith("{") else []
            check(len(records) == 1 and records[0]["offers"], "search on a full disk printed no offers")
            said = [line for line in run.stderr.splitlines() if line.startswith("farewise-cli: ")]
            check(len(said) == 1 and "No space left on device" in said[0],
                  "the page failure should be said once: %s" % said)

        # The history that search stored, on a file system that is then read-only.
        store = os.path.join(tmp, "store")
        check(mount_tmpfs(store, "4m"), "second tmpfs")
        os.makedirs(os.path.join(store, "farewise"))
        with open(os.path.join(tmp, "farewise", "history.sqlite"), "rb") as src, \
                open(os.path.join(store, "farewise", "history.sqlite"), "wb") as dst:
            dst.write(src.read())
        check(subprocess.run(["mount", "-o", "remount,ro", store]).returncode == 0, "remount read-only")
        shown = subprocess.run([cli, "history", "--format", "json"], env=dict(os.environ, XDG_DATA_HOME=store),
                               capture_output=True, text=True, timeout=60)
        check(shown.returncode == 0, "history on a read-only file system: %d %s" % (shown.returncode, shown.stderr))
        searches = json.loads(shown.stdout)["searches"] if shown.returncode == 0 else []
        check(len(searches) == 1, "history on a read-only file system lists %d searches" % len(searches))
        check(sorted(os.listdir(os.path.join(store, "farewise"))) == ["history.sqlite"], "files beside the history")
    finally:
        for path in (app, os.path.join(tmp, "store")):
            subprocess.run(["umount", "-l", path], capture_output=True)

finish("pages on a full disk and a read-only history: as they should be")
