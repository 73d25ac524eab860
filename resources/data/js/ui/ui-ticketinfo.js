// SPDX-License-Identifier: GPL-3.0-or-later
// The airline result page: sorted by the price column that the table's class
// names ("tablesorter {sortlist: [[4,0]]}"), the lowest price marked.
(function ($) {
  "use strict";

  // The sort order the table's class names; the metadata plugin reads the
  // same text, this keeps the page right should it be missing.
  function sortListOf(table) {
    var match = /sortlist\s*:\s*(\[\s*\[[\d,\s\[\]]*\]\s*\])/.exec(table.className || "");
    try {
      return match ? JSON.parse(match[1]) : [];
    } catch (e) {
      return [];
    }
  }

  function restripe($table) {
    $table.children("tbody").children("tr:visible").each(function (i) {
      $(this).toggleClass("even", i % 2 === 1).toggleClass("odd", i % 2 === 0);
    });
  }

  function markLowest($table) {
    var $rows = $table.children("tbody").children("tr").removeClass("lowest");
    var lowest = null;
    var prices = [];
    $rows.each(function () {
      var text = $(this).find(".tdjg").text();
      var price = parseFloat(text);
      prices.push(price);
      if ($(this).is(":visible") && price > 0 && (lowest === null || price < lowest))
        lowest = price;
    });
    if (lowest === null)
      return;
    $rows.each(function (i) {
      if (prices[i] === lowest && $(this).is(":visible"))
        $(this).addClass("lowest");
    });
  }

  window.tbresize = function () {
    $("body").toggleClass("compact", $(window).width() < 720);
  };

  $(function () {
    var $table = $("#ticketslist");
    var sortList = sortListOf($table[0]);
    var headers = {};
    if (sortList.length)
      headers[sortList[0][0]] = { sorter: "digit" };
    // The booking column holds links, nothing to sort by.
    headers[$table.find("thead th").length - 1] = { sorter: false };
    $table.tablesorter({ sortList: sortList, headers: headers, sortReset: false });
    $table.on("sortEnd", function () {
      restripe($table);
    });
    $(document).on("farewise:filtered", function () {
      restripe($table);
      markLowest($table);
    });
    restripe($table);
    markLowest($table);
    window.tbresize();
  });
})(jQuery);
