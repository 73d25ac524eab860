// SPDX-License-Identifier: GPL-3.0-or-later
// The dispatch table: site key -> parser, in the order the dispatch compares
// the keys. A site key without a row runs no parser. Each site's parser adds
// its row by removing the "//" before it, in place, keeping this order.
#include "parsers/parser_framework.h"
#include "parsers/site_parsers.h"

const std::vector<SiteParserRow>& SiteParserTable()
{
    static const std::vector<SiteParserRow> table = {
        {"春秋航空", ParseSpring},
        {"上海航空", ParseShanghai},
        {"吉祥航空", ParseJuneyao},
        {"南方航空", ParseSouthern},
        {"东方航空", ParseEastern},
        {"海南航空", ParseHainan},
        {"山东航空", ParseShandong},
        {"中国国航", ParseAirChina},
        {"四川航空", ParseSichuan},
        {"深圳航空", ParseShenzhen},
        {"厦门航空", ParseXiamen},
        {"天津航空", ParseTianjinDeerWest},
        {"金鹿航空", ParseTianjinDeerWest},
        {"西部航空", ParseTianjinDeerWest},
        {"携程", ParseCtrip},
        {"艺龙", ParseElong},
    };
    return table;
}
