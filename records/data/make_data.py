#!/usr/bin/env python3
"""Builds the timetable and full-fare data sets compiled into Farewise.

    python3 records/data/make_data.py [OUTPUT_DIR]

Writes timetable.txt (GBK, CR LF) and fullprice.txt (ASCII, CR LF) next to
this script, or into OUTPUT_DIR.  The output depends on nothing but this file:
every random choice comes from one fixed-seed generator and no set or dict is
iterated in hash order, so two runs give the same bytes on any machine.

What is real: airport positions, airline codes and home bases, the aircraft
each airline flew, and therefore distances, block times and the shape of the
network.  What is invented: the individual schedules, frequencies and fares.
"""

import math
import os
import random
import sys

SEED = 20090316

# ---------------------------------------------------------------------------
# Airports.  Rows in the order of the program's city table (code, city,
# airport name as that table writes it); the order drives the fare file's
# layout.
# ---------------------------------------------------------------------------
CITY_TABLE = [
    ("PEK", "北京", "北京首都机场"), ("SHA", "上海", "上海虹桥机场"),
    ("PVG", "上海", "上海浦东机场"), ("AKU", "阿克苏", "阿克苏机场"),
    ("AAT", "阿勒泰", "阿勒泰机场"), ("AKA", "安康", "安康五里铺机场"),
    ("AQG", "安庆", "安庆天柱山机场"), ("AVA", "安顺", "安顺黄果树机场"),
    ("AOG", "鞍山", "鞍山机场"), ("AEB", "百色", "百色机场"),
    ("BSD", "保山", "保山云瑞机场"), ("BAV", "包头", "包头二里半机场"),
    ("BHY", "北海", "北海福城机场"), ("NAY", "北京南苑", "北京南苑机场"),
    ("CGQ", "长春", "长春龙嘉机场"), ("NBS", "长白山", "长白山机场"),
    ("CIH", "长治", "长治王村机场"), ("CSX", "长沙", "长沙黃花机场"),
    ("CGD", "常德", "常德机场"), ("BPX", "昌都", "昌都马草机场"),
    ("CHG", "朝阳", "朝阳机场"), ("CTU", "成都", "成都双流机场"),
    ("CIF", "赤峰", "赤峰土城子机场"), ("CKG", "重庆", "重庆江北机场"),
    ("CZX", "常州", "常州奔牛机场"), ("DAX", "达川", "达川河市坝机场"),
    ("DLC", "大连", "大连周水子机场"), ("DLU", "大理", "大理荒草坝机场"),
    ("DAT", "大同", "大同机场"), ("DDG", "丹东", "丹东浪头机场"),
    ("LUM", "德宏", "德宏潞西芒市机场"), ("DIG", "迪庆", "迪庆中甸机场"),
    ("DOY", "东营", "东营机场"), ("DNH", "敦煌", "敦煌机场"),
    ("ENH", "恩施", "恩施许家坪机场"), ("DSN", "鄂尔多斯", "鄂尔多斯机场"),
    ("FOC", "福州", "福州长乐机场"), ("FUG", "阜阳", "阜阳关西机场"),
    ("KOW", "赣州", "赣州黄金机场"), ("GOQ", "格尔木", "格尔木机场"),
    ("KWL", "桂林", "桂林两江机场"), ("KWE", "贵阳", "贵阳龙洞堡机场"),
    ("CAN", "广州", "广州白云机场"), ("HLD", "海拉尔", "海拉尔东山机场"),
    ("HDG", "邯郸", "邯郸机场"), ("HGH", "杭州", "杭州萧山机场"),
    ("HZG", "汉中", "汉中西关机场"), ("HAK", "海口", "海口美兰机场"),
    ("HRB", "哈尔滨", "哈尔滨太平机场"), ("HFE", "合肥", "合肥骆岗机场"),
    ("HEK", "黑河", "黑河机场"), ("HTN", "和田", "和田机场"),
    ("HET", "呼和浩特", "呼和浩特白塔机场"), ("HJJ", "怀化", "怀化芷江机场"),
    ("TXN", "黄山", "黄山屯溪机场"), ("JMU", "佳木斯", "佳木斯东郊机场"),
    ("JGN", "嘉裕关", "嘉裕关机场"), ("JIL", "吉林", "吉林机场"),
    ("TNA", "济南", "济南遥墙机场"), ("JNG", "济宁", "济宁机场"),
    ("CJU", "济州", "济州机场"), ("JDZ", "景德镇", "景德镇罗家机场"),
    ("JJN", "晋江", "泉州晋江机场"), ("JGS", "井冈山", "井冈山机场"),
    ("JNZ", "锦州", "锦州机场"), ("JIU", "九江", "九江机场"),
    ("JZH", "九寨沟", "九寨沟黄龙机场"), ("KHG", "喀什", "喀什机场"),
    ("KCA", "库车", "库车机场"), ("KRL", "库尔勒", "库尔勒机场"),
    ("KMG", "昆明", "昆明巫家坝机场"), ("LHW", "兰州", "兰州中川机场"),
    ("LXA", "拉萨", "拉萨贡嘎机场"), ("LYG", "连云港", "连云港白塔埠机场"),
    ("LCX", "连城", "连城机场"), ("LJG", "丽江", "丽江三义机场"),
    ("LYI", "临沂", "临沂机场"), ("LZY", "林芝", "林芝机场"),
    ("HZH", "黎平", "黎平机场"), ("LZH", "柳州", "柳州白莲机场"),
    ("LYA", "洛阳", "洛阳北郊机场"), ("LZO", "泸州", "泸州蓝田机场"),
    ("NZH", "满洲里", "满洲里西郊机场"), ("MXZ", "梅县", "梅县机场"),
    ("MIG", "绵阳", "绵阳南郊机场"), ("MDG", "牡丹江", "牡丹江海浪机场"),
    ("KHN", "南昌", "南昌昌北机场"), ("NKG", "南京", "南京禄口机场"),
    ("NNG", "南宁", "南宁吴圩机场"), ("NNY", "南阳", "南阳姜营机场"),
    ("NAO", "南充", "南充高坪机场"), ("NTG", "南通", "南通兴东机场"),
    ("NGB", "宁波", "宁波栎社机场"), ("PZI", "攀枝花", "攀枝花保安营机场"),
    ("TAO", "青岛", "青岛流亭机场"), ("IQN", "庆阳", "庆阳机场"),
    ("SHP", "秦皇岛", "秦皇岛机场"), ("CJJ", "清州", "清州机场"),
    ("NDG", "齐齐哈尔", "齐齐哈尔三家子机场"), ("JUZ", "衢州", "衢州机场"),
    ("SYX", "三亚", "三亚凤凰机场"), ("SYM", "思茅", "思茅机场"),
    ("SHE", "沈阳", "沈阳桃仙机场"), ("SZX", "深圳", "深圳宝安机场"),
    ("SWA", "汕头", "汕头外砂机场"), ("SJW", "石家庄", "石家庄正定机场"),
    ("TYN", "太原", "太原武宿机场"), ("HYN", "台州", "台州黄岩路桥机场"),
    ("TSN", "天津", "天津滨海机场"), ("THQ", "天水", "天水机场"),
    ("TEN", "铜仁", "铜仁大兴机场"), ("TGO", "通辽", "通辽机场"),
    ("WEF", "潍坊", "潍坊机场"), ("WEH", "威海", "威海文登机场"),
    ("WNH", "文山", "文山机场"), ("WNZ", "温州", "温州永强机场"),
    ("WUH", "武汉", "武汉天河机场"), ("HLH", "乌兰浩特", "乌兰浩特机场"),
    ("URC", "乌鲁木齐", "乌鲁木齐地窝堡机场"), ("WUA", "乌海", "乌海机场"),
    ("WUX", "无锡", "无锡硕放机场"), ("WUS", "武夷山", "武夷山机场"),
    ("WUZ", "梧州", "梧州长州岛机场"), ("WXN", "万州", "万州五桥机场"),
    ("XIY", "西安", "西安咸阳机场"), ("XIC", "西昌", "西昌青山机场"),
    ("XNN", "西宁", "西宁曹家堡机场"), ("JHG", "西双版纳", "景洪西双版纳机场"),
    ("XMN", "厦门", "厦门高崎机场"), ("XFN", "襄樊", "襄樊刘集机场"),
    ("XIL", "锡林浩特", "锡林浩特机场"), ("ACX", "兴义", "兴义机场"),
    ("XUZ", "徐州", "徐州观音机场"), ("ENY", "延安", "延安机场"),
    ("YNJ", "延吉", "延吉朝阳川机场"), ("YNZ", "盐城", "盐城南洋机场"),
    ("YNT", "烟台", "烟台莱山国际机场"), ("YIH", "宜昌", "宜昌三峡机场"),
    ("YBP", "宜宾", "宜宾菜坝机场"), ("YCU", "运城", "运城关公机场"),
    ("INC", "银川", "银川河东机场"), ("YIN", "伊宁", "伊宁机场"),
    ("YIW", "义乌", "义乌机场"), ("YUA", "元谋", "元谋机场"),
    ("UYN", "榆林", "榆林榆阳机场"), ("DYG", "张家界", "张家界荷花机场"),
    ("ZHA", "湛江", "湛江机场"), ("ZAT", "昭通", "昭通机场"),
    ("CGO", "郑州", "郑州新郑机场"), ("HSN", "舟山", "舟山普陀山机场"),
    ("ZUH", "珠海", "珠海三灶机场"),
]
TABLE_INDEX = {row[0]: i for i, row in enumerate(CITY_TABLE)}
TABLE_NAME = {row[0]: row[2] for row in CITY_TABLE}

# Approximate airport reference points (degrees north, degrees east).
COORD = {
    "PEK": (40.08, 116.58), "SHA": (31.20, 121.34), "PVG": (31.14, 121.81),
    "AKU": (41.26, 80.29), "AAT": (47.75, 88.09), "AKA": (32.71, 108.93),
    "AQG": (30.58, 117.05), "AVA": (26.26, 105.87), "AOG": (41.11, 122.85),
    "AEB": (23.72, 106.96), "BSD": (25.05, 99.17), "BAV": (40.56, 109.99),
    "BHY": (21.54, 109.29), "NAY": (39.78, 116.39), "CGQ": (43.99, 125.69),
    "NBS": (42.07, 127.60), "CIH": (36.25, 113.13), "CSX": (28.19, 113.22),
    "CGD": (28.92, 111.64), "BPX": (30.55, 97.11), "CHG": (41.54, 120.43),
    "CTU": (30.58, 103.95), "CIF": (42.24, 118.91), "CKG": (29.72, 106.64),
    "CZX": (31.92, 119.78), "DAX": (31.13, 107.43), "DLC": (38.97, 121.54),
    "DLU": (25.65, 100.32), "DAT": (40.06, 113.48), "DDG": (40.02, 124.29),
    "LUM": (24.40, 98.53), "DIG": (27.79, 99.68), "DOY": (37.51, 118.79),
    "DNH": (40.16, 94.81), "ENH": (30.32, 109.48), "DSN": (39.49, 109.86),
    "FOC": (25.93, 119.66), "FUG": (32.88, 115.73), "KOW": (25.85, 114.78),
    "GOQ": (36.40, 94.79), "KWL": (25.22, 110.04), "KWE": (26.54, 106.80),
    "CAN": (23.39, 113.30), "HLD": (49.20, 119.83), "HDG": (36.52, 114.43),
    "HGH": (30.23, 120.43), "HZG": (33.06, 107.01), "HAK": (19.93, 110.46),
    "HRB": (45.62, 126.25), "HFE": (31.78, 117.30), "HEK": (50.17, 127.31),
    "HTN": (37.04, 79.87), "HET": (40.85, 111.82), "HJJ": (27.44, 109.70),
    "TXN": (29.73, 118.26), "JMU": (46.84, 130.47), "JGN": (39.86, 98.34),
    "JIL": (44.00, 126.40), "TNA": (36.86, 117.22), "JNG": (35.29, 116.35),
    "CJU": (33.51, 126.49), "JDZ": (29.34, 117.18), "JJN": (24.80, 118.59),
    "JGS": (26.86, 114.74), "JNZ": (41.10, 121.06), "JIU": (29.48, 115.80),
    "JZH": (32.85, 103.68), "KHG": (39.54, 76.02), "KCA": (41.72, 82.99),
    "KRL": (41.70, 86.13), "KMG": (24.99, 102.74), "LHW": (36.52, 103.62),
    "LXA": (29.30, 90.91), "LYG": (34.57, 118.87), "LCX": (25.68, 116.75),
    "LJG": (26.68, 100.25), "LYI": (35.05, 118.41), "LZY": (29.30, 94.34),
    "HZH": (26.32, 109.15), "LZH": (24.21, 109.39), "LYA": (34.74, 112.39),
    "LZO": (28.85, 105.39), "NZH": (49.57, 117.33), "MXZ": (24.35, 116.13),
    "MIG": (31.43, 104.74), "MDG": (44.52, 129.57), "KHN": (28.86, 115.90),
    "NKG": (31.74, 118.86), "NNG": (22.61, 108.17), "NNY": (32.98, 112.61),
    "NAO": (30.80, 106.16), "NTG": (32.07, 120.98), "NGB": (29.83, 121.46),
    "PZI": (26.54, 101.80), "TAO": (36.27, 120.37), "IQN": (35.80, 107.60),
    "SHP": (39.97, 119.73), "CJJ": (36.72, 127.50), "NDG": (47.24, 123.92),
    "JUZ": (28.97, 118.90), "SYX": (18.30, 109.41), "SYM": (22.79, 100.96),
    "SHE": (41.64, 123.48), "SZX": (22.64, 113.81), "SWA": (23.43, 116.76),
    "SJW": (38.28, 114.70), "TYN": (37.75, 112.63), "HYN": (28.56, 121.43),
    "TSN": (39.12, 117.35), "THQ": (34.56, 105.86), "TEN": (27.88, 109.31),
    "TGO": (43.56, 122.20), "WEF": (36.65, 119.12), "WEH": (37.19, 122.23),
    "WNH": (23.56, 104.33), "WNZ": (27.91, 120.85), "WUH": (30.78, 114.21),
    "HLH": (46.20, 122.01), "URC": (43.91, 87.47), "WUA": (39.79, 106.80),
    "WUX": (31.49, 120.43), "WUS": (27.70, 118.00), "WUZ": (23.46, 111.25),
    "WXN": (30.80, 108.43), "XIY": (34.45, 108.75), "XIC": (27.99, 102.18),
    "XNN": (36.53, 102.04), "JHG": (21.97, 100.76), "XMN": (24.54, 118.13),
    "XFN": (32.15, 112.29), "XIL": (43.92, 115.96), "ACX": (25.09, 104.96),
    "XUZ": (34.06, 117.56), "ENY": (36.64, 109.55), "YNJ": (42.88, 129.45),
    "YNZ": (33.43, 120.20), "YNT": (37.40, 121.37), "YIH": (30.56, 111.48),
    "YBP": (28.80, 104.55), "YCU": (35.12, 111.03), "INC": (38.32, 106.39),
    "YIN": (43.96, 81.33), "YIW": (29.34, 120.03), "YUA": (25.74, 101.88),
    "UYN": (38.27, 109.73), "DYG": (29.10, 110.44), "ZHA": (21.21, 110.36),
    "ZAT": (27.33, 103.76), "CGO": (34.52, 113.84), "HSN": (29.93, 122.36),
    "ZUH": (22.01, 113.38),
}

# Relative traffic of each airport (roughly millions of passengers a year
# around the time the timetable describes); drives how often it is served.
SIZE = {
    "PEK": 55, "CAN": 33, "PVG": 28, "SHA": 22, "SZX": 21, "CTU": 20,
    "KMG": 15, "HGH": 12, "XIY": 11, "CKG": 11, "XMN": 9.5, "CSX": 8,
    "WUH": 8, "NKG": 8, "DLC": 7.5, "SHE": 7, "HAK": 7, "TAO": 7,
    "URC": 6, "HRB": 6, "CGO": 5.9, "SYX": 5.8, "FOC": 5.4, "KWE": 5,
    "TSN": 4.6, "TNA": 4.3, "NNG": 4, "KWL": 4, "TYN": 4, "WNZ": 4,
    "KHN": 4, "CGQ": 4, "NGB": 3.5, "LHW": 3.2, "LJG": 3, "HFE": 2.5,
    "HET": 2.2, "SJW": 2, "INC": 2, "JHG": 2, "YNT": 2, "JJN": 1.7,
    "LXA": 1.5, "ZUH": 1.3, "WUX": 1.3, "XNN": 1.2, "JZH": 1.2,
    "SWA": 1.0, "NAY": 0.8, "ZHA": 0.8, "BHY": 0.8, "DYG": 0.8,
    "HSN": 0.7, "KHG": 0.7, "DLU": 0.6, "CZX": 0.6, "HYN": 0.6,
    "YIW": 0.6, "YIH": 0.6, "MIG": 0.6, "BAV": 0.6, "YNJ": 0.6,
    "NTG": 0.5, "WUS": 0.5, "DIG": 0.5, "DSN": 0.5, "LZH": 0.4,
    "TXN": 0.4, "LUM": 0.4, "UYN": 0.4, "XUZ": 0.4, "HLD": 0.4,
    "KOW": 0.3, "DNH": 0.3, "AKU": 0.3, "KRL": 0.3, "YIN": 0.3,
    "CIF": 0.3, "JMU": 0.3, "MDG": 0.3, "WEH": 0.3, "PZI": 0.3,
    "XFN": 0.2, "YBP": 0.2, "LZO": 0.2, "XIC": 0.2, "BSD": 0.2,
    "SYM": 0.2, "CGD": 0.2, "ENH": 0.2, "JDZ": 0.2, "MXZ": 0.2,
    "HTN": 0.2, "NDG": 0.2, "LYI": 0.2, "LYG": 0.2, "YNZ": 0.2,
    "YCU": 0.2, "LYA": 0.2, "WXN": 0.2, "NAO": 0.1, "ACX": 0.1,
    "AVA": 0.1, "TEN": 0.1, "HJJ": 0.1, "JGS": 0.1, "BPX": 0.1,
    "LZY": 0.1, "JGN": 0.1, "WUA": 0.1, "TGO": 0.1, "XIL": 0.1,
    "NZH": 0.1, "JNZ": 0.1, "DDG": 0.1, "WEF": 0.1, "DAT": 0.1,
    "AQG": 0.1, "JUZ": 0.08, "WNH": 0.05, "WUZ": 0.05, "AEB": 0.05,
    "GOQ": 0.05, "KCA": 0.05, "AAT": 0.05, "HLH": 0.05, "HEK": 0.05,
    "NBS": 0.05, "HDG": 0.05, "CIH": 0.05, "HZH": 0.03,
    # Served by no scheduled flight in the timetable's season; the fare
    # file still carries three of them.
    "YUA": 0, "JIL": 0, "AOG": 0, "FUG": 0, "JIU": 0, "HZG": 0, "AKA": 0,
    "IQN": 0, "THQ": 0, "LCX": 0, "ZAT": 0, "SHP": 0, "DAX": 0, "CHG": 0,
    "NNY": 0, "JNG": 0, "DOY": 0, "ENY": 0, "CJU": 0, "CJJ": 0,
}
TT_CODES = [c for c, _, _ in CITY_TABLE if SIZE[c] > 0]
# The timetable's source spells this one airport differently from the city
# table; the name must still begin with the city name.
TT_NAME = dict(TABLE_NAME)
TT_NAME["CSX"] = "长沙黄花机场"
# Fare-only airports: routes that once had a published fare but no flight
# in the timetable's season.
FARE_ONLY_PAIRS = [("SHP", "SHA"), ("SHP", "CAN"), ("SHP", "HRB"),
                   ("JIU", "PEK"), ("JIU", "SHA"), ("JIU", "CAN"),
                   ("CHG", "PEK"), ("CHG", "SHA"), ("CHG", "CAN")]
SAME_CITY = {("SHA", "PVG"), ("PVG", "SHA"), ("PEK", "NAY"), ("NAY", "PEK")}
XINJIANG = {"URC", "KHG", "AKU", "HTN", "KCA", "KRL", "YIN", "AAT"}
BIG = {"PEK", "SHA", "PVG", "CAN", "SZX", "CTU", "KMG", "HGH", "XIY", "CKG",
       "XMN", "WUH", "NKG", "CSX", "HAK", "URC", "SYX", "DLC", "SHE"}


def distance_km(a, b):
    (la1, lo1), (la2, lo2) = COORD[a], COORD[b]
    p1, p2 = math.radians(la1), math.radians(la2)
    dp, dl = p2 - p1, math.radians(lo2 - lo1)
    h = math.sin(dp / 2) ** 2 + math.cos(p1) * math.cos(p2) * math.sin(dl / 2) ** 2
    return 2 * 6371.0 * math.asin(math.sqrt(h))


def block_minutes(a, b):
    """Cruise at about 750 km/h plus half an hour of taxi, climb and descent."""
    return int(round((distance_km(a, b) / 750.0 * 60 + 30) / 5.0)) * 5


# ---------------------------------------------------------------------------
# Airlines: code, Chinese name, share of the services, home bases with their
# weight and flight number blocks, and the fleet as (type, weight).
# ---------------------------------------------------------------------------
WIDE = {"333", "340", "330", "AB6", "763", "767", "332", "772", "77A", "777",
        "744", "300", "77B", "74E", "346"}
REGIONAL = {"ERJ", "CRJ", "CR2", "EMB", "E90", "190", "AT7", "MA6", "D38", "CR7"}
TURBOPROP = {"AT7", "MA6"}
ALL_TYPES = ["738", "320", "JET", "733", "319", "737", "73G", "321", "ERJ",
             "CR2", "EMB", "M90", "190", "757", "CRJ", "D38", "333", "734",
             "E90", "340", "330", "AB6", "763", "736", "AT7", "767", "73A",
             "739", "CR7", "332", "772", "77A", "MA6", "LCH", "777", "73W",
             "73C", "735", "744", "300", "32M", "77B", "74E", "346"]


class Airline:
    def __init__(self, code, name, share, bases, fleet, overflow, avoid=()):
        self.code, self.name, self.share = code, name, share
        self.avoid = set(avoid)     # airports the carrier had no slots at
        self.bases = bases          # [(airport, weight, [(first, last), ...])]
        self.fleet = fleet          # [(type, weight)]
        self.overflow = overflow    # number blocks used once a base's run out
        self.regional_only = all(t in REGIONAL for t, _ in fleet)


AIRLINES = [
    Airline("CZ", "南方航空", 0.190,
            [("CAN", 0.46, [(3101, 3298), (3501, 3899)]), ("SZX", 0.08, [(3901, 3999)]),
             ("SHE", 0.10, [(6101, 6299)]), ("DLC", 0.05, [(6301, 6399)]),
             ("HRB", 0.04, [(6401, 6499)]), ("URC", 0.07, [(6801, 6999)]),
             ("CGO", 0.05, [(3301, 3399)]), ("WUH", 0.05, [(3401, 3499)]),
             ("CSX", 0.04, [(3001, 3099)]), ("PEK", 0.03, [(6001, 6099)]),
             ("KWE", 0.03, [(6601, 6699)])],
            [("738", 10), ("320", 6), ("733", 5), ("319", 5), ("321", 5),
             ("73G", 4), ("757", 4), ("734", 3), ("ERJ", 3), ("737", 2),
             ("M90", 2), ("333", 1.5), ("735", 1), ("332", 1), ("330", 1),
             ("772", 1), ("777", 1), ("AB6", 1), ("AT7", 0.8), ("77B", 0.5),
             ("32M", 0.4), ("300", 0.3)],
            [(5001, 5999), (6701, 6799)]),
    Airline("MU", "东方航空", 0.170,
            [("SHA", 0.27, [(5101, 5599)]),
             ("PVG", 0.18, [(5601, 5699), (5001, 5099)]),
             ("KMG", 0.17, [(5701, 5999)]), ("XIY", 0.12, [(2101, 2399)]),
             ("WUH", 0.07, [(2501, 2599)]), ("NKG", 0.07, [(2801, 2899)]),
             ("HFE", 0.04, [(2401, 2499)]), ("KHN", 0.04, [(2001, 2099)]),
             ("TYN", 0.04, [(2301, 2399)])],
            [("320", 10), ("319", 6), ("321", 5), ("733", 5), ("M90", 4),
             ("737", 3), ("73G", 3), ("738", 3), ("CR2", 3), ("CRJ", 2),
             ("ERJ", 2), ("AB6", 2), ("EMB", 1.5), ("AT7", 1.5), ("333", 1.5),
             ("340", 1.5), ("736", 1), ("763", 1), ("332", 0.8), ("767", 0.6),
             ("300", 0.6), ("32M", 0.6), ("346", 0.5), ("330", 0.5)],
            [(9101, 9899), (2601, 2799)]),
    Airline("CA", "中国国航", 0.130,
            [("PEK", 0.74, [(1101, 1699), (1801, 1999)]), ("CTU", 0.19, [(4101, 4599)]),
             ("HGH", 0.07, [(1701, 1799)])],
            [("738", 10), ("733", 6), ("737", 5), ("319", 5), ("73G", 4),
             ("320", 4), ("321", 4), ("734", 3), ("757", 3), ("763", 2),
             ("333", 1.5), ("340", 1.5), ("772", 1.2), ("77A", 1.2), ("767", 1),
             ("332", 1), ("744", 1), ("735", 1), ("74E", 0.5), ("330", 0.5)],
            [(4601, 4999), (8101, 8999)]),
    Airline("HU", "海南航空", 0.080,
            [("HAK", 0.45, [(7101, 7399)]), ("PEK", 0.30, [(7601, 7999)]),
             ("XIY", 0.12, [(7801, 7899)]), ("TYN", 0.07, [(7401, 7499)]),
             ("URC", 0.06, [(7501, 7599)])],
            [("738", 8), ("JET", 12), ("73G", 3), ("734", 2), ("733", 2),
             ("763", 1.5), ("767", 1), ("330", 1), ("332", 1), ("333", 1),
             ("739", 0.6), ("D38", 0.5)],
            [(7001, 7099), (7201, 7299)]),
    Airline("3U", "四川航空", 0.070,
            [("CTU", 0.75, [(8801, 8999), (8601, 8699)]), ("CKG", 0.25, [(8701, 8799)])],
            [("320", 8), ("319", 6), ("321", 5), ("EMB", 3), ("ERJ", 2)],
            [(8401, 8599)]),
    Airline("ZH", "深圳航空", 0.065,
            [("SZX", 0.85, [(9801, 9999), (9101, 9399)]), ("NNG", 0.08, [(9401, 9499)]),
             ("WUX", 0.07, [(9501, 9599)])],
            [("738", 6), ("320", 5), ("733", 4), ("319", 4), ("73G", 3), ("73W", 1)],
            [(9601, 9799)]),
    Airline("MF", "厦门航空", 0.060,
            [("XMN", 0.65, [(8101, 8399)]), ("FOC", 0.25, [(8401, 8599)]),
             ("JJN", 0.10, [(8601, 8699)])],
            [("738", 6), ("733", 4), ("737", 3), ("73G", 3), ("757", 3),
             ("73W", 1), ("73C", 0.8), ("73A", 0.6)],
            [(8001, 8099), (8701, 8899)]),
    Airline("FM", "上海航空", 0.050,
            [("SHA", 0.6, [(9101, 9399)]), ("PVG", 0.4, [(9401, 9599)])],
            [("738", 6), ("73G", 4), ("757", 4), ("733", 2), ("763", 2),
             ("767", 2), ("CR2", 2), ("739", 1), ("320", 1)],
            [(9601, 9899)]),
    Airline("SC", "山东航空", 0.045,
            [("TNA", 0.45, [(1151, 1199), (4601, 4799)]), ("TAO", 0.40, [(4651, 4699), (4801, 4999)]),
             ("YNT", 0.15, [(4501, 4599)])],
            [("738", 5), ("733", 5), ("737", 3), ("CR2", 3), ("73G", 2),
             ("CRJ", 2), ("CR7", 1.5), ("73C", 0.5), ("73A", 0.5)],
            [(1101, 1149), (4401, 4499), (8801, 8999)]),
    Airline("GS", "天津航空", 0.025,
            [("TSN", 0.6, [(6501, 6699)]), ("HAK", 0.15, [(6701, 6799)]),
             ("XIY", 0.25, [(7501, 7599)])],
            [("ERJ", 5), ("190", 4), ("D38", 4), ("JET", 2), ("E90", 1), ("320", 1)],
            [(7601, 7799)]),
    Airline("9C", "春秋航空", 0.020,
            [("SHA", 0.8, [(8501, 8599), (8801, 8999)]), ("PVG", 0.2, [(8601, 8699)])],
            [("320", 1)],
            [(8301, 8499)], avoid=("PEK", "NAY")),
    Airline("HO", "吉祥航空", 0.015,
            [("SHA", 0.5, [(1251, 1299), (1001, 1099)]), ("PVG", 0.5, [(1101, 1199)])],
            [("320", 5), ("319", 2)],
            [(1301, 1399)]),
    Airline("JD", "金鹿航空", 0.012,
            [("PEK", 0.5, [(5101, 5199)]), ("HAK", 0.3, [(5301, 5399)]),
             ("TYN", 0.2, [(5201, 5299)])],
            [("JET", 4), ("738", 3), ("320", 3), ("319", 1), ("LCH", 1)],
            [(5401, 5599)]),
    Airline("8L", "祥鹏航空", 0.015,
            [("KMG", 1.0, [(9901, 9999), (9801, 9899)])],
            [("738", 4), ("JET", 3), ("73G", 2), ("LCH", 0.5)],
            [(9701, 9799)]),
    Airline("PN", "西部航空", 0.008,
            [("CKG", 1.0, [(6201, 6299)])],
            [("319", 3), ("320", 3), ("JET", 2), ("LCH", 0.5)],
            [(6301, 6399)]),
    Airline("BK", "奥凯航空", 0.010,
            [("TSN", 0.6, [(2801, 2899)]), ("PEK", 0.2, [(2701, 2799)]),
             ("CSX", 0.2, [(2901, 2999)])],
            [("738", 4), ("737", 3), ("MA6", 2)],
            [(2601, 2699)]),
    Airline("VD", "鲲鹏航空", 0.012,
            [("CGO", 0.7, [(7101, 7199)]), ("XIY", 0.3, [(7201, 7299)])],
            [("E90", 4), ("190", 3)],
            [(7301, 7399)]),
    Airline("EU", "鹰联航空", 0.012,
            [("CTU", 1.0, [(2201, 2299)])],
            [("320", 3), ("CR2", 3), ("CRJ", 2), ("319", 1), ("MA6", 0.5)],
            [(2301, 2399)]),
    Airline("G5", "华夏航空", 0.008,
            [("KWE", 1.0, [(2601, 2699)])],
            [("CR2", 4), ("CRJ", 2), ("CR7", 1)],
            [(2701, 2799)]),
]
AIRLINE = {a.code: a for a in AIRLINES}

# Busiest trunk routes, seeded so each is flown by the airlines a traveller
# would expect on it: (A, B, [(airline, daily services)]).
TRUNKS = [
    ("PEK", "SHA", [("CA", 7), ("MU", 6), ("FM", 3), ("CZ", 2), ("HU", 2), ("HO", 2)]),
    ("PEK", "PVG", [("CA", 2), ("MU", 3), ("FM", 1), ("HO", 1)]),
    ("PEK", "CAN", [("CA", 5), ("CZ", 7), ("HU", 2)]),
    ("SHA", "CAN", [("MU", 3), ("CZ", 4), ("FM", 2)]),
    ("PVG", "CAN", [("MU", 2), ("CZ", 2), ("9C", 1)]),
    ("SHA", "SZX", [("MU", 3), ("ZH", 4), ("FM", 2), ("CZ", 2)]),
    ("PVG", "SZX", [("ZH", 1), ("MU", 1), ("HO", 1)]),
    ("PEK", "CTU", [("CA", 6), ("3U", 3), ("HU", 1)]),
    ("PEK", "SZX", [("CA", 3), ("ZH", 4), ("HU", 2), ("CZ", 2)]),
    ("SHA", "CTU", [("MU", 2), ("3U", 2), ("CA", 2)]),
    ("PVG", "CTU", [("MU", 1), ("3U", 1)]),
    ("SHA", "XMN", [("MF", 4), ("MU", 2), ("FM", 1)]),
    ("PEK", "XMN", [("MF", 3), ("CA", 2)]),
    ("PEK", "XIY", [("CA", 3), ("HU", 3), ("MU", 2)]),
    ("PEK", "KMG", [("CA", 3), ("MU", 2), ("8L", 1)]),
    ("PEK", "HGH", [("CA", 4), ("HU", 1), ("MU", 1)]),
    ("PEK", "CKG", [("CA", 3), ("3U", 2), ("HU", 1)]),
    ("PEK", "WUH", [("CA", 2), ("CZ", 2), ("MU", 2)]),
    ("PEK", "HAK", [("HU", 4), ("CA", 2), ("CZ", 1)]),
    ("PEK", "SYX", [("HU", 2), ("CA", 2), ("CZ", 1)]),
    ("PEK", "DLC", [("CA", 3), ("CZ", 2)]),
    ("PEK", "CSX", [("CA", 2), ("CZ", 2), ("HU", 1)]),
    ("PEK", "URC", [("CA", 2), ("CZ", 3), ("HU", 1)]),
    ("SHA", "KMG", [("MU", 3), ("8L", 1)]),
    ("SHA", "CKG", [("MU", 2), ("3U", 2)]),
    ("SHA", "XIY", [("MU", 3), ("HU", 1)]),
    ("SHA", "WUH", [("MU", 3), ("CZ", 1)]),
    ("SHA", "HAK", [("HU", 2), ("MU", 1)]),
    ("PVG", "SYX", [("MU", 1), ("HU", 1), ("9C", 1)]),
    ("CAN", "CTU", [("CZ", 3), ("3U", 2), ("CA", 1)]),
    ("CAN", "CKG", [("CZ", 3), ("3U", 1)]),
    ("CAN", "KMG", [("CZ", 3), ("MU", 2)]),
    ("CAN", "HGH", [("CZ", 3), ("CA", 1)]),
    ("SZX", "CTU", [("ZH", 2), ("3U", 2), ("CA", 1)]),
    ("SZX", "HGH", [("ZH", 3), ("CZ", 1)]),
]
# Regional routes out of the capital that the random network rarely draws.
SPOKES = [("CA", "PEK", "CZX"), ("CA", "PEK", "DDG"), ("CA", "PEK", "NBS"),
          ("HU", "PEK", "CGD"), ("JD", "PEK", "CIH"), ("CA", "PEK", "AQG"),
          ("CA", "PEK", "JGS"), ("HU", "PEK", "WUS"), ("CA", "PEK", "DLU"),
          ("HU", "PEK", "DAT")]


# ---------------------------------------------------------------------------
# Small helpers.
# ---------------------------------------------------------------------------
def weighted(rng, items):
    """Pick from [(item, weight)] with weights > 0."""
    total = sum(w for _, w in items)
    x = rng.random() * total
    for item, w in items:
        x -= w
        if x < 0:
            return item
    return items[-1][0]


def mask(days):
    return "".join(str(d) if d in days else "." for d in range(1, 8))


def hhmm(minutes):
    minutes %= 24 * 60
    return "%02d:%02d" % (minutes // 60, minutes % 60)


def round10(x):
    return int(math.floor(x / 10.0 + 0.5)) * 10


def route_class(stops):
    """trunk: widebodies welcome; thin: regional types welcome."""
    legs = list(zip(stops, stops[1:]))
    longest = max(distance_km(a, b) for a, b in legs)
    smallest = min(SIZE[s] for s in stops)
    if len(stops) == 2 and all(s in BIG for s in stops) and longest >= 900:
        return "trunk"
    if smallest < 0.7 or longest < 500:
        return "thin"
    return "main"


def allowed_types(airline, stops):
    cls = route_class(stops)
    longest = max(distance_km(a, b) for a, b in zip(stops, stops[1:]))
    out = []
    for t, w in airline.fleet:
        if t in WIDE:
            if cls != "trunk":
                continue
            w *= 2.5
        elif t in REGIONAL:
            if longest > (800 if t in TURBOPROP else 1600):
                continue
            if cls == "thin":
                w *= 3.0
            elif cls == "main":
                w *= 0.4
            else:
                continue
        out.append((t, w))
    if not out:
        # A regional-only carrier on a route too long for its turboprops.
        out = [(t, w) for t, w in airline.fleet if t not in TURBOPROP] or list(airline.fleet)
    return out


# ---------------------------------------------------------------------------
# Timetable model.  A service is one out-and-back rotation: two flight
# numbers over the same stops.  A flight number holds one or more schedules
# (days of the week, departure time, aircraft); each schedule of a flight
# with an intermediate stop is sold as three segments.
# ---------------------------------------------------------------------------
class Schedule:
    def __init__(self, dep, days, aircraft, special=None):
        self.dep, self.days, self.aircraft, self.special = dep, days, aircraft, special

    def copy(self):
        return Schedule(self.dep, set(self.days), self.aircraft, self.special)


class Flight:
    def __init__(self, airline, number, stops, sched, blocks=None, ground=45):
        self.airline, self.number, self.stops = airline, number, stops
        self.blocks = blocks or [block_minutes(a, b) for a, b in zip(stops, stops[1:])]
        self.ground = ground
        self.schedules = [sched]

    @property
    def fn(self):
        return "%s%04d" % (self.airline.code, self.number)

    def segments(self, sched):
        times = []
        t = sched.dep
        for blk in self.blocks:
            times.append((t, t + blk))
            t = t + blk + self.ground
        out = []
        for i in range(len(self.stops)):
            for j in range(i + 1, len(self.stops)):
                out.append((self.stops[i], times[i][0], self.stops[j], times[j - 1][1]))
        return out

    def line_count(self):
        n = len(self.stops)
        return len(self.schedules) * n * (n - 1) // 2

    def lines(self):
        rows = []
        for s in self.schedules:
            days = s.special or mask(s.days)
            for dep, t0, arr, t1 in self.segments(s):
                rows.append((self.fn, self.airline.name, TT_NAME[dep], hhmm(t0),
                             TT_NAME[arr], hhmm(t1), days, s.aircraft))
        return rows

    def aircraft_types(self):
        return {s.aircraft for s in self.schedules}


class Service:
    def __init__(self, airline, stops, out, back):
        self.airline, self.stops, self.out, self.back = airline, stops, out, back
        self.pinned = False

    def flights(self):
        return [f for f in (self.out, self.back) if f is not None]


class Numbering:
    """Hands out odd outbound numbers per base; the return flight is +1."""

    def __init__(self, rng):
        self.rng = rng
        self.used = {}
        self.cursor = {}

    def reserve(self, airline, number):
        self.used.setdefault(airline.code, set()).add(number)

    def take(self, airline, base):
        used = self.used.setdefault(airline.code, set())
        blocks = [r for b, _, ranges in airline.bases if b == base for r in ranges]
        blocks.extend(airline.overflow)
        for lo, hi in blocks:
            key = (airline.code, lo)
            n = self.cursor.get(key, lo | 1)
            while n + 1 <= hi:
                cand = n
                # Numbers are not handed out strictly in sequence.
                n += 4 if self.rng.random() < 0.25 else 2
                if cand not in used and cand + 1 not in used:
                    self.cursor[key] = n
                    used.update((cand, cand + 1))
                    return cand
            self.cursor[key] = n
        raise RuntimeError("flight numbers exhausted for %s at %s" % (airline.code, base))


def departure_minutes(rng):
    hour = weighted(rng, [(7, 3), (8, 6), (9, 6), (10, 5), (11, 4), (12, 4), (13, 4),
                          (14, 5), (15, 5), (16, 4), (17, 5), (18, 5), (19, 4),
                          (20, 3), (21, 2)])
    return hour * 60 + 5 * rng.randrange(12)


def operating_days(rng, stops):
    if route_class(stops) == "thin":
        if rng.random() < 0.45:
            return set(range(1, 8))
        return set(rng.choice([(1, 3, 5), (2, 4, 6), (1, 3, 5, 7), (2, 4, 6, 7), (1, 2, 5, 7),
                               (3, 7), (1, 5), (2, 6), (1, 4, 7), (1, 2, 3, 4, 5),
                               (1, 2, 5, 6, 7), (2, 4, 7), (3, 5, 7)]))
    if rng.random() < 0.88:
        return set(range(1, 8))
    return set(rng.choice([(1, 2, 3, 4, 5), (1, 2, 3, 4, 5, 6), (1, 2, 3, 4, 5, 7),
                           (1, 3, 5, 6, 7), (2, 3, 4, 5, 6, 7), (1, 2, 5, 6, 7)]))


class TimetableBuilder:
    LOADED_LINES = 10997
    FLIGHT_NUMBERS = 5859
    MULTI_TYPE = 706
    EVERY_OTHER_DAY = 2      # lines marked 隔天班
    EVERY_THIRD_DAY = 18     # lines marked 隔3日班

    def __init__(self, rng):
        self.rng = rng
        self.numbers = Numbering(rng)
        self.services = []
        self.pair_count = {}     # (airline, frozenset stops ends) -> services
        self.malformed = []      # rows whose departure airport and time lost their comma

    # -- building services -------------------------------------------------
    def make_service(self, airline, stops, base=None, dep=None, days=None, aircraft=None,
                     number=None, turn=None):
        rng = self.rng
        if number is None:
            number = self.numbers.take(airline, base or stops[0])
        else:
            self.numbers.reserve(airline, number)
            self.numbers.reserve(airline, number + 1)
        if aircraft is None:
            aircraft = weighted(rng, allowed_types(airline, stops))
        if days is None:
            days = operating_days(rng, stops)
        ground = 5 * rng.randrange(8, 13)
        out = Flight(airline, number, list(stops), Schedule(0, set(days), aircraft), ground=ground)
        duration = sum(out.blocks) + ground * (len(out.blocks) - 1)
        if dep is None:
            # Nothing leaves so late that it lands deep in the night.
            dep = departure_minutes(rng)
            latest = 23 * 60 + 30 - duration
            if dep > latest:
                dep = 7 * 60 + 5 * rng.randrange(max(1, (latest - 7 * 60) // 5 + 1))
        out.schedules[0].dep = dep
        back_dep = dep + duration + (turn if turn is not None else 5 * rng.randrange(8, 15))
        if turn is None and back_dep + duration > 24 * 60 + 30:
            # The aircraft night-stops and flies home in the morning.
            back_dep = 7 * 60 + 5 * rng.randrange(30)
        back = Flight(airline, number + 1, list(reversed(stops)),
                      Schedule(back_dep, set(days), aircraft), ground=ground)
        svc = Service(airline, list(stops), out, back)
        self.services.append(svc)
        key = (airline.code, frozenset((stops[0], stops[-1])))
        self.pair_count[key] = self.pair_count.get(key, 0) + 1
        return svc

    def pinned_services(self):
        mu, c9, cz, ca = AIRLINE["MU"], AIRLINE["9C"], AIRLINE["CZ"], AIRLINE["CA"]
        # The flight every copy of the timetable starts with.
        s = self.make_service(mu, ["SHA", "KWE"], dep=15 * 60 + 20, days={1, 2, 6, 7},
                              aircraft="M90", number=5431, turn=50)
        s.out.blocks = [150]
        s.back.schedules[0].dep = 17 * 60 + 50 + 50
        for f in s.flights():
            v = f.schedules[0].copy()
            v.days, v.aircraft = {3, 4, 5}, "320"
            f.schedules.append(v)
        s.pinned = True
        self.first = s.out
        # ... and the one it ends with: a leisure rotation flown every third day.
        s = self.make_service(c9, ["SYX", "NNG"], dep=7 * 60, days=set(), aircraft="320",
                              number=8889, turn=0)
        s.out.blocks, s.back.blocks = [70], [75]
        s.back.schedules[0].dep = 8 * 60 + 55
        for f in s.flights():
            f.schedules[0].special = "隔3日班"
        s.pinned = True
        self.last = s.back
        # A rotation whose return leg lost a comma in the source.
        blk = block_minutes("CAN", "HDG")
        s = self.make_service(cz, ["CAN", "HDG"], dep=19 * 60 + 10 - 55 - blk, days={1, 3, 5},
                              aircraft="319", number=3299, turn=55)
        s.back.blocks = [135]
        s.pinned = True
        self.drop_back_leg(s)
        # Short Yunnan hop: the cheapest fare in the book.
        s = self.make_service(mu, ["KMG", "SYM", "JHG"], aircraft="AT7", base="KMG")
        s.pinned = True
        # Routes the fare file's telling lines need.
        s = self.make_service(ca, ["PEK", "DNH"], aircraft="738", days={2, 4, 6}, base="PEK")
        s.pinned = True
        s = self.make_service(cz, ["CSX", "HJJ"], aircraft="733", days={1, 3, 5, 7}, base="CSX")
        s.pinned = True

    def drop_back_leg(self, svc):
        f = svc.back
        row = f.lines()[0]
        self.malformed.append("%s,%s,%s %s,%s,%s,%s,%s" % row)
        svc.back = None

    def trunk_services(self):
        for a, b, ops in TRUNKS:
            for code, n in ops:
                al = AIRLINE[code]
                bases = [x for x, _, _ in al.bases]
                for i in range(n):
                    if a in bases and (b not in bases or i % 2 == 0):
                        stops = [a, b]
                    elif b in bases:
                        stops = [b, a]
                    else:
                        stops = [a, b] if i % 2 == 0 else [b, a]
                    self.make_service(al, stops)

    def spoke_services(self):
        for code, base, dest in SPOKES:
            self.make_service(AIRLINE[code], [base, dest], base=base).pinned = True

    def destination_weights(self, airline, base):
        out = []
        for d in TT_CODES:
            if d == base or (base, d) in SAME_CITY or d in airline.avoid:
                continue
            dist = distance_km(base, d)
            if dist < 250:
                g = 0.12
            elif dist < 500:
                g = 0.6
            elif dist < 2200:
                g = 1.0
            elif dist < 3000:
                g = 0.55
            else:
                g = 0.3
            w = SIZE[d] ** 0.6 * g
            if SIZE[d] < 0.7 and dist > 400:
                w *= math.exp(-(dist - 400) / 900.0)
            if airline.regional_only and dist > 1400:
                w *= 0.1
            out.append((d, w))
        return out

    def frequency_cap(self, a, b):
        return max(1, min(9, int(round(math.sqrt(SIZE[a] * SIZE[b]) / 3.0))))

    def via_stop(self, base, dest):
        rng = self.rng
        direct = distance_km(base, dest)
        cands = []
        for m in TT_CODES:
            if m in (base, dest) or (base, m) in SAME_CITY or (m, dest) in SAME_CITY:
                continue
            d1, d2 = distance_km(base, m), distance_km(m, dest)
            if d1 >= 300 and d2 >= 180 and d1 + d2 <= 1.22 * direct and SIZE[m] >= 0.3:
                cands.append((m, SIZE[m] ** 0.7))
        return weighted(rng, cands) if cands else None

    def random_services(self, total):
        rng = self.rng
        share_sum = sum(a.share for a in AIRLINES)
        dest_cache = {}
        for al in AIRLINES:
            target = int(round(total * al.share / share_sum))
            have = sum(1 for s in self.services if s.airline is al)
            tries = 0
            while have < target and tries < 50 * target:
                tries += 1
                base = weighted(rng, [(b, w) for b, w, _ in al.bases])
                key = (al.code, base)
                if key not in dest_cache:
                    dest_cache[key] = self.destination_weights(al, base)
                dest = weighted(rng, dest_cache[key])
                pkey = (al.code, frozenset((base, dest)))
                if self.pair_count.get(pkey, 0) >= self.frequency_cap(base, dest):
                    continue
                stops = [base, dest]
                p_via = 0.62 if SIZE[dest] < 0.7 else 0.22
                if distance_km(base, dest) > 700 and rng.random() < p_via:
                    m = self.via_stop(base, dest)
                    if m is not None:
                        stops = [base, m, dest]
                self.make_service(al, stops, base=base)
                have += 1

    def airport_coverage(self):
        """Every airport of the season gets at least one rotation, from the
        nearest sizeable base of an airline that would plausibly serve it."""
        served = self.airports_served()
        for code in TT_CODES:
            if code in served:
                continue
            options = []
            for al in AIRLINES:
                for b, w, _ in al.bases:
                    d = distance_km(b, code)
                    if 200 <= d <= 2000 and (b, code) not in SAME_CITY:
                        options.append(((al, b), al.share * w * math.exp(-d / 500.0)))
            al, b = weighted(self.rng, options)
            self.make_service(al, [b, code], base=b)
            served = self.airports_served()

    def airports_served(self):
        out = set()
        for s in self.services:
            for f in s.flights():
                out.update(f.stops)
        return out

    def aircraft_coverage(self):
        """Make sure every type of the fleet lists turns up somewhere."""
        seen = {}
        for s in self.services:
            for f in s.flights():
                for sch in f.schedules:
                    seen[sch.aircraft] = seen.get(sch.aircraft, 0) + 1
        for t in ALL_TYPES:
            if seen.get(t, 0) >= 2:
                continue
            cands = [s for s in self.services if not s.pinned
                     and any(x == t for x, _ in allowed_types(s.airline, s.stops))]
            s = self.rng.choice(cands)
            for f in s.flights():
                for sch in f.schedules:
                    sch.aircraft = t

    # -- exact counts --------------------------------------------------------
    def all_flights(self):
        return [f for s in self.services for f in s.flights()]

    def trim_flight_numbers(self):
        rng = self.rng
        count = len(self.all_flights())
        if count < self.FLIGHT_NUMBERS:
            raise RuntimeError("too few flight numbers generated: %d" % count)
        airport_use, airline_use, type_use = {}, {}, {}

        def tally(f, k):
            for st in f.stops:
                airport_use[st] = airport_use.get(st, 0) + k
            airline_use[f.airline.code] = airline_use.get(f.airline.code, 0) + k
            for sch in f.schedules:
                type_use[sch.aircraft] = type_use.get(sch.aircraft, 0) + k

        for f in self.all_flights():
            tally(f, 1)

        def removable(flights):
            for f in flights:
                tally(f, -1)
            ok = (all(airport_use[st] > 0 for f in flights for st in f.stops)
                  and all(airline_use[f.airline.code] > 0 for f in flights)
                  and all(type_use[sch.aircraft] > 0 for f in flights for sch in f.schedules))
            if not ok:
                for f in flights:
                    tally(f, 1)
            return ok

        order = [s for s in self.services if not s.pinned]
        rng.shuffle(order)
        removed = set()
        for s in order:
            if count - self.FLIGHT_NUMBERS < 2:
                break
            if s.back is None:
                continue
            if removable(s.flights()):
                removed.add(id(s))
                count -= 2
        self.services = [s for s in self.services if id(s) not in removed]
        if count - self.FLIGHT_NUMBERS == 1:
            # One rotation keeps only its outbound flight.
            for s in self.services:
                if not s.pinned and s.back is not None and removable([s.back]):
                    s.back = None
                    count -= 1
                    break
        assert count == self.FLIGHT_NUMBERS, count

    def special_days(self):
        rng = self.rng
        cands = [s for s in self.services if not s.pinned and s.back is not None
                 and len(s.stops) == 2 and route_class(s.stops) == "thin"
                 and SIZE[s.stops[0]] < 8 and len(s.out.schedules) == 1]
        rng.shuffle(cands)
        need_other = self.EVERY_OTHER_DAY // 2
        need_third = (self.EVERY_THIRD_DAY - 2) // 2   # the last line's rotation gives 2
        for s in cands[:need_other]:
            for f in s.flights():
                f.schedules[0].special = "隔天班"
            s.pinned = True
        for s in cands[need_other:need_other + need_third]:
            for f in s.flights():
                f.schedules[0].special = "隔3日班"
            s.pinned = True

    def split_days(self, days):
        """Days that a second schedule of the same flight takes over."""
        days = sorted(days)
        rng = self.rng
        if days == list(range(1, 8)):
            pick = rng.choice([(6, 7), (5, 6, 7), (1, 5), (7,), (6,), (5, 7), (2, 4), (1, 2, 3, 4)])
            return set(pick)
        k = rng.randrange(1, len(days))
        if rng.random() < 0.5:
            return set(days[-k:])
        return set(rng.sample(days, k))

    def add_variant(self, flights, aircraft=None, shift=0):
        take = self.split_days(flights[0].schedules[0].days)
        for f in flights:
            main = f.schedules[0]
            v = main.copy()
            v.days = set(take)
            main.days -= take
            v.dep = main.dep + shift
            if aircraft is not None:
                v.aircraft = aircraft
            f.schedules.append(v)

    def variants(self):
        rng = self.rng
        flights = self.all_flights()
        multi = sum(1 for f in flights if len(f.aircraft_types()) > 1)
        pool = [s for s in self.services if not s.pinned and s.back is not None
                and len(s.out.schedules) == 1 and len(s.out.schedules[0].days) >= 2]
        rng.shuffle(pool)
        # Type changes on some days: both flights of the rotation swap together.
        while multi < self.MULTI_TYPE:
            s = pool.pop()
            cur = s.out.schedules[0].aircraft
            alts = [(t, w) for t, w in allowed_types(s.airline, s.stops) if t != cur]
            if not alts:
                continue
            t = weighted(rng, alts)
            fl = s.flights()
            if self.MULTI_TYPE - multi == 1:
                fl = fl[:1]
            self.add_variant(fl, aircraft=t, shift=rng.choice([0, 0, 0, 5, -5, 10, -10, 15]))
            multi += len(fl)
        # Same aircraft, other hours on some days, up to the line count.
        lines = sum(f.line_count() for f in self.all_flights())
        need = self.LOADED_LINES - lines
        if need < 0:
            raise RuntimeError("too many lines before day-of-week variants: %d" % lines)
        while need > 0:
            s = pool.pop()
            fl = s.flights()
            per = fl[0].line_count()
            if 2 * per > need:
                fl = fl[:1]
            if per > need:
                continue
            self.add_variant(fl, shift=rng.choice([-30, -20, -15, -10, 10, 15, 20, 25, 30, 40]))
            need -= per * len(fl)
        assert sum(f.line_count() for f in self.all_flights()) == self.LOADED_LINES

    # -- output ------------------------------------------------------------
    def rows(self):
        """All lines in the order of the source listing: by departure
        airport, then arrival airport, airline and departure time."""
        rng = self.rng
        by_route = {}
        for f in self.all_flights():
            for row in f.lines():
                by_route.setdefault((row[2], row[4]), []).append(row)
        first = self.first.lines()[0]
        last = self.last.lines()[-1]
        deps = sorted({k[0] for k in by_route})
        rng.shuffle(deps)
        sha, nng = TT_NAME["SHA"], TT_NAME["NNG"]
        deps = [sha] + [d for d in deps if d not in (sha, nng)] + [nng]
        out = []
        for d in deps:
            arrs = sorted(k[1] for k in by_route if k[0] == d)
            rng.shuffle(arrs)
            for a in arrs:
                rows = by_route[(d, a)]
                names = sorted({r[1] for r in rows})
                rng.shuffle(names)
                rank = {n: i for i, n in enumerate(names)}
                rows.sort(key=lambda r: (rank[r[1]], r[3], r[0], r[6]))
                out.extend(rows)
        out.remove(first)
        out.remove(last)
        out = [first] + out + [last]
        # Lines with a lost comma sit where the source had them.
        texts = [",".join(r) for r in out]
        for bad in self.malformed:
            pos = rng.randrange(1, len(texts) - 1)
            texts.insert(pos, bad)
        return texts

    def build(self):
        self.pinned_services()
        self.trunk_services()
        self.spoke_services()
        self.random_services(2990)
        self.airport_coverage()
        self.aircraft_coverage()
        # A second rotation whose return leg lost its comma in the source.
        thin = [s for s in self.services if not s.pinned and len(s.stops) == 2
                and route_class(s.stops) == "thin" and s.back is not None]
        s = self.rng.choice(thin)
        self.drop_back_leg(s)
        s.pinned = True
        self.trim_flight_numbers()
        self.special_days()
        self.variants()
        return self.rows()


# ---------------------------------------------------------------------------
# Full fares.
# ---------------------------------------------------------------------------
class FareBuilder:
    LINES = 1610
    CODES = 133
    ONE_WAY = 164
    DIFFERENT = 21
    EMPTY = 8
    # Published fares where they are known, (from, to) -> yuan.
    ANCHORS = {("PEK", "SHA"): 1130, ("SHA", "PEK"): 1130,
               ("PEK", "DNH"): 1880, ("DNH", "PEK"): 2820,
               ("HJJ", "CSX"): 550}
    # Positions (1-based) the telling lines hold in the file.
    LAYOUT = {("PEK", "DNH"): 17, ("CSX", "HJJ"): 218, ("DNH", "PEK"): 403, ("HJJ", "CSX"): 722}

    def __init__(self, rng, timetable_rows):
        self.rng = rng
        self.traffic = {}
        code_of = {TT_NAME[c]: c for c in TT_CODES}
        for text in timetable_rows:
            f = text.split(",")
            if len(f) != 8:
                continue
            a, b = self.fare_code(code_of[f[2]]), self.fare_code(code_of[f[4]])
            if a != b:
                key = tuple(sorted((a, b), key=TABLE_INDEX.get))
                self.traffic[key] = self.traffic.get(key, 0) + 1

    @staticmethod
    def fare_code(code):
        # Shanghai fares are filed once for the city, under SHA.
        return "SHA" if code == "PVG" else code

    @staticmethod
    def pair(a, b):
        return tuple(sorted((a, b), key=TABLE_INDEX.get))

    def select_pairs(self):
        n_pairs = (self.LINES - self.ONE_WAY) // 2 + self.ONE_WAY
        ranked = sorted(self.traffic, key=lambda p: (-self.traffic[p], TABLE_INDEX[p[0]], TABLE_INDEX[p[1]]))
        chosen = [self.pair(a, b) for a, b in FARE_ONLY_PAIRS]
        for p in (self.pair("PEK", "SHA"), self.pair("PEK", "DNH"), self.pair("CSX", "HJJ"),
                  self.pair("SYM", "JHG")):
            if p not in chosen:
                chosen.append(p)
        # Every airport's busiest route has a fare.
        for c in TT_CODES:
            fc = self.fare_code(c)
            if any(fc in p for p in chosen):
                continue
            chosen.append(next(p for p in ranked if fc in p))
        self.protected = set(chosen) | set(ranked[:80])
        for p in ranked:
            if len(chosen) >= n_pairs:
                break
            if p not in chosen:
                chosen.append(p)
        self.pool = [p for p in ranked if p not in set(chosen)]
        return chosen

    def assign_kinds(self, pairs):
        rng = self.rng
        kinds = {p: "same" for p in pairs}
        kinds[self.pair("PEK", "DNH")] = "diff"
        kinds[self.pair("CSX", "HJJ")] = "empty"
        self.empty_side = {self.pair("CSX", "HJJ"): ("CSX", "HJJ")}
        free = [p for p in pairs if p not in self.protected]
        rng.shuffle(free)
        for _ in range(self.DIFFERENT - 1):
            kinds[free.pop()] = "diff"
        for _ in range(self.EMPTY - 1):
            p = free.pop()
            kinds[p] = "empty"
            self.empty_side[p] = p if rng.random() < 0.5 else (p[1], p[0])
        self.one_way = {}
        for _ in range(self.ONE_WAY):
            p = free.pop()
            kinds[p] = "one"
            self.one_way[p] = p if rng.random() < 0.5 else (p[1], p[0])
        self.kinds = kinds

    def directed(self):
        out = []
        for p, k in self.kinds.items():
            if k == "one":
                out.append(self.one_way[p])
            else:
                out.append(p)
                out.append((p[1], p[0]))
        return out

    def codes_in_use(self):
        count = {}
        for p in self.kinds:
            for c in p:
                count[c] = count.get(c, 0) + 1
        return count

    def fit_layout(self):
        """Nudges which minor routes carry a fare, and which of them are
        listed one way only and in which direction, until the telling lines
        sit where the published file has them.  Every move keeps the line,
        route and airport counts; a move is kept unless it takes the layout
        further from the target."""
        rng = self.rng
        order = lambda q: (TABLE_INDEX[q[0]], TABLE_INDEX[q[1]])
        targets = [(order(k), pos) for k, pos in sorted(self.LAYOUT.items(), key=lambda kv: kv[1])]
        before = [0] * len(targets)

        def shift(line, sign):
            key = order(line)
            for i, (tk, _) in enumerate(targets):
                if key < tk:
                    before[i] += sign

        def error():
            return sum(abs(before[i] + 1 - pos) for i, (_, pos) in enumerate(targets))

        def lines_of(p):
            if self.kinds[p] == "one":
                return [self.one_way[p]]
            return [p, (p[1], p[0])]

        for line in self.directed():
            shift(line, 1)
        err = error()
        uses = self.codes_in_use()
        steps = 0
        while err:
            steps += 1
            if steps > 500000:
                raise RuntimeError("fare layout did not converge (error %d)" % err)
            move = rng.random()
            ones = sorted(self.one_way, key=order)
            if move < 0.35:
                # Reverse a single-direction line.
                p = rng.choice(ones)
                old = self.one_way[p]
                new = (old[1], old[0])
                shift(old, -1)
                shift(new, 1)
                e = error()
                if e <= err:
                    self.one_way[p], err = new, e
                else:
                    shift(new, -1)
                    shift(old, 1)
            elif move < 0.7:
                # A route listed both ways loses one direction, a single-
                # direction route gains its other one.
                same = sorted((p for p, k in self.kinds.items()
                               if k == "same" and p not in self.protected), key=order)
                p, q = rng.choice(same), rng.choice(ones)
                keep = p if rng.random() < 0.5 else (p[1], p[0])
                drop = (keep[1], keep[0])
                gain = (self.one_way[q][1], self.one_way[q][0])
                shift(drop, -1)
                shift(gain, 1)
                e = error()
                if e <= err:
                    err = e
                    self.kinds[p], self.one_way[p] = "one", keep
                    self.kinds[q] = "same"
                    del self.one_way[q]
                else:
                    shift(gain, -1)
                    shift(drop, 1)
            elif self.pool:
                # Replace a minor route by another flown one.
                kind = "one" if move < 0.85 else "same"
                cands = sorted((p for p, k in self.kinds.items()
                                if k == kind and p not in self.protected), key=order)
                old = rng.choice(cands)
                i = rng.randrange(len(self.pool))
                new_p = self.pool[i]
                if any(uses[c] <= 1 and c not in new_p for c in old):
                    continue
                old_lines = lines_of(old)
                if kind == "one":
                    new_lines = [new_p if rng.random() < 0.5 else (new_p[1], new_p[0])]
                else:
                    new_lines = [new_p, (new_p[1], new_p[0])]
                for line in old_lines:
                    shift(line, -1)
                for line in new_lines:
                    shift(line, 1)
                e = error()
                if e <= err:
                    err = e
                    del self.kinds[old]
                    self.kinds[new_p] = kind
                    if kind == "one":
                        del self.one_way[old]
                        self.one_way[new_p] = new_lines[0]
                    self.pool[i] = old
                    for c in old:
                        uses[c] -= 1
                    for c in new_p:
                        uses[c] = uses.get(c, 0) + 1
                else:
                    for line in new_lines:
                        shift(line, -1)
                    for line in old_lines:
                        shift(line, 1)
        self.fit_steps = steps

    @staticmethod
    def raw_fare(a, b, long_rate):
        """About 1.05 yuan per great-circle km up to 1500 km (the 0.75 yuan
        base rate over the flown route plus the permitted mark-up), more per
        km on short hops, less per km beyond 1500 km; Xinjiang routes carry
        a remote-area premium.  Nothing sells below 150 yuan."""
        d = distance_km(a, b)
        if d <= 1500:
            fare = d * (1.05 + 0.15 * max(0.0, 600.0 - d) / 600.0)
        else:
            fare = 1.05 * 1500 + long_rate * (d - 1500)
        if a in XINJIANG or b in XINJIANG:
            fare *= 1.08
        return max(150, round10(fare))

    def fares(self):
        pairs = sorted(self.kinds, key=lambda q: (TABLE_INDEX[q[0]], TABLE_INDEX[q[1]]))
        # The long-haul rate is set so the longest route costs what the
        # dearest published fare does.
        top = 4140
        lo, hi = 0.5, 1.2
        for _ in range(60):
            mid = (lo + hi) / 2
            if max(self.raw_fare(a, b, mid) for a, b in pairs) > top:
                hi = mid
            else:
                lo = mid
        self.long_rate = lo
        base = {p: self.raw_fare(p[0], p[1], lo) for p in pairs}
        assert max(base.values()) == top, max(base.values())
        rng = self.rng
        price = {}
        for p in pairs:
            a, b = p
            fwd = rev = base[p]
            kind = self.kinds[p]
            if kind == "diff":
                alt = fwd
                while alt == fwd or not 150 <= alt < top:
                    alt = round10(fwd * rng.choice([0.8, 0.85, 0.9, 0.92, 1.08, 1.1, 1.15, 1.2, 1.5]))
                if rng.random() < 0.5:
                    fwd = alt
                else:
                    rev = alt
            price[(a, b)] = str(fwd)
            price[(b, a)] = str(rev)
            if kind == "empty":
                price[self.empty_side[p]] = ""
        for k, v in self.ANCHORS.items():
            price[k] = str(v)
        return price

    def build(self):
        pairs = self.select_pairs()
        self.assign_kinds(pairs)
        self.fit_layout()
        price = self.fares()
        lines = sorted(self.directed(), key=lambda q: (TABLE_INDEX[q[0]], TABLE_INDEX[q[1]]))
        return ["%s,%s,%s" % (a, b, price[(a, b)]) for a, b in lines]


# ---------------------------------------------------------------------------
# Airports as they are today.  Everything above describes the season the
# tables were first made for and is built exactly as before; the changes
# since are applied afterwards, with a generator of their own, so the old
# lines keep their bytes.  Each fact carries the public source it is taken
# from.
# ---------------------------------------------------------------------------
OPENED = [
    {"code": "PKX", "city": "北京", "airport": "北京大兴机场", "pinyin": "beijing",
     "after": "NAY", "opened": "2019-09-25", "coord": (39.51, 116.41), "size": 30,
     "source": {
         "opened": "CAAC (民航局) news release of 2019-09-25: 北京大兴国际机场正式投运; "
                   "first scheduled departures the same day",
         "code": "IATA location identifier PKX (IATA Airline Coding Directory; "
                 "ICAO ZBAD), printed on every ticket since the opening",
     }},
    {"code": "TFU", "city": "成都", "airport": "成都天府机场", "pinyin": "chengdu",
     "after": "CTU", "opened": "2021-06-27", "coord": (30.32, 104.44), "size": 20,
     "source": {
         "opened": "CAAC (民航局) news release of 2021-06-27: 成都天府国际机场正式投运, "
                   "the first commercial flight the same day",
         "code": "IATA location identifier TFU (IATA Airline Coding Directory; "
                 "ICAO ZUTF)",
     }},
]
CLOSED = [
    {"code": "NAY", "closed": "2019-09-25", "moved_to": "PKX",
     "source": {
         "closed": "CAAC (民航局) notice on 北京南苑机场 ceasing civil operations on "
                   "2019-09-25, the night 北京大兴 opened; its airline (中国联合航空) "
                   "moved every flight to 北京大兴",
         "code": "IATA location identifier NAY, withdrawn with the airport",
     }},
]
OPENED_BY_CODE = {row["code"]: row for row in OPENED}
CLOSED_BY_CODE = {row["code"]: row for row in CLOSED}


def today_city_table():
    """The city table as the program carries it now: the first table's rows,
    each new airport right after the row it follows (so a bare city name
    still reaches the city's main airport first), closed rows kept for the
    names of stored searches."""
    out = []
    for row in CITY_TABLE:
        out.append(row)
        for new in OPENED:
            if new["after"] == row[0]:
                out.append((new["code"], new["city"], new["airport"]))
    return out


# The city each new airport joins: its main airport's code.
SECOND_AIRPORT_OF = {"PKX": "PEK", "TFU": "CTU"}
# The rotations flown from the new airports today, (airline, one end, the
# other end, daily services), drawn like the first table's: the carriers
# that moved there (东航, 南航, 厦航 at 大兴; 川航 and 国航 at 天府) and a few
# others, at most a handful per route.
TODAY_ROUTES = [
    ("MU", "PKX", "SHA", 4), ("MU", "PKX", "PVG", 1), ("MU", "PKX", "KMG", 1),
    ("MU", "PKX", "XIY", 1), ("MU", "PKX", "CTU", 1), ("MU", "PKX", "TFU", 1),
    ("CZ", "PKX", "CAN", 4), ("CZ", "PKX", "SZX", 2), ("CZ", "PKX", "URC", 1),
    ("CZ", "PKX", "SHE", 1), ("CZ", "PKX", "CTU", 1), ("CZ", "PKX", "TFU", 1),
    ("CZ", "PKX", "SHA", 1),
    ("MF", "PKX", "XMN", 2), ("MF", "PKX", "FOC", 1), ("MF", "PKX", "TFU", 1),
    ("CA", "PKX", "CTU", 1), ("CA", "PKX", "HGH", 1), ("CA", "PKX", "TFU", 1),
    ("HU", "PKX", "HAK", 1), ("HU", "PKX", "TFU", 1),
    ("HO", "PKX", "SHA", 1), ("HO", "PKX", "PVG", 1),
    ("SC", "PKX", "TAO", 1), ("ZH", "PKX", "SZX", 1),
    ("3U", "PKX", "CTU", 1), ("3U", "PKX", "TFU", 2),
    ("3U", "TFU", "PEK", 2), ("3U", "TFU", "SHA", 2), ("3U", "TFU", "PVG", 1),
    ("3U", "TFU", "CAN", 1), ("3U", "TFU", "SZX", 1), ("3U", "TFU", "KMG", 1),
    ("3U", "TFU", "HGH", 1),
    ("CA", "TFU", "PEK", 3), ("CA", "TFU", "SHA", 1), ("CA", "TFU", "SZX", 1),
    ("MU", "TFU", "SHA", 2), ("MU", "TFU", "PVG", 1), ("MU", "TFU", "KMG", 1),
    ("MU", "TFU", "XIY", 1),
    ("CZ", "TFU", "CAN", 2), ("CZ", "TFU", "SZX", 1), ("CZ", "TFU", "URC", 1),
    ("HU", "TFU", "HAK", 1), ("HU", "TFU", "PEK", 1),
    ("ZH", "TFU", "SZX", 1), ("MF", "TFU", "XMN", 1),
    ("SC", "TFU", "TNA", 1), ("HO", "TFU", "SHA", 1), ("HO", "TFU", "PVG", 1),
    ("8L", "TFU", "KMG", 1),
]


def apply_today(builder, rows, seed):
    """Moves the closed airports' flights to the airports that took them over
    and adds the new airports' own rotations, keeping the first and the last
    line where they are."""
    for row in OPENED:
        COORD[row["code"]] = row["coord"]
        SIZE[row["code"]] = row["size"]
        TT_NAME[row["code"]] = row["airport"]
    moved = {}
    for row in CLOSED:
        moved[TT_NAME[row["code"]]] = TT_NAME[row["moved_to"]]
    out = []
    for text in rows:
        f = text.split(",")
        if len(f) == 8:
            f[2], f[4] = moved.get(f[2], f[2]), moved.get(f[4], f[4])
        elif len(f) == 7:
            # The lost-comma lines: the departure field holds the time too.
            for old, new in moved.items():
                if f[2].startswith(old + " "):
                    f[2] = new + f[2][len(old):]
            f[3] = moved.get(f[3], f[3])
        out.append(",".join(f))
    # The new rotations take fresh numbers from each airline's blocks.
    builder.rng = random.Random(seed)
    builder.numbers.rng = builder.rng
    builder.services = []
    for code, a, b, n in TODAY_ROUTES:
        al = AIRLINE[code]
        bases = [x for x, _, _ in al.bases]
        for i in range(n):
            stops = [a, b] if i % 2 == 0 else [b, a]
            base = next((s for s in stops if s in bases), stops[0])
            builder.make_service(al, stops, base=base)
    added = []
    for f in builder.all_flights():
        added.extend(",".join(r) for r in f.lines())
    added.sort(key=lambda t: (t.split(",")[2], t.split(",")[4], t.split(",")[3], t.split(",")[0]))
    return out[:-1] + added + out[-1:]


def today_fares(fares):
    """The new airports sell at their city's fares, as the first table files
    Shanghai once under SHA: each gets the lines of its city's main airport,
    with a fourth field saying the fare is derived, after every published
    line (so the lookup of an old route finds what it always found)."""
    main_of = dict(SECOND_AIRPORT_OF)
    out = list(fares)
    known = {tuple(l.split(",")[:2]) for l in fares}
    for line in fares:
        a, b, fare = line.split(",")[:3]
        ends_a = [a] + [n for n, m in main_of.items() if m == a]
        ends_b = [b] + [n for n, m in main_of.items() if m == b]
        for x in ends_a:
            for y in ends_b:
                if (x, y) == (a, b) or (x, y) in known:
                    continue
                known.add((x, y))
                out.append("%s,%s,%s,derived" % (x, y, fare))
    return out


def write_lines(path, lines, encoding):
    data = "".join(line + "\r\n" for line in lines).encode(encoding)
    with open(path, "wb") as fh:
        fh.write(data)


def main(argv):
    out_dir = argv[1] if len(argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    rng = random.Random(SEED)
    builder = TimetableBuilder(rng)
    tt = builder.build()
    fb = FareBuilder(random.Random(SEED + 1), tt)
    fares = today_fares(fb.build())
    tt = apply_today(builder, tt, SEED + 2)
    write_lines(os.path.join(out_dir, "timetable.txt"), tt, "gbk")
    write_lines(os.path.join(out_dir, "fullprice.txt"), fares, "ascii")
    print("timetable.txt: %d lines; fullprice.txt: %d lines (layout fitted in %d steps, "
          "long-haul rate %.3f yuan/km)" % (len(tt), len(fares), fb.fit_steps, fb.long_rate))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
