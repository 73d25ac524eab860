// SPDX-License-Identifier: GPL-3.0-or-later
// The round-trip page: pairs in the order the program wrote them (cheapest
// total first). The page holds the cheapest pairs of every view; the filters
// ("同一航空公司", "同一机场") keep the pairs that qualify and the first
// data-limit of those are shown, which are that view's cheapest.
// The window keeps the filters across rewrites: the page reports them to its
// parent and reads them back from "#same=airline,airport".
(function ($) {
  "use strict";

  function chosen() {
    var same = [];
    if ($("#sameAirline").prop("checked")) same.push("airline");
    if ($("#sameAirport").prop("checked")) same.push("airport");
    return same;
  }

  function apply($table, limit) {
    var same = chosen(), shown = 0;
    $table.children("tbody").children("tr.pair").each(function () {
      var keep = same.every(function (what) { return $(this).attr("data-same-" + what) === "1"; }, this);
      var show = keep && shown < limit;
      if (show) shown++;
      $(this).toggleClass("filtered", !show).toggleClass("cheapest", show && shown === 1);
    });
    var pairs = $table.find("tr.pair").length;
    $("#pairsEmpty").prop("hidden", !pairs || shown > 0);
    $("#pairNote").text(pairs ? "按总价排列，最多 " + limit + " 个组合；点价格去该网站预订" : "");
    FarewiseTables.restripe($table);
    if (window.parent && window.parent !== window)
      window.parent.postMessage({ farewiseRoundTrip: same.join(",") }, "*");
  }

  $(function () {
    var $table = $("#ticketslist");
    var limit = parseInt($table.attr("data-limit"), 10) || 50;
    var asked = /(?:^#|&)same=([a-z,]*)/.exec(window.location.hash);
    if (asked) {
      var same = asked[1].split(",");
      $("#sameAirline").prop("checked", same.indexOf("airline") >= 0);
      $("#sameAirport").prop("checked", same.indexOf("airport") >= 0);
    }
    $("#pairFilters input").on("change", function () { apply($table, limit); });
    apply($table, limit);
    window.tbresize();
  });
})(jQuery);
