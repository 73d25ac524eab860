// SPDX-License-Identifier: GPL-3.0-or-later
// The timetable page: sorted by the column that the table's class names.
(function ($) {
  "use strict";

  $(function () {
    var $table = $("#ticketslist");
    // The times sort as text: a next-day arrival's key ("24:05", data-text)
    // is no clock time, and would sort among the unreadable.
    $table.tablesorter({ sortList: FarewiseTables.sortListOf($table[0]), sortReset: false,
                         headers: { 3: { sorter: "text" }, 4: { sorter: "text" } } });
    $table.on("sortEnd", function () {
      FarewiseTables.restripe($table);
    });
    FarewiseTables.restripe($table);
    window.tbresize();
  });
})(jQuery);
