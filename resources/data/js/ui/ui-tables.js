// SPDX-License-Identifier: GPL-3.0-or-later
// What every result and timetable page does with its table: the sort order
// the table's class names, striping of the rows shown, and tbresize, which
// the pages' bodies call on resize.
(function ($) {
  "use strict";

  window.FarewiseTables = {
    // The sort order the table's class names ("tablesorter {sortlist: [[4,0]]}");
    // the metadata plugin reads the same text, this keeps the page right
    // should it be missing.
    sortListOf: function (table) {
      var match = /sortlist\s*:\s*(\[\s*\[[\d,\s\[\]]*\]\s*\])/.exec((table && table.className) || "");
      try {
        return match ? JSON.parse(match[1]) : [];
      } catch (e) {
        return [];
      }
    },

    restripe: function ($table) {
      $table.children("tbody").children("tr:visible").each(function (i) {
        $(this).toggleClass("even", i % 2 === 1).toggleClass("odd", i % 2 === 0);
      });
    }
  };

  window.tbresize = function () {
    $("body").toggleClass("compact", $(window).width() < 720);
  };
})(jQuery);
