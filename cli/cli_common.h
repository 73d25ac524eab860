// SPDX-License-Identifier: GPL-3.0-or-later
// Shared pieces of the command-line tool: argument reading, usage errors, and
// the conversions at its edges (arguments and output are UTF-8, the program's
// text is GBK).
#pragma once
#include "records/records.h"
#include "shell/search_form.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

// Exit status 2 with its message as one line on stderr.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The options of one subcommand: "--name VALUE" pairs, flags and positional words.
class ArgReader {
public:
    explicit ArgReader(std::vector<std::string> args)
        : m_args(std::move(args))
    {
    }
    // The value after --name (the last one when repeated); nothing when absent.
    std::optional<std::string> Value(const std::string& name);
    // The value of an option that must be given; when it is not, "" here and
    // a usage error from Finish (which every command calls before acting).
    std::string Required(const std::string& name);
    bool Flag(const std::string& name);
    // The first word when it is no option (a subcommand's own subcommand), taken.
    std::optional<std::string> TakeSubcommand();
    // Positional words, in order (everything not taken by Value or Flag).
    std::vector<std::string> Positionals();
    // Raises a usage error for anything left over.
    void Finish();

private:
    std::vector<std::string> m_args;
    std::string m_strMissing;
};

std::string ToUtf8(const std::string& gbk);
std::string ToGbk(const std::string& utf8);

// The value of a date option (UTF-8); a usage error naming the option when it
// is no calendar date written as YYYY-MM-DD.
std::optional<std::string> DateOption(ArgReader& args, const std::string& name);
// A route filter is both airport codes or neither: a usage error otherwise.
void CheckRoutePair(const std::optional<std::string>& dep, const std::optional<std::string>& arr);

// The trip of --dep-city, --arr-city, --date and the optional --dep-code,
// --arr-code (found from the cities when left out), --return-date and --sites
// (default ALL), in GBK, as `search` and `watch add` read them.
// defaultSites stands when --sites is left out ("" lets the search choose).
// `date`, when given, is the departure date read by the caller (from another
// option); --date is then not read.
SearchForm TripFromOptions(
    ArgReader& args, const char* defaultSites = "ALL", const std::optional<std::string>& date = std::nullopt);

// Says on stderr which search setting (`search.workers`, `month.*`) cannot be
// used, if one cannot; the command then ends with exit status 1.
bool RefuseUnusableSearchSettings();

// Display width of UTF-8 text: CJK characters take two columns.
size_t Columns(const std::string& utf8);
// The text followed by spaces up to `width` columns.
std::string Pad(const std::string& utf8, size_t width);

nlohmann::json OfferJson(const CTicketInfo& offer);
// A string field of a JSON object in GBK; a missing or null field gives the
// fallback. Any other type is a usage error that names the field (`where`.key).
std::string TextField(const nlohmann::json& object, const char* key, const char* fallback, const std::string& where);
// The same field as it is, UTF-8: for file paths, which are not GBK text.
std::string RawField(const nlohmann::json& object, const char* key, const char* fallback, const std::string& where);
// Reads a JSON offer (missing fields empty, a missing price "0"); an offer that
// is no object or holds a field that is no string is a usage error.
CTicketInfo OfferFromJson(const nlohmann::json& offer, const std::string& where);
// Whole file as bytes (at most kMaxDocumentBytes); a usage error when it
// cannot be read or is larger.
std::string ReadFileOrThrow(const std::string& path);
void PrintJson(const nlohmann::json& value);

using Command = int (*)(ArgReader& args);

struct CommandEntry {
    const char* name;
    Command run;
};

} // namespace cli
