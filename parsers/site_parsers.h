// SPDX-License-Identifier: GPL-3.0-or-later
// One parser per booking site, each in parsers/<site>.cpp and named in the
// registry's parser column (platform/site_registry.def); 天津航空, 金鹿航空 and
// 西部航空 share one booking platform and one parser.
#pragma once

class CParserWorker;

#define SITE(key, slug, request, parser, ...) void parser(CParserWorker& worker);
#include "platform/site_registry.def"
#undef SITE
