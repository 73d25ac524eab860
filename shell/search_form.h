// SPDX-License-Identifier: GPL-3.0-or-later
// The search form as the window's page keeps it in "TicketInputInfo", and the
// checks it must pass before a search starts.
#pragma once
#include "records/route.h"

#include <string>
#include <vector>

struct SearchForm {
    std::string strDepCity;
    std::string strArrCity;
    std::string strDepCode;
    std::string strArrCode;
    std::string strDate;
    bool bReturn = false;
    bool bThreeDay = false;
    bool bFiveDay = false;
    std::string strReturnDate;
    std::string strSites;
    // Consecutive dates from strDate (0: the flags above decide).
    int nDays = 0;

    // The trip; its return date only when the form asks for the way back.
    Route GetRoute() const;
    // Fills the trip's fields; a return date asks for the way back.
    void SetRoute(const Route& route);
};

// Splits and checks the form text (GBK). On success fills `form` and returns "";
// otherwise returns the message of the first failed check. `today` is "%Y-%m-%d".
std::string CheckSearchForm(const std::string& text, const std::string& today, SearchForm& form);

// The form text the page would write for these values ("TRUE"/"FALSE" flags).
std::string FormatSearchForm(const SearchForm& form);

// The date `days` after a valid "%Y-%m-%d" date, in the same form.
std::string ShiftDate(const std::string& date, int days);
// The first piece of a site text ("KEY&KEY&" or "ALL") that names no site;
// "" when every piece names one.
std::string UnknownSiteIn(const std::string& sites);
// A real calendar date written exactly as "%Y-%m-%d".
bool IsCalendarDate(const std::string& text);
