#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes a help2man include file with one COMMANDS subsection per command of
# farewise-cli, each its own `help COMMAND` text as the program prints it, so
# the manual page cannot drift from the help.
#   command_sections.py PROGRAM OUTPUT
import os
import subprocess
import sys

program, output = sys.argv[1:3]
env = dict(os.environ, LC_ALL="C.UTF-8")
env.pop("FAREWISE_SETTINGS", None)


def run(*args):
    return subprocess.run([program, *args], check=True, capture_output=True, env=env).stdout.decode("utf-8")


# The command names: the first word of each line under "Commands:" in the global help.
commands = []
listing = False
for line in run("--help").splitlines():
    if line == "Commands:":
        listing = True
    elif listing and line.startswith("  ") and not line.startswith("   "):
        commands.append(line.split()[0])
    elif listing and not line.strip():
        break


def roff(text):
    lines = []
    for line in text.rstrip("\n").split("\n"):
        line = line.replace("\\", "\\e")
        if line.startswith((".", "'")):
            line = "\\&" + line
        lines.append(line)
    return "\n".join(lines)


with open(output, "w", encoding="utf-8") as out:
    out.write("[COMMANDS]\n")
    for command in commands:
        out.write(".SS %s\n.nf\n%s\n.fi\n" % (command, roff(run("help", command))))
