// SPDX-License-Identifier: GPL-3.0-or-later
// Each saved page or reply (fixture_cases.h) runs the real dispatch, and what it
// finds is held against the case's expected file. UPDATE_EXPECTED=1 rewrites
// the expected files from what the parsers give; review their diff like code.
#include "fixture_cases.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// Differences reported by field path: "offers[3].price: expected 650, got 980".
void CompareByPath(const json& expected, const json& actual, const std::string& path, std::vector<std::string>& out)
{
    if (expected.is_object() && actual.is_object()) {
        for (auto it = expected.begin(); it != expected.end(); ++it)
            CompareByPath(it.value(), actual.contains(it.key()) ? actual[it.key()] : json(),
                path.empty() ? it.key() : path + "." + it.key(), out);
        return;
    }
    if (expected.is_array() && actual.is_array()) {
        if (expected.size() != actual.size())
            out.push_back(path + ": expected " + std::to_string(expected.size()) + " items, got "
                + std::to_string(actual.size()));
        for (size_t i = 0; i < std::min(expected.size(), actual.size()); ++i)
            CompareByPath(expected[i], actual[i], path + "[" + std::to_string(i) + "]", out);
        return;
    }
    if (expected != actual)
        out.push_back(path + ": expected " + expected.dump() + ", got " + actual.dump());
}

class ParserFixture : public ::testing::TestWithParam<FixtureCase> { };

} // namespace

TEST_P(ParserFixture, GivesExpectedOffers)
{
    const FixtureCase& c = GetParam();
    const json actual = ParseFixture(c);
    fs::path base = c.input;
    base.replace_extension();

    std::string expectedPath = base.string() + ".expected.json";
    if (std::getenv("UPDATE_EXPECTED")) {
        std::ofstream(expectedPath) << actual.dump(2) << "\n";
        GTEST_SKIP() << "rewrote " << expectedPath;
    }
    ASSERT_TRUE(fs::exists(expectedPath)) << "missing " << expectedPath;
    std::vector<std::string> differences;
    CompareByPath(json::parse(ReadAll(expectedPath)), actual, "", differences);
    for (const auto& d : differences)
        ADD_FAILURE() << c.input.filename().string() << ": " << d;
}

INSTANTIATE_TEST_SUITE_P(Sites, ParserFixture, ::testing::ValuesIn(FindCases()),
    [](const ::testing::TestParamInfo<FixtureCase>& info) { return TestName(info.param.name()); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ParserFixture);
