// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a large result page the way the table parsers do: parse it, take
// every TD of the document and read each cell's rendered text; a page nested
// a hundred thousand deep; and pages of text GBK cannot hold.
#include "platform/gbk.h"
#include "platform/html_document.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

// About `bytes` of a result grid (UTF-8): rows of eight cells with line
// breaks, prices, discounts, blanks and a hidden input, as the sites print them.
std::string ResultPage(size_t bytes)
{
    std::string page = u8"<!DOCTYPE html><html><head><title>航班查询</title><script>var x = 1;</script></head>"
                       u8"<body><div class=\"main\"><table id=\"grid\" class=\"flights\">\n";
    for (int row = 0; page.size() < bytes; ++row) {
        std::string no = std::to_string(5100 + row % 900);
        page += u8"  <tr class=\"row\">\n"
                u8"    <td class=\"zi6\">航班<br>MU"
            + no
            + u8"</td>\n"
              u8"    <td>08:"
            + std::to_string(10 + row % 50) + u8"<br />10:" + std::to_string(10 + row % 50)
            + u8"</td>\n"
              u8"    <td><b>&#xFFE5;</b>"
            + std::to_string(400 + row % 700)
            + u8"</td>\n"
              u8"    <td>\n      经济舱\n      <span class=\"discount\">6.0折</span>\n    </td>\n"
              u8"    <td>空客&nbsp;320</td>\n"
              u8"    <td><a href=\"/book?f=MU"
            + no
            + u8"&amp;c=Y\">预订</a></td>\n"
              u8"    <td><input type=\"radio\" name=\"select0\" value=\"MU"
            + no
            + u8"|Y|680\"></td>\n"
              u8"    <td><div><span>退改签</span> <span>规定</span></div></td>\n"
              u8"  </tr>\n";
    }
    page += "</table></div></body></html>\n";
    return page;
}

void BM_ParseAndReadEveryCell(benchmark::State& state)
{
    const std::string page = ResultPage(static_cast<size_t>(state.range(0)));
    size_t textBytes = 0;
    long cells = 0;
    for (auto _ : state) {
        auto doc = HtmlDocument::Parse(page);
        HtmlElementCollection tds = doc->GetElementsByTagName("TD");
        cells = tds.Length();
        for (HtmlElement td : tds)
            textBytes += td.OuterText().size();
        benchmark::DoNotOptimize(textBytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
    state.counters["cells"] = static_cast<double>(cells);
}
BENCHMARK(BM_ParseAndReadEveryCell)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// The parse alone, to tell the parser's share from the text rendering's.
void BM_ParseOnly(benchmark::State& state)
{
    const std::string page = ResultPage(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(HtmlDocument::Parse(page));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_ParseOnly)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// Rendered text of the whole table at once: one walk however many cells.
void BM_OuterTextOfTheTable(benchmark::State& state)
{
    const std::string page = ResultPage(static_cast<size_t>(state.range(0)));
    auto doc = HtmlDocument::Parse(page);
    HtmlElement table = doc->GetElementById("grid");
    for (auto _ : state)
        benchmark::DoNotOptimize(table.OuterText());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_OuterTextOfTheTable)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// A hostile page: n DIVs, each inside the one before, around one cell of
// text. Its cost must grow with n, not with n squared.
void BM_ParseNestedDivs(benchmark::State& state)
{
    std::string page = "<!DOCTYPE html><html><body>";
    for (int64_t i = 0; i < state.range(0); ++i)
        page += "<div>";
    page += u8"<td>￥680</td></body></html>";
    for (auto _ : state) {
        auto doc = HtmlDocument::Parse(page);
        benchmark::DoNotOptimize(doc->Body().OuterText());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseNestedDivs)->Arg(20000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// A page whose one cell holds `count` copies of a character: U+FFFD, which
// GBK cannot hold, against 中, which it can. They must cost alike.
std::string PageOfCharacter(const char* utf8, int64_t count)
{
    std::string page = "<!DOCTYPE html><html><body><table><tr><td>";
    for (int64_t i = 0; i < count; ++i)
        page += utf8;
    page += "</td></tr></table></body></html>";
    return page;
}

void ParseAndReadBody(benchmark::State& state, const std::string& page)
{
    for (auto _ : state) {
        auto doc = HtmlDocument::Parse(page);
        benchmark::DoNotOptimize(doc->Body().OuterText());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}

void BM_ReplacementCharacters(benchmark::State& state)
{
    ParseAndReadBody(state, PageOfCharacter(u8"\uFFFD", state.range(0)));
}
BENCHMARK(BM_ReplacementCharacters)->Arg(300000)->Unit(benchmark::kMillisecond);

void BM_ChineseCharacters(benchmark::State& state) { ParseAndReadBody(state, PageOfCharacter(u8"中", state.range(0))); }
BENCHMARK(BM_ChineseCharacters)->Arg(300000)->Unit(benchmark::kMillisecond);

// What a site that answers noise sends: random bytes, read as a page.
void BM_RandomBytes(benchmark::State& state)
{
    std::mt19937 random(39);
    std::string page(static_cast<size_t>(state.range(0)), '\0');
    for (char& c : page)
        c = static_cast<char>(random());
    ParseAndReadBody(state, page);
}
BENCHMARK(BM_RandomBytes)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// The conversions alone, over a megabyte of random bytes: nearly every
// character is one the other side cannot hold.
void BM_ConvertRandomBytes(benchmark::State& state)
{
    std::mt19937 random(39);
    std::string bytes(static_cast<size_t>(state.range(0)), '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    for (auto _ : state) {
        benchmark::DoNotOptimize(GbkFromUtf8(bytes));
        benchmark::DoNotOptimize(Utf8FromGbk(bytes));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()) * 2);
}
BENCHMARK(BM_ConvertRandomBytes)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace
