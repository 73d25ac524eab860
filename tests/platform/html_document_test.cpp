// SPDX-License-Identifier: GPL-3.0-or-later
// The document operations the site parsers are built from, on small pages.
// Literals here are GBK (the tests compile with the program's text settings);
// pages are UTF-8, as a browser holds them.
#include "platform/gbk.h"
#include "platform/html_document.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// The path is built from FAREWISE_TEST_DATA_DIR, which is set at compile time. The file is opened
// in binary mode so its bytes reach the parser unchanged. A missing file yields an empty string,
// and the assertions on the fixture then fail.
std::string ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(FAREWISE_TEST_DATA_DIR) + "/fixtures/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Pages written in the test are GBK literals; the document takes UTF-8.
std::shared_ptr<HtmlDocument> Page(const std::string& gbkHtml) { return HtmlDocument::Parse(Utf8FromGbk(gbkHtml)); }

// One OuterText check. html is a GBK literal that Page turns into UTF-8, and text is the expected
// result in GBK, with "\r\n" for each line break.
struct TextCase {
    const char* what;
    const char* html; // the element read has id "t"
    const char* text;
};

class OuterText : public ::testing::TestWithParam<TextCase> { };

// The expected texts use CRLF for every break, including those inside pre, a tab between cells,
// and "?" for a character GBK cannot hold.
const TextCase kTextCases[] = {
    { "nested blocks leave no blank lines", "<div id=t><div><div>a</div></div>\n<div>b</div> c<div></div></div>",
        "a\r\nb\r\nc" },
    { "paragraphs are followed by a blank line", "<div id=t><p>a</p><p>b</p>c</div>", "a\r\n\r\nb\r\n\r\nc" },
    { "cells with BR, tabs between cells, rows end lines",
        "<table id=t>\n <tr>\n  <td>航班<br>MU5101</td>\n  <td> 680 </td>\n </tr>\n"
        " <tr><td>x</td><td></td><td>y</td></tr>\n</table>",
        "航班\r\nMU5101\t680\r\nx\t\ty" },
    { "rows of several sections",
        "<table id=t><thead><tr><th>h</th></tr></thead><tbody><tr><td>b</td></tr></tbody>"
        "<tfoot><tr><td>f</td></tr></tfoot></table>",
        "h\r\nb\r\nf" },
    { "blanks collapse across inline elements and are trimmed at line ends",
        "<div id=t>  a \n\t b  <span> c </span> <b>d</b> <br>  e </div>", "a b c d\r\ne" },
    { "a BR of its own adds a line", "<div id=t>a<br><br>b<br></div>", "a\r\n\r\nb\r\n" },
    { "&nbsp; is a space that does not collapse", "<div id=t>&nbsp;a&nbsp;&nbsp;b </div>", " a  b" },
    { "&yen; is not in GBK, the full-width sign is", "<span id=t>&yen;680 ￥650 &#xFFE5;1</span>", "?680 ￥650 ￥1" },
    { "other references decode", "<span id=t>&lt;a&gt; &amp; &quot;&#26149;&#x79CB;</span>", "<a> & \"春秋" },
    { "an input gives no text", "<div id=t>价格<input type=text value=680>元</div>", "价格元" },
    { "a select gives its options on lines of their own",
        "<div id=t>舱位<select name=c><option>Y</option>\n<optgroup label=g><option>F</option></optgroup></select>"
        "</div>",
        "舱位\r\nY\r\nF" },
    { "script, style, noscript, template and hidden elements give nothing",
        "<div id=t>a<script>x=1</script><style>p{}</style><noscript>n</noscript><template>t</template>"
        "<span hidden>h</span>b<!-- c --></div>",
        "ab" },
    { "pre keeps blanks and line breaks", "<div id=t>x<pre>a  b\n  c</pre>y</div>", "x\r\na  b\r\n  c\r\ny" },
    { "a cell's own tab and a row's own break are not its text",
        "<table><tr id=t><td> x </td><td>y</td></tr><tr><td>z</td></tr></table>", "x\ty" },
    { "a table inside a cell", "<table><tr><td id=t>a<table><tr><td>b</td><td>c</td></tr></table>d</td></tr></table>",
        "a\r\nb\tc\r\nd" },
    { "list items are lines", "<ul id=t><li>a</li><li>b</li></ul>", "a\r\nb" },
    { "an element that is not rendered gives its plain text", "<title id=t> a\n b </title>", " a\r\n b " },
};

} // namespace

TEST_P(OuterText, FollowsTheRenderedTextRules)
{
    const TextCase& c = GetParam();
    auto doc = Page(c.html);
    HtmlElement e = doc->GetElementById("t");
    // ASSERT stops the case before OuterText is read from a null element when the id is missing.
    ASSERT_TRUE(e) << c.what;
    EXPECT_EQ(e.OuterText(), c.text) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, OuterText, ::testing::ValuesIn(kTextCases));

TEST(HtmlDocument, FindsElementsByTagInDocumentOrderAtAnyDepth)
{
    // The stray TD after the table is not counted, so four cells remain: three in the outer table
    // and one in the nested one.
    auto doc = Page("<table id=outer><tr><td>1</td><td><table><tr><td>2</td></tr></table></td></tr>"
                    "<tr><TD>3</TD></tr></table><td>not a cell outside a table</td>");
    HtmlElementCollection cells = doc->GetElementsByTagName("td");
    // Item(1) is the outer cell that holds the nested table; it comes before that table's cell in
    // document order, and its text is not checked here.
    ASSERT_EQ(cells.Length(), 4);
    EXPECT_EQ(cells.Item(0).OuterText(), "1");
    EXPECT_EQ(cells.Item(2).OuterText(), "2");
    EXPECT_EQ(cells.Item(3).OuterText(), "3");
    // Tag names are matched without regard to case.
    EXPECT_EQ(doc->GetElementsByTagName("Td").Length(), 4);

    // Below an element: descendants only, not the element itself.
    HtmlElement inner = doc->GetElementsByTagName("TABLE").Item(1);
    // The search covers descendants only, so the nested table does not find itself.
    EXPECT_EQ(inner.GetElementsByTagName("TABLE").Length(), 0);
    EXPECT_EQ(inner.GetElementsByTagName("td").Length(), 1);
    // Three rows: the two outer rows and the nested table's row.
    EXPECT_EQ(doc->GetElementById("outer").GetElementsByTagName("TR").Length(), 3);

    // Unknown tags match by name too; "*" gives every element.
    auto custom = Page("<x-row>a</x-row><X-ROW>b</X-ROW>");
    EXPECT_EQ(custom->GetElementsByTagName("X-Row").Length(), 2);
    // TagName comes back in upper case even though the first element was written in lower case.
    EXPECT_EQ(custom->GetElementsByTagName("x-row").Item(0).TagName(), "X-ROW");
    EXPECT_EQ(custom->GetElementsByTagName("*").Length(), 5); // HTML, HEAD, BODY and the two
    EXPECT_EQ(custom->GetElementsByTagName("TD").Length(), 0);
}

TEST(HtmlDocument, CollectionsGiveNullOutOfRange)
{
    auto doc = Page("<div><span>a</span></div>");
    HtmlElementCollection spans = doc->GetElementsByTagName("SPAN");
    ASSERT_EQ(spans.Length(), 1);
    EXPECT_TRUE(spans.Item(0));
    // An index past the end, or a negative one, gives a null element rather than failing.
    EXPECT_FALSE(spans.Item(1));
    EXPECT_FALSE(spans.Item(-1));
    // A null element still answers: empty text, empty tag name and a null attribute.
    EXPECT_EQ(spans.Item(5).OuterText(), "");
    EXPECT_EQ(spans.Item(5).TagName(), "");
    EXPECT_TRUE(spans.Item(5).GetAttribute("id").IsNull());
    int n = 0;
    // Iteration yields only non-null elements: HTML, HEAD, BODY, DIV and SPAN, five in all.
    for (HtmlElement e : doc->GetElementsByTagName("*"))
        n += e ? 1 : 0;
    EXPECT_EQ(n, 5);
}

TEST(HtmlDocument, ChildrenAndParent)
{
    auto doc = Page("<table><tr id=r> <td>a</td> text <td>b</td><!-- c --></tr></table>");
    HtmlElement row = doc->GetElementById("r");
    HtmlElementCollection cells = row.Children();
    // Children counts elements only, so the blanks, text and comment between the cells are not
    // among them.
    ASSERT_EQ(cells.Length(), 2);
    EXPECT_EQ(cells.Item(1).OuterText(), "b");
    // Two handles obtained by separate calls compare equal when they refer to the same node.
    EXPECT_EQ(cells.Item(0).ParentElement(), row);
    EXPECT_EQ(row.ParentElement().TagName(), "TBODY"); // the parser supplies it
    EXPECT_EQ(doc->DocumentElement().TagName(), "HTML");
    // The root element has no parent element, so the handle is null.
    EXPECT_FALSE(doc->DocumentElement().ParentElement());
    EXPECT_EQ(doc->Body().TagName(), "BODY");
    EXPECT_NE(cells.Item(0), cells.Item(1));
}

TEST(HtmlDocument, AttributesAreMatchedWithoutCase)
{
    auto doc = Page("<input id=i NAME=select0 Value=\"MU|5101\" class=\"zi6 b\" data-x=\"\" title='经济舱'>");
    HtmlElement input = doc->GetElementById("i");
    ASSERT_TRUE(input);
    EXPECT_EQ(input.TagName(), "INPUT");
    Variant v = input.GetAttribute("value");
    ASSERT_EQ(v.kind(), Variant::Kind::Bstr);
    EXPECT_EQ(v.StringUtf8(), "MU|5101");
    EXPECT_EQ(VariantToText(input.GetAttribute("NAME")), "select0");
    // Both "classname" and "className" reach the class attribute, as does ClassName().
    EXPECT_EQ(VariantToText(input.GetAttribute("classname")), "zi6 b");
    EXPECT_EQ(VariantToText(input.GetAttribute("className")), "zi6 b");
    EXPECT_EQ(VariantToText(input.GetAttribute("title")), "经济舱");
    EXPECT_EQ(input.ClassName(), "zi6 b");
    EXPECT_EQ(input.Id(), "i");
    // Present but empty is an empty string, missing is null.
    EXPECT_EQ(input.GetAttribute("data-x").kind(), Variant::Kind::Bstr);
    EXPECT_TRUE(input.GetAttribute("price1").IsNull());
    // A missing attribute is null, and converting null to text throws.
    EXPECT_THROW(VariantChangeToText(input.GetAttribute("price1")), VariantConversionError);
}

TEST(HtmlDocument, IdsFormsAndTitle)
{
    auto doc = Page("<title> 航班  查询 </title><form name=a><input></form><div id=航班>x</div><div id=航班>y</div>"
                    "<form name=b></form>");
    // With two elements sharing an id, the first in document order is returned.
    EXPECT_EQ(doc->GetElementById("航班").OuterText(), "x");
    EXPECT_FALSE(doc->GetElementById("missing"));
    EXPECT_FALSE(doc->GetElementById(""));
    HtmlElementCollection forms = doc->Forms();
    ASSERT_EQ(forms.Length(), 2);
    EXPECT_EQ(VariantToText(forms.Item(1).GetAttribute("name")), "b");
    // Blanks in the title are collapsed to one and trimmed at both ends.
    EXPECT_EQ(doc->Title(), "航班 查询");
}

TEST(HtmlDocument, OuterHtmlIsSerialisedAsABrowserDoes)
{
    auto doc = Page("<table><tr><TD id=t Class='a b'>x &amp; y<br/>&nbsp;<input type=hidden value='MU|5101/08:00'>"
                    "<script>if (a < b) {}</script>航班</TD></tr></table>");
    // Tag and attribute names come out in lower case, values in double quotes, BR without a slash,
    // and &amp; and &nbsp; escaped again, while the script's "<" stays raw.
    EXPECT_EQ(doc->GetElementById("t").OuterHtml(),
        "<td id=\"t\" class=\"a b\">x &amp; y<br>&nbsp;<input type=\"hidden\" value=\"MU|5101/08:00\">"
        "<script>if (a < b) {}</script>航班</td>");
    EXPECT_EQ(
        doc->GetElementsByTagName("INPUT").Item(0).OuterHtml(), "<input type=\"hidden\" value=\"MU|5101/08:00\">");
}

TEST(HtmlDocument, ElementsKeepTheirDocumentAlive)
{
    HtmlElement cell;
    {
        auto doc = Page("<table><tr><td>航班</td></tr></table>");
        // The handle is copied out, and the document's shared_ptr then goes out of scope.
        cell = doc->GetElementsByTagName("TD").Item(0);
    }
    // Still readable: the element keeps its document alive, parent included.
    EXPECT_EQ(cell.OuterText(), "航班");
    EXPECT_EQ(cell.ParentElement().TagName(), "TR");
}

TEST(HtmlDocument, BrokenAndHostileMarkup)
{
    // Unclosed cells and rows are closed as a browser closes them.
    auto doc = Page("<table><tr><td>a<td>b<tr><td>c</table>");
    EXPECT_EQ(doc->GetElementsByTagName("TD").Length(), 3);
    // In a table's text, cells are split by tabs and rows by CRLF, with no break after the last
    // row.
    EXPECT_EQ(doc->GetElementsByTagName("TABLE").Item(0).OuterText(), "a\tb\r\nc");

    // Empty input still yields a document with a BODY.
    auto empty = HtmlDocument::Parse("");
    EXPECT_EQ(empty->Body().OuterText(), "");
    EXPECT_EQ(empty->GetElementsByTagName("TD").Length(), 0);

    // Bytes that are not UTF-8 become replacement characters, then "?".
    auto bad = HtmlDocument::Parse("<p id=t>a\xff"
                                   "b</p>");
    EXPECT_EQ(bad->GetElementById("t").OuterText(), "a?b");
}

TEST(HtmlDocument, ResultPageFixture)
{
    // Row 0 of the fixture's table is not checked; rows 1 and 2 are the two flights.
    auto doc = HtmlDocument::Parse(ReadFixture("result_page.html"));
    HtmlElement table = doc->GetElementById("flights");
    ASSERT_TRUE(table);
    HtmlElementCollection rows = table.GetElementsByTagName("TR");
    ASSERT_EQ(rows.Length(), 3);
    HtmlElementCollection cells = rows.Item(1).Children();
    ASSERT_EQ(cells.Length(), 5);
    EXPECT_EQ(cells.Item(0).OuterText(), "航班\r\nMU5101");
    EXPECT_EQ(cells.Item(1).OuterText(), "08:00\r\n10:10");
    EXPECT_EQ(cells.Item(2).OuterText(), "￥680");
    EXPECT_EQ(cells.Item(3).OuterText(), "经济舱 6.0折");
    EXPECT_EQ(VariantToText(cells.Item(4).GetElementsByTagName("INPUT").Item(0).GetAttribute("value")), "MU5101|Y|680");
    // The row ends in a tab: its last cell holds only an INPUT, which gives no text, while the
    // row's own line break is left out.
    EXPECT_EQ(rows.Item(2).OuterText(), "航班\r\nFM9101\t07:30\r\n09:40\t￥650\t特价 5.5折\t");
    EXPECT_EQ(doc->Title(), "航班查询结果");
}
