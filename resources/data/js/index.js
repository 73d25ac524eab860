// SPDX-License-Identifier: GPL-3.0-or-later
// The window page: the search form, city completion, progress and the result
// tabs. The program reads "TicketInputInfo" and "StaticInputInfo" when a
// button is clicked ("RetryInputInfo" for "ButtonRetry" and "ButtonVerify"), and calls
// setviewcompanys, setsitestarted, setsiteoutcome, setall and setover. A scan
// of many dates ("30天低价", month.js) gets no tabs: its dates go to the grid.
(function () {
  'use strict';

  // The sites in the program's search order and the agents' badge colours,
  // generated from the program's site registry (js/sites.js).
  var SITES = window.FAREWISE_SITES || [];
  var AGENTS = window.FAREWISE_AGENTS || {};
  var CITIES = window.FAREWISE_CITIES || [];

  function $(id) { return document.getElementById(id); }
  function el(tag, cls, text) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text != null) e.textContent = text;
    return e;
  }
  function badge(site) {
    if (AGENTS[site]) {
      var b = el('span', 'agent-badge', site.charAt(0));
      b.style.cssText = 'display:inline-block;width:16px;height:16px;border-radius:3px;color:#fff;font-size:11px;' +
                        'line-height:16px;text-align:center;background:' + AGENTS[site];
      return b;
    }
    var img = el('img');
    img.src = 'css/images/' + site + '.gif';
    img.alt = '';
    return img;
  }
  // The same small helpers for the page's other scripts.
  window.farewiseDom = { $: $, el: el };

  // How a site ended, in the program's own words (js/words.js, generated from
  // its word table), so the chips say what the command line says.
  var WORDS = window.FAREWISE_WORDS || { states: {}, reasons: [], blockedAdvice: '' };
  var SLOT = '%s';
  // A format with its argument; without one, the separator before the slot goes too.
  function fill(format, arg, separator) {
    var at = format.indexOf(SLOT);
    if (at < 0) return format;
    if (!arg && separator && at >= separator.length && format.slice(at - separator.length, at) === separator)
      return format.slice(0, at - separator.length) + format.slice(at + SLOT.length);
    return format.slice(0, at) + arg + format.slice(at + SLOT.length);
  }
  function reasonRow(code) {
    for (var i = 0; i < WORDS.reasons.length; i++) if (WORDS.reasons[i].code === code) return WORDS.reasons[i];
    return null;
  }
  // The reason a detail was made from, read as the program reads a stored one.
  function reasonOfDetail(detail) {
    if (!detail) return null;
    for (var i = 0; i < WORDS.reasons.length; i++) {
      var r = WORDS.reasons[i], at = r.detail.indexOf(SLOT);
      if (r.code === 'other') continue;
      if (r.argument === 'none' || at < 0) {
        if (detail === r.detail) return { code: r.code, arg: '' };
        continue;
      }
      if (r.argument === 'detail' && detail === fill(r.detail, '', ': ')) return { code: r.code, arg: '' };
      var prefix = r.detail.slice(0, at), suffix = r.detail.slice(at + SLOT.length);
      if (detail.length <= prefix.length + suffix.length || detail.indexOf(prefix) !== 0 ||
          detail.slice(detail.length - suffix.length) !== suffix) continue;
      var arg = detail.slice(prefix.length, detail.length - suffix.length);
      if (r.argument === 'number' && !/^[0-9]+$/.test(arg)) continue;
      return { code: r.code, arg: arg };
    }
    return { code: 'other', arg: detail };
  }
  function reasonWords(code, arg) {
    var r = reasonRow(code);
    if (!r) return '';
    if (r.argument !== 'detail') return fill(r.words, arg || '', '：');
    var behind = reasonOfDetail(arg);
    return fill(r.words, behind ? reasonWords(behind.code, behind.arg) : '', '：');
  }
  function stateWords(state, offers) { return fill(WORDS.states[state] || '', String(offers || 0), ''); }
  // o as setsiteoutcome gives it: state, offers, detail and the reason's code and argument.
  function whyWords(o) {
    var r = o.reason && reasonRow(o.reason) ? { code: o.reason, arg: o.arg || '' } : reasonOfDetail(o.detail);
    return r ? reasonWords(r.code, r.arg) : '';
  }
  function outcomeWords(o) {
    var words = stateWords(o.state, o.offers), why = o.state === 'failed' ? whyWords(o) : '';
    return why ? words + '：' + why : words;
  }
  window.farewiseWords = { state: stateWords, why: whyWords, outcome: outcomeWords };
  function pad(n) { return (n < 10 ? '0' : '') + n; }
  // What the calendar, the graph and the export (calendar.js) follow.
  function tell(name, detail) { document.dispatchEvent(new CustomEvent('farewise:' + name, { detail: detail || {} })); }
  function isoDate(d) { return d.getFullYear() + '-' + pad(d.getMonth() + 1) + '-' + pad(d.getDate()); }

  // ---- City completion -------------------------------------------------
  function findCities(text) {
    var q = text.trim();
    if (!q) return [];
    var lower = q.toLowerCase(), upper = q.toUpperCase(), seen = {}, hits = [];
    function add(row, rank) { if (!seen[row[2]]) { seen[row[2]] = true; hits.push({ row: row, rank: rank }); } }
    CITIES.forEach(function (row) {
      // A second airport's own name (大兴) before any part of a name (铜仁大兴机场).
      if (row[4] && (row[4] === q || row[0] + row[4] === q)) add(row, -1);
      else if (row[0] === q) add(row, 0);
      else if (row[0].indexOf(q) === 0) add(row, 1);
      else if (row[3].indexOf(lower) === 0) add(row, 2);
      else if (row[2] === upper) add(row, 0);
      else if (row[1].indexOf(q) >= 0) add(row, 3);
    });
    hits.sort(function (a, b) { return a.rank - b.rank; });
    return hits.slice(0, 12).map(function (h) { return h.row; });
  }
  // The row a finished entry stands for: an exact city name, a code or a pinyin.
  function resolveCity(text) {
    var q = text.trim();
    if (!q) return null;
    var hits = findCities(q);
    for (var i = 0; i < hits.length; i++)
      if (hits[i][0] === q || hits[i][2] === q.toUpperCase() || hits[i][3] === q.toLowerCase()
          || (hits[i][4] && (hits[i][4] === q || hits[i][0] + hits[i][4] === q))) return hits[i];
    return hits.length === 1 ? hits[0] : null;
  }

  function CityField(inputId, codeId, listId) {
    var input = $(inputId), code = $(codeId), list = $(listId), rows = [], active = -1, self = this;
    this.code = '';
    this.set = function (row) {
      input.value = row ? row[0] : '';
      self.code = row ? row[2] : '';
      code.textContent = self.code;
      code.title = row ? row[1] : '';
      close();
    };
    this.get = function () { return input.value.trim(); };
    function close() { list.classList.remove('open'); active = -1; }
    function render() {
      list.innerHTML = '';
      rows.forEach(function (row, i) {
        var li = el('li');
        li.setAttribute('role', 'option');
        li.appendChild(el('span', 'name', row[0]));
        li.appendChild(el('span', 'airport', row[1]));
        li.appendChild(el('span', 'iata', row[2]));
        if (i === active) li.className = 'active';
        li.addEventListener('mousedown', function (ev) { ev.preventDefault(); self.set(row); });
        list.appendChild(li);
      });
      list.classList.toggle('open', rows.length > 0);
    }
    input.addEventListener('input', function () {
      rows = findCities(input.value);
      active = rows.length ? 0 : -1;
      var row = resolveCity(input.value);
      self.code = row ? row[2] : '';
      code.textContent = self.code;
      render();
    });
    input.addEventListener('focus', function () { input.select(); });
    input.addEventListener('keydown', function (ev) {
      if (!list.classList.contains('open')) return;
      if (ev.key === 'ArrowDown' || ev.key === 'ArrowUp') {
        active = (active + (ev.key === 'ArrowDown' ? 1 : rows.length - 1)) % rows.length;
        render();
        ev.preventDefault();
      } else if (ev.key === 'Enter' && active >= 0) {
        self.set(rows[active]);
        ev.preventDefault();
      } else if (ev.key === 'Escape') {
        close();
      }
    });
    input.addEventListener('blur', function () {
      var row = resolveCity(input.value);
      if (row) self.set(row);
      close();
    });
  }

  var from = new CityField('fromCity', 'fromCode', 'fromSuggest');
  var to = new CityField('toCity', 'toCode', 'toSuggest');
  function rowFor(code) { for (var i = 0; i < CITIES.length; i++) if (CITIES[i][2] === code) return CITIES[i]; return null; }
  from.set(rowFor('PEK'));
  to.set(rowFor('SHA'));
  $('swapCities').addEventListener('click', function () {
    var a = rowFor(from.code), b = rowFor(to.code);
    from.set(b);
    to.set(a);
  });

  // ---- Dates -------------------------------------------------------------
  // A typed date: "2026-12-21", "2026/12/21", "2026年12月21日", and without a
  // year "12-21", "12/21", "12月21日": the next such day from today on.
  function parseTyped(text) {
    var t = String(text || '').trim().replace(/\s+/g, ''), m, y = null, mo, d;
    if ((m = /^(\d{4})[-/.年](\d{1,2})[-/.月](\d{1,2})日?$/.exec(t))) { y = +m[1]; mo = +m[2]; d = +m[3]; }
    else if ((m = /^(\d{1,2})[-/.月](\d{1,2})日?$/.exec(t))) { mo = +m[1]; d = +m[2]; }
    else return undefined;
    var now = new Date(), base = new Date(now.getFullYear(), now.getMonth(), now.getDate());
    if (y == null) y = base.getFullYear() + (new Date(base.getFullYear(), mo - 1, d) < base ? 1 : 0);
    var date = new Date(y, mo - 1, d);
    return date.getFullYear() === y && date.getMonth() === mo - 1 && date.getDate() === d ? date : undefined;
  }
  window.farewiseParseDate = parseTyped;
  window.farewiseIsoDate = isoDate;
  var today = new Date();
  var tomorrow = new Date(today.getFullYear(), today.getMonth(), today.getDate() + 1);
  var locale = window.flatpickr && flatpickr.l10ns && flatpickr.l10ns.zh ? flatpickr.l10ns.zh : 'default';
  var depPicker = null, retPicker = null;
  if (window.flatpickr) {
    depPicker = flatpickr($('depDate'), { locale: locale, dateFormat: 'Y-m-d', minDate: 'today', defaultDate: tomorrow,
      allowInput: true, parseDate: parseTyped,
      disableMobile: true, onChange: function (d) {
        if (retPicker && d[0]) {
          retPicker.set('minDate', d[0]);
          if (retPicker.selectedDates[0] && retPicker.selectedDates[0] < d[0]) retPicker.setDate(d[0]);
        }
      } });
    retPicker = flatpickr($('retDate'), { locale: locale, dateFormat: 'Y-m-d', minDate: tomorrow, disableMobile: true,
      allowInput: true, parseDate: parseTyped });
  } else {
    $('depDate').value = isoDate(tomorrow);
  }
  $('roundTrip').addEventListener('change', function () {
    var on = this.checked, ret = $('retDate');
    ret.disabled = !on;
    ret.placeholder = on ? '选择返程日期' : '单程';
    if (on && !ret.value) {
      var dep = new Date($('depDate').value + 'T00:00:00');
      var back = new Date(dep.getFullYear(), dep.getMonth(), dep.getDate() + 3);
      if (retPicker) retPicker.setDate(back); else ret.value = isoDate(back);
    }
    if (!on) { if (retPicker) retPicker.clear(); else ret.value = ''; }
  });

  // ---- Sites ---------------------------------------------------------------
  var picker = $('sitePicker');
  SITES.forEach(function (site) {
    var label = el('label');
    var box = el('input');
    box.type = 'checkbox';
    box.value = site;
    box.checked = true;
    label.className = 'on';
    box.addEventListener('change', function () { label.classList.toggle('on', box.checked); });
    label.appendChild(box);
    label.appendChild(badge(site));
    label.appendChild(document.createTextNode(site));
    picker.appendChild(label);
  });
  Array.prototype.forEach.call(document.querySelectorAll('input[name=siteMode]'), function (r) {
    r.addEventListener('change', function () { picker.hidden = r.value !== 'pick'; });
  });
  function chosenSites() {
    var mode = document.querySelector('input[name=siteMode]:checked').value;
    if (mode === 'auto') return '';
    if (mode === 'all') return 'ALL';
    var picked = Array.prototype.filter.call(picker.querySelectorAll('input'), function (b) { return b.checked; });
    if (picked.length === SITES.length) return 'ALL';
    return picked.map(function (b) { return b.value + '&'; }).join('');
  }

  // ---- The form the program reads ---------------------------------------
  function extraDays() { return document.querySelector('input[name=extraDays]:checked').value; }
  // Ten comma-separated fields and a closing comma, so that an empty last field
  // still counts as a field; a scan of `scanDays` dates adds an eleventh. A
  // scan is one way, and asks the program's scan sites unless sites were picked.
  function fillTicketInput(scanDays) {
    var round = $('roundTrip').checked && !scanDays, days = scanDays ? '0' : extraDays();
    var sites = chosenSites();
    if (scanDays && document.querySelector('input[name=siteMode]:checked').value !== 'pick') sites = '';
    var fields = [from.get(), to.get(), from.get() ? from.code : '', to.get() ? to.code : '', $('depDate').value,
                  round ? 'TRUE' : 'FALSE', days === '2' ? 'TRUE' : 'FALSE', days === '4' ? 'TRUE' : 'FALSE',
                  round ? $('retDate').value : '', sites];
    if (scanDays) fields.push(String(scanDays));
    $('TicketInputInfo').value = fields.map(function (f) { return String(f).replace(/,/g, ''); }).join(',') + ',';
    expectedRecords = scanDays || 1 + (round ? 1 : 0) + Number(days);
  }
  // The dates of the scan the program was last asked for (0: a search).
  var scanAsked = 0, scanning = false;
  function readForm(scanDays) {
    // A half-typed city is completed the way its field would on leaving it.
    [from, to].forEach(function (f) { var row = resolveCity(f.get()); if (row) f.set(row); });
    scanAsked = typeof scanDays === 'number' ? scanDays : 0;
    fillTicketInput(scanAsked);
    return $('TicketInputInfo').value;
  }
  // The same text without touching what a search under way counts on.
  function peekForm() {
    var keep = [scanAsked, expectedRecords, $('TicketInputInfo').value];
    var text = readForm();
    scanAsked = keep[0];
    expectedRecords = keep[1];
    $('TicketInputInfo').value = keep[2];
    return text;
  }
  $('ButtonSearch').addEventListener('click', function () { readForm(); });
  $('ButtonStatic').addEventListener('click', function () {
    $('StaticInputInfo').value = [from.get(), to.get(), $('staticMode').value].join(',');
  });

  // ---- Progress and results -----------------------------------------------
  var expectedRecords = 1, searching = false;
  // Where the status line stands: 'idle', 'searching', 'finishing' (over,
  // the shown page still loading its last rewrite), 'done' or 'stopped'.
  var phase = 'idle', shownPct = 0, overAt = 0;
  var records = [];          // {files: [airline, agent], progress, sites: {}, min: [a, b], count, tab}
  // The pages of a date, in the order of a record's files: the airline page,
  // the agent page, and the per-flight comparison written beside the airline
  // page as "X_COMPARE.html".
  var KINDS = ['airline', 'agent', 'compare'];
  var current = null, kind = 'compare';
  // Each kind of page keeps its filters (the "#filters=" part of its address)
  // across dates and across the rewrites during a search.
  var pageFilters = { airline: '', agent: '', compare: '' };
  var chipBox = $('siteChips'), chips = {}, askedSites = {};
  // How each site ended, per record (keyed by the record's airline page).
  var outcomes = {};

  SITES.forEach(function (site) {
    var chip = el('span', 'chip skipped');
    chip.appendChild(badge(site));
    chip.appendChild(document.createTextNode(site));
    var n = el('span', 'n', '');
    chip.appendChild(n);
    var why = el('span', 'why', '');
    chip.appendChild(why);
    var airports = el('span', 'airports', '');
    chip.appendChild(airports);
    var retry = el('button', 'retry', '重试');
    retry.type = 'button';
    retry.hidden = true;
    retry.addEventListener('click', function () { retrySite(site); });
    chip.appendChild(retry);
    // A person passes the site's check in a window of the program.
    var verify = el('button', 'retry verify', '去验证');
    verify.type = 'button';
    verify.hidden = true;
    verify.addEventListener('click', function () { verifySite(site); });
    chip.appendChild(verify);
    chip.title = site;
    chipBox.appendChild(chip);
    chips[site] = { chip: chip, n: n, why: why, airports: airports, retry: retry, verify: verify };
  });

  function setSearching(on) {
    searching = on;
    document.body.classList.toggle('searching', on);
    $('ButtonSearch').classList.toggle('busy', on);
    $('ButtonStop').disabled = !on;
    // The folded line's own stop: the form, and its stop button, are hidden then.
    $('foldStop').disabled = !on;
  }
  function cityOf(code) { var r = rowFor(code); return r ? r[0] : code; }
  // ".../PEK_SHA_2024-05-01.html" -> "05-01 北京→上海"
  function labelFor(path) {
    var m = /([A-Z]{3})_([A-Z]{3})_(\d{4})-(\d{2})-(\d{2})\.html$/.exec(path);
    return m ? m[4] + '-' + m[5] + ' ' + cityOf(m[1]) + '→' + cityOf(m[2]) : path.replace(/^.*\//, '');
  }
  function comparePath(airlinePath) { return airlinePath.replace(/\.html$/, '') + '_COMPARE.html'; }
  function recordFor(files) {
    for (var i = 0; i < records.length; i++) if (records[i].files[0] === files[0]) return records[i];
    files = [files[0], files[1], comparePath(files[0])];
    var r = { files: files, progress: 0, sites: {}, min: ['0', '0'], count: null, dirty: true };
    if (scanning) {
      // A scanned date: counted for the chips and the progress, shown in the grid.
      r.frames = [];
      records.push(r);
      return r;
    }
    r.tab = el('button', 'date-tab');
    r.tab.type = 'button';
    r.tab.setAttribute('role', 'tab');
    r.tab.setAttribute('aria-selected', 'false');
    r.tab.setAttribute('data-file', files[0]);
    r.tab.appendChild(document.createTextNode(labelFor(files[0])));
    r.countBadge = el('span', 'count');
    r.countBadge.hidden = true;
    r.tab.appendChild(r.countBadge);
    r.tab.addEventListener('click', function () { show(r); });
    $('dateTabs').appendChild(r.tab);
    r.frames = files.map(function (f, i) { return frameFor(r, i); });
    r.loading = [null, null, null];
    r.again = [false, false, false];
    r.timer = [null, null, null];
    r.loadedAt = [0, 0, 0];
    r.loadCost = [0, 0, 0];
    records.push(r);
    // A tab list only once it holds tabs: an empty one would be announced as broken.
    $('dateTabs').setAttribute('role', 'tablist');
    $('dateTabs').setAttribute('aria-label', '搜索日期');
    if (!current) show(r);
    return r;
  }
  // A page rewrite is loaded into a frame of its own behind the one shown, and
  // swapped in once it has loaded: the old page stays until then. Rewrites
  // that arrive meanwhile are coalesced into one more load, and during a
  // search a frame is reloaded at most once per RELOAD_GAP_MS: every site's
  // answer rewrites the pages, and laying out a large table for each of them
  // would take the time the workers need.
  var RELOAD_GAP_MS = 1500;
  // Without a GPU a frame's load (parse, scripts, layout, drawing) takes the
  // same processors the workers need: during a search the next load of a
  // frame also waits RELOAD_COST_TIMES as long as its last load took, so
  // that rewrites never take more than a small share of the machine however
  // slow it is.
  var RELOAD_COST_TIMES = 4;
  function frameFor(r, i) {
    var frame = el('iframe');
    frame.hidden = true;
    frame.title = ['航空公司官网 ', '旅行网站 ', '按航班比价 '][i] + labelFor(r.files[0]);
    $('frameBox').appendChild(frame);
    return frame;
  }
  // The result box says when a page of it is being rewritten.
  function paintBusy() {
    var busy = records.some(function (o) { return (o.loading || []).some(Boolean); });
    $('frameBox').setAttribute('aria-busy', String(busy));
  }
  function loadInto(r, i) {
    var filters = pageFilters[KINDS[i]];
    var shown = r.frames[i];
    var next = shown.src ? frameFor(r, i) : shown;
    r.loading[i] = next;
    r.loadedAt[i] = Date.now();
    next.loadStartedAt = r.loadedAt[i];
    paintBusy();
    next.filters = filters;
    next.addEventListener('load', function done() {
      next.removeEventListener('load', done);
      if (r.loading[i] !== next) return;
      r.loading[i] = null;
      r.loadCost[i] = Date.now() - next.loadStartedAt;
      if (next.filters !== pageFilters[KINDS[i]]) r.again[i] = true;
      if (next !== r.frames[i]) {
        r.frames[i] = next;
        next.hidden = !(current === r && KINDS[i] === kind);
        shown.remove();
      }
      if (r.again[i]) { r.again[i] = false; refresh(r, i); }
      paintBusy();
      finishWhenShown();
    });
    next.src = r.files[i] + '?t=' + Date.now() + (filters ? '#filters=' + filters : '');
  }
  function refresh(r, i) {
    if (i == null) i = KINDS.indexOf(kind);
    clearTimeout(r.timer[i]);
    r.timer[i] = null;
    if (r.loading[i]) { r.again[i] = true; return; }
    var gap = Math.max(RELOAD_GAP_MS, RELOAD_COST_TIMES * r.loadCost[i]);
    var wait = searching ? r.loadedAt[i] + gap - Date.now() : 0;
    if (wait > 0) { r.timer[i] = setTimeout(function () { refresh(r, i); }, wait); return; }
    loadInto(r, i);
  }
  function show(r) {
    current = r;
    $('emptyState').hidden = true;
    var i = KINDS.indexOf(kind);
    records.forEach(function (o) {
      if (!o.tab) return;
      o.tab.classList.toggle('active', o === r);
      o.tab.setAttribute('aria-selected', String(o === r));
      o.frames.forEach(function (f, n) { f.hidden = !(o === r && n === i); });
    });
    if (r.dirty || !r.frames[i].src || r.frames[i].filters !== pageFilters[kind]) { r.dirty = false; refresh(r); }
    tell('tab', { file: r.files[0] });
    finishWhenShown();
  }
  // Another view (the round trips, roundtrips.js) takes the result box: no
  // date is shown until one is asked for again.
  window.farewiseResults = {
    hideDates: function () {
      current = null;
      $('emptyState').hidden = true;
      records.forEach(function (o) {
        if (!o.tab) return;
        o.tab.classList.remove('active');
        o.tab.setAttribute('aria-selected', 'false');
        o.frames.forEach(function (f) { f.hidden = true; });
      });
    },
    showDate: function (file) {
      var r = null;
      records.forEach(function (o) { if (o.tab && o.files[0] === file) r = o; });
      if (!r) records.forEach(function (o) { if (!r && o.tab) r = o; });
      if (r) show(r);
    }
  };
  Array.prototype.forEach.call(document.querySelectorAll('.kind'), function (b) {
    b.addEventListener('click', function () {
      kind = b.getAttribute('data-kind');
      document.querySelectorAll('.kind').forEach(function (o) {
        o.classList.toggle('active', o === b);
        o.setAttribute('aria-selected', String(o === b));
      });
      if (current) { current.dirty = true; show(current); }
    });
  });
  // A result page reports its filters whenever they change; only our own
  // frames are listened to, and only the encoded filter text is kept.
  window.addEventListener('message', function (ev) {
    var data = ev.data;
    if (!data || typeof data.farewiseFilters !== 'string' || !(data.page in pageFilters)) return;
    if (!/^[A-Za-z0-9%._~!*'()-]*$/.test(data.farewiseFilters)) return;
    records.forEach(function (r) {
      r.frames.forEach(function (f) {
        if (f.contentWindow !== ev.source) return;
        pageFilters[data.page] = data.farewiseFilters;
        f.filters = data.farewiseFilters;
      });
    });
  });

  function price(p) { return p && p !== '0' ? '¥' + p : '—'; }
  function lowest(i) {
    var best = 0;
    records.forEach(function (r) { var v = Number(r.min[i]); if (v > 0 && (!best || v < best)) best = v; });
    return best ? String(best) : '0';
  }
  function recordLabel(key) { return labelFor(key).replace(/ .*$/, ''); }
  // The outcomes of one site over the records, worst first, as the chip shows them.
  var RANK = { blocked: 6, failed: 5, timedOut: 4, stopped: 3, offers: 2, none: 1 };
  function siteOutcomes(site) {
    var list = [];
    Object.keys(outcomes).forEach(function (key) {
      var o = outcomes[key][site];
      if (o) list.push({ key: key, o: o });
    });
    list.sort(function (a, b) { return (RANK[b.o.state] || 0) - (RANK[a.o.state] || 0); });
    return list;
  }
  function paintChips() {
    SITES.forEach(function (site) {
      var c = chips[site], total = -1, seen = false;
      records.forEach(function (r) {
        if (site in r.sites) { seen = true; if (r.sites[site] >= 0) total = Math.max(total, 0) + r.sites[site]; }
      });
      var asked = askedSites.ALL || askedSites[site];
      var state = !asked ? 'skipped' : total > 0 ? 'found' : total === 0 ? 'none' : searching ? 'waiting' : 'silent';
      if (!seen && asked && !searching) state = 'silent';
      var ended = asked ? siteOutcomes(site) : [], worst = ended.length ? ended[0].o : null;
      var pending = ended.some(function (e) { return e.o.state === 'pending'; });
      if (pending && searching) state = 'waiting';
      else if (worst && worst.state === 'blocked') state = 'blocked';
      else if (worst && worst.state === 'failed') state = 'failed';
      else if (worst && worst.state === 'timedOut') state = 'timedout';
      else if (worst && worst.state === 'stopped' && total <= 0) state = 'stopped';
      else if (worst && worst.state === 'none' && total <= 0) state = 'none';
      c.chip.className = 'chip ' + state;
      c.n.textContent = total > 0 ? String(total) : state === 'none' ? '0' : '';
      // The airports of the site's offers: both ends' codes, a city's two airports side by side.
      var deps = [], arrs = [];
      ended.forEach(function (e) {
        (e.o.airports || []).forEach(function (pair) {
          var ends = pair.split('-');
          if (ends[0] && deps.indexOf(ends[0]) < 0) deps.push(ends[0]);
          if (ends[1] && arrs.indexOf(ends[1]) < 0) arrs.push(ends[1]);
        });
      });
      c.airports.textContent = deps.length && arrs.length ? deps.join('/') + '→' + arrs.join('/') : '';
      c.why.textContent = state === 'failed' ? whyWords(worst) || stateWords('failed') :
                          state === 'timedout' ? stateWords('timedOut') : state === 'blocked' ? stateWords('blocked') :
                          state === 'stopped' ? stateWords('stopped') : '';
      // The chip's own states in the program's words; "silent" has no answer at all.
      var title = site + '：' + (state === 'found' ? stateWords('offers', total) : state === 'none' ? stateWords('none') :
                  state === 'waiting' ? stateWords('pending') : state === 'silent' ? '无应答' :
                  state === 'failed' ? stateWords('failed') : state === 'timedout' ? stateWords('timedOut') :
                  state === 'stopped' ? stateWords('stopped') :
                  state === 'blocked' ? stateWords('blocked') + '：点“去验证”完成验证后重新查询' : stateWords('notAsked'));
      if (ended.length > 1 || state === 'failed' || state === 'timedout' || state === 'blocked') {
        ended.forEach(function (e) {
          var o = e.o, what = outcomeWords(o);
          title += '\n' + recordLabel(e.key) + '：' + what + (o.seconds ? '，' + o.seconds + ' 秒' : '');
        });
      }
      if (c.airports.textContent) title += '\n机场：' + c.airports.textContent;
      c.chip.title = title;
      c.retry.hidden = searching || !(state === 'failed' || state === 'timedout');
      c.verify.hidden = searching || state !== 'blocked';
    });
  }
  // The record a chip's button acts on: one whose outcome `wanted` accepts, the shown date first.
  function targetOf(site, wanted) {
    var target = null;
    siteOutcomes(site).forEach(function (e) {
      if (wanted(e.o.state) && (!target || (current && e.key === current.files[0]))) target = e.key;
    });
    return target;
  }
  // Opens the blocked site's own page in a window of the program; once the
  // check is passed the program asks the site again and reports as a retry does.
  function verifySite(site) {
    if (searching) return;
    var target = targetOf(site, function (state) { return state === 'blocked'; });
    if (!target) return;
    $('RetryInputInfo').value = site + ',' + target;
    $('ButtonVerify').click();
  }
  // Asks one site again for the date it failed on: the shown date first.
  function retrySite(site) {
    if (searching) return;
    var target = targetOf(site, function (state) { return state === 'failed' || state === 'timedOut'; });
    if (!target) return;
    outcomes[target][site] = { state: 'pending', offers: 0, seconds: '', detail: '', reason: '', arg: '' };
    $('RetryInputInfo').value = site + ',' + target;
    setSearching(true);
    phase = 'searching';
    paintChips();
    $('progressText').textContent = '正在重新查询 ' + site + '…';
    $('ButtonRetry').click();
  }
  // The share of the whole search: the records not yet heard of count as 0,
  // and what was once shown never goes back.
  function searchPercent() {
    var sum = 0;
    records.forEach(function (r) { sum += r.progress; });
    var pct = Math.min(99, Math.floor(sum / Math.max(expectedRecords, records.length, 1)));
    shownPct = Math.max(shownPct, pct);
    return shownPct;
  }
  function paintProgress() {
    $('minAirline').textContent = price(lowest(0));
    $('minAgent').textContent = price(lowest(1));
    if (phase === 'stopped' || phase === 'idle') return;
    var done = phase === 'done', pct = done ? 100 : searchPercent();
    $('progressBar').style.width = pct + '%';
    $('progressBar').classList.toggle('done', done);
    $('progressBar').classList.remove('stopped');
    var offers = 0;
    records.forEach(function (r) { offers += r.count || 0; });
    $('progressText').textContent = done ? '搜索完成 · ' + offers + ' 个报价' :
                                    phase === 'finishing' ? '正在显示结果…' : '正在搜索 ' + pct + '%';
    tell('progress', { pct: pct, done: done, phase: phase });
  }
  // The search is over once the page shown holds its last rewrite: until
  // then the table may lack the offers of the last answers.
  function finishWhenShown() {
    if (phase !== 'finishing') return;
    var pending = false;
    if (current && current.tab && !$('frameBox').querySelector('.month-grid:not([hidden])')) {
      var i = KINDS.indexOf(kind), f = current.frames[i];
      pending = !f.loadStartedAt || f.loadStartedAt < overAt || current.loading[i] || current.again[i] || current.dirty;
    }
    if (pending) return;
    phase = 'done';
    paintProgress();
    document.body.setAttribute('data-search-over', String(Date.now()));
  }
  function reset() {
    records.forEach(function (r) {
      if (r.tab) r.tab.remove();
      (r.timer || []).forEach(clearTimeout);
      r.frames.concat(r.loading || []).forEach(function (f) { if (f) f.remove(); });
    });
    records = [];
    outcomes = {};
    current = null;
    $('dateTabs').removeAttribute('role');
    $('dateTabs').removeAttribute('aria-label');
    $('emptyState').hidden = false;
  }

  // The sites of a search that passed the program's checks: keys each
  // followed by "&", or "ALL".
  window.setviewcompanys = function (sites) {
    reset();
    scanning = scanAsked > 0;
    askedSites = {};
    String(sites).split('&').forEach(function (s) { if (s) askedSites[s] = true; });
    setSearching(true);
    phase = 'searching';
    shownPct = 0;
    paintChips();
    paintProgress();
    $('progressText').textContent = '正在连接各网站…';
    // The outward dates this search asks, for the calendar's "查询中".
    var first = $('depDate').value, count = scanning ? scanAsked : 1 + Number(extraDays()), dates = [];
    for (var d = 0; d < count && /^\d{4}-\d{2}-\d{2}$/.test(first); d++) {
      var day = new Date(first + 'T00:00:00Z');
      day.setUTCDate(day.getUTCDate() + d);
      dates.push(day.toISOString().slice(0, 10));
    }
    var asked = { sites: String(sites), dep: from.code, arr: to.code, dates: dates };
    if (scanning) asked.scan = { from: first, days: scanAsked, sites: String(sites), route: [from.get(), to.get()] };
    tell('search', asked);
    scanAsked = 0;
  };

  // When a site of a record is first handed to a worker.
  window.setsitestarted = function (files, site) {
    tell('site-started', { file: String(files).split(';')[0], site: String(site) });
  };

  // Each time a site of a record has ended: offers, none (answered, nothing on
  // this route and date), timedOut, failed or blocked (with why: the English
  // detail, the reason's code and its argument) or stopped.
  // `airports`: the pairs of airports the site's offers fly between ("PEK-CTU PKX-TFU").
  window.setsiteoutcome = function (files, site, state, offers, seconds, detail, reason, arg, airports) {
    var key = String(files).split(';')[0];
    (outcomes[key] = outcomes[key] || {})[String(site)] = {
      state: String(state), offers: parseInt(offers, 10) || 0, seconds: String(seconds || ''), detail: String(detail || ''),
      reason: String(reason || ''), arg: String(arg || ''), airports: String(airports || '').split(' ').filter(Boolean)
    };
    // A site asked again by the program itself (after its check was passed).
    if (String(state) === 'pending' && !searching) { setSearching(true); phase = 'searching'; }
    paintChips();
    tell('outcome', { file: key, site: String(site), state: String(state), outcome: outcomes[key][String(site)] });
  };

  // After every finished site: the addresses of the record's two pages
  // ("file:///...;file:///..."), "NN%;air;agent;"
  // and the record's sites as URL-encoded UTF-8 "site,count;" entries.
  window.setall = function (files, progress, sites) {
    var list = String(files).split(';');
    // A record seen for the first time loads its page when its tab opens,
    // or is marked to load when shown.
    var fresh = !records.some(function (o) { return o.files[0] === list[0]; });
    var r = recordFor(list);
    var parts = String(progress).split(';');
    r.progress = parseInt(parts[0], 10) || 0;
    r.min = [parts[1] || '0', parts[2] || '0'];
    var text = '';
    try { text = decodeURIComponent(String(sites).replace(/\+/g, ' ')); } catch (e) { text = ''; }
    text.split(';').forEach(function (entry) {
      var comma = entry.lastIndexOf(',');
      if (comma > 0) r.sites[entry.slice(0, comma)] = parseInt(entry.slice(comma + 1), 10);
    });
    if (!fresh) { if (r === current) refresh(r); else r.dirty = true; }
    paintChips();
    // An answer that was on its way when the search was stopped changes
    // the prices and the pages, never the stopped state.
    paintProgress();
    tell(scanning ? 'scan-record' : 'record', { file: r.files[0], min: r.min });
  };

  // Once, when the whole search is over: "airline;agent|" and "count|" per record.
  window.setover = function (files, counts) {
    var list = String(files).split('|'), numbers = String(counts).split('|');
    list.forEach(function (pair, i) {
      if (!pair) return;
      var r = recordFor(pair.split(';'));
      r.count = parseInt(numbers[i], 10) || 0;
      if (r.countBadge) {
        r.countBadge.textContent = String(r.count);
        r.countBadge.hidden = false;
      }
      r.progress = 100;
      r.dirty = true;
      tell(scanning ? 'scan-record' : 'record', { file: r.files[0], min: r.min, over: true });
    });
    setSearching(false);
    phase = 'finishing';
    overAt = Date.now();
    paintChips();
    paintProgress();
    if (current) show(current);
    tell('over');
    finishWhenShown();
  };

  $('foldStop').addEventListener('click', function () { $('ButtonStop').click(); });
  $('ButtonStop').addEventListener('click', function () {
    if (!searching) return;
    setSearching(false);
    phase = 'stopped';
    paintChips();
    // The bar ends where the search was, drawn as stopped.
    $('progressBar').classList.remove('done');
    $('progressBar').classList.add('stopped');
    $('progressText').textContent = '已停止';
    tell('stopped');
  });
  paintChips();

  // What the open page of a record shows once its filters (and the agent
  // page's tabs) have hidden rows: {filtered, offers: [[flight, agent, price]]}.
  // Offers are named as the page prints them; the program finds them again.
  window.farewiseShownOffers = function (file) {
    var r = null;
    records.forEach(function (o) { if (o.files[0] === file) r = o; });
    var frame = r && r.frames ? r.frames[KINDS.indexOf(kind)] : null, doc = null;
    try { doc = frame ? frame.contentDocument : null; } catch (e) { doc = null; }
    var table = doc ? doc.getElementById('ticketslist') : null;
    if (!table) return { filtered: false, offers: [] };
    var rows = Array.prototype.filter.call(table.querySelectorAll('tbody > tr'), function (tr) {
      return tr.querySelector('.tdjg');
    });
    var hidden = function (e) { return e.classList.contains('filtered') || e.classList.contains('tab-hidden'); };
    var filtered = rows.some(hidden) || !!table.querySelector('td.src.offer-hidden');
    var offers = [];
    var text = function (e) { return e ? e.textContent.trim() : ''; };
    rows.forEach(function (tr) {
      if (hidden(tr)) return;
      var flight = text(tr.querySelector('.tdhbh'));
      var cells = tr.querySelectorAll('td.src[data-src]');
      if (cells.length) {
        Array.prototype.forEach.call(cells, function (td) {
          if (td.classList.contains('offer-hidden')) return;
          offers.push([flight, td.classList.contains('official') ? '' : td.getAttribute('data-src'), td.getAttribute('data-text')]);
        });
      } else {
        var agent = kind === 'agent' ? text(tr.cells[0]) : '';
        offers.push([flight, agent, text(tr.querySelector('.tdjg'))]);
      }
    });
    return { filtered: filtered, offers: offers };
  };

  // ---- For the page's other scripts (watches.js) ------------------------
  function setDate(input, picker, date) { if (picker) picker.setDate(date); else $(input).value = date; }
  window.farewiseForm = {
    // The form as the program reads it, completed as a search click does.
    read: function () { return peekForm(); },
    // The same for a scan of `days` dates from the chosen one ("30天低价").
    readScan: function (days) { return readForm(days); },
    searching: function () { return searching; },
    // A one-day search of the form's route and sites on `date`.
    searchDay: function (date) {
      if (searching) $('ButtonStop').click();
      setDate('depDate', depPicker, date);
      if ($('roundTrip').checked) $('roundTrip').click();
      document.querySelector('input[name=extraDays][value="0"]').checked = true;
      $('ButtonSearch').click();
    },
    // The trip the form holds, as text for a person.
    trip: function () {
      peekForm();
      var round = $('roundTrip').checked;
      return { text: from.get() + ' → ' + to.get() + '  ' + $('depDate').value + (round ? ' 返 ' + $('retDate').value : '') };
    },
    // Puts a trip ({depCode, arrCode, date, returnDate, sites}) into the form and searches it.
    search: function (trip) {
      from.set(rowFor(trip.depCode));
      to.set(rowFor(trip.arrCode));
      setDate('depDate', depPicker, trip.date);
      var round = !!trip.returnDate;
      if ($('roundTrip').checked !== round) $('roundTrip').click();
      if (round) setDate('retDate', retPicker, trip.returnDate);
      document.querySelector('input[name=extraDays][value="0"]').checked = true;
      var sites = String(trip.sites || ''), mode = sites === '' ? 'auto' : sites === 'ALL' ? 'all' : 'pick';
      document.querySelector('input[name=siteMode][value=' + mode + ']').click();
      if (mode === 'pick')
        Array.prototype.forEach.call(picker.querySelectorAll('input'), function (b) {
          var on = sites.split('&').indexOf(b.value) >= 0;
          if (b.checked !== on) b.click();
        });
      $('ButtonSearch').click();
    }
  };

  // ---- The last search and the recent routes ------------------------------
  // The program keeps the form of each search that passed its checks and
  // gives it back, with the routes searched lately, when the window opens.
  function formState() {
    [from, to].forEach(function (f) { var row = resolveCity(f.get()); if (row) f.set(row); });
    var mode = document.querySelector('input[name=siteMode]:checked').value;
    var picked = Array.prototype.filter.call(picker.querySelectorAll('input'), function (b) { return b.checked; });
    return { depCity: from.get(), depCode: from.get() ? from.code : '', arrCity: to.get(), arrCode: to.get() ? to.code : '',
             date: $('depDate').value, returnDate: $('roundTrip').checked ? $('retDate').value : '',
             extraDays: Number(extraDays()), siteMode: mode,
             sites: mode === 'pick' ? picked.map(function (b) { return b.value; }) : [] };
  }
  ['ButtonSearch', 'ButtonMonth'].forEach(function (id) {
    $(id).addEventListener('click', function () { tell('form-searched', formState()); });
  });
  // A city by its code; a code no longer searched falls back to the city's name.
  function fillCity(field, city, code) {
    var row = (code && rowFor(code)) || resolveCity(String(city || ''));
    if (row) field.set(row);
  }
  function restoreForm(f) {
    fillCity(from, f.depCity, f.depCode);
    fillCity(to, f.arrCity, f.arrCode);
    // Through the picker's own change, so the return date may start from it.
    if (f.date) { if (depPicker) depPicker.setDate(f.date, true); else $('depDate').value = f.date; }
    var round = !!f.returnDate;
    if ($('roundTrip').checked !== round) $('roundTrip').click();
    if (round) setDate('retDate', retPicker, f.returnDate);
    var days = document.querySelector('input[name=extraDays][value="' + (f.extraDays === 2 || f.extraDays === 4 ? f.extraDays : 0) + '"]');
    days.checked = true;
    var mode = f.siteMode === 'all' || f.siteMode === 'pick' ? f.siteMode : 'auto';
    document.querySelector('input[name=siteMode][value=' + mode + ']').click();
    if (mode === 'pick') {
      var sites = Array.isArray(f.sites) ? f.sites : [];
      Array.prototype.forEach.call(picker.querySelectorAll('input'), function (b) {
        if (b.checked !== (sites.indexOf(b.value) >= 0)) b.click();
      });
    }
  }
  function routeKey(r) { return [r.depCity, r.depCode, r.arrCity, r.arrCode].join('|'); }
  function showRoutes(list) {
    var box = $('recentRoutes'), ul = $('recentList'), focused = document.activeElement;
    var again = focused && ul.contains(focused) ? [focused.getAttribute('data-key'), focused.className] : null;
    // A route whose airport is no longer searched stays kept, but is not offered.
    var routes = (Array.isArray(list) ? list : []).filter(function (r) {
      return r && rowFor(r.depCode) && (!r.arrCode || rowFor(r.arrCode));
    });
    ul.innerHTML = '';
    routes.forEach(function (r) {
      var li = el('li', r.starred ? 'starred' : ''), name = r.depCity + ' → ' + r.arrCity;
      var pick = el('button', 'route-pick');
      pick.type = 'button';
      pick.setAttribute('data-key', routeKey(r));
      pick.title = '填入 ' + name;
      pick.appendChild(document.createTextNode(name));
      pick.appendChild(el('span', 'route-codes', r.depCode + (r.arrCode ? '–' + r.arrCode : '')));
      pick.addEventListener('click', function () { fillCity(from, r.depCity, r.depCode); fillCity(to, r.arrCity, r.arrCode); });
      var star = el('button', 'route-star', r.starred ? '★' : '☆');
      star.type = 'button';
      star.setAttribute('data-key', routeKey(r));
      star.setAttribute('aria-pressed', r.starred ? 'true' : 'false');
      star.setAttribute('aria-label', '收藏 ' + name);
      star.title = r.starred ? '取消收藏' : '收藏这条航线，常用航线排在前面';
      star.addEventListener('click', function () { tell('route-star', { route: r, starred: !r.starred }); });
      li.appendChild(pick);
      li.appendChild(star);
      ul.appendChild(li);
    });
    box.hidden = routes.length === 0;
    if (again) {
      var back = ul.querySelector('button.' + again[1].split(' ')[0] + '[data-key="' + CSS.escape(again[0] || '') + '"]');
      if (back) back.focus();
    }
  }
  // Called by the program: {form: FORM or null, routes: [ROUTE...]}.
  window.farewiseRestoreForm = function (state) {
    state = state || {};
    showRoutes(state.routes);
    if (state.form && !searching) restoreForm(state.form);
  };
  // The routes again after a search or a star: a JSON list, starred first.
  window.farewiseShowRoutes = function (json) {
    var list = null;
    try { list = JSON.parse(json); } catch (e) { list = null; }
    showRoutes(list);
  };
})();
