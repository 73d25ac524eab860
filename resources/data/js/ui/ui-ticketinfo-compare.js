// SPDX-License-Identifier: GPL-3.0-or-later
// The per-flight comparison page: one row per flight, a column per source.
// Sorted by the cheapest price the table's class names; when the filters hide
// some sources' offers, each row's cheapest price, its source and discount are
// taken again from the offers still shown.
(function ($) {
  "use strict";

  // Returns whether any row's cheapest price changed.
  function markCheapest($table) {
    var changed = false;
    $table.children("tbody").children("tr").each(function () {
      var $cells = $(this).children("td.src[data-src]");
      if (!$cells.length)
        return;
      var $shown = $cells.not(".offer-hidden");
      var lowest = null;
      $shown.each(function () {
        var price = parseFloat($(this).attr("data-text"));
        if (price > 0 && (lowest === null || price < lowest))
          lowest = price;
      });
      var names = [], discount = "-";
      $cells.each(function () {
        var cheapest = lowest !== null && !$(this).hasClass("offer-hidden") &&
                       parseFloat($(this).attr("data-text")) === lowest;
        $(this).toggleClass("cheapest", cheapest);
        if (cheapest) {
          if (!names.length)
            discount = $(this).attr("data-zk");
          names.push($(this).attr("data-src"));
        }
      });
      var $best = $(this).children("td.best");
      var text = lowest === null ? "" : String(lowest);
      if ($best.attr("data-text") !== text) {
        changed = true;
        $best.attr("data-text", text);
        $best.find(".tdjg").text(text);
      }
      $best.find(".bestsrc").text(names.join("、"));
      $(this).find(".tdzk").text(lowest === null ? "-" : discount);
    });
    return changed;
  }

  $(function () {
    var $table = $("#ticketslist");
    var sortList = FarewiseTables.sortListOf($table[0]);
    var headers = {};
    $table.find("thead th").each(function (i) {
      if ($(this).hasClass("srchead") || (sortList.length && i === sortList[0][0]))
        headers[i] = { sorter: "digit" };
    });
    // The discount follows the cheapest price; sorting by it says nothing new.
    headers[$table.find("thead th").length - 1] = { sorter: false };
    $table.tablesorter({ sortList: sortList, headers: headers, sortReset: false, emptyTo: "bottom" });
    $table.on("sortEnd", function () {
      FarewiseTables.restripe($table);
    });
    $(document).on("farewise:filtered", function () {
      if (markCheapest($table))
        $table.trigger("update", [true]);
      FarewiseTables.restripe($table);
    });
    markCheapest($table);
    FarewiseTables.restripe($table);
    window.tbresize();
  });
})(jQuery);
