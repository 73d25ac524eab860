#!/usr/bin/env python3
"""Checks the timetable and full-fare data sets against their published
figures and telling lines, and that the two files agree with each other.

    python3 records/data/check_data.py [DATA_DIR]

Prints the figures it finds; exits 1 if any differs from what the program's
users have been told the data holds.

Lines are read the way the program loads them: cut at LF, a final piece
without LF is no line, the CR before the LF belongs to no field, and an
empty first or last field is dropped when splitting at commas.
"""

import math
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True
# Only the public facts of the generator are used here (airport table and
# positions); every count below is recomputed from the files themselves.
from make_data import CLOSED, COORD, OPENED, SECOND_AIRPORT_OF, today_city_table  # noqa: E402

CITY_TABLE = today_city_table()
for _row in OPENED:
    COORD[_row["code"]] = _row["coord"]
CLOSED_CODES = {row["code"] for row in CLOSED}
CITY_TABLE_CPP = os.path.join(HERE, os.pardir, "city_table.cpp")
# The first table's figures (its users were told them), and what the airports
# opened and closed since added: the new airports' rotations, and the closed
# airports' flights moved to the airports that took them over.
NEW_LINES = 134
NEW_FLIGHTS = 134

AIRLINES = {
    "春秋航空": "9C", "上海航空": "FM", "吉祥航空": "HO", "南方航空": "CZ",
    "东方航空": "MU", "山东航空": "SC", "中国国航": "CA", "四川航空": "3U",
    "深圳航空": "ZH", "厦门航空": "MF", "海南航空": "HU", "天津航空": "GS",
    "金鹿航空": "JD", "西部航空": "PN", "祥鹏航空": "8L", "奥凯航空": "BK",
    "鲲鹏航空": "VD", "鹰联航空": "EU", "华夏航空": "G5",
}
AIRCRAFT = ("738 320 JET 733 319 737 73G 321 ERJ CR2 EMB M90 190 757 CRJ D38 333 734 "
            "E90 340 330 AB6 763 736 AT7 767 73A 739 CR7 332 772 77A MA6 LCH 777 73W "
            "73C 735 744 300 32M 77B 74E 346").split()
WIDE = {"333", "340", "330", "AB6", "763", "767", "332", "772", "77A", "777",
        "744", "300", "77B", "74E", "346"}
FIRST_FLIGHT = "MU5431,东方航空,上海虹桥机场,15:20,贵阳龙洞堡机场,17:50,12...67,M90"
LAST_FLIGHT = "9C8890,春秋航空,南宁吴圩机场,08:55,三亚凤凰机场,10:10,隔3日班,320"
LOST_COMMA = "CZ3300,南方航空,邯郸机场 19:10,广州白云机场,21:25,1.3.5..,319"

failures = []


def expect(what, got, want):
    ok = got == want
    print("%-58s %s%s" % (what, got, "" if ok else "   <-- expected %s" % (want,)))
    if not ok:
        failures.append(what)


def require(what, cond, detail=""):
    print("%-58s %s%s" % (what, "yes" if cond else "NO", ("  " + detail) if detail and not cond else ""))
    if not cond:
        failures.append(what)


def raw_lines(data):
    """Lines as the program cuts them, without their CR LF."""
    pieces = data.split(b"\n")
    lines = pieces[:-1]
    require("  every line ends in CR LF, the last one too",
            pieces[-1] == b"" and all(l.endswith(b"\r") for l in lines)
            and all(b"\r" not in l[:-1] for l in lines))
    return [l[:-1] if l.endswith(b"\r") else l for l in lines]


def fields(line):
    parts = line.split(",")
    if parts and parts[0] == "":
        parts = parts[1:]
    if parts and parts[-1] == "":
        parts = parts[:-1]
    return parts


def distance_km(a, b):
    (la1, lo1), (la2, lo2) = COORD[a], COORD[b]
    p1, p2 = math.radians(la1), math.radians(la2)
    h = (math.sin((p2 - p1) / 2) ** 2
         + math.cos(p1) * math.cos(p2) * math.sin(math.radians(lo2 - lo1) / 2) ** 2)
    return 2 * 6371.0 * math.asin(math.sqrt(h))


def minutes(t):
    return int(t[:2]) * 60 + int(t[3:])


def check_timetable(path):
    print("== %s" % os.path.basename(path))
    lines = [l.decode("gbk") for l in raw_lines(open(path, "rb").read())]
    expect("lines", len(lines), 10999 + NEW_LINES)
    rows = [fields(l) for l in lines]
    loaded = [r for r in rows if len(r) >= 8]
    short = [l for l, r in zip(lines, rows) if len(r) < 8]
    expect("lines with eight fields (loaded)", len(loaded), 10997 + NEW_LINES)
    expect("lines with seven fields (skipped)", sorted(len(fields(l)) for l in short), [7, 7])
    require("  each skipped line lost the comma before the departure time",
            all(re.fullmatch(r"\S+机场 \d\d:\d\d", fields(l)[2]) for l in short))
    require("  CZ3300's lost-comma line is present", LOST_COMMA in short)
    expect("first line", lines[0], FIRST_FLIGHT)
    expect("last line", lines[-1], LAST_FLIGHT)
    require("no line has more than eight fields", all(len(r) <= 8 for r in rows))

    numbers = {}
    for r in loaded:
        numbers.setdefault(r[0], []).append(r[7])
    expect("distinct flight numbers", len(numbers), 5859 + NEW_FLIGHTS)
    expect("flight numbers with more than one aircraft type",
           sum(1 for v in numbers.values() if len(set(v)) > 1), 706)
    expect("aircraft of MU5431's first line", numbers["MU5431"][0], "M90")
    require("  MU5431 also flies another type later", len(set(numbers["MU5431"])) > 1)
    require("CZ3300 is on no loaded line", "CZ3300" not in numbers)

    table_names = {row[2] for row in CITY_TABLE}
    code_of = {row[2]: row[0] for row in CITY_TABLE}
    code_of["长沙黄花机场"] = "CSX"
    airports = sorted({r[2] for r in loaded} | {r[4] for r in loaded})
    expect("distinct airport names", len(airports), 131 - len(CLOSED) + len(OPENED))
    closed_names = {row[2] for row in CITY_TABLE if row[0] in CLOSED_CODES}
    require("  no line uses a closed airport", not closed_names & set(airports))
    require("  every new airport has flights", all(row["airport"] in airports for row in OPENED))
    require("  长沙黄花机场 spelled as the source does", "长沙黄花机场" in airports
            and "长沙黃花机场" not in airports)
    odd = [a for a in airports if a not in table_names and a != "长沙黄花机场"]
    require("  every other name is a city-table airport name", not odd, " ".join(odd))
    expect("airlines", sorted(set(r[1] for r in loaded)), sorted(AIRLINES))
    bad_prefix = sorted({r[0] for r in loaded if not re.fullmatch(AIRLINES.get(r[1], "?") + r"\d{4}", r[0])})
    require("  flight numbers carry their airline's code", not bad_prefix, " ".join(bad_prefix[:5]))
    types = {r[7] for r in loaded}
    expect("aircraft codes", sorted(types), sorted(AIRCRAFT))
    counts = {}
    for r in loaded:
        counts[r[6]] = counts.get(r[6], 0) + 1
    expect("lines flying 隔天班", counts.get("隔天班", 0), 2)
    expect("lines flying 隔3日班", counts.get("隔3日班", 0), 18)
    masks_ok = all(
        d in ("隔天班", "隔3日班") or (len(d) == 7 and d != "......." and all(
            c == "." or c == str(i + 1) for i, c in enumerate(d)))
        for d in counts)
    require("every other day field is a seven-day mask", masks_ok)
    require("times are HH:MM", all(re.fullmatch(r"([01]\d|2[0-3]):[0-5]\d", t)
                                   for r in loaded for t in (r[3], r[5])))
    require("no flight departs and arrives at the same airport",
            all(r[2] != r[4] for r in loaded))

    # Flight times follow the distance: legs take about d/750 h + 30 min.
    off = 0
    for r in loaded:
        block = (minutes(r[5]) - minutes(r[3])) % (24 * 60)
        model = distance_km(code_of[r[2]], code_of[r[4]]) / 750.0 * 60 + 30
        if block + 5 < model:
            off += 1
    require("no line is faster than distance allows", off == 0, "%d too fast" % off)
    wide_thin = sum(1 for r in loaded if r[7] in WIDE
                    and distance_km(code_of[r[2]], code_of[r[4]]) < 700)
    require("no widebody on a hop under 700 km", wide_thin == 0, "%d lines" % wide_thin)

    # What a traveller's Beijing-Shanghai search finds.
    bj_sh = [r for r in loaded if r[2].startswith("北京") and r[4].startswith("上海")]
    companies = []
    for r in bj_sh:
        if r[1] not in companies:
            companies.append(r[1])
    print("%-58s %s" % ("北京-上海 airlines", "&".join(companies) + "&"))
    require("  the big Beijing-Shanghai carriers are all there",
            {"东方航空", "中国国航", "上海航空", "南方航空", "海南航空", "吉祥航空"} <= set(companies))
    require("  flights land at both 上海虹桥机场 and 上海浦东机场",
            {"上海虹桥机场", "上海浦东机场"} <= {r[4] for r in bj_sh})
    return loaded, code_of


def check_fares(path, flown):
    print("== %s" % os.path.basename(path))
    data = open(path, "rb").read()
    require("  plain ASCII", all(b < 0x80 for b in data))
    lines = [l.decode("ascii") for l in raw_lines(data)]
    expect("lines", len(lines), 1888)
    all_parts = [l.split(",") for l in lines]
    published = [p for p in all_parts if len(p) == 3]
    derived = [p for p in all_parts if len(p) == 4 and p[3] == "derived"]
    expect("published lines (three fields)", len(published), 1610)
    require("  then only derived lines (a fourth field \"derived\")",
            all(len(p) == 3 for p in all_parts[:1610]) and len(derived) == len(all_parts) - 1610)
    main_of = dict(SECOND_AIRPORT_OF)
    pub = {(p[0], p[1]): p[2] for p in published}
    require("  each derived line names a new airport and carries its city pair's fare",
            all((p[0] in main_of or p[1] in main_of)
                and pub.get((main_of.get(p[0], p[0]), main_of.get(p[1], p[1]))) == p[2] for p in derived))
    require("  no derived line names a closed airport", not any(c in CLOSED_CODES for p in derived for c in p[:2]))
    parts = [p[:3] for p in all_parts]
    codes = sorted({c for p in parts for c in p[:2]})
    table_codes = {row[0] for row in CITY_TABLE}
    # The published lines of closed airports stay: they are what was filed.
    expect("distinct airport codes", len(codes), 133 + len(OPENED))
    require("  all are city-table codes", set(codes) <= table_codes)
    require("  PVG is on no line", "PVG" not in codes)
    fare = {}
    repeats = 0
    for a, b, f in parts:
        repeats += (a, b) in fare or a == b
        fare[(a, b)] = f
    require("no route listed twice, none to its own airport", repeats == 0)
    values = [int(f) for f in fare.values() if f]
    require("non-empty fares are whole yuan", all(re.fullmatch(r"[1-9]\d*", f) for f in fare.values() if f))
    expect("lowest fare", min(values), 150)
    expect("highest fare", max(values), 4140)
    expect("line 1", lines[0], "PEK,SHA,1130")
    require("  SHA,PEK,1130 is a line", "SHA,PEK,1130" in lines)
    for n, want in ((17, "PEK,DNH,1880"), (218, "CSX,HJJ,"), (403, "DNH,PEK,2820"), (722, "HJJ,CSX,550")):
        expect("line %d" % n, lines[n - 1], want)

    no_reverse = [k for k in fare if (k[1], k[0]) not in fare]
    # Derived lines copy their city pair's: 10 one-way lines, 4 routes that differ.
    expect("lines without a reverse line", len(no_reverse), 164 + 10)
    require("  the derived ones mirror a published line's", all(
        (main_of.get(k[0], k[0]), main_of.get(k[1], k[1])) in no_reverse for k in no_reverse if k not in pub))
    both = [k for k in fare if (k[1], k[0]) in fare and k < (k[1], k[0])]
    differ = [k for k in both if fare[k] and fare[(k[1], k[0])] and fare[k] != fare[(k[1], k[0])]]
    expect("routes whose two fares differ (both given)", len(differ), 21 + 4)
    text_differ = [k for k in both if fare[k] != fare[(k[1], k[0])]]
    expect("routes whose two fare texts differ (empty counts)", len(text_differ), 29 + 4)
    empty = [k for k, f in fare.items() if not f]
    expect("lines with an empty fare", len(empty), 8)
    require("  each has its reverse line, with a fare",
            all(fare.get((k[1], k[0])) for k in empty))

    # The lookup the program makes: first line either way round, "0" if none.
    loaded = [(p[0], p[1], p[2]) for l, p in zip(lines, parts) if len(fields(l)) >= 3]

    def find(a, b):
        for d, r, f in loaded:
            if (d, r) == (a, b) or (d, r) == (b, a):
                return f
        return "0"
    expect("fare lookup PEK-SHA / SHA-PEK", (find("PEK", "SHA"), find("SHA", "PEK")), ("1130", "1130"))
    expect("fare lookup PEK-DNH / DNH-PEK", (find("PEK", "DNH"), find("DNH", "PEK")), ("1880", "1880"))
    expect("fare lookup CSX-HJJ", find("CSX", "HJJ"), "550")
    expect("fare lookup PVG-PEK", find("PVG", "PEK"), "0")
    expect("fare lookup PKX-SHA / TFU-PKX", (find("PKX", "SHA"), find("TFU", "PKX")),
           (find("PEK", "SHA"), find("CTU", "PEK")))

    # Both files tell of the same network.
    flown_codes = {c for k in flown for c in k}
    unflown = sorted("%s-%s" % k for k in both + no_reverse
                     if k[0] in flown_codes and k[1] in flown_codes
                     and frozenset(k) not in flown)
    require("every fare route between timetable airports is flown", not unflown,
            " ".join(unflown[:8]))
    busiest = sorted(flown, key=lambda k: -flown[k])[:40]
    missing = [k for k in busiest if not any(frozenset((a, b)) == k for a, b in fare)]
    require("the 40 busiest timetable routes all have a fare", not missing,
            " ".join("-".join(sorted(k)) for k in missing))
    same = [k for k in both if fare[k] and fare[k] == fare[(k[1], k[0])]]
    per_km = sorted(int(fare[k]) / distance_km(*k) for k in same if distance_km(*k) > 800)
    print("%-58s %.2f / %.2f / %.2f" % ("yuan per km beyond 800 km (low / median / high)",
                                        per_km[0], per_km[len(per_km) // 2], per_km[-1]))


def check_city_table():
    """The program's own city table holds the generator's rows, in its order,
    the closed airports with the day they closed."""
    print("== city_table.cpp")
    text = open(CITY_TABLE_CPP, encoding="utf-8").read()
    rows = re.findall(r'\{ "([A-Z]{3})", "([^"]+)", "([^"]+)", "([a-z]+)"(?:, "([0-9-]+)")? \}', text)
    expect("rows", len(rows), len(CITY_TABLE))
    require("  codes, cities and airport names as the generator has them, in its order",
            [r[:3] for r in rows] == [tuple(r) for r in CITY_TABLE])
    closed = {r[0]: r[4] for r in rows if r[4]}
    expect("closed airports", closed, {row["code"]: row["closed"] for row in CLOSED})


def main(argv):
    folder = argv[1] if len(argv) > 1 else HERE
    loaded, code_of = check_timetable(os.path.join(folder, "timetable.txt"))
    flown = {}
    for r in loaded:
        a, b = code_of[r[2]], code_of[r[4]]
        a, b = ("SHA" if a == "PVG" else a), ("SHA" if b == "PVG" else b)
        a, b = SECOND_AIRPORT_OF.get(a, a), SECOND_AIRPORT_OF.get(b, b)
        if a != b:
            k = frozenset((a, b))
            flown[k] = flown.get(k, 0) + 1
    check_fares(os.path.join(folder, "fullprice.txt"), flown)
    check_city_table()
    if failures:
        print("\n%d check(s) failed: %s" % (len(failures), "; ".join(failures)))
        return 1
    print("\nall checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
