// SPDX-License-Identifier: GPL-3.0-or-later
// The settings that shape a search's dispatch: how many worker browsers it
// uses, and which sites a search of many dates asks, and how hard.
#pragma once
#include <optional>
#include <string>

inline constexpr int kDefaultWorkers = 7;
inline constexpr int kMinWorkers = 1;
inline constexpr int kMaxWorkers = 16;
// A search of more dates than this asks the sites of `month.sites` unless it
// names its own: a sixteen-site search of every day would be hundreds of requests.
inline constexpr int kMostFullSearchDates = 5;
// `--days N`, and the window's scan of thirty days.
inline constexpr int kMinSearchDays = 2;
inline constexpr int kMaxSearchDays = 31;

// A setting of this module whose value cannot be used.
struct SearchSettingProblem {
    std::string strKey;
    std::string strValue; // as written (UTF-8)
    std::string strExpected; // what it must be, for the command line's English messages
    std::string strExpectedGbk; // the same for the window
};

// The first setting that cannot be used, if any.
std::optional<SearchSettingProblem> CheckSearchSettings();
// "the setting search.workers=0 is refused: it must be ..." (UTF-8).
std::string DescribeProblem(const SearchSettingProblem& problem);
// The window's message for it (GBK), saying that the default is used instead.
std::string DescribeProblemGbk(const SearchSettingProblem& problem);

// `search.workers`, or its default when it cannot be used.
int SearchWorkerCount();
// `month.per_site`, or its default when it cannot be used.
int MonthPerSite();
// `month.sites` as a form's site text ("携程&艺龙&", GBK), or its default
// when it names no site or something that is no site.
std::string MonthSites();
