# SPDX-License-Identifier: GPL-3.0-or-later
# Starts farewise-sites on free ports for the search benches and writes the
# settings file that points farewise-cli at it.
import json
import os
import subprocess
import time


def start_simulator(bin_dir, tmp, extra):
    manifest = os.path.join(tmp, "manifest-%d.json" % time.monotonic_ns())
    sim = subprocess.Popen([os.path.join(bin_dir, "farewise-sites"), "--manifest", manifest] + extra,
                           stdout=subprocess.DEVNULL)
    for _ in range(100):
        if os.path.exists(manifest):
            break
        time.sleep(0.1)
    settings = json.load(open(manifest, encoding="utf-8"))["settings"]
    path = manifest + ".settings"
    with open(path, "w", encoding="utf-8") as f:
        f.writelines("%s=%s\n" % kv for kv in settings.items())
    return sim, path
