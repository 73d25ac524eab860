// SPDX-License-Identifier: GPL-3.0-or-later
#include "pattern.h"

#include <boost/regex.hpp>

#include <mutex>
#include <unordered_map>

namespace {

// The parsers use a handful of fixed patterns many times per page.
const boost::regex& Compiled(const std::string& pattern)
{
    // One mutex serves every caller thread; the reference returned stays valid after the guard is
    // released, because inserting into an unordered_map never moves the elements already in it.
    static std::mutex lock;
    static std::unordered_map<std::string, boost::regex> cache;
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(pattern);
    if (it == cache.end())
        it = cache.emplace(pattern, boost::regex(pattern, boost::regex::perl | boost::regex::icase)).first;
    return it->second;
}

} // namespace

std::vector<std::string> SplitByPattern(std::string_view text, const std::string& pattern)
{
    std::vector<std::string> pieces;
    const boost::regex& expression = Compiled(pattern);
    // regex_split consumes the string it is given, so it works on a copy of the text.
    std::string input(text);
    boost::regex_split(std::back_inserter(pieces), input, expression);
    return pieces;
}

std::string ReplaceByPattern(std::string_view text, const std::string& pattern)
{
    std::string input(text);
    return boost::regex_replace(input, Compiled(pattern), std::string(" "));
}
