# SPDX-License-Identifier: GPL-3.0-or-later
# Writes an archive the way Python's zipfile does, for the extraction tests:
#   make_python_zip.py OUT.zip
import sys
import zipfile

with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    folder = zipfile.ZipInfo("bin/", date_time=(2011, 2, 3, 4, 5, 6))
    folder.external_attr = (0o40755 << 16) | 0x10
    z.writestr(folder, b"")

    tool = zipfile.ZipInfo("bin/tool.sh", date_time=(2011, 2, 3, 4, 5, 6))
    tool.external_attr = 0o100755 << 16
    z.writestr(tool, b"#!/bin/sh\necho tool\n")

    frozen = zipfile.ZipInfo("readme.txt", date_time=(2012, 12, 24, 18, 30, 0))
    frozen.external_attr = 0o100444 << 16
    z.writestr(frozen, b"read me")

    # Names a hostile archive could carry.
    z.writestr("../escape.txt", b"climbed")
    z.writestr("/abs/root.txt", b"absolute")
    z.writestr("a/..\\..", b"a name that is only a climb")

    link = zipfile.ZipInfo("link-to-passwd")
    link.create_system = 3
    link.external_attr = 0o120777 << 16
    z.writestr(link, b"/etc/passwd")
