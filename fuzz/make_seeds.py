#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the seed inputs of every fuzz target, mostly from the parsers' saved
# pages and replies (tests/parsers/fixtures), into SEEDS/<target>/.
#
# usage: make_seeds.py FIXTURES SEEDS
import io
import json
import random
import re
import shutil
import sys
import zipfile
from pathlib import Path

# Fixture folders (the registry's slugs) in the order of its rows, which the
# parser table follows: the site parsers' target picks the site by the input's
# first byte.
REGISTRY = Path(__file__).resolve().parent.parent / "platform" / "site_registry.def"
SITE_FOLDERS = re.findall(r'^SITE\("[^"]+",\s*"([a-z]+)"', REGISTRY.read_text(encoding="utf-8"), re.M)
# Departure codes of the target's routes, in its order (fuzz_site_parsers.cpp).
ROUTES = ["PEK", "CAN", "TSN", "CKG"]


def fixture_inputs(fixtures, folder):
    return sorted(p for p in (fixtures / folder).glob("*") if p.suffix in (".html", ".reply"))


def route_of(page):
    request = page.with_suffix(".request.json")
    if request.exists():
        return ROUTES.index(json.loads(request.read_text(encoding="utf-8")).get("depCode", "PEK"))
    return 0


def update_archive():
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("data/", "")
        z.writestr("data/index.html", "<html><body>更新</body></html>\n" * 4)
        z.writestr("Farewise", b"\x7fELF" + bytes(range(64)))
        info = zipfile.ZipInfo("Update.new")
        info.external_attr = 0o755 << 16
        z.writestr(info, "#!/bin/sh\n", zipfile.ZIP_STORED)
    return data.getvalue()


HTTP_HEADS = [
    "HTTP/1.1 200 OK\r\nContent-Length: 4096\r\nLast-Modified: Wed, 15 Jul 2009 12:34:56 GMT\r\n"
    "Accept-Ranges: bytes\r\n",
    "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 100-4095/4096\r\nContent-Length: 3996\r\n",
    "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:18900/update/update.zip\r\n",
    "HTTP/1.0 301 Moved\r\nLocation: ../other/update.zip\r\n",
    "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 5\r\n",
]

SETTINGS = (
    "# sites of the simulator\n"
    "spring.search_host=127.0.0.1:18901\n"
    "home_site=http://127.0.0.1:18900/\n"
    "\n"
    "  xiamen.home_host = 127.0.0.1:18911 \r\n"
)


def hostile_text_pages():
    """Pages of text GBK cannot hold: a cell of 300,000 U+FFFD, and a
    megabyte of random bytes as a site that answers noise sends it."""
    cell = "\ufffd" * 300000
    replacement = f"<html><body><table><tr><td>{cell}</td></tr></table></body></html>".encode("utf-8")
    noise = random.Random(39).randbytes(1 << 20)
    return [("replacement_chars.html", replacement), ("random_bytes.html", noise)]


def main():
    fixtures, seeds = Path(sys.argv[1]), Path(sys.argv[2])
    shutil.rmtree(seeds, ignore_errors=True)

    def seed(target, name, data):
        folder = seeds / target
        folder.mkdir(parents=True, exist_ok=True)
        (folder / name).write_bytes(data if isinstance(data, bytes) else data.encode("utf-8"))

    for index, folder in enumerate(SITE_FOLDERS):
        for page in fixture_inputs(fixtures, folder):
            data = page.read_bytes()
            name = f"{folder}_{page.name}"
            seed("fuzz_site_parsers", name, bytes([index, route_of(page)]) + data)
            if page.suffix == ".html":
                seed("fuzz_html_document", name, data)
            else:
                seed("fuzz_reply_text", name, b"\x03" + data)
                if data.lstrip().startswith(b"<?xml"):
                    seed("fuzz_xml_reply", name, data)
            expected = page.with_suffix(".expected.json")
            offers = json.loads(expected.read_text(encoding="utf-8"))["offers"] if expected.exists() else []
            if offers:
                record = {"depCode": offers[0]["depCode"], "arrCode": offers[0]["arrCode"],
                          "date": offers[0]["date"], "fullPrice": "1130", "offers": offers}
                seed("fuzz_render_record", name + ".json", json.dumps(record, ensure_ascii=False, indent=1))

    for name, data in hostile_text_pages():
        seed("fuzz_html_document", name, data)
        seed("fuzz_reply_text", name, b"\x03" + data)
        # A browser site's page and a direct site's reply: the text is read the same way by all.
        for folder in ("spring", "southern"):
            index = SITE_FOLDERS.index(folder)
            seed("fuzz_site_parsers", f"{folder}_{name}", bytes([index, 0]) + data)

    seed("fuzz_zip_extract", "update.zip", update_archive())
    # Byte 0: the reader's ring size; byte 1: how much it is asked for at a time.
    for i, head in enumerate(HTTP_HEADS):
        seed("fuzz_http_response", f"head{i}", bytes([16 + i, 7 * i]) + (head + "\r\n" + "PK\3\4" * 8).encode())
    seed("fuzz_settings_file", "settings", SETTINGS)


if __name__ == "__main__":
    main()
