// SPDX-License-Identifier: GPL-3.0-or-later
// The airline result page: sorted by the price column that the table's class
// names ("tablesorter {sortlist: [[4,0]]}"), the lowest price marked.
(function ($) {
  "use strict";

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

  $(function () {
    var $table = $("#ticketslist");
    var sortList = FarewiseTables.sortListOf($table[0]);
    var headers = {};
    if (sortList.length)
      headers[sortList[0][0]] = { sorter: "digit" };
    // The booking column holds links, nothing to sort by.
    headers[$table.find("thead th").length - 1] = { sorter: false };
    $table.tablesorter({ sortList: sortList, headers: headers, sortReset: false });
    $table.on("sortEnd", function () {
      FarewiseTables.restripe($table);
    });
    $(document).on("farewise:filtered", function () {
      FarewiseTables.restripe($table);
      markLowest($table);
    });
    FarewiseTables.restripe($table);
    markLowest($table);
    window.tbresize();
  });
})(jQuery);
