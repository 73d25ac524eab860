// SPDX-License-Identifier: GPL-3.0-or-later
// The timetable page: sorted by the column that the table's class names.
(function ($) {
  "use strict";

  function sortListOf(table) {
    var match = /sortlist\s*:\s*(\[\s*\[[\d,\s\[\]]*\]\s*\])/.exec(table.className || "");
    try {
      return match ? JSON.parse(match[1]) : [];
    } catch (e) {
      return [];
    }
  }

  function restripe($table) {
    $table.children("tbody").children("tr").each(function (i) {
      this.className = i % 2 === 1 ? "even" : "odd";
    });
  }

  window.tbresize = function () {
    $("body").toggleClass("compact", $(window).width() < 720);
  };

  $(function () {
    var $table = $("#ticketslist");
    $table.tablesorter({ sortList: sortListOf($table[0]), sortReset: false });
    $table.on("sortEnd", function () {
      restripe($table);
    });
    restripe($table);
    window.tbresize();
  });
})(jQuery);
