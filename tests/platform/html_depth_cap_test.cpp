// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/html_depth_cap.h"
#include "platform/html_document.h"

#include <gtest/gtest.h>

#include <algorithm>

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
