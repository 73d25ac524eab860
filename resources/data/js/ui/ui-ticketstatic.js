// SPDX-License-Identifier: GPL-3.0-or-later
// The timetable page: sorted by the column that the table's class names.
(function ($) {
  "use strict";

  $(function () {
    var $table = $("#ticketslist");
    $table.tablesorter({ sortList: FarewiseTables.sortListOf($table[0]), sortReset: false });
    $table.on("sortEnd", function () {
      FarewiseTables.restripe($table);
    });
    FarewiseTables.restripe($table);
    window.tbresize();
  });
})(jQuery);
