// SPDX-License-Identifier: GPL-3.0-or-later
// One parser per booking site, each in parsers/<site>.cpp; the dispatch table
// that chooses among them is parsers/parser_table.cpp.
#pragma once

class CParserWorker;

void ParseSpring(CParserWorker& worker);
void ParseShanghai(CParserWorker& worker);
void ParseJuneyao(CParserWorker& worker);
void ParseSouthern(CParserWorker& worker);
void ParseEastern(CParserWorker& worker);
void ParseHainan(CParserWorker& worker);
void ParseShandong(CParserWorker& worker);
void ParseAirChina(CParserWorker& worker);
void ParseSichuan(CParserWorker& worker);
void ParseShenzhen(CParserWorker& worker);
void ParseXiamen(CParserWorker& worker);
// 天津航空, 金鹿航空 and 西部航空 share one booking platform and one parser.
void ParseTianjinDeerWest(CParserWorker& worker);
void ParseCtrip(CParserWorker& worker);
void ParseElong(CParserWorker& worker);
