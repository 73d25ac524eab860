// SPDX-License-Identifier: GPL-3.0-or-later
// Watched trips in the window page: the "关注" button beside the search, and
// the list of watches with their lowest prices. The page only shows what the
// program hands to showwatches(data) and asks for changes with a
// "farewise-watch" event ({action, id, form, below, dateTo, flight,
// departAfter, departBefore}); it knows nothing else of the program.
(function () {
  'use strict';

  function $(id) { return document.getElementById(id); }
  function el(tag, cls, text) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text != null) e.textContent = text;
    return e;
  }
  function ask(detail) { document.dispatchEvent(new CustomEvent('farewise-watch', { detail: detail })); }
  function pad(n) { return (n < 10 ? '0' : '') + n; }
  function when(iso) {
    if (!iso) return '';
    var d = new Date(iso);
    if (isNaN(d.getTime())) return '';
    var now = new Date(), ago = Math.round((now - d) / 60000);
    if (ago >= 0 && ago < 1) return '刚刚';
    if (ago >= 0 && ago < 60) return ago + ' 分钟前';
    if (ago >= 0 && ago < 24 * 60) return Math.round(ago / 60) + ' 小时前';
    if (ago < 0 && ago > -60) return Math.round(-ago) + ' 分钟后';
    if (ago < 0 && ago > -24 * 60) return Math.round(-ago / 60) + ' 小时后';
    return (d.getMonth() + 1) + '-' + pad(d.getDate()) + ' ' + pad(d.getHours()) + ':' + pad(d.getMinutes());
  }
  function cityText(w) { return (w.depCity || w.depCode) + ' → ' + (w.arrCity || w.arrCode); }
  function isoOf(d) { return d.getFullYear() + '-' + pad(d.getMonth() + 1) + '-' + pad(d.getDate()); }
  function dayOf(text) {
    if (window.farewiseParseDate) return window.farewiseParseDate(text);
    var m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(text || '').trim());
    return m ? new Date(+m[1], m[2] - 1, +m[3]) : undefined;
  }
  function monthDay(iso) { return String(iso || '').slice(5); }
  function weekday(iso) {
    var d = dayOf(iso);
    return d ? '周' + '日一二三四五六'.charAt(d.getDay()) : '';
  }
  // "MU5101 · 08:00-12:00 起飞": what a watch counts beyond its route.
  function conditions(w) {
    var parts = [];
    if (w.flight) parts.push(w.flight);
    if (w.departAfter && w.departBefore) parts.push(w.departAfter + '-' + w.departBefore + ' 起飞');
    else if (w.departAfter) parts.push(w.departAfter + ' 后起飞');
    else if (w.departBefore) parts.push(w.departBefore + ' 前起飞');
    return parts.join(' · ');
  }

  // ---- "关注": watch the trip in the form --------------------------------
  var popover = $('watchPopover');
  function closePopover() { popover.hidden = true; }
  var rangeBox = $('watchRange'), dateTo = $('watchDateTo'), toPicker = null;
  var MAX_DAYS = 14;
  function formDate() { return dayOf($('depDate').value); }
  function plusDays(d, n) { return new Date(d.getFullYear(), d.getMonth(), d.getDate() + n); }
  if (window.flatpickr) {
    var locale = flatpickr.l10ns && flatpickr.l10ns.zh ? flatpickr.l10ns.zh : 'default';
    toPicker = flatpickr(dateTo, { locale: locale, dateFormat: 'Y-m-d', allowInput: true, disableMobile: true,
      parseDate: dayOf, clickOpens: true });
  }
  function setDateTo(d) { if (toPicker) toPicker.setDate(d); else dateTo.value = d ? isoOf(d) : ''; }
  rangeBox.addEventListener('change', function () {
    dateTo.disabled = !this.checked;
    var dep = formDate();
    if (toPicker && dep) { toPicker.set('minDate', dep); toPicker.set('maxDate', plusDays(dep, MAX_DAYS - 1)); }
    if (this.checked && !dateTo.value && dep) setDateTo(plusDays(dep, 4));
    if (!this.checked) setDateTo(null);
  });
  function clearProblem() {
    $('watchProblem').hidden = true;
    ['watchBelow', 'watchDateTo', 'watchFlight', 'watchAfter', 'watchBefore'].forEach(function (id) {
      $(id).classList.remove('bad');
    });
  }
  $('ButtonWatch').addEventListener('click', function () {
    if (!window.farewiseForm) return;
    var trip = window.farewiseForm.trip();
    $('watchTrip').textContent = trip.text;
    $('watchBelow').value = '';
    rangeBox.checked = false;
    dateTo.disabled = true;
    setDateTo(null);
    $('watchFlight').value = '';
    $('watchAfter').value = '';
    $('watchBefore').value = '';
    clearProblem();
    popover.hidden = false;
    $('watchBelow').focus();
  });
  // The popover's choices, checked as the program will check them again;
  // a refusal names the field and says why.
  function readChoices() {
    var out = { dateTo: '', flight: '', departAfter: '', departBefore: '' };
    function refuse(id, text) { $(id).classList.add('bad'); $('watchProblem').textContent = text; $('watchProblem').hidden = false; return null; }
    if (rangeBox.checked) {
      var dep = formDate(), to = dayOf(dateTo.value);
      if (!to) return refuse('watchDateTo', '请填写关注到哪一天，如 12-24。');
      if (dep && to < dep) return refuse('watchDateTo', '截止日期不能早于出发日期。');
      if (dep && Math.round((to - dep) / 86400000) + 1 > MAX_DAYS) return refuse('watchDateTo', '一个关注最多 14 天。');
      if ($('roundTrip').checked) return refuse('watchDateTo', '关注一段日期时只看去程，请取消返程。');
      out.dateTo = isoOf(to);
    }
    var flight = $('watchFlight').value.replace(/\s+/g, '').toUpperCase();
    if (flight && (!/^[A-Z0-9]{2}\d{1,4}[A-Z]?$/.test(flight) || /^\d\d/.test(flight)))
      return refuse('watchFlight', '航班号应如 MU5101。');
    out.flight = flight;
    var times = [['watchAfter', 'departAfter'], ['watchBefore', 'departBefore']];
    for (var i = 0; i < times.length; ++i) {
      var t = $(times[i][0]).value.trim(), m = /^(\d{1,2}):(\d{2})$/.exec(t);
      if (t && (!m || +m[1] > 23 || +m[2] > 59)) return refuse(times[i][0], '时刻应如 08:30。');
      out[times[i][1]] = t ? pad(+m[1]) + ':' + m[2] : '';
    }
    if (out.departAfter && out.departBefore && out.departAfter > out.departBefore)
      return refuse('watchBefore', '起飞时段的结束不能早于开始。');
    return out;
  }
  function confirmWatch() {
    clearProblem();
    var below = $('watchBelow').value.trim();
    if (below && !/^\d{1,6}$/.test(below)) { $('watchBelow').classList.add('bad'); return; }
    var choices = readChoices();
    if (!choices) return;
    ask({ action: 'add', form: window.farewiseForm.read(), below: below ? Number(below) : null,
      dateTo: choices.dateTo, flight: choices.flight, departAfter: choices.departAfter,
      departBefore: choices.departBefore });
    closePopover();
  }
  $('watchConfirm').addEventListener('click', confirmWatch);
  $('watchCancel').addEventListener('click', closePopover);
  ['watchBelow', 'watchDateTo', 'watchFlight', 'watchAfter', 'watchBefore'].forEach(function (id) {
    $(id).addEventListener('keydown', function (ev) {
      if (ev.key === 'Enter') confirmWatch();
      else if (ev.key === 'Escape') closePopover();
    });
  });

  // ---- The list ------------------------------------------------------------
  var panel = $('watchPanel');
  $('watchListToggle').addEventListener('click', function () {
    panel.hidden = !panel.hidden;
    // Read again as it opens: a run of the timer may have found a new low.
    if (!panel.hidden) ask({ action: 'list' });
  });
  $('watchPanelClose').addEventListener('click', function () { panel.hidden = true; });

  function button(text, cls, title, onClick) {
    var b = el('button', cls, text);
    b.type = 'button';
    if (title) b.title = title;
    b.addEventListener('click', onClick);
    return b;
  }
  // A range is searched on the day of its low, or its first day not past.
  function tripToSearch(w) {
    if (!w.dateTo) return w;
    var today = isoOf(new Date()), trip = {};
    Object.keys(w).forEach(function (k) { trip[k] = w[k]; });
    var day = w.lowest && w.lowest.date >= today ? w.lowest.date : w.date < today ? today : w.date;
    trip.date = day > w.dateTo ? w.dateTo : day;
    return trip;
  }
  function row(w, data) {
    var tr = el('tr', w.expired ? 'expired' : w.id === data.running ? 'running' : '');
    var route = el('td', 'route');
    route.appendChild(el('b', null, cityText(w)));
    route.appendChild(el('span', 'codes', w.depCode + '-' + w.arrCode));
    var only = conditions(w);
    if (only) route.appendChild(el('span', 'only', '只看 ' + only));
    tr.appendChild(route);
    var date = el('td', 'date', w.dateTo ? monthDay(w.dateFrom || w.date) + ' 至 ' + monthDay(w.dateTo) : w.date);
    if (w.dateTo) date.appendChild(el('span', 'flex', '灵活日期'));
    if (w.returnDate) date.appendChild(el('span', 'back', '返 ' + w.returnDate.slice(5)));
    tr.appendChild(date);
    var low = el('td', 'low');
    if (w.lowest) {
      low.appendChild(el('b', null, '¥' + w.lowest.price));
      // Of a range, the day that had the lowest price.
      if (w.dateTo && w.lowest.date)
        low.appendChild(el('span', 'day', monthDay(w.lowest.date) + ' ' + weekday(w.lowest.date) + ' 最低'));
      low.appendChild(el('span', 'where', w.lowest.flightNo + ' · ' + w.lowest.site));
      low.appendChild(el('span', 'ago', when(w.lowest.seenAt)));
    } else {
      low.appendChild(el('span', 'none', w.lastRun ? '没有报价' : '尚未查询'));
    }
    tr.appendChild(low);
    tr.appendChild(el('td', 'below', w.below != null ? '低于 ¥' + w.below : '—'));
    tr.appendChild(el('td', 'last', w.lastRun ? when(w.lastRun) : '—'));
    var next = w.expired ? '已过期' : w.id === data.running ? '查询中…' : w.nextRun ? when(w.nextRun) : '待查询';
    tr.appendChild(el('td', 'next', next));
    var actions = el('td', 'acts');
    var run = button('立即查询', 'mini', '现在就查这条航线', function () { ask({ action: 'run', id: w.id }); });
    run.disabled = w.expired || data.running != null;
    actions.appendChild(run);
    var open = button('按此搜索', 'mini', w.dateTo ? '用这条航线和最低价的那天搜索' : '用这条航线和日期搜索', function () {
      panel.hidden = true;
      if (window.farewiseForm) window.farewiseForm.search(tripToSearch(w));
    });
    open.disabled = w.expired;
    actions.appendChild(open);
    actions.appendChild(button('删除', 'mini danger', '不再关注', function () { ask({ action: 'remove', id: w.id }); }));
    tr.appendChild(actions);
    return tr;
  }

  // {"watches": [WATCH + "nextRun"], "running": ID|null, "message": TEXT}
  window.showwatches = function (data) {
    if (typeof data === 'string') data = JSON.parse(data);
    var list = data.watches || [];
    var live = list.filter(function (w) { return !w.expired; }).length;
    $('watchCount').textContent = String(live);
    $('watchCount').hidden = list.length === 0;
    var body = $('watchRows');
    body.innerHTML = '';
    list.forEach(function (w) { body.appendChild(row(w, data)); });
    $('watchEmpty').hidden = list.length > 0;
    $('watchMessage').textContent = data.message || '';
    document.body.setAttribute('data-watches', String(list.length));
  };
})();
