// SPDX-License-Identifier: GPL-3.0-or-later
// What every result and timetable page does with its table: the sort order
// the table's class names, striping of the rows shown, the lowest price
// marked, and tbresize, which the pages' bodies call on resize.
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
    },

    // The result pages: sorted by the price column the class names give, as
    // digits; the last column holds the booking links, nothing to sort by.
    sortByPrice: function ($table) {
      var sortList = FarewiseTables.sortListOf($table[0]);
      var headers = {};
      if (sortList.length)
        headers[sortList[0][0]] = { sorter: "digit" };
      headers[$table.find("thead th").length - 1] = { sorter: false };
      $table.tablesorter({ sortList: sortList, headers: headers, sortReset: false });
      $table.on("sortEnd", function () {
        FarewiseTables.restripe($table);
      });
    },

    // Marks the rows shown whose price is the lowest of those shown.
    markLowest: function ($table) {
      var $rows = $table.children("tbody").children("tr").removeClass("lowest");
      var lowest = null;
      $rows.filter(":visible").each(function () {
        var price = parseFloat($(this).find(".tdjg").text());
        if (price > 0 && (lowest === null || price < lowest))
          lowest = price;
      });
      if (lowest === null)
        return;
      $rows.filter(":visible").each(function () {
        if (parseFloat($(this).find(".tdjg").text()) === lowest)
          $(this).addClass("lowest");
      });
    }
  };

  // In the window's result tabs the page is a frame, and a key pressed in it
  // never reaches the window page: the window's own keys are handed up, so
  // they work wherever the focus is.
  if (window.parent && window.parent !== window) {
    document.addEventListener("keydown", function (ev) {
      if (ev.defaultPrevented)
        return;
      var key = ev.key === "F1" ? "F1" : ev.key === "Escape" ? "Escape" :
                ev.ctrlKey && !ev.altKey && (ev.key === "l" || ev.key === "L") ? "Ctrl+L" : null;
      if (!key)
        return;
      ev.preventDefault();
      window.parent.postMessage({ farewiseKey: key }, "*");
    });
  }

  window.tbresize = function () {
    $("body").toggleClass("compact", $(window).width() < 720);
  };
})(jQuery);
