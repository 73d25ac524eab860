// SPDX-License-Identifier: GPL-3.0-or-later
// The airline result page: sorted by the price column that the table's class
// names ("tablesorter {sortlist: [[4,0]]}"), the lowest price marked.
(function ($) {
  "use strict";

  $(function () {
    var $table = $("#ticketslist");
    FarewiseTables.sortByPrice($table);
    $(document).on("farewise:filtered", function () {
      FarewiseTables.restripe($table);
      FarewiseTables.markLowest($table);
    });
    FarewiseTables.restripe($table);
    FarewiseTables.markLowest($table);
    window.tbresize();
  });
})(jQuery);
