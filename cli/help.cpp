// SPDX-License-Identifier: GPL-3.0-or-later
// Every literal here is UTF-8 (u8): the texts go to a terminal as they are,
// while the rest of this library is compiled for GBK.
#include "help.h"

#include "farewise_version.h"
#include "records/outcome_reason.h"

#include <ostream>

namespace cli {

namespace {

// Shared by the commands that take a trip.
const OptionHelp kDepCity { "--dep-city NAME",
    u8"departure city: a city name (北京), its pinyin (beijing) or an airport code; the airport code is found from "
    u8"it as the window does. A city of two airports is searched at both (上海: SHA and PVG; 北京: PEK and PKX; "
    u8"成都: CTU and TFU): the sites that serve the second are asked for it too. An airport's own name or code "
    u8"(浦东, 大兴, PKX) searches only that airport" };
// These trip options are shared by search and watch through Trip; --arr-city refers to the
// --dep-city text instead of repeating it.
const OptionHelp kArrCity { "--arr-city NAME", "arrival city, read as --dep-city" };
const OptionHelp kDepCode { "--dep-code CODE", "departure airport code (PEK); default: found from --dep-city" };
const OptionHelp kArrCode { "--arr-code CODE", "arrival airport code (SHA); default: found from --arr-city" };
const OptionHelp kDate { "--date DATE", "departure date, YYYY-MM-DD" };
const OptionHelp kReturnDate { "--return-date DATE",
    "also search the way back on DATE (YYYY-MM-DD); default: one way" };
const OptionHelp kSites { "--sites SITES",
    u8"the sites to ask: site keys each followed by & (\"春秋航空&携程&\"), or ALL; default: ALL" };

// The options of a trip, then a command's own.
std::vector<OptionHelp> Trip(std::initializer_list<OptionHelp> own)
{
    // Trip options come first in a fixed order, then the command's own; watch's list thus has
    // seven plus eight entries.
    std::vector<OptionHelp> options = { kDepCity, kArrCity, kDepCode, kArrCode, kDate, kReturnDate, kSites };
    options.insert(options.end(), own);
    return options;
}

// Printed after the options of search, watch and plan only.
const char kSiteKeys[]
    = u8"Site keys: 春秋航空 上海航空 吉祥航空 东方航空 山东航空 中国国航 四川航空 深圳航空 厦门航空 "
      u8"南方航空 海南航空 天津航空 金鹿航空 西部航空 携程 艺龙.";

// The table is built once, on first call; CommandHelps and FindCommandHelp hand out a reference
// and pointers into this static vector, valid for the rest of the program.
const std::vector<CommandHelp>& Table()
{
    // Each entry gives name, synopsis, summary, options and example; the global list shows only
    // the summary up to its first sentence, so that sentence has to stand alone.
    static const std::vector<CommandHelp> commands = {
        { "search",
            "search (--dep-city NAME --arr-city NAME --date DATE [OPTIONS] | --form TEXT)\n"
            "        [--timeout SECONDS] [--format json|table|csv]",
            "Searches the booking sites for one trip, as the window does, with headless worker browsers. Progress "
            "goes to stderr (one line rewritten in place on a terminal, one line per answer otherwise); the result "
            "pages are written and the records are printed on stdout when the search is over. With --return-date "
            "the cheapest pairs of an outbound and a return offer follow (\"roundTrips\": at most 20; the table "
            "shows five after the two legs). Exit status 4 when --timeout cut the search short or no site answered.",
            Trip({
                { "--three-day", "also search the next two days" },
                { "--five-day", "also search the next four days" },
                { "--days N",
                    "search N consecutive dates (2 to 31) from --date, one record each; not with --three-day, "
                    "--five-day or --return-date" },
                { "--form TEXT",
                    "the window's whole search form (ten comma-separated fields) instead of the options above" },
                { "--timeout SECONDS", "stop the search after SECONDS and print what arrived; default: no limit" },
                { "--format FORMAT",
                    "json (default: the search records), table (aligned text for a person) or csv (one line per "
                    "offer)" },
            }),
            u8"farewise-cli search --dep-city 北京 --arr-city 上海 --date 2026-12-21 --format table" },
        { "history", "history [--dep-code CODE --arr-code CODE] [--date DATE] [--offers] [--format json|table|csv]",
            "Lists what earlier searches found, newest first, from the price history (setting history.path, default "
            "$XDG_DATA_HOME/farewise/history.sqlite).",
            {
                { "--dep-code CODE", "only searches from this airport; needs --arr-code" },
                { "--arr-code CODE", "only searches to this airport; needs --dep-code" },
                { "--date DATE", "only searches for this departure date (YYYY-MM-DD)" },
                { "--offers", "include every offer of each search (json)" },
                { "--format FORMAT",
                    "json (default), table (one line per search) or csv (the offers, searchedAt first)" },
            },
            "farewise-cli history --dep-code PEK --arr-code SHA --format table" },
        { "watch",
            "watch add --dep-city NAME --arr-city NAME (--date DATE | --date-from DATE --date-to DATE)\n"
            "        [--return-date DATE] [--sites SITES] [--below PRICE] [--flight CODE]\n"
            "        [--depart-after HH:MM] [--depart-before HH:MM]\n"
            "  farewise-cli watch list [--format json|table]\n"
            "  farewise-cli watch remove ID\n"
            "  farewise-cli watch run [--all]\n"
            "  farewise-cli watch install-timer | remove-timer",
            "Follows a trip and reports a new low. add keeps a trip in the price history and prints its id; list "
            "shows the watches; remove drops one; run searches every due watch (last run older than "
            "watch.interval_minutes, default 360) and prints one JSON line per new low, also sent as a desktop "
            "notification; install-timer sets up a systemd user timer that runs them every half hour, and "
            "remove-timer takes it away.",
            Trip({
                { "--date-from DATE",
                    "add: instead of --date, watch every departure day from DATE to --date-to (at most 14 days), "
                    "searched as one scan of the days not yet past; a new low names its day. A range of more than "
                    "five days asks the sites of month.sites unless --sites is given" },
                { "--date-to DATE", "add: the last day of the range begun by --date-from" },
                { "--below PRICE", "add: also report the first run whose lowest price is below PRICE yuan" },
                { "--flight CODE", "add: count only the offers of this flight (MU5101)" },
                { "--depart-after HH:MM", "add: count only the offers leaving at or after this time" },
                { "--depart-before HH:MM", "add: count only the offers leaving at or before this time" },
                { "--format FORMAT", "list: json (default) or table" },
                { "--all", "run: search every watch that has not expired, due or not" },
            }),
            u8"farewise-cli watch add --dep-city 北京 --arr-city 上海 --date 2026-12-21 --below 600" },
        { "plan", "plan --dep-city NAME --arr-city NAME --dep-code CODE --arr-code CODE --date DATE --sites SITES",
            "Prints the search plan of one search record: the request every site would be sent, as JSON.",
            { { "--dep-city NAME", "departure city name, used as given" },
                { "--arr-city NAME", "arrival city name, used as given" },
                { "--dep-code CODE", "departure airport code" }, { "--arr-code CODE", "arrival airport code" }, kDate,
                { "--sites SITES", u8"site keys each followed by & (\"东方航空&\"), or ALL" } },
            u8"farewise-cli plan --dep-city 北京 --arr-city 上海 --dep-code PEK --arr-code SHA --date 2026-12-21 "
            u8"--sites ALL" },
        { "parse",
            "parse --site SITE (--page FILE | --reply FILE) [--dep-city NAME] [--arr-city NAME]\n"
            "        [--dep-code CODE] [--arr-code CODE] [--date DATE] [--url URL]",
            "Runs one site's parser on a saved page or reply and prints the offers it finds as JSON.",
            {
                { "--site SITE", "the site key whose parser runs" },
                { "--page FILE", "an HTML page (UTF-8) as a browser holds it after loading" },
                { "--reply FILE",
                    u8"the server's reply, for the sites whose parser downloads it (南方航空, 天津航空, 金鹿航空, "
                    u8"西部航空)" },
                { "--dep-city NAME", u8"departure city of the request; default: 北京" },
                { "--arr-city NAME", u8"arrival city of the request; default: 上海" },
                { "--dep-code CODE", "departure code of the request; default: PEK" },
                { "--arr-code CODE", "arrival code of the request; default: SHA" },
                { "--date DATE", "date of the request (YYYY-MM-DD); default: today" },
                { "--url URL", "address of the request; default: the one the search plan builds" },
            },
            u8"farewise-cli parse --site 东方航空 --page saved.html" },
        { "render", "render --record FILE",
            "Writes the airline, agent and per-flight result pages of a search record (JSON, as search prints one) "
            "and prints the lowest prices.",
            { { "--record FILE", "the search record" } }, "farewise-cli render --record record.json" },
        { "timetable", "timetable QUERY [--out FILE]",
            "Runs the offline timetable query DEPARTURE,ARRIVAL,MODE and writes the timetable page.",
            { { "--out FILE", "where the page goes; default: the program's own timetable page" } },
            u8"farewise-cli timetable 北京,上海,0" },
        { "fare", "fare DEP-CODE ARR-CODE",
            "Prints the full economy fare of a route, 0 when the fare table does not know it.", {},
            "farewise-cli fare PEK SHA" },
        { "encode", "encode TEXT", "Prints TEXT URL-encoded the way the search plan encodes it.", {},
            u8"farewise-cli encode 上海" },
        { "help", "help [COMMAND]", "Prints the help of COMMAND, or the list of commands.", {},
            "farewise-cli help search" },
    };
    return commands;
}

// Words of `text` in lines of at most `width` terminal columns (a Chinese
// character takes two), each but the first after `indent` spaces.
std::string Wrap(const std::string& text, size_t width, size_t indent, size_t firstUsed = 0)
{
    // Splits on single spaces and measures each word in terminal columns; used holds the columns
    // already on the current line, starting at firstUsed.
    std::string out;
    size_t used = firstUsed;
    size_t start = 0;
    while (start < text.size()) {
        // With no space left, the last word runs to the end of the text.
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        size_t columns = 0;
        for (size_t i = 0; i < word.size(); ++i) {
            // Only lead bytes are counted, since UTF-8 continuation bytes match 10xxxxxx; a lead
            // byte of 0xE0 or more, as in a three-byte Chinese character, counts two columns,
            // anything else one.
            const auto c = static_cast<unsigned char>(word[i]);
            if ((c & 0xC0) != 0x80)
                columns += c >= 0xE0 ? 2 : 1;
        }
        // A word moves to a new indented line when the space and the word would pass width: with
        // used 75 and a 6-column word, 75 + 1 + 6 = 82 > 79, so the line breaks and used becomes
        // indent plus 6. The first word never breaks, and a word wider than the line is kept
        // whole.
        if (!out.empty() && used + 1 + columns > width) {
            out += "\n" + std::string(indent, ' ');
            used = indent;
        } else if (!out.empty()) {
            out += ' ';
            ++used;
        }
        out += word;
        used += columns;
        // end + 1 skips the space; after the last word it passes text.size() and the loop stops.
        start = end + 1;
    }
    return out;
}

// The "reason" codes of siteOutcomes, one per reason the program knows.
std::string OutcomeReasonCodes()
{
    // Every reason but None is listed, space-separated, in the order OutcomeReasons gives them,
    // with a full stop at the end.
    std::string text = "Reasons (the \"reason\" of a failed or blocked site in siteOutcomes):";
    for (const ReasonInfo& row : OutcomeReasons())
        if (row.m_nReason != OutcomeReason::None)
            text += std::string(" ") + row.m_szCode;
    return text + ".";
}

// Help lines wrap at 79 columns, and option meanings start at column 24.
constexpr size_t kWidth = 79;
constexpr size_t kMeaningColumn = 24;

void PrintOptions(std::ostream& out, const std::vector<OptionHelp>& options)
{
    // Each option takes one or more lines: the name, padding or a line break, then the wrapped
    // meaning.
    for (const OptionHelp& o : options) {
        const std::string option = o.option;
        out << "  " << option;
        // The two-space indent plus the name has to end before column 24: the 15-character
        // "--dep-city NAME" gets 7 spaces of padding, while a name of 22 or more puts the meaning
        // on its own line at column 24.
        if (option.size() < kMeaningColumn - 2)
            out << std::string(kMeaningColumn - 2 - option.size(), ' ');
        else
            out << "\n" << std::string(kMeaningColumn, ' ');
        // The first line already stands at column 24, so Wrap is told so through firstUsed and
        // continues at the same indent.
        out << Wrap(o.meaning, kWidth, kMeaningColumn, kMeaningColumn) << "\n";
    }
}

} // namespace

// Exposes the static table itself; its entries keep the order of the global command list.
const std::vector<CommandHelp>& CommandHelps() { return Table(); }

// Exact, case-sensitive name match in table order; nullptr when no command has that name.
const CommandHelp* FindCommandHelp(const std::string& name)
{
    for (const CommandHelp& c : Table())
        if (name == c.name)
            return &c;
    return nullptr;
}

const std::vector<OptionHelp>& GlobalOptions()
{
    // Built once on first call, like the command table.
    static const std::vector<OptionHelp> options = {
        { "--set KEY=VALUE",
            "override a setting for this run (repeatable; spring.search_host, home_site, history.path, ...)" },
        { "--app-dir DIR", "the folder that stands for the program's folder; default: the installed program's" },
        { "--help", "show the help of the command given, or this text, and exit" },
        { "--version", "show the version and build date and exit" },
    };
    return options;
}

void PrintGlobalHelp(std::ostream& out)
{
    // The usage line and description come first, then each command's first summary sentence, the
    // global options, the environment and the exit statuses.
    out << "Usage: farewise-cli [--set KEY=VALUE]... [--app-dir DIR] COMMAND [OPTIONS]\n"
           "Searches the booking sites of fourteen airlines and two travel agents for the lowest fares,\n"
           "without a window, and keeps their history.\n\nCommands:\n";
    for (const CommandHelp& c : Table()) {
        const std::string summary = c.summary;
        const std::string name = c.name;
        // The first sentence runs through the period of the first ". "; the history summary has
        // none, so it is kept whole, and the dot inside history.path does not cut it.
        const std::string first
            = summary.substr(0, summary.find(". ") == std::string::npos ? summary.size() : summary.find(". ") + 1);
        // Names are padded to 12 columns, with at least one space for longer ones; 2 + 12 = 14 is
        // the indent the summary wraps to.
        out << "  " << name << std::string(name.size() < 12 ? 12 - name.size() : 1, ' ') << Wrap(first, kWidth, 14, 14)
            << "\n";
    }
    out << "\nOptions:\n";
    PrintOptions(out, GlobalOptions());
    // The environment and exit-status text is fixed here; it is not taken from the command table.
    out << "\nRun 'farewise-cli help COMMAND' or 'farewise-cli COMMAND --help' for a command's options.\n\n"
           "Environment:\n"
           "  FAREWISE_SETTINGS     a file of KEY=VALUE lines read before --set\n"
           "                        (farewise-sites --settings FILE writes one)\n\n"
           "Exit status:\n"
           "  0 done, 1 failed (a refused form, a file that cannot be written), 2 a usage error,\n"
           "  3 the browser engine cannot start, 4 a search cut short or not answered by any site.\n";
}

void PrintCommandHelp(std::ostream& out, const CommandHelp& help)
{
    // The summary wraps flush left, since Wrap's indent is 0.
    out << "Usage: farewise-cli " << help.synopsis << "\n\n" << Wrap(help.summary, kWidth, 0) << "\n";
    // Commands with no options, such as fare and encode, skip the Options heading.
    if (!help.options.empty()) {
        out << "\nOptions:\n";
        PrintOptions(out, help.options);
    }
    const std::string name = help.name;
    // Site keys go to the three commands that take --sites; the reason codes go only to search.
    if (name == "search" || name == "watch" || name == "plan")
        out << "\n" << Wrap(kSiteKeys, kWidth, 0) << "\n";
    if (name == "search")
        out << "\n" << Wrap(OutcomeReasonCodes(), kWidth, 0) << "\n";
    // The example is printed as written, after a two-space indent and without wrapping.
    out << "\nExample:\n  " << help.example << "\n";
}

void PrintVersion(std::ostream& out) { out << FAREWISE_VERSION_TEXT("farewise-cli"); }

// Keeps each option's text up to its first space: "--dep-city NAME" becomes "--dep-city", and
// "--three-day" stays whole, in the order of the help table.
std::vector<std::string> OptionNames(const CommandHelp& help)
{
    std::vector<std::string> names;
    for (const OptionHelp& o : help.options) {
        const std::string option = o.option;
        names.push_back(option.substr(0, option.find(' ')));
    }
    return names;
}

} // namespace cli
