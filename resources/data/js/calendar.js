// SPDX-License-Identifier: GPL-3.0-or-later
// The price calendar, the price graph and the export of the window page.
// index.js tells what happens through "farewise:*" events on the document;
// the program's price history answers through window.farewiseHistory, which
// the program's bridge provides (without it only the live prices show).
(function () {
  'use strict';

  var WEEKDAYS = ['周日', '周一', '周二', '周三', '周四', '周五', '周六'];
  var $ = window.farewiseDom.$, el = window.farewiseDom.el;
  function shiftDate(iso, days) {
    var d = new Date(iso + 'T00:00:00Z');
    d.setUTCDate(d.getUTCDate() + days);
    return d.toISOString().slice(0, 10);
  }
  function todayIso() {
    var d = new Date();
    return d.getFullYear() + '-' + String(d.getMonth() + 1).padStart(2, '0') + '-' + String(d.getDate()).padStart(2, '0');
  }
  function ageText(seconds) {
    if (seconds < 60) return '刚刚';
    if (seconds < 3600) return Math.floor(seconds / 60) + ' 分钟前';
    if (seconds < 86400) return Math.floor(seconds / 3600) + ' 小时前';
    return Math.floor(seconds / 86400) + ' 天前';
  }
  function yuan(n) { return '¥' + Math.round(n); }
  function pad2(n) { return (n < 10 ? '0' : '') + n; }
  // ".../PEK_SHA_2026-12-20.html" -> {dep, arr, date}
  function routeOf(file) {
    var m = /([A-Z0-9]{3})_([A-Z0-9]{3})_(\d{4}-\d{2}-\d{2})\.html$/.exec(file || '');
    return m ? { dep: m[1], arr: m[2], date: m[3] } : null;
  }
  function history() { return window.farewiseHistory || null; }

  var strip = $('priceCalendar'), graphBox = $('priceGraph'), chartBox = $('priceChart'), verdictLine = $('priceVerdict');
  var exportButton = $('exportOffers'), band = $('priceInsights');
  var searched = {};      // airline page -> {route, min: [air, agent], over}
  var unanswered = {};    // airline page -> {site: true} for the sites that failed or timed out
  var openFile = null, over = false;
  var historyDays = {};   // "DEP_ARR" -> {key, now, byDate}
  // The search under way: its route, the dates it asks and whether it asks
  // only the agents (a scan of many dates does).
  var asking = null, running = false;
  var chart = null, graphTimer = null;

  function openRoute() { return routeOf(openFile); }
  function paintBand() { band.hidden = strip.hidden && graphBox.hidden; }
  function searchedOf(route) {
    var list = [];
    Object.keys(searched).forEach(function (file) {
      var s = searched[file];
      if (s.route.dep === route.dep && s.route.arr === route.arr) list.push({ file: file, s: s });
    });
    return list;
  }
  function price(text) { var n = Number(text); return n > 0 ? n : null; }
  function asksAirlines(sites) {
    var agents = window.FAREWISE_AGENTS || {};
    if (sites === 'ALL' || !sites) return true;
    return sites.split('&').some(function (s) { return s && !agents[s]; });
  }
  function beingAsked(route, day) {
    return running && asking && asking.dep === route.dep && asking.arr === route.arr && asking.dates[day];
  }

  // ---- Calendar --------------------------------------------------------------
  function loadCalendar(route, from, to) {
    var key = route.dep + '_' + route.arr, want = from + '/' + to + '/' + (over ? 'over' : 'running');
    var known = historyDays[key];
    if (!history() || (known && known.key === want)) return;
    historyDays[key] = { key: want, now: known ? known.now : 0, byDate: known ? known.byDate : {} };
    history().calendar(route.dep, route.arr, from, to, function (json) {
      var data;
      try { data = JSON.parse(json); } catch (e) { return; }
      var byDate = {};
      (data.days || []).forEach(function (d) { byDate[d.date] = d; });
      historyDays[key] = { key: want, now: data.now, byDate: byDate };
      paintCalendar();
    });
  }

  // While a search runs every site's answer changes a price: the strip is
  // drawn again at most once a second then, and at once when it ends.
  var calendarTimer = null;
  function calendarSoon() { if (!calendarTimer) calendarTimer = setTimeout(paintCalendar, 1000); }
  function paintCalendar() {
    clearTimeout(calendarTimer);
    calendarTimer = null;
    var route = openRoute();
    strip.innerHTML = '';
    if (!route) { strip.hidden = true; paintBand(); return; }
    var mine = searchedOf(route);
    var dates = mine.map(function (m) { return m.s.route.date; }).sort();
    if (!dates.length) { strip.hidden = true; paintBand(); return; }
    var from = shiftDate(dates[0], -3), to = shiftDate(dates[dates.length - 1], 3);
    loadCalendar(route, from, to);
    var known = historyDays[route.dep + '_' + route.arr] || { byDate: {}, now: 0 };
    var cells = [], today = todayIso();
    for (var day = from; day <= to; day = shiftDate(day, 1)) {
      var cell = { date: day, air: null, agent: null, searchedFile: null, age: '', pending: false, silent: false };
      var live = mine.filter(function (m) { return m.s.route.date === day; })[0];
      var h = known.byDate[day];
      if (live) {
        cell.searchedFile = live.file;
        cell.air = price(live.s.min[0]);
        cell.agent = price(live.s.min[1]);
        cell.pending = running && !live.s.over && cell.air == null && cell.agent == null;
        cell.silent = Object.keys(unanswered[live.file] || {}).length > 0;
        if (asking && asking.agentOnly) {
          // Only the agents asked now: the airlines' price is an earlier search's.
          cell.agentOnly = !(h && h.minPrice != null);
          if (h && h.minPrice != null) {
            cell.air = h.minPrice;
            cell.airAge = ageText(Math.max(0, known.now - h.searchedAt));
          }
        }
      } else if (beingAsked(route, day)) {
        // Asked by this search, not yet answered: whatever the history holds
        // of this very search is not the day's state.
        cell.pending = true;
        if (h) { cell.air = h.minPrice; cell.agent = h.agentMinPrice; }
      } else if (h) {
        cell.air = h.minPrice;
        cell.agent = h.agentMinPrice;
        cell.asked = true;
        cell.silent = h.allAnswered === false;
        cell.agentOnly = h.agentOnly === true;
        cell.age = ageText(Math.max(0, known.now - h.searchedAt));
        // A search that did not finish may have missed the cheapest site.
        cell.partial = h.complete === false;
      }
      cell.lowest = cell.air != null && cell.agent != null ? Math.min(cell.air, cell.agent) : (cell.air != null ? cell.air : cell.agent);
      cells.push(cell);
    }
    var prices = cells.filter(function (c) { return c.lowest != null; }).map(function (c) { return c.lowest; });
    var cheapest = Math.min.apply(null, prices), dearest = Math.max.apply(null, prices);
    cells.forEach(function (c) {
      var d = new Date(c.date + 'T00:00:00Z');
      var b = el('button', 'cal-day');
      b.type = 'button';
      b.setAttribute('data-date', c.date);
      b.appendChild(el('span', 'cal-date', c.date.slice(5) + ' ' + WEEKDAYS[d.getUTCDay()]));
      // A day without any price says why, and never ¥0: still being searched,
      // some sites did not answer, or every site answered that it has none.
      var ended = c.asked || (c.searchedFile && searched[c.searchedFile].over);
      var none = c.pending ? '查询中' : !ended ? '—' : c.agentOnly ? '仅查代理' : c.silent ? '部分网站未应答' : '无报价';
      b.appendChild(el('span', 'cal-air' + (c.air == null ? ' none' : ''), c.air != null ? yuan(c.air) : none));
      b.appendChild(el('span', 'cal-agent', c.agent != null ? '代理 ' + yuan(c.agent) : ''));
      var note = c.pending && !c.searchedFile ? '查询中' :
                 c.searchedFile ? (c.silent && c.air != null ? '部分网站未应答' : c.airAge ? '官网价 ' + c.airAge : '本次搜索') :
                 c.age + (c.partial ? ' (未完成)' : '');
      b.appendChild(el('span', 'cal-age', note));
      if (c.partial) b.classList.add('partial');
      if (c.pending) b.classList.add('asking');
      if (c.agentOnly) {
        // A scan of many dates asks only the agents: the airlines were not asked that day.
        b.classList.add('agent-only');
      }
      if (c.lowest != null) {
        // Green for the cheapest day, through yellow, to red for the dearest.
        var t = dearest > cheapest ? (c.lowest - cheapest) / (dearest - cheapest) : 0;
        var hue = Math.round(120 * (1 - t));
        b.style.background = 'hsl(' + hue + ', 70%, 93%)';
        b.style.borderColor = 'hsl(' + hue + ', 45%, 62%)';
        b.classList.add('priced');
        if (c.lowest === cheapest) b.classList.add('cheapest');
      }
      if (c.searchedFile) {
        b.classList.add('searched');
        if (c.searchedFile === openFile) b.classList.add('open');
        b.title = '打开 ' + c.date + ' 的搜索结果' + (c.agentOnly ? '（本次只查询了旅行网站）' : '');
        b.addEventListener('click', function () { openTab(c.searchedFile); });
      } else if (c.date < today) {
        b.disabled = true;
        b.title = '已过去的日期';
      } else {
        b.title = (c.agentOnly ? '这一天只查询过旅行网站，没有查询航空公司官网。' : '') + '搜索 ' + c.date;
        b.addEventListener('click', function () { searchDate(c.date); });
      }
      strip.appendChild(b);
    });
    strip.hidden = false;
    paintBand();
  }

  function openTab(file) {
    var tabs = document.querySelectorAll('#dateTabs .date-tab');
    for (var i = 0; i < tabs.length; i++)
      if (tabs[i].getAttribute('data-file') === file) { tabs[i].click(); return; }
  }
  // Another day of the same route: the form as it is, with this date.
  function searchDate(date) {
    var input = $('depDate');
    if (input._flatpickr) input._flatpickr.setDate(date, true); else input.value = date;
    $('ButtonSearch').click();
  }

  // ---- Graph -------------------------------------------------------------------
  function verdictText(v, points) {
    if (!points.length) return '这条航线这一天还没有价格历史。';
    if (v.today == null) return '本次搜索还没有报价；以往 ' + v.earlierSearches + ' 次搜索的最低价见上图。';
    if (!v.earlierSearches) return '今天的最低价 ' + yuan(v.today) + '，这是第一次有报价的搜索。';
    var text = v.lowestSeen ? '今天的最低价 ' + yuan(v.today) + ' 是以往 ' + v.earlierSearches + ' 次搜索中最低的'
                            : '今天的最低价 ' + yuan(v.today) + ' 高于以往最低 ' + yuan(v.lowestBefore);
    var diff = v.today - v.medianBefore;
    var pct = Math.round(Math.abs(diff) * 100 / v.medianBefore);
    text += diff === 0 ? '，与以往中位数 ' + yuan(v.medianBefore) + ' 持平。'
                       : '，比以往中位数 ' + yuan(v.medianBefore) + (diff < 0 ? ' 低 ' : ' 高 ') + yuan(Math.abs(diff)) + '（' + pct + '%）。';
    return text;
  }

  function drawGraph(data) {
    var points = data.points || [];
    verdictLine.textContent = verdictText(data.verdict || {}, points);
    verdictLine.className = 'graph-verdict' + (data.verdict && data.verdict.lowestSeen && data.verdict.earlierSearches ? ' good' : '');
    if (chart) { chart.destroy(); chart = null; }
    chartBox.innerHTML = '';
    graphBox.hidden = false;
    paintBand();
    if (!points.length || !window.uPlot) return;
    var xs = [], air = [], agent = [];
    points.forEach(function (p) { xs.push(p.searchedAt); air.push(p.minPrice); agent.push(p.agentMinPrice); });
    // Time labels that fit what the points span: the hours of one day, the
    // days of longer spans, and a single point labelled once.
    var span = xs.length > 1 ? xs[xs.length - 1] - xs[0] : 0;
    function label(v, withDay) {
      var d = new Date(v * 1000);
      var day = (d.getMonth() + 1) + '-' + d.getDate(), time = pad2(d.getHours()) + ':' + pad2(d.getMinutes());
      return withDay ? day + ' ' + time : span >= 2 * 86400 ? day : time;
    }
    var xScale = { time: true };
    var xAxis = { size: 18, space: span >= 2 * 86400 ? 46 : 64, font: '10px sans-serif', gap: 2, grid: { stroke: '#eef2f7' },
                  ticks: { size: 3 },
                  values: function (u, vals) {
                    var seen = {};
                    return vals.map(function (v, i) {
                      var text = label(v, xs.length === 1 || (span < 2 * 86400 && i === 0));
                      if (seen[text]) return '';
                      seen[text] = true;
                      return text;
                    });
                  } };
    if (xs.length === 1) {
      xScale.range = function () { return [xs[0] - 3600, xs[0] + 3600]; };
      xAxis.splits = function () { return [xs[0]]; };
    }
    chart = new uPlot({
      width: Math.max(200, chartBox.clientWidth), height: Math.max(60, chartBox.clientHeight),
      legend: { show: false },
      cursor: { drag: { x: false, y: false } },
      scales: { x: xScale },
      axes: [xAxis,
             { size: 40, space: 18, font: '10px sans-serif', gap: 2, grid: { stroke: '#eef2f7' }, ticks: { size: 3 },
               values: function (u, vals) { return vals.map(function (v) { return '¥' + v; }); } }],
      series: [{},
               { label: '官网最低', stroke: '#f57c00', width: 2, points: { show: true, size: 5 } },
               { label: '代理最低', stroke: '#8e24aa', width: 2, points: { show: true, size: 5 } }]
    }, [xs, air, agent], chartBox);
  }

  function loadGraph() {
    graphTimer = null;
    var route = openRoute();
    if (!route || !history()) { graphBox.hidden = true; paintBand(); return; }
    history().graph(route.dep, route.arr, route.date, function (json) {
      try { drawGraph(JSON.parse(json)); } catch (e) { graphBox.hidden = true; paintBand(); }
    });
  }
  // The stored answers change with every site: redraw at most once a second.
  function graphSoon() { if (!graphTimer) graphTimer = setTimeout(loadGraph, 1000); }

  // ---- What index.js tells -------------------------------------------------------
  document.addEventListener('farewise:search', function (ev) {
    var d = ev.detail || {};
    asking = { dep: d.dep || '', arr: d.arr || '', dates: {}, agentOnly: !asksAirlines(d.sites || '') };
    (d.dates || []).forEach(function (day) { asking.dates[day] = true; });
    running = true;
    searched = {};
    unanswered = {};
    openFile = null;
    over = false;
    historyDays = {};
    exportButton.disabled = true;
    paintCalendar();
  });
  document.addEventListener('farewise:record', function (ev) {
    var d = ev.detail, route = routeOf(d.file);
    if (!route) return;
    searched[d.file] = { route: route, min: d.min, over: !!d.over };
    // The graph sets this search's lowest price against the earlier ones:
    // drawn once the search is over, not for every answer on its way.
    if (running) { calendarSoon(); return; }
    paintCalendar();
    if (d.file === openFile) graphSoon();
  });
  document.addEventListener('farewise:outcome', function (ev) {
    var d = ev.detail, sites = unanswered[d.file] = unanswered[d.file] || {};
    if (d.state === 'failed' || d.state === 'timedOut' || d.state === 'blocked') sites[d.site] = true;
    else delete sites[d.site];
  });
  document.addEventListener('farewise:tab', function (ev) {
    // The tab shown again while its search runs (its end shows it once
    // more): the graph waits for the end of the search.
    var again = running && openFile === ev.detail.file;
    openFile = ev.detail.file;
    exportButton.disabled = false;
    paintCalendar();
    if (!again) loadGraph();
  });
  document.addEventListener('farewise:stopped', function () {
    running = false;
    paintCalendar();
  });
  document.addEventListener('farewise:over', function () {
    running = false;
    over = true;
    Object.keys(searched).forEach(function (f) { searched[f].over = true; });
    paintCalendar();
    loadGraph();
  });
  document.addEventListener('farewise:history-ready', function () { paintCalendar(); if (openFile) loadGraph(); });
  exportButton.addEventListener('click', function () {
    if (!openFile || !history()) return;
    var shown = window.farewiseShownOffers ? window.farewiseShownOffers(openFile) : null;
    history().exportOffers(openFile, shown ? JSON.stringify(shown) : '');
  });
  window.addEventListener('resize', function () {
    if (chart) chart.setSize({ width: Math.max(200, chartBox.clientWidth), height: Math.max(60, chartBox.clientHeight) });
  });
})();
