// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/html_depth_cap.h"
#include "platform/html_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>

namespace {

// A page body: one piece of markup, repeated.
struct RepeatCase {
    const char* unit;
    int times;
};

std::string Repeat(const std::string& unit, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

// Elements between the deepest element and the root, the root included.
int TreeDepth(const HtmlDocument& doc)
{
    int deepest = 0;
    for (HtmlElement e : doc.GetElementsByTagName("*")) {
        int depth = 0;
        for (HtmlElement up = e; up; up = up.ParentElement())
            ++depth;
        deepest = std::max(deepest, depth);
    }
    return deepest;
}

} // namespace

TEST(ElementDepthCap, DeepNestingIsCappedAndItsTextKept)
{
    const RepeatCase cases[] = {
        { "<div>", 5000 },
        { "<div><span>x", 3000 },
        { "<span><div></span>", 3000 }, // the end tags cannot close across the DIV
        { "<table><tr><td>", 3000 },
        { "<table><td>", 3000 }, // the rows and sections the parser adds count too
        { "<ul><li>", 3000 },
        { "<font>", 5000 },
        { "<svg><g>", 3000 },
    };
    for (const RepeatCase& c : cases) {
        const std::string page = "<html><body>" + Repeat(c.unit, c.times) + "deep text</body></html>";
        ASSERT_TRUE(CapElementDepth(page).has_value()) << c.unit;
        auto doc = HtmlDocument::Parse(page);
        // HTML and BODY above the cap; a few more where the model is unsure.
        EXPECT_LE(TreeDepth(*doc), static_cast<int>(kMaxElementDepth) + 4) << c.unit;
        EXPECT_NE(doc->Body().OuterText().find("deep text"), std::string::npos) << c.unit;
    }
}

TEST(ElementDepthCap, WideOrClosedMarkupIsLeftAsItIs)
{
    // Far more tags than the cap, none of them nesting that deep.
    const RepeatCase cases[] = {
        { "<div>a</div>", 2000 },
        { "<p>unclosed paragraph", 2000 },
        { "<li>unclosed item", 2000 },
        { "<dt>term<dd>description", 2000 },
        { "<tr><td>a<td>b", 2000 }, // cells and rows close each other
        { "<table><tr><td>a</table>", 2000 },
        { "<option>unclosed option", 2000 }, // inside the SELECT below
        { "<a href='/x'>link", 2000 }, // a link closes the one before
        { "<h3>heading<h4>heading", 2000 },
        { "<form><div>", 1 }, // followed by the rest below
        { "<img src='a.gif' alt='>'><br><input value=\"<div>\">", 2000 },
        { "<script>var s = '<div><div><div>';</script>", 2000 },
        { "<!-- <div><div><div> -->", 2000 },
        { "<textarea><div><div></textarea>", 2000 },
        { "<span></span><b></b><font color=red>x</font>", 2000 },
    };
    for (const RepeatCase& c : cases) {
        std::string page = "<html><body>";
        if (std::string(c.unit) == "<option>unclosed option")
            page += "<select>";
        page += Repeat(c.unit, c.times);
        if (std::string(c.unit) == "<form><div>")
            page += Repeat("<form></div>", 2000);
        page += "</body></html>";
        EXPECT_FALSE(CapElementDepth(page).has_value()) << c.unit;
    }
}

// The cheap scan decides whether the model runs at all. Below the cap it
// must say shallow for ordinary markup (or every page pays twice), and it
// must never say shallow where the model would leave a tag out.
TEST(ElementDepthCap, TheCheapScanRunsTheModelOnlyNearTheCap)
{
    struct ScanCase {
        const char* unit;
        int times;
        bool deep;
    };
    const int cap = static_cast<int>(kMaxElementDepth);
    const ScanCase cases[] = {
        { "<div>", cap, false }, // the boundary: exactly as deep as the cap
        { "<div>", cap + 1, true }, { "<div>a</div>", 5000, false }, { "<p>unclosed paragraph", 5000, false },
        { "<li>unclosed item", 5000, false }, { "<dt>term<dd>description", 5000, false },
        { "<table><tr><td>a</td></tr></table>", 5000, false },
        { "<table><thead><tr><th>h</th></tr></thead><tr><td>a</td></tr></table>", 5000, false },
        { "<table><tr><td>a<td>b<tr><td>c</table>", 5000, false }, { "<a href='/x'>link", 5000, false },
        { "<h3>heading<h4>heading", 5000, false },
        { "<img src='a.gif' alt='<div>'><br><input value=\"<div>\">", 5000, false },
        { "<script>var s = '<div></span><div>';</script>", 5000, false }, { "<!-- <div></div><div> -->", 5000, false },
        { "<span></span><B></b><font color=red>x</FONT>", 5000, false },
        { "<table><td>", cap, true }, // the rows and sections the parser adds count too
        { "<span><div></span>", cap, true }, // the end tags cannot close across the DIV
        { "<b><table><td></b>", cap, true }, { "<svg><g></g></svg>", 1000, true }, // foreign content: left to the model
    };
    for (const ScanCase& c : cases) {
        const std::string page = "<html><body>" + Repeat(c.unit, c.times) + "</body></html>";
        EXPECT_EQ(MayNestDeeperThan(page), c.deep) << c.unit << " x " << c.times;
        if (c.deep)
            continue;
        EXPECT_FALSE(CapElementDepthWithoutScan(page).has_value()) << c.unit;
    }
    // At the boundary the model agrees: one DIV more is left out, and only then.
    EXPECT_FALSE(CapElementDepthWithoutScan("<html><body>" + Repeat("<div>", cap)).has_value());
    const auto capped = CapElementDepth("<html><body>" + Repeat("<div>", cap + 1) + "x");
    ASSERT_TRUE(capped.has_value());
    EXPECT_EQ(*capped, "<html><body>" + Repeat("<div>", cap) + "x");
}

// Tag soup of the tags whose closing rules the model knows, at a small cap:
// wherever the model leaves a tag out, the scan has said deep.
TEST(ElementDepthCap, TheCheapScanNeverMissesWhatTheModelCuts)
{
    const char* const pieces[] = { "<table>", "</table>", "<tbody>", "</tbody>", "<thead>", "</thead>", "<tfoot>",
        "<tr>", "</tr>", "<td>", "</td>", "<th>", "</th>", "<caption>", "</caption>", "<colgroup>", "<div>", "</div>",
        "<p>", "</p>", "<li>", "</li>", "<ul>", "</ul>", "<dd>", "<dt>", "</dl>", "<b>", "</b>", "<a>", "</a>",
        "<select>", "</select>", "<option>", "</option>", "<optgroup>", "<form>", "</form>", "<h1>", "</h1>", "<h2>",
        "<template>", "</template>", "<span>", "</span>", "<input>", "<br>", "</br>", "<button>", "</button>",
        "<textarea>", "</textarea>", "<x-y>", "</x-y>", "<hr>", "<object>", "</object>", "<body>", "</html>", "text" };
    std::mt19937 random(36);
    int cut = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string page = "<html><body>";
        const int length = 4 + static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i)
            page += pieces[random() % std::size(pieces)];
        for (size_t maxDepth : { size_t { 3 }, size_t { 6 } }) {
            if (!CapElementDepthWithoutScan(page, maxDepth))
                continue;
            ++cut;
            ASSERT_TRUE(MayNestDeeperThan(page, maxDepth)) << "cap " << maxDepth << ": " << page;
        }
    }
    EXPECT_GT(cut, 1000); // the soup does reach the cap often
}
