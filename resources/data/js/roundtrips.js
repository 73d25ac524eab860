// SPDX-License-Identifier: GPL-3.0-or-later
// The "往返组合" tab of a search with a return date: beside the two legs'
// date tabs, the page of their cheapest pairs. The program calls
// setroundtrips(outbound files, return files, pairs page) each time either
// leg has new offers; the page is then rewritten and loaded again, behind the
// one shown, as the date tabs' pages are.
(function () {
  'use strict';

  var dom = window.farewiseDom, $ = dom.$, el = dom.el;
  var RELOAD_GAP_MS = 1500;
  // {tab, frame, loading, file, legs: [outbound, return], dirty, timer, loadedAt}
  var pairs = null, shown = false, searching = false, filters = '';

  function drop() {
    if (!pairs) return;
    clearTimeout(pairs.timer);
    pairs.tab.remove();
    [pairs.frame, pairs.loading].forEach(function (f) { if (f) f.remove(); });
    pairs = null;
    setShown(false);
  }
  function setShown(on) {
    shown = on;
    document.body.classList.toggle('roundtrip-shown', on);
    if (!pairs) return;
    pairs.tab.classList.toggle('active', on);
    pairs.tab.setAttribute('aria-selected', String(on));
    pairs.frame.hidden = !on;
  }
  function frame() {
    var f = el('iframe');
    f.hidden = true;
    f.title = '往返组合';
    $('frameBox').appendChild(f);
    return f;
  }
  // The tab stays after the legs' tabs, which appear as their first answers come.
  function placeTab() {
    if (pairs && pairs.tab.parentNode && pairs.tab !== $('dateTabs').lastChild) $('dateTabs').appendChild(pairs.tab);
  }
  function load() {
    var next = pairs.frame.src ? frame() : pairs.frame, owner = pairs;
    pairs.loading = next;
    pairs.loadedAt = Date.now();
    pairs.dirty = false;
    next.addEventListener('load', function done() {
      next.removeEventListener('load', done);
      if (pairs !== owner || owner.loading !== next) return;
      owner.loading = null;
      if (next !== owner.frame) {
        owner.frame.remove();
        owner.frame = next;
      }
      next.hidden = !shown;
      if (owner.dirty) refresh();
    });
    next.src = pairs.file + '?t=' + Date.now() + (filters ? '#same=' + filters : '');
  }
  // Loads the page again if it is shown; a hidden one waits until it is.
  function refresh() {
    if (!pairs) return;
    pairs.dirty = true;
    clearTimeout(pairs.timer);
    if (!shown || pairs.loading) return;
    var wait = searching ? pairs.loadedAt + RELOAD_GAP_MS - Date.now() : 0;
    if (wait > 0) { pairs.timer = setTimeout(refresh, wait); return; }
    load();
  }
  function open() {
    if (!pairs) return;
    window.farewiseResults.hideDates();
    setShown(true);
    if (pairs.dirty || !pairs.frame.src) refresh();
  }

  window.setroundtrips = function (outboundFiles, returnFiles, file) {
    var legs = [String(outboundFiles).split(';')[0], String(returnFiles).split(';')[0]];
    if (!pairs || pairs.file !== String(file)) {
      drop();
      pairs = { file: String(file), legs: legs, dirty: true, loadedAt: 0, timer: null, loading: null };
      pairs.tab = el('button', 'date-tab roundtrip-tab', '往返组合');
      pairs.tab.type = 'button';
      pairs.tab.id = 'roundTripTab';
      pairs.tab.setAttribute('role', 'tab');
      pairs.tab.setAttribute('aria-selected', 'false');
      pairs.tab.title = '去程和返程报价的组合，按总价排列';
      pairs.tab.addEventListener('click', open);
      $('dateTabs').appendChild(pairs.tab);
      pairs.frame = frame();
    }
    placeTab();
    refresh();
  };

  // The page reports its filters; only our own frame is listened to.
  window.addEventListener('message', function (ev) {
    var data = ev.data;
    if (!pairs || !data || typeof data.farewiseRoundTrip !== 'string') return;
    if (!pairs.frame || pairs.frame.contentWindow !== ev.source) return;
    if (/^[a-z,]*$/.test(data.farewiseRoundTrip)) filters = data.farewiseRoundTrip;
  });
  document.addEventListener('farewise:search', function () { searching = true; drop(); });
  document.addEventListener('farewise:record', placeTab);
  document.addEventListener('farewise:tab', function () { setShown(false); });
  document.addEventListener('farewise:over', function () { searching = false; if (pairs && shown) refresh(); });
  document.addEventListener('farewise:stopped', function () { searching = false; });
  // A kind of page (按航班比价, ...) belongs to a date: choosing one shows the outbound's.
  Array.prototype.forEach.call(document.querySelectorAll('.kind'), function (b) {
    b.addEventListener('click', function () { if (shown && pairs) window.farewiseResults.showDate(pairs.legs[0]); });
  });
})();
