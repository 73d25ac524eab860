// SPDX-License-Identifier: GPL-3.0-or-later
// The filter bar of the result pages: time of day, airlines, airports, price
// range and "only the airlines' own sites". Rows are only hidden, never
// removed, and the bar says how many offers it shows and hides.
//
// The pages are rewritten after every site's answer and loaded again, so the
// choice lives in the address ("#filters=..."): a reload keeps it, and the
// window page, told of every change by a message, loads the rewritten page
// with the same address part.
(function ($) {
  "use strict";

  var PERIODS = [
    { id: "dawn", label: "凌晨", from: 0, to: 6 },
    { id: "morning", label: "上午", from: 6, to: 12 },
    { id: "afternoon", label: "下午", from: 12, to: 18 },
    { id: "evening", label: "晚上", from: 18, to: 24 }
  ];
  var LISTS = ["p", "a", "d", "r"]; // periods, airlines, departure and arrival airports

  function emptyState() {
    return { p: [], a: [], d: [], r: [], lo: null, hi: null, o: false };
  }

  // Whatever the address holds, only well-formed parts are taken.
  function normalize(raw) {
    var state = emptyState();
    if (!raw || typeof raw !== "object")
      return state;
    LISTS.forEach(function (key) {
      if (Array.isArray(raw[key]))
        state[key] = raw[key].filter(function (v) { return typeof v === "string"; });
    });
    ["lo", "hi"].forEach(function (key) {
      if (typeof raw[key] === "number" && isFinite(raw[key]) && raw[key] >= 0)
        state[key] = raw[key];
    });
    state.o = raw.o === true;
    return state;
  }

  function isEmpty(state) {
    return LISTS.every(function (key) { return !state[key].length; }) && state.lo === null && state.hi === null &&
           !state.o;
  }

  function readState() {
    var match = /(?:^#|&)filters=([^&]*)/.exec(window.location.hash || "");
    if (!match)
      return emptyState();
    try {
      return normalize(JSON.parse(decodeURIComponent(match[1])));
    } catch (e) {
      return emptyState();
    }
  }

  function encodeState(state) {
    return isEmpty(state) ? "" : encodeURIComponent(JSON.stringify(state));
  }

  function periodOf(time) {
    var match = /^\s*(\d{1,2}):/.exec(time || "");
    if (!match)
      return null;
    var hour = parseInt(match[1], 10);
    for (var i = 0; i < PERIODS.length; i++)
      if (hour >= PERIODS[i].from && hour < PERIODS[i].to)
        return PERIODS[i].id;
    return null;
  }

  function pageKind($table) {
    if ($table.hasClass("compare"))
      return "compare";
    return $("#tabbar").length ? "agent" : "airline";
  }

  // What the filters look at in one row; null for a placeholder row.
  function factsOf(row, kind) {
    var $row = $(row);
    if (!$row.find(".tdjg").length)
      return null;
    var $places = $row.find(".tdcfjc");
    var offers;
    if (kind === "compare") {
      offers = $row.children("td.src[data-src]").map(function () {
        return { cell: this, price: parseFloat($(this).attr("data-text")), official: $(this).hasClass("official") };
      }).get();
    } else {
      offers = [{ cell: null, price: parseFloat($row.find(".tdjg").first().text()), official: kind === "airline" }];
    }
    return {
      row: row,
      airline: $.trim($row.find(".tdhkgs").first().text()),
      period: periodOf($row.find(".tdcfsj").first().text()),
      dep: $.trim($places.eq(0).text()),
      arr: $.trim($places.eq(1).text()),
      offers: offers
    };
  }

  function offerPasses(offer, state) {
    if (state.o && !offer.official)
      return false;
    if (state.lo !== null && !(offer.price >= state.lo))
      return false;
    if (state.hi !== null && !(offer.price <= state.hi))
      return false;
    return true;
  }

  function listPasses(list, value) {
    return !list.length || list.indexOf(value) >= 0;
  }

  // ---- The bar ---------------------------------------------------------------
  var uid = 0;

  function checkbox(name, value, text, checked) {
    var id = "flt-" + name + "-" + uid++;
    var $input = $("<input type='checkbox'/>").attr({ id: id, name: name, value: value }).prop("checked", checked);
    return $("<label class='chip'/>").attr("for", id).append($input, $("<span/>").text(text));
  }

  function group(legend, name, options, chosen) {
    var $set = $("<fieldset class='group'/>").attr("data-name", name).append($("<legend/>").text(legend));
    options.forEach(function (o) {
      $set.append(checkbox(name, o.value, o.text, chosen.indexOf(o.value) >= 0));
    });
    return $set;
  }

  // Values on the page, plus chosen ones it lacks, so that a choice made on
  // another page can always be seen and undone here.
  function optionsOf(facts, key, chosen) {
    var counts = {};
    facts.forEach(function (f) {
      if (f[key])
        counts[f[key]] = (counts[f[key]] || 0) + 1;
    });
    chosen.forEach(function (v) {
      if (!(v in counts))
        counts[v] = 0;
    });
    return Object.keys(counts).sort(function (x, y) { return x.localeCompare(y, "zh-CN"); }).map(function (v) {
      return { value: v, text: v + " (" + counts[v] + ")" };
    });
  }

  function priceInput(name, label, value) {
    var id = "flt-" + name;
    return $("<span class='price'/>").append(
      $("<label/>").attr("for", id).text(label),
      $("<input type='number' min='0' step='10' inputmode='numeric'/>").attr({ id: id, name: name })
        .val(value === null ? "" : String(value)));
  }

  function buildBar(facts, state) {
    var $bar = $("<form class='filters' role='search' aria-label='筛选报价'/>");
    $bar.on("submit", function (e) { e.preventDefault(); });
    $bar.append(group("起飞时段", "p", PERIODS.map(function (p) { return { value: p.id, text: p.label }; }), state.p));
    $bar.append(group("航空公司", "a", optionsOf(facts, "airline", state.a), state.a));
    [["d", "dep", "起飞机场"], ["r", "arr", "到达机场"]].forEach(function (g) {
      var options = optionsOf(facts, g[1], state[g[0]]);
      if (options.length > 1 || state[g[0]].length)
        $bar.append(group(g[2], g[0], options, state[g[0]]));
    });
    $bar.append($("<fieldset class='group'/>").append($("<legend/>").text("价格 (元)"),
                                                      priceInput("lo", "从", state.lo), priceInput("hi", "到", state.hi)));
    var $own = $("<fieldset class='group'/>").append($("<legend/>").text("网站"),
                                                     checkbox("o", "1", "只看航空公司官网", state.o));
    $bar.append($own);
    $bar.append($("<div class='tail'/>").append(
      $("<span class='count' role='status' aria-live='polite'/>"),
      $("<button type='button' class='reset'/>").text("清除筛选")));
    return $bar;
  }

  function stateFromBar($bar) {
    var state = emptyState();
    LISTS.forEach(function (key) {
      state[key] = $bar.find("input[name='" + key + "']:checked").map(function () { return this.value; }).get();
    });
    ["lo", "hi"].forEach(function (key) {
      var text = $.trim($bar.find("input[name='" + key + "']").val());
      var value = text === "" ? NaN : Number(text);
      state[key] = isFinite(value) && value >= 0 ? value : null;
    });
    state.o = $bar.find("input[name='o']").is(":checked");
    return state;
  }

  // ---- Applying --------------------------------------------------------------
  function apply(facts, state, $bar, $empty) {
    var shown = 0, total = 0;
    facts.forEach(function (f) {
      var rowPasses = (!state.p.length || state.p.indexOf(f.period) >= 0) && listPasses(state.a, f.airline) &&
                      listPasses(state.d, f.dep) && listPasses(state.r, f.arr);
      var passing = 0;
      f.offers.forEach(function (o) {
        var ok = offerPasses(o, state);
        if (ok)
          passing++;
        if (o.cell)
          $(o.cell).toggleClass("offer-hidden", !ok);
      });
      var visible = rowPasses && passing > 0;
      $(f.row).toggleClass("filtered", !visible);
      // Rows another control has put aside (the agent page's tabs) are not counted.
      if ($(f.row).hasClass("tab-hidden"))
        return;
      total += f.offers.length;
      if (visible)
        shown += passing;
    });
    $bar.find(".count").text("显示 " + shown + " 个报价，隐藏 " + (total - shown) + " 个");
    $bar.find(".reset").prop("disabled", isEmpty(state));
    // Every row filtered out: the table says so, not just nothing.
    if ($empty)
      $empty.prop("hidden", !(total > 0 && shown === 0 && !isEmpty(state)));
    $(document).trigger("farewise:filtered");
  }

  function remember(state, kind) {
    var encoded = encodeState(state);
    var base = window.location.href.split("#")[0];
    var address = encoded ? base + "#filters=" + encoded : base;
    try {
      window.history.replaceState(null, "", address);
    } catch (e) {
      window.location.replace(encoded ? "#filters=" + encoded : "#");
    }
    if (window.parent && window.parent !== window)
      window.parent.postMessage({ farewiseFilters: encoded, page: kind }, "*");
  }

  window.FarewiseFilters = {
    // Re-applies the current choice, for scripts that hide rows themselves.
    refresh: function () {},
    periodOf: periodOf
  };

  $(function () {
    var $table = $("#ticketslist");
    if (!$table.length)
      return;
    var kind = pageKind($table);
    var facts = $table.children("tbody").children("tr").map(function () { return factsOf(this, kind); }).get();
    var state = readState();
    var $bar = buildBar(facts, state);
    $bar.insertBefore($table);
    var $empty = $("<div class='filter-empty' role='status' hidden/>").append(
      $("<span/>").text("没有符合筛选条件的报价。"),
      $("<button type='button' class='reset'/>").text("清除筛选"));
    $empty.insertAfter($table);
    $("body").addClass("has-filters");

    var run = function () { apply(facts, state, $bar, $empty); };
    $bar.on("change input", "input", function () {
      state = stateFromBar($bar);
      run();
      remember(state, kind);
    });
    var clear = function () {
      $bar.find("input[type='checkbox']").prop("checked", false);
      $bar.find("input[type='number']").val("");
      state = emptyState();
      run();
      remember(state, kind);
    };
    $bar.on("click", ".reset", clear);
    $empty.on("click", ".reset", clear);
    window.FarewiseFilters.refresh = run;
    run();
  });
})(jQuery);
