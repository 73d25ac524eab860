#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The generated bash completion of farewise-cli, called as bash calls it: the
# words of the line in COMP_WORDS, the word under the cursor in COMP_CWORD.
#   completion_test.sh COMPLETION_FILE
set -u
source "$1"
failures=0

# complete WORD... : the candidates for the last word (the one being typed).
complete_line() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _farewise_cli
    printf '%s\n' "${COMPREPLY[@]}"
}

# check offered|refused what WORD... -- CANDIDATE...: the candidates for the
# line's last word include (offered) or leave out (refused) each CANDIDATE.
check() {
    local mode="$1" what="$2"; shift 2
    local words=()
    while [ "$1" != "--" ]; do words+=("$1"); shift; done
    shift
    local got
    got="$(complete_line "${words[@]}")"
    for candidate in "$@"; do
        if grep -qxF -- "$candidate" <<<"$got"; then found=offered; else found=refused; fi
        if [ "$found" != "$mode" ]; then
            echo "FAIL: $what: '$candidate' $found for '${words[*]}'; got:"
            echo "$got" | head -20
            failures=$((failures + 1))
        fi
    done
}
expect() { check offered "$@"; }
refuse() { check refused "$@"; }

expect "a command" farewise-cli se -- search
refuse "only what fits" farewise-cli se -- history watch
expect "every command" farewise-cli "" -- search history watch plan parse render timetable fare encode help
expect "global options" farewise-cli --v -- --version
expect "search options" farewise-cli search --dep-city 北京 --d -- --date --days --dep-code
expect "site keys" farewise-cli search --sites "" -- 'ALL' '春秋航空\&' '携程\&' '艺龙\&'
expect "more site keys" farewise-cli search --sites '东方航空\&携' -- '东方航空\&携程\&'
refuse "a site once" farewise-cli search --sites '东方航空\&' -- '东方航空\&东方航空\&'
expect "city names" farewise-cli search --dep-city 上 -- 上海
expect "watch commands" farewise-cli watch "" -- add list remove run install-timer remove-timer
expect "watch list format" farewise-cli watch list --format "" -- json table
refuse "no csv for watches" farewise-cli watch list --format "" -- csv
expect "help topics" farewise-cli help h -- history help
expect "after --set" farewise-cli --set home_site=x se -- search
refuse "no options after a value option" farewise-cli search --date "" -- --date

if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "bash completion: all cases pass"
