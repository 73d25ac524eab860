#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Rewrites a UTF-8 C++ source so that clang, which has no GBK execution
# character set, compiles it to the bytes gcc gives with -fexec-charset=GBK.
# Every non-ASCII character of an ordinary narrow literal becomes octal escapes
# of its GBK bytes (octal, because a GBK trail byte may be a backslash and a hex
# escape would swallow a following digit); a raw literal gets the GBK bytes as
# they are. u8, u, U and L literals, comments and everything else stay as written.
#
# usage: transcode_gbk.py INPUT OUTPUT   (OUTPUT is left alone when unchanged)
import os
import sys

PREFIXES = {"", "u8", "u", "U", "L"}


def gbk_escaped(text):
    out = []
    for ch in text:
        if ord(ch) < 0x80:
            out.append(ch)
        else:
            out.extend("\\%03o" % b for b in ch.encode("gbk"))
    return "".join(out)


def transcode(src):
    out = []
    i, n = 0, len(src)
    while i < n:
        c = src[i]
        if src.startswith("//", i):
            j = src.find("\n", i)
            j = n if j < 0 else j
            out.append(src[i:j].encode())
            i = j
        elif src.startswith("/*", i):
            j = src.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(src[i:j].encode())
            i = j
        elif c.isalpha() or c == "_" or c.isdigit():
            # An identifier or a number (digit separators included), and a
            # literal when it is an encoding prefix right before a quote.
            j = i
            while j < n and (src[j].isalnum() or src[j] == "_" or
                             (c.isdigit() and src[j] == "'" and j + 1 < n and src[j + 1].isalnum())):
                j += 1
            word = src[i:j]
            if j < n and src[j] in "\"'" and not c.isdigit():
                raw = word.endswith("R") and src[j] == '"'
                prefix = word[:-1] if raw else word
                if prefix in PREFIXES:
                    out.append(word.encode())
                    i = literal(src, j, raw, prefix == "", out)
                    continue
            out.append(word.encode())
            i = j
        elif c in "\"'":
            i = literal(src, i, False, True, out)
        else:
            out.append(c.encode())
            i += 1
    return b"".join(out)


def literal(src, i, raw, narrow, out):
    """Copies the literal starting at the quote src[i]; returns the index after it."""
    quote = src[i]
    if raw:
        open_paren = src.index("(", i)
        delimiter = ")" + src[i + 1:open_paren] + '"'
        end = src.index(delimiter, open_paren) + len(delimiter)
        body = src[i:end]
        out.append(body.encode("gbk" if narrow else "utf-8"))
        return end
    j = i + 1
    while src[j] != quote:
        j += 2 if src[j] == "\\" else 1
    body = src[i:j + 1]
    out.append((gbk_escaped(body) if narrow else body).encode("utf-8"))
    return j + 1


def main():
    source, target = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as f:
        data = transcode(f.read())
    write_if_changed(target, data)


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
