// SPDX-License-Identifier: GPL-3.0-or-later
// One request builder per site, named in the registry's request column. Each
// fills address, body and headers of a request whose codes and names are
// still the search's, adjusting them for its site first; `host` is the value
// of the site's host setting.
#pragma once
#include "records/records.h"

#include <string>

#define SITE(key, slug, request, ...) void request(CUrlInfo& r, const CFarewiseInfo& search, const std::string& host);
#include "platform/site_registry.def"
#undef SITE
