// SPDX-License-Identifier: GPL-3.0-or-later
// The dispatch table: site key -> parser, the registry's parser column in its
// row order. Keys are unique and the dispatch compares every row, so the order
// changes nothing.
#include "parsers/parser_framework.h"
#include "parsers/site_parsers.h"

const std::vector<SiteParserRow>& SiteParserTable()
{
#define SITE(key, slug, request, parser, ...) { key, parser },
    static const std::vector<SiteParserRow> table = {
#include "platform/site_registry.def"
    };
#undef SITE
    return table;
}
