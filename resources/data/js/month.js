// SPDX-License-Identifier: GPL-3.0-or-later
// "30天低价": thirty days from the chosen date, asked of the scan sites, shown
// as a month grid in the results area. index.js tells what arrives through
// "farewise:*" events; a day of the grid opens a normal search of that day.
(function () {
  'use strict';

  var DAYS = 30;
  var HEADS = ['一', '二', '三', '四', '五', '六', '日'];
  var WEEKDAYS = ['周日', '周一', '周二', '周三', '周四', '周五', '周六'];
  var UNANSWERED = { failed: true, timedOut: true, blocked: true };
  var $ = window.farewiseDom.$, el = window.farewiseDom.el;

  function shiftDate(iso, days) {
    var d = new Date(iso + 'T00:00:00Z');
    d.setUTCDate(d.getUTCDate() + days);
    return d.toISOString().slice(0, 10);
  }
  function weekday(iso) { return new Date(iso + 'T00:00:00Z').getUTCDay(); }
  function dateOf(file) {
    var m = /_(\d{4}-\d{2}-\d{2})\.html$/.exec(file || '');
    return m ? m[1] : null;
  }
  function monthDay(iso) { return Number(iso.slice(5, 7)) + '月' + Number(iso.slice(8, 10)) + '日'; }
  function yuan(n) { return '¥' + n; }
  // In the program's words, as the chips and the command line say it.
  function outcomeText(site, o) { return site + '：' + window.farewiseWords.outcome(o); }

  var grid = null;        // the scan shown, or null
  var keepGrid = false;   // the next search was started from the grid

  function newGrid(scan) {
    var sites = scan.sites === 'ALL' ? (window.FAREWISE_SITES || []).slice()
                                     : scan.sites.split('&').filter(function (s) { return s; });
    var g = { from: scan.from, days: scan.days, sites: sites, route: scan.route, byDate: {}, scanning: true,
              stopped: false, focus: scan.from };
    for (var i = 0; i < scan.days; i++)
      g.byDate[shiftDate(scan.from, i)] = { air: 0, agent: 0, started: {}, ended: {} };
    return g;
  }

  // What a day shows: its lowest price, or where its asking stands.
  function dayState(day) {
    var ended = Object.keys(day.ended), lowest = 0;
    [day.air, day.agent].forEach(function (p) { if (p > 0 && (!lowest || p < lowest)) lowest = p; });
    var done = ended.length >= grid.sites.length;
    var unanswered = ended.filter(function (s) { return UNANSWERED[day.ended[s].state]; });
    var stopped = ended.filter(function (s) { return day.ended[s].state === 'stopped'; });
    var state = lowest ? 'priced' : !done ? (Object.keys(day.started).length ? 'asking' : 'waiting') :
                unanswered.length ? 'failed' : stopped.length ? 'stopped' : 'none';
    if (!done && grid.stopped && !lowest) state = 'stopped';
    return { lowest: lowest, done: done, state: state, share: ended.length / Math.max(1, grid.sites.length) };
  }

  function cheapestPrices() {
    var prices = [];
    Object.keys(grid.byDate).forEach(function (d) { var s = dayState(grid.byDate[d]); if (s.lowest) prices.push(s.lowest); });
    return prices.length ? { low: Math.min.apply(null, prices), high: Math.max.apply(null, prices), n: prices.length } : null;
  }

  function dayButton(date, range) {
    var day = grid.byDate[date], s = dayState(day);
    var b = el('button', 'm-day ' + s.state);
    b.type = 'button';
    b.setAttribute('data-date', date);
    b.tabIndex = date === grid.focus ? 0 : -1;
    var label = date === grid.from || date.slice(8) === '01' ? monthDay(date) : String(Number(date.slice(8)));
    b.appendChild(el('span', 'm-date', label));
    // The weekday for a screen reader; the column says it to the eye.
    b.appendChild(el('span', 'm-sr', WEEKDAYS[weekday(date)]));
    var hover = [date + ' ' + WEEKDAYS[weekday(date)]];
    var text;
    if (s.lowest) {
      text = yuan(s.lowest);
      var t = range.high > range.low ? (s.lowest - range.low) / (range.high - range.low) : 0;
      var hue = Math.round(120 * (1 - t));
      b.style.background = 'hsl(' + hue + ', 65%, 90%)';
      b.style.borderColor = 'hsl(' + hue + ', 45%, 58%)';
      hover.push('最低价 ' + text + (day.air ? '，官网 ' + yuan(day.air) : '') + (day.agent ? '，代理 ' + yuan(day.agent) : ''));
    } else {
      text = { asking: '查询中', waiting: '等待查询', failed: '无报价', stopped: '已停止', none: '无航班' }[s.state];
    }
    b.appendChild(el('span', 'm-price', text));
    var note = el('span', 'm-note');
    if (s.lowest && s.lowest === range.low) {
      b.classList.add('cheapest');
      note.textContent = '最低';
    } else if (!s.done && !grid.stopped && Object.keys(day.started).length) {
      // How far the day's asking has come.
      var bar = el('span', 'm-bar');
      var fill = el('i');
      fill.style.width = Math.round(s.share * 100) + '%';
      bar.appendChild(fill);
      note.appendChild(bar);
      hover.push('已有 ' + Object.keys(day.ended).length + '/' + grid.sites.length + ' 个网站应答');
    }
    b.appendChild(note);
    Object.keys(day.ended).forEach(function (site) {
      if (day.ended[site].state !== 'offers' || s.state !== 'priced') hover.push(outcomeText(site, day.ended[site]));
    });
    hover.push('点击查询这一天的全部报价');
    b.title = hover.join('\n');
    b.addEventListener('click', function () { openDay(date); });
    return b;
  }

  function paint() {
    if (!grid) return;
    var box = grid.box;
    // The grid is drawn anew with each answer; the day with the keys' focus keeps it.
    var hadFocus = box.contains(document.activeElement);
    box.innerHTML = '';
    var range = cheapestPrices() || { low: 0, high: 0, n: 0 };
    var asked = 0, priced = 0;
    Object.keys(grid.byDate).forEach(function (d) {
      var s = dayState(grid.byDate[d]);
      if (s.done || s.lowest) asked++;
      if (s.lowest) priced++;
    });
    var head = el('div', 'm-head');
    var route = grid.route[0] + ' → ' + grid.route[1] + ' · ' + monthDay(grid.from) + '起 ' + grid.days + ' 天 · ' +
                grid.sites.join('、');
    head.appendChild(el('span', 'm-route', route));
    var status = grid.scanning && !grid.stopped ? '正在查询 ' + asked + '/' + grid.days + ' 天' :
                 grid.stopped ? '已停止 · 查到 ' + priced + '/' + grid.days + ' 天' : '完成 · 查到 ' + priced + '/' + grid.days + ' 天';
    if (range.n) status += ' · 最低 ' + yuan(range.low);
    head.appendChild(el('span', 'm-status', status));
    var legend = el('span', 'm-legend');
    legend.appendChild(el('span', 'm-swatch cheap', '便宜'));
    legend.appendChild(el('span', 'm-swatch dear', '贵'));
    legend.title = '方向键选择日期，回车或点击查询这一天的全部网站';
    head.appendChild(legend);
    box.appendChild(head);

    var table = el('table', 'm-table');
    table.setAttribute('aria-label', '30天低价日历');
    var thead = el('thead'), tr = el('tr');
    HEADS.forEach(function (h, i) {
      var th = el('th', i >= 5 ? 'weekend' : '', h);
      th.scope = 'col';
      th.setAttribute('aria-label', '星期' + h);
      tr.appendChild(th);
    });
    thead.appendChild(tr);
    table.appendChild(thead);
    var tbody = el('tbody');
    var last = shiftDate(grid.from, grid.days - 1);
    // From the Monday of the first week to the Sunday of the last.
    var start = shiftDate(grid.from, -((weekday(grid.from) + 6) % 7));
    var end = shiftDate(last, (7 - weekday(last)) % 7);
    for (var day = start; day <= end;) {
      var row = el('tr');
      for (var i = 0; i < 7; i++, day = shiftDate(day, 1)) {
        var td = el('td');
        if (grid.byDate[day]) {
          td.appendChild(dayButton(day, range));
        } else {
          // Outside the scanned days: dimmed, not a stop for the keys.
          td.className = 'm-out';
          td.appendChild(el('span', 'm-date', day.slice(8) === '01' ? monthDay(day) : String(Number(day.slice(8)))));
        }
        row.appendChild(td);
      }
      tbody.appendChild(row);
    }
    table.appendChild(tbody);
    box.appendChild(table);
    if (hadFocus) focusDay(grid.focus);
  }

  function focusDay(date) {
    if (!grid || !grid.byDate[date]) return;
    grid.focus = date;
    Array.prototype.forEach.call(grid.box.querySelectorAll('.m-day'), function (b) {
      var on = b.getAttribute('data-date') === date;
      b.tabIndex = on ? 0 : -1;
      if (on) b.focus();
    });
  }

  function openDay(date) {
    keepGrid = true;
    grid.focus = date;
    window.farewiseForm.searchDay(date);
  }

  // ---- The grid's tab ----------------------------------------------------------
  function showGrid(on) {
    if (!grid) return;
    grid.box.hidden = !on;
    grid.tab.classList.toggle('active', on);
    grid.tab.setAttribute('aria-selected', String(on));
    if (!on) return;
    $('emptyState').hidden = true;
    Array.prototype.forEach.call(document.querySelectorAll('#frameBox iframe'), function (f) { f.hidden = true; });
    Array.prototype.forEach.call(document.querySelectorAll('#dateTabs .date-tab'), function (t) {
      if (t === grid.tab) return;
      t.classList.remove('active');
      t.setAttribute('aria-selected', 'false');
    });
  }
  function dropGrid() {
    if (!grid) return;
    grid.tab.remove();
    grid.box.remove();
    grid = null;
  }
  function makeGrid(scan) {
    dropGrid();
    grid = newGrid(scan);
    grid.tab = el('button', 'date-tab month-tab');
    grid.tab.type = 'button';
    grid.tab.id = 'monthTab';
    grid.tab.setAttribute('role', 'tab');
    grid.tab.textContent = '30天低价 ' + scan.from.slice(5) + '起';
    grid.tab.addEventListener('click', function () { showGrid(true); });
    grid.box = el('div', 'month-grid');
    grid.box.id = 'monthGrid';
    grid.box.setAttribute('role', 'region');
    grid.box.setAttribute('aria-label', '30天低价');
    grid.box.addEventListener('keydown', onKey);
    $('frameBox').appendChild(grid.box);
  }
  function placeTab() {
    var tabs = $('dateTabs');
    tabs.insertBefore(grid.tab, tabs.firstChild);
    tabs.setAttribute('role', 'tablist');
    tabs.setAttribute('aria-label', '搜索日期');
  }

  function onKey(ev) {
    var target = ev.target;
    if (!target.classList || !target.classList.contains('m-day')) return;
    var date = target.getAttribute('data-date');
    var step = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -7, ArrowDown: 7 }[ev.key];
    var next = null;
    if (step) next = shiftDate(date, step);
    else if (ev.key === 'Home') next = grid.from;
    else if (ev.key === 'End') next = shiftDate(grid.from, grid.days - 1);
    if (next === null) return;
    ev.preventDefault();
    if (grid.byDate[next]) focusDay(next);
  }

  // ---- What index.js tells -------------------------------------------------------
  function dayOf(file) { var d = dateOf(file); return grid && d ? grid.byDate[d] : null; }
  document.addEventListener('farewise:search', function (ev) {
    var scan = ev.detail && ev.detail.scan;
    if (scan) {
      makeGrid(scan);
      placeTab();
      showGrid(true);
      paint();
    } else if (grid && keepGrid) {
      placeTab();
      showGrid(true);
    } else {
      dropGrid();
    }
    keepGrid = false;
  });
  document.addEventListener('farewise:site-started', function (ev) {
    var day = grid && grid.scanning ? dayOf(ev.detail.file) : null;
    if (day) { day.started[ev.detail.site] = true; paint(); }
  });
  document.addEventListener('farewise:outcome', function (ev) {
    var day = grid && grid.scanning ? dayOf(ev.detail.file) : null;
    if (day) { day.ended[ev.detail.site] = ev.detail.outcome; paint(); }
  });
  document.addEventListener('farewise:scan-record', function (ev) {
    var day = dayOf(ev.detail.file);
    if (!day) return;
    day.air = Number(ev.detail.min[0]) || 0;
    day.agent = Number(ev.detail.min[1]) || 0;
    paint();
  });
  document.addEventListener('farewise:over', function () {
    if (!grid || !grid.scanning) return;
    grid.scanning = false;
    paint();
  });
  // What had arrived stays; the days still open show that they were stopped.
  document.addEventListener('farewise:stopped', function () {
    if (!grid || !grid.scanning) return;
    grid.stopped = true;
    grid.scanning = false;
    paint();
  });
  // A day's own search shows in its tab; the grid waits behind its own.
  document.addEventListener('farewise:tab', function () { showGrid(false); });

  $('ButtonMonth').addEventListener('click', function () { window.farewiseForm.readScan(DAYS); });
})();
