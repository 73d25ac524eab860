// SPDX-License-Identifier: GPL-3.0-or-later
// What a page or reply says besides offers: the site's own "no flights"
// message (each parser names its site's), and the signs of a verification
// page, which every site shows alike.
#pragma once
#include "parsers/parser_worker.h"
#include "platform/html_document.h"

#include <initializer_list>
#include <string_view>

// True when the page is one that asks a person to pass a check: a challenge
// title, or the words such pages put around their form.
bool IsChallengePage(const HtmlDocument& document);
// The same for a direct download's reply text (GBK).
bool IsChallengeReply(std::string_view text);

// Sets PageSign::NoFlights when the page's text holds one of the site's
// "no flights" messages (GBK).
void NoteNoFlights(
    CParserWorker& worker, const HtmlDocument& document, std::initializer_list<std::string_view> messages);
// For a direct download's reply: NoFlights when the text holds one of the
// markers, Challenge when it is a verification page.
void NoteReplySigns(CParserWorker& worker, std::string_view reply, std::initializer_list<std::string_view> markers);
