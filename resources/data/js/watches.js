// SPDX-License-Identifier: GPL-3.0-or-later
// Watched trips in the window page: the "关注" button beside the search, and
// the list of watches with their lowest prices. The page only shows what the
// program hands to showwatches(data) and asks for changes with a
// "farewise-watch" event ({action, id, form, below}); it knows nothing else of
// the program.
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

  // ---- "关注": watch the trip in the form --------------------------------
  var popover = $('watchPopover');
  function closePopover() { popover.hidden = true; }
  $('ButtonWatch').addEventListener('click', function () {
    if (!window.farewiseForm) return;
    var trip = window.farewiseForm.trip();
    $('watchTrip').textContent = trip.text;
    $('watchBelow').value = '';
    popover.hidden = false;
    $('watchBelow').focus();
  });
  function confirmWatch() {
    var below = $('watchBelow').value.trim();
    if (below && !/^\d{1,6}$/.test(below)) { $('watchBelow').classList.add('bad'); return; }
    $('watchBelow').classList.remove('bad');
    ask({ action: 'add', form: window.farewiseForm.read(), below: below ? Number(below) : null });
    closePopover();
  }
  $('watchConfirm').addEventListener('click', confirmWatch);
  $('watchCancel').addEventListener('click', closePopover);
  $('watchBelow').addEventListener('keydown', function (ev) {
    if (ev.key === 'Enter') confirmWatch();
    else if (ev.key === 'Escape') closePopover();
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
  function row(w, data) {
    var tr = el('tr', w.expired ? 'expired' : w.id === data.running ? 'running' : '');
    var route = el('td', 'route');
    route.appendChild(el('b', null, cityText(w)));
    route.appendChild(el('span', 'codes', w.depCode + '-' + w.arrCode));
    tr.appendChild(route);
    var date = el('td', 'date', w.date);
    if (w.returnDate) date.appendChild(el('span', 'back', '返 ' + w.returnDate.slice(5)));
    tr.appendChild(date);
    var low = el('td', 'low');
    if (w.lowest) {
      low.appendChild(el('b', null, '¥' + w.lowest.price));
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
    var open = button('按此搜索', 'mini', '用这条航线和日期搜索', function () {
      panel.hidden = true;
      if (window.farewiseForm) window.farewiseForm.search(w);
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
