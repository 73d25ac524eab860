// SPDX-License-Identifier: GPL-3.0-or-later
// "导出…": a tab's offers to a file the traveller chooses.
#pragma once
#include "desktop.h"
#include "shell/search_controller.h"

#include <QString>

class QWidget;

// Writes the offers of the record whose airline page is `resultFile` (a file
// address, as the page names it) to a file the user chooses, CSV or JSON by
// the name's ending; says so when the record is gone or the file cannot be written.
// `shownJson` is what the open page shows: {"filtered": true, "offers":
// [[FLIGHT, AGENT, PRICE], ...]} when its filters hide some offers (the
// traveller then chooses those shown or all), anything else for all.
void ExportOffers(IDesktop* desktop, QWidget* window, const SearchController& controller, const QString& resultFile,
    const QString& shownJson = QString());
