// SPDX-License-Identifier: GPL-3.0-or-later
// A cap on how deep a page's elements nest, applied to the markup before the
// HTML parser sees it. The parser's tree building looks down the whole stack
// of open elements for every block-level start tag, so a page of n nested
// DIVs costs time in n squared (100,000 of them, half a megabyte, took half a
// minute). Browsers cap the tree's depth for the same reason; here a start
// tag that would open an element deeper than the cap is left out, and what it
// held (its text, its children) stays with the deepest element allowed.
//
// The depth is followed by a small model of the tree building: the elements
// that close implicitly (P, LI, DD/DT, table cells, rows and sections,
// OPTION, nested A and TABLE), tags ignored inside SELECT or outside a table,
// end tags that are ignored when they do not match, and text that is no
// markup (comments, SCRIPT, STYLE, TEXTAREA and their kin). Where the model
// is unsure it counts deeper rather than shallower, and an ordinary page
// never comes near the cap: it is passed on unchanged. The model runs only
// when a cheaper scan of the same tags finds that the page may nest that
// deep, so an ordinary page is read once before the parser reads it.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The depth browsers cap their trees at.
constexpr size_t kMaxElementDepth = 512;

// False only when no element of the markup can open deeper than `maxDepth`
// below BODY: a stack of the elements opened that takes one off only where
// the tree building surely closes it.
bool MayNestDeeperThan(std::string_view html, size_t maxDepth = kMaxElementDepth);

// The markup with every start tag left out that would open an element deeper
// than `maxDepth` below BODY; nothing when no tag is left out.
std::optional<std::string> CapElementDepth(std::string_view html, size_t maxDepth = kMaxElementDepth);
// The same, with the model run on every page: what the cheap scan is measured against.
std::optional<std::string> CapElementDepthWithoutScan(std::string_view html, size_t maxDepth = kMaxElementDepth);
