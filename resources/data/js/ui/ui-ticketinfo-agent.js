// SPDX-License-Identifier: GPL-3.0-or-later
// The agent result page: sorted by price, and the tabs "all", "xc" and "el"
// show every offer or one agent's offers with that agent's link and telephone
// number from the hidden "datainfo" table.
(function ($) {
  "use strict";

  var AGENTS = { xc: "\u643a\u7a0b", el: "\u827a\u9f99" }; // 携程, 艺龙

  function showTab(id) {
    var $table = $("#ticketslist");
    var agent = AGENTS[id] || null;
    $("#tabbar .tabcls").removeClass("active").attr("aria-selected", "false");
    $("#" + id).addClass("active").attr("aria-selected", "true");

    // A class, not a style: the filter bar hides rows too, and counts only
    // the rows of the chosen tab.
    var shown = 0;
    $table.children("tbody#tickets").children("tr").each(function () {
      var name = String($(this).children("td").first().text()).trim();
      var show = agent === null || name === agent;
      $(this).toggleClass("tab-hidden", !show);
      if (show)
        shown++;
    });
    if (window.FarewiseFilters)
      window.FarewiseFilters.refresh();

    var $status = $("#viewst").empty();
    if (agent !== null) {
      // An agent without offers has an empty link: show its name as text.
      var $cell = $('#datainfo td[index="' + id + '"]').clone();
      $cell.find("a").each(function () {
        if (!$(this).attr("href"))
          $(this).replaceWith($("<span/>").text($(this).text()));
      });
      $status.append($cell.contents());
    } else if ($table.children("tbody#tickets").length) {
      $status.text("\u5171 " + shown + " \u6761\u62a5\u4ef7"); // 共 N 条报价
    }
    FarewiseTables.restripe($table);
    FarewiseTables.markLowest($table);
  }

  $(function () {
    var $table = $("#ticketslist");
    FarewiseTables.sortByPrice($table);
    // The tabs are plain elements of the page's fixed markup; made reachable
    // and readable as tabs here.
    $("#tabbar").attr({ role: "tablist", "aria-label": "\u4ee3\u7406" }); // 代理
    $("#tabbar .tabcls").attr({ role: "tab", tabindex: "0" }).on("click", function () {
      showTab(this.id);
    }).on("keydown", function (e) {
      if (e.key === "Enter" || e.key === " ") {
        e.preventDefault();
        showTab(this.id);
      }
    });
    $(document).on("farewise:filtered", function () {
      FarewiseTables.restripe($table);
      FarewiseTables.markLowest($table);
    });
    showTab("all");
    window.tbresize();
  });
})(jQuery);
