#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes what farewise-cli prints and writes for a fixed set of commands into
# one folder, so that two program folders (before and after a change that
# should change nothing) can be compared with `diff -r`.
#
#   scripts/cli_snapshot.py BIN_DIR OUT_DIR
#
# Everything that differs from run to run is masked: ports, temporary paths,
# seconds, timestamps and today's date; a search's offers are sorted because
# sites answer in any order. The simulator runs on ports of its own.
import datetime
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
FIXTURES = os.path.join(ROOT, "tests", "parsers", "fixtures")
RECORD = os.path.join(ROOT, "tests", "presentation", "fixtures", "pek_sha_record.json")
SLUGS = {"spring": "春秋航空", "shanghai": "上海航空", "juneyao": "吉祥航空", "southern": "南方航空",
         "eastern": "东方航空", "shandong": "山东航空", "airchina": "中国国航", "sichuan": "四川航空",
         "shenzhen": "深圳航空", "xiamen": "厦门航空", "hainan": "海南航空", "tianjin": "天津航空",
         "deer": "金鹿航空", "west": "西部航空", "ctrip": "携程", "elong": "艺龙"}
# A fixed date keeps every output comparable; the simulator answers any date.
DATE = (datetime.date.today() + datetime.timedelta(days=7)).isoformat()


class Snapshot:
    def __init__(self, bin_dir, out_dir, tmp):
        self.bin = os.path.abspath(bin_dir)
        self.out = os.path.abspath(out_dir)
        self.tmp = tmp
        self.app = os.path.join(tmp, "app")
        shutil.copytree(self.bin, self.app, symlinks=True)
        self.env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_DATA_HOME=os.path.join(tmp, "data"),
                        XDG_CONFIG_HOME=os.path.join(tmp, "config"), TZ="UTC", LANG="C.UTF-8")
        self.env.pop("FAREWISE_SETTINGS", None)
        self.masks = []

    def mask(self, text):
        for pattern, repl in self.masks:
            text = re.sub(pattern, repl, text)
        text = text.replace(self.tmp, "<TMP>")
        text = text.replace(DATE, "<DATE>")
        text = re.sub(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?Z?", "<TIME>", text)
        text = re.sub(r'"seconds": ?[0-9.]+', '"seconds": <S>', text)
        text = re.sub(r"127\.0\.0\.1:\d+", "127.0.0.1:<PORT>", text)
        return text

    def run(self, name, args, env=None, sort_offers=False):
        proc = subprocess.run([os.path.join(self.app, "farewise-cli"), "--app-dir", self.app] + args,
                              env=env or self.env, capture_output=True, timeout=600)
        stdout = proc.stdout.decode("utf-8", "replace")
        if sort_offers:
            stdout = sorted_offers(stdout)
        with open(os.path.join(self.out, name + ".out"), "w", encoding="utf-8") as f:
            f.write("exit %d\n" % proc.returncode)
            f.write(self.mask(stdout))
        # Progress lines carry seconds and come in answer order: keep only the
        # last line, its words sorted.
        stderr = proc.stderr.decode("utf-8", "replace").strip().splitlines()
        if sort_offers:
            # Progress comes in answer order with seconds: not comparable.
            stderr = []
        with open(os.path.join(self.out, name + ".err"), "w", encoding="utf-8") as f:
            f.write(self.mask("\n".join(stderr)))
        return proc

    def keep_file(self, name, path):
        if os.path.exists(path):
            with open(path, "rb") as f:
                text = f.read().decode("utf-8", "replace")
            with open(os.path.join(self.out, name), "w", encoding="utf-8") as f:
                f.write(self.mask(text))

    def keep_pages(self, prefix, rows_in_any_order=False):
        folder = os.path.join(self.app, "data", "ticketinfo")
        for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            if not name.endswith((".html", ".htm")):
                continue
            path = os.path.join(folder, name)
            self.keep_file(prefix + "." + name, path)
            if rows_in_any_order:
                # A search's rows come in answer order; a page's total in its
                # tbody tag stays compared.
                kept = os.path.join(self.out, prefix + "." + name)
                text = open(kept, encoding="utf-8").read()
                with open(kept, "w", encoding="utf-8") as f:
                    f.write("\n".join(sorted(re.split(r"(?=<tr)|(?=</TBODY>)|(?=</tbody>)", text))))
            os.remove(path)


def sorted_offers(text):
    try:
        doc = json.loads(text)
    except ValueError:
        # A table or CSV: rows in answer order, a table's last column the seconds.
        lines = [re.sub(r"\s+\d+\.\d$", " <S>", line) for line in text.splitlines()]
        return "\n".join(lines[:1] + sorted(lines[1:])) + "\n"

    def key(item):
        return json.dumps(item, sort_keys=True, ensure_ascii=False)

    for listing in ("records", "searches"):
        for record in doc.get(listing, []):
            if "offers" in record:
                record["offers"] = sorted(record["offers"], key=key)
            for outcome in record.get("siteOutcomes", {}).values():
                if isinstance(outcome, dict):
                    outcome["seconds"] = 0
        if listing == "searches" and listing in doc:
            doc[listing] = sorted(doc[listing], key=key)
    return json.dumps(doc, ensure_ascii=False, indent=1, sort_keys=True) + "\n"


def offline(s):
    for slug in sorted(os.listdir(FIXTURES)):
        folder = os.path.join(FIXTURES, slug)
        for name in sorted(os.listdir(folder)):
            stem, ext = os.path.splitext(name)
            if ext not in (".html", ".reply"):
                continue
            args = ["parse", "--site", SLUGS[slug], "--page" if ext == ".html" else "--reply",
                    os.path.join(folder, name)]
            request = os.path.join(folder, stem + ".request.json")
            if os.path.exists(request):
                for key, value in json.load(open(request, encoding="utf-8")).items():
                    args += ["--" + re.sub(r"([A-Z])", lambda m: "-" + m.group(1).lower(), key), value]
            else:
                args += ["--date", "2026-12-21"]
            s.run("parse.%s.%s" % (slug, stem), args)
    routes = [("北京", "上海", "PEK", "SHA"), ("上海", "北京", "SHA", "PEK"), ("上海", "广州", "PVG", "CAN"),
              ("成都", "北京", "CTU", "PEK"), ("深圳", "厦门", "SZX", "XMN"), ("天津", "海口", "TSN", "HAK")]
    for i, (dep, arr, dc, ac) in enumerate(routes):
        for sites in ("ALL", "春秋航空&携程&", "上海航空&南方航空&天津航空&艺龙&"):
            s.run("plan.%d.%s" % (i, len(sites)), ["plan", "--dep-city", dep, "--arr-city", arr, "--dep-code", dc,
                                                   "--arr-code", ac, "--date", "2026-12-21", "--sites", sites])
    for i, text in enumerate(["北京", "上海 浦东", "a&b=c", "经济舱/头等"]):
        s.run("encode.%d" % i, ["encode", text])
    for i, (a, b) in enumerate([("PEK", "SHA"), ("SHA", "PEK"), ("PVG", "CAN"), ("XXX", "PEK"), ("CTU", "KMG")]):
        s.run("fare.%d" % i, ["fare", a, b])
    for i, query in enumerate(["北京,上海,0", "上海,北京,1", "广州,,0", ",成都,2", "北京,北京,0", "nowhere,上海,0"]):
        page = os.path.join(s.tmp, "timetable%d.html" % i)
        s.run("timetable.%d" % i, ["timetable", query, "--out", page])
        s.keep_file("timetable.%d.html" % i, page)
    s.run("render", ["render", "--record", RECORD])
    s.keep_pages("render")
    usage = [["bogus"], ["search", "--bogus"], ["parse"], ["parse", "--site", "不存在", "--page", RECORD],
             ["search", "--dep-city", "北京"], ["search", "--dep-city", "北京", "--arr-city", "上海", "--date",
                                                "2026-02-30"],
             ["search", "--dep-city", "北京", "--arr-city", "北京", "--date", DATE],
             ["search", "--dep-city", "北京", "--arr-city", "上海", "--date", DATE, "--days", "40"],
             ["search", "--dep-city", "北京", "--arr-city", "上海", "--date", "2001-01-01"],
             ["render", "--record", "/nonexistent.json"], ["history", "--format", "xml"],
             ["watch", "add", "--dep-city", "北京"], ["watch", "remove", "x"]]
    for i, args in enumerate(usage):
        s.run("usage.%d" % i, args)


def online(s):
    manifest = os.path.join(s.tmp, "manifest.json")
    sim = subprocess.Popen([os.path.join(s.app, "farewise-sites"), "--base-port", "0", "--manifest", manifest],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(400):
            if os.path.exists(manifest):
                break
            time.sleep(0.05)
        settings = json.load(open(manifest, encoding="utf-8"))["settings"]
        settings_file = os.path.join(s.tmp, "sim.settings")
        with open(settings_file, "w", encoding="utf-8") as f:
            f.writelines("%s=%s\n" % kv for kv in settings.items())
        env = dict(s.env, FAREWISE_SETTINGS=settings_file)
        route = ["--dep-city", "北京", "--arr-city", "上海", "--dep-code", "PEK", "--arr-code", "SHA"]
        for fmt in ("json", "table", "csv"):
            s.run("search." + fmt, ["search"] + route + ["--date", DATE, "--format", fmt], env=env,
                  sort_offers=True)
        s.keep_pages("search", rows_in_any_order=True)
        s.run("search.days", ["search"] + route + ["--date", DATE, "--days", "3", "--sites", "携程&艺龙&"], env=env,
              sort_offers=True)
        s.run("search.return", ["search"] + route + ["--date", DATE, "--return-date",
                                                     (datetime.date.fromisoformat(DATE)
                                                      + datetime.timedelta(days=3)).isoformat(),
                                                     "--sites", "春秋航空&上海航空&"], env=env, sort_offers=True)
        for name, args in [("json", []), ("table", ["--format", "table"]), ("csv", ["--format", "csv"]),
                           ("offers", ["--offers"]), ("route", ["--dep-code", "PEK", "--arr-code", "SHA"])]:
            s.run("history." + name, ["history"] + args, env=env, sort_offers=True)
        s.run("watch.add", ["watch", "add"] + route + ["--date", DATE, "--sites", "携程&", "--below", "900"], env=env)
        s.run("watch.list", ["watch", "list"], env=env)
        s.run("watch.list.table", ["watch", "list", "--format", "table"], env=env)
    finally:
        sim.terminate()
        sim.wait(timeout=30)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: cli_snapshot.py BIN_DIR OUT_DIR")
    out = sys.argv[2]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    with tempfile.TemporaryDirectory() as tmp:
        s = Snapshot(sys.argv[1], out, tmp)
        offline(s)
        online(s)
    print("%d outputs in %s" % (len(os.listdir(out)), out))


if __name__ == "__main__":
    main()
