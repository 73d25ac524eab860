// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the bash, zsh and fish completions of farewise-cli from the same
// tables the program reads: its help texts (commands and options), the site
// registry (site keys) and the city table (city names).
//   make_completions BASH ZSH FISH
#include "cli/help.h"
#include "platform/gbk.h"
#include "platform/site_registry.h"
#include "records/city_table.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Registry order is kept; keys are converted from GBK so the completion files hold UTF-8.
std::vector<std::string> SiteKeys()
{
    std::vector<std::string> keys;
    for (const SiteInfo& site : SiteRegistry())
        keys.push_back(Utf8FromGbk(site.m_szKey));
    return keys;
}

// A city with several open airports appears once, at the position of its first row; closed rows
// are skipped.
std::vector<std::string> CityNames()
{
    CityList cities;
    BuildCityTable(cities);
    std::vector<std::string> names;
    for (const CCityInfo& c : cities) {
        if (!c.IsOpen())
            continue;
        const std::string name = Utf8FromGbk(c.m_strCity);
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return names;
}

// `between` goes only between words and an empty list gives "": {"a","b"} with "& " gives "a& b".
std::string Join(const std::vector<std::string>& words, const std::string& between = " ")
{
    std::string out;
    for (const std::string& w : words)
        out += (out.empty() ? "" : between) + w;
    return out;
}

// Options that take a value, over every command: the completions offer
// values after them and nothing else.
std::vector<std::string> ValueOptions()
{
    std::vector<std::string> options;
    auto add = [&options](const cli::OptionHelp& o) {
        const std::string text = o.option;
        // Option text is a name, then a space and a value placeholder when it takes one; text
        // without a space takes no value and is skipped. A name shared by several commands is kept
        // once.
        const size_t space = text.find(' ');
        if (space != std::string::npos
            && std::find(options.begin(), options.end(), text.substr(0, space)) == options.end())
            options.push_back(text.substr(0, space));
    };
    // Global options come first, then each command's, in order of first appearance.
    for (const cli::OptionHelp& o : cli::GlobalOptions())
        add(o);
    for (const cli::CommandHelp& c : cli::CommandHelps())
        for (const cli::OptionHelp& o : c.options)
            add(o);
    return options;
}

std::vector<std::string> CommandNames()
{
    std::vector<std::string> names;
    for (const cli::CommandHelp& c : cli::CommandHelps())
        names.push_back(c.name);
    return names;
}

std::vector<std::string> GlobalOptionNames()
{
    std::vector<std::string> names;
    for (const cli::OptionHelp& o : cli::GlobalOptions()) {
        const std::string text = o.option;
        // An option with no space makes find return npos, so substr keeps the whole text.
        names.push_back(text.substr(0, text.find(' ')));
    }
    return names;
}

// Replaces each "@NAME@" in the template with its value.
std::string Fill(std::string text, const std::vector<std::pair<std::string, std::string>>& values)
{
    // Every occurrence is replaced, and the search resumes after the inserted value, so a value
    // containing its own placeholder is not replaced again. Placeholders are handled in list
    // order: "@A@-@A@" with A = "x" gives "x-x".
    for (const auto& [name, value] : values)
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
            text.replace(at, name.size(), value);
    return text;
}

// One case arm per command, such as `    NAME) options="…" ;;` for bash. Bash passes quotes and
// zsh passes parentheses, so in zsh $options becomes an array.
std::string CommandOptionCases(const char* indent, const char* open, const char* close)
{
    std::string cases;
    for (const cli::CommandHelp& c : cli::CommandHelps())
        cases += std::string(indent) + c.name + ") options=" + open + Join(cli::OptionNames(c)) + close + " ;;\n";
    return cases;
}

// @CASES@ sits at column 0 before esac because each generated arm brings its own indent and
// newline. For --sites, the key after the last "&" is completed, keys already typed are skipped,
// and ALL is offered only before any key. Backslashes are stripped from the typed text and put
// back before each "&" in the replies.
const char kBash[] = R"(# bash completion for farewise-cli (generated from its help texts)   -*- shell-script -*-

_farewise_cli()
{
    local cur="${COMP_WORDS[COMP_CWORD]}" prev=""
    [ "$COMP_CWORD" -gt 0 ] && prev="${COMP_WORDS[COMP_CWORD-1]}"
    local commands="@COMMANDS@"
    local sites="@SITES@"
    local cities="@CITIES@"
    local global="@GLOBAL@"
    local valued=" @VALUED@ "
    local IFS=$' \t\n'
    # The command: the first word that is neither an option nor an option's value.
    local i command="" sub=""
    for ((i = 1; i < COMP_CWORD; i++)); do
        local w="${COMP_WORDS[i]}"
        if [[ "$w" == -* ]]; then
            [[ "$valued" == *" $w "* ]] && ((i++))
        elif [ -z "$command" ]; then command="$w"
        elif [ "$command" = watch ] && [ -z "$sub" ]; then sub="$w"
        fi
    done
    case "$prev" in
    --sites)
        # Site keys each followed by & (written \& for the shell), as many as wanted; or ALL.
        local typed="${cur//\\/}" done="" key
        [[ "$typed" == *"&"* ]] && done="${typed%&*}&"
        COMPREPLY=()
        [ -z "$done" ] && [[ ALL == "$typed"* ]] && COMPREPLY+=(ALL)
        for key in $sites; do
            [[ "$done" == *"$key&"* ]] && continue
            [[ "$done$key&" == "$typed"* ]] && COMPREPLY+=("${done//&/\\&}$key\\&")
        done
        compopt -o nospace 2>/dev/null
        return ;;
    --site) COMPREPLY=($(compgen -W "$sites" -- "$cur")); return ;;
    --dep-city|--arr-city) COMPREPLY=($(compgen -W "$cities" -- "$cur")); return ;;
    --format)
        if [ "$command" = watch ]; then COMPREPLY=($(compgen -W "json table" -- "$cur"))
        else COMPREPLY=($(compgen -W "json table csv" -- "$cur")); fi
        return ;;
    --page|--reply|--record|--out) COMPREPLY=($(compgen -f -- "$cur")); return ;;
    --app-dir) COMPREPLY=($(compgen -d -- "$cur")); return ;;
    esac
    [[ "$valued" == *" $prev "* ]] && return
    if [ -z "$command" ]; then
        if [[ "$cur" == -* ]]; then COMPREPLY=($(compgen -W "$global" -- "$cur"))
        else COMPREPLY=($(compgen -W "$commands" -- "$cur")); fi
        return
    fi
    if [ "$command" = help ]; then COMPREPLY=($(compgen -W "$commands" -- "$cur")); return; fi
    if [ "$command" = watch ] && [ -z "$sub" ] && [[ "$cur" != -* ]]; then
        COMPREPLY=($(compgen -W "@WATCH@" -- "$cur"))
        return
    fi
    local options=""
    case "$command" in
@CASES@    esac
    COMPREPLY=($(compgen -W "$options $global" -- "$cur"))
}
complete -F _farewise_cli farewise-cli
)";

// Offered as the word after watch, until one of them is typed; all three shells use this list.
const char kWatchCommands[] = "add list remove run install-timer remove-timer";

void WriteBash(std::ostream& out)
{
    // Each placeholder appears in the template and in no value, so the replacement order does not
    // change the result.
    out << Fill(kBash,
        { { "@COMMANDS@", Join(CommandNames()) }, { "@SITES@", Join(SiteKeys()) }, { "@CITIES@", Join(CityNames()) },
            { "@GLOBAL@", Join(GlobalOptionNames()) }, { "@VALUED@", Join(ValueOptions()) },
            { "@WATCH@", kWatchCommands }, { "@CASES@", CommandOptionCases("    ", "\"", "\"") } });
}

void WriteZsh(std::ostream& out)
{
    // Values are streamed straight in rather than filled in. The loop starts at 2 because zsh's
    // words array is 1-based with the program at words[1], and (Ie) yields 0 for a word that is
    // not a value-taking option.
    out << "#compdef farewise-cli\n# zsh completion for farewise-cli (generated from its help texts)\n\n"
           "_farewise_cli() {\n"
           "  local -a commands sites cities global valued options\n"
           "  commands=("
        << Join(CommandNames()) << ")\n  sites=(" << Join(SiteKeys()) << ")\n  cities=(" << Join(CityNames())
        << ")\n  global=(" << Join(GlobalOptionNames()) << ")\n  valued=(" << Join(ValueOptions())
        << ")\n"
           "  local cur=${words[CURRENT]} prev=${words[CURRENT-1]} command= sub= i\n"
           "  for ((i = 2; i < CURRENT; i++)); do\n"
           "    if [[ ${words[i]} == -* ]]; then\n"
           "      (( ${valued[(Ie)${words[i]}]} )) && ((i++))\n"
           "    elif [[ -z $command ]]; then command=${words[i]}\n"
           "    elif [[ $command == watch && -z $sub ]]; then sub=${words[i]}\n"
           "    fi\n"
           "  done\n"
           "  case $prev in\n"
           "    --sites)\n"
           "      local typed=${(Q)cur} done= key; local -a keys\n"
           "      [[ $typed == *'&'* ]] && done=\"${typed%&*}&\"\n"
           "      [[ -z $done ]] && keys+=(ALL)\n"
           "      for key in $sites; do [[ $done == *\"$key&\"* ]] || keys+=(\"$done$key&\"); done\n"
           "      compadd -S '' -- $keys; return ;;\n"
           "    --site) compadd -- $sites; return ;;\n"
           "    --dep-city|--arr-city) compadd -- $cities; return ;;\n"
           "    --format) if [[ $command == watch ]]; then compadd json table; else compadd json table csv; fi; return "
           ";;\n"
           "    --page|--reply|--record|--out) _files; return ;;\n"
           "    --app-dir) _files -/; return ;;\n"
           "  esac\n"
           "  (( ${valued[(Ie)$prev]} )) && return\n"
           "  if [[ -z $command ]]; then\n"
           "    if [[ $cur == -* ]]; then compadd -- $global; else compadd -- $commands; fi\n"
           "    return\n"
           "  fi\n"
           "  if [[ $command == help ]]; then compadd -- $commands; return; fi\n"
           "  if [[ $command == watch && -z $sub && $cur != -* ]]; then compadd "
        << kWatchCommands
        << "; return; fi\n"
           "  case $command in\n";
    out << CommandOptionCases("    ", "(", ")");
    out << "  esac\n"
           "  compadd -- $options $global\n"
           "}\n\n"
           "_farewise_cli \"$@\"\n";
}

// Quote and backslash each get a backslash inside the single quotes: it's becomes 'it\'s'.
std::string FishQuote(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "'";
}

void WriteFish(std::ostream& out)
{
    const std::string commands = Join(CommandNames());
    out << "# fish completion for farewise-cli (generated from its help texts)\n"
           "complete -c farewise-cli -f\n";
    // substr(2, …) drops the leading "--"; with no space, find gives npos and the rest of the text
    // is taken. -r marks options that require a value.
    for (const cli::OptionHelp& o : cli::GlobalOptions()) {
        const std::string text = o.option;
        out << "complete -c farewise-cli -l " << text.substr(2, text.find(' ') - 2)
            << (text.find(' ') != std::string::npos ? " -r" : "") << " -d " << FishQuote(o.meaning) << "\n";
    }
    for (const cli::CommandHelp& c : cli::CommandHelps()) {
        std::string summary = c.summary;
        // Only the summary up to its first ". " is kept; a summary without one is used whole.
        summary = summary.substr(0, summary.find(". "));
        // A command is offered only until any command word has been seen.
        out << "complete -c farewise-cli -n 'not __fish_seen_subcommand_from " << commands << "' -a " << c.name
            << " -d " << FishQuote(summary) << "\n";
        for (const cli::OptionHelp& o : c.options) {
            const std::string text = o.option;
            const std::string name = text.substr(2, text.find(' ') - 2);
            out << "complete -c farewise-cli -n '__fish_seen_subcommand_from " << c.name << "' -l " << name;
            // Join with "& " plus a final "&" makes every key end in "&": keys x and y give 'ALL
            // x& y&'. -x requires a value and offers no files.
            if (name == "sites")
                out << " -x -a " << FishQuote("ALL " + Join(SiteKeys(), "& ") + "&");
            else if (name == "site")
                out << " -x -a " << FishQuote(Join(SiteKeys()));
            else if (name == "dep-city" || name == "arr-city")
                out << " -x -a " << FishQuote(Join(CityNames()));
            else if (name == "format")
                out << " -x -a " << FishQuote(std::string(c.name) == "watch" ? "json table" : "json table csv");
            else if (name == "page" || name == "reply" || name == "record" || name == "out")
                out << " -r -F";
            else if (text.find(' ') != std::string::npos)
                out << " -x";
            out << " -d " << FishQuote(o.meaning) << "\n";
        }
    }
    // After watch, its subcommands are offered only until one of them appears.
    out << "complete -c farewise-cli -n '__fish_seen_subcommand_from help' -a " << FishQuote(commands) << "\n"
        << "complete -c farewise-cli -n '__fish_seen_subcommand_from watch; and not __fish_seen_subcommand_from "
        << kWatchCommands << "' -a " << FishQuote(kWatchCommands) << "\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: make_completions BASH ZSH FISH\n";
        return 2;
    }
    // Each file is truncated, and all three are written even if one failed to open; the exit code
    // is 1 if any stream is in a failed state after closing.
    std::ofstream bash(argv[1], std::ios::binary | std::ios::trunc);
    std::ofstream zsh(argv[2], std::ios::binary | std::ios::trunc);
    std::ofstream fish(argv[3], std::ios::binary | std::ios::trunc);
    WriteBash(bash);
    WriteZsh(zsh);
    WriteFish(fish);
    bash.close();
    zsh.close();
    fish.close();
    return bash && zsh && fish ? 0 : 1;
}
