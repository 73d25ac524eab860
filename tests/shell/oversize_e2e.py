#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Sites that answer what no site should: a page of 80 MB (over the 64 MB cap,
# with its size announced and without), a megabyte of random bytes, and the
# simulator's own noise. Each fails with its own detail instead of holding a
# worker until the time-out.
# Usage: oversize_e2e.py BIN_DIR
import datetime
import http.server
import json
import os
import random
import shutil
import socketserver
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from e2e import BEIJING_SHANGHAI, Simulator, check, finish  # noqa: E402

bin_dir = sys.argv[1]
date = (datetime.date.today() + datetime.timedelta(days=7)).isoformat()

HUGE_BYTES = 80 << 20
ROW = b"<tr><td>MU5101</td><td>08:00</td><td>10:10</td><td>680</td></tr>\n"
NOISE = random.Random(39).randbytes(1 << 20)


class Answer(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    kind = "huge"  # set per server: "huge", "huge-chunked" or "noise"

    def log_message(self, *args):
        pass

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=GBK")
        try:
            if self.kind == "noise":
                self.send_header("Content-Length", str(len(NOISE)))
                self.end_headers()
                self.wfile.write(NOISE)
                return
            head = b"<html><head><title>flights</title></head><body><table>\n"
            rows = (HUGE_BYTES - len(head)) // len(ROW) + 1
            if self.kind == "huge":
                self.send_header("Content-Length", str(len(head) + rows * len(ROW)))
                self.end_headers()
                self.wfile.write(head)
                for _ in range(0, rows, 1000):
                    self.wfile.write(ROW * 1000)
            else:
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                for piece in [head] + [ROW * 1000] * (rows // 1000 + 1):
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.write(b"0\r\n\r\n")
        except (BrokenPipeError, ConnectionResetError):
            pass  # the program stopped reading, as it should

    do_GET = answer
    do_POST = answer


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def serve(kind):
    handler = type("Answer_" + kind.replace("-", "_"), (Answer,), {"kind": kind})
    server = Server(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


# site -> (what its host answers, the state and detail it must end with)
CASES = {
    "春秋航空": ("huge", "failed", "page larger than 64 MB", "page_too_large"),
    "携程": ("huge-chunked", "failed", "page larger than 64 MB", "page_too_large"),
    "东方航空": ("noise", "failed", "unreadable reply", "unreadable_reply"),
    "西部航空": ("huge", "failed", "reply larger than 64 MB", "reply_too_large"),
}
SLUGS = {"春秋航空": "spring", "携程": "ctrip", "东方航空": "eastern", "西部航空": "west"}

with tempfile.TemporaryDirectory() as tmp:
    programs = os.path.join(tmp, "bin")
    shutil.copytree(bin_dir, programs, symlinks=True)
    servers = {site: serve(kind) for site, (kind, _, _, _) in CASES.items()}
    hosts = []
    for site, server in servers.items():
        hosts += ["--set", "%s.search_host=127.0.0.1:%d" % (SLUGS[site], server.server_address[1])]
    with Simulator(programs, tmp, "sites", ["--garbage", "上海航空"]) as simulator:
        sites = "".join(site + "&" for site in list(CASES) + ["上海航空", "吉祥航空"])
        run = subprocess.run([os.path.join(programs, "farewise-cli"), "--app-dir", os.path.join(tmp, "app")]
                             + hosts + ["search"] + BEIJING_SHANGHAI + ["--date", date, "--sites", sites],
                             env=simulator.env(), capture_output=True, text=True, timeout=300)
        records = json.loads(run.stdout)["records"] if run.stdout.startswith("{") else []
        check(len(records) == 1, "exit %d, no record: %s" % (run.returncode, run.stderr[-800:]))
        outcomes = records[0]["siteOutcomes"] if records else {}
        expected = {site: case[1:] for site, case in CASES.items()}
        expected["上海航空"] = ("failed", "unreadable reply", "unreadable_reply")
        for site, want in expected.items():
            got = outcomes.get(site, {})
            check((got.get("state"), got.get("detail"), got.get("reason")) == want,
                  "%s ended %s, expected %s" % (site, got, want))
        healthy = outcomes.get("吉祥航空", {})
        check(healthy.get("state") == "offers", "吉祥航空 beside them ended %s" % healthy)
    for server in servers.values():
        server.shutdown()

finish()
