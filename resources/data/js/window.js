// SPDX-License-Identifier: GPL-3.0-or-later
// How the window page is used from the keyboard and on small screens: typed
// dates, Enter to search and Esc to stop, the keys' help (F1), the form
// folding to one line once a search runs, and the route and progress in the
// window's title. index.js tells what happens through "farewise:*" events.
(function () {
  'use strict';

  var $ = window.farewiseDom.$;
  var baseTitle = document.title;

  var parseTyped = window.farewiseParseDate;

  function pickerOf(input) { return input && input._flatpickr ? input._flatpickr : null; }
  // What a date field holds once typing ends: a known day, or the field
  // marked wrong and kept for the user to mend.
  function commitDate(input) {
    var picker = pickerOf(input);
    var text = input.value.trim();
    if (!text) return true;
    var date = parseTyped(text);
    var min = picker && picker.config.minDate ? picker.config.minDate : null;
    var ok = !!date && (!min || date >= new Date(min.getFullYear(), min.getMonth(), min.getDate()));
    input.classList.toggle('bad', !ok);
    input.setAttribute('aria-invalid', String(!ok));
    if (!ok) return false;
    if (picker) picker.setDate(date, true); else input.value = window.farewiseIsoDate(date);
    return true;
  }
  ['depDate', 'retDate'].forEach(function (id) {
    var input = $(id), picker = pickerOf(input);
    input.setAttribute('aria-describedby', 'dateHint');
    input.addEventListener('input', function () { input.classList.remove('bad'); input.removeAttribute('aria-invalid'); });
    input.addEventListener('keydown', function (ev) {
      var picker = pickerOf(input);
      if (ev.key === 'Enter') {
        // Taken before the picker, which would drop the focus.
        ev.stopPropagation();
        ev.preventDefault();
        if (picker) picker.close();
        if (commitDate(input)) search();
      } else if ((ev.key === 'ArrowDown' || ev.key === 'ArrowUp') && picker) {
        // Into the picker's month: arrows move by day and week, Enter takes the day.
        ev.stopPropagation();
        ev.preventDefault();
        commitDate(input);
        if (!picker.isOpen) picker.open();
        var day = picker.calendarContainer.querySelector('.flatpickr-day.selected') ||
                  picker.calendarContainer.querySelector('.flatpickr-day.today:not(.flatpickr-disabled)') ||
                  picker.calendarContainer.querySelector('.flatpickr-day:not(.flatpickr-disabled)');
        if (day) day.focus();
      }
    }, true);
  });

  // ---- Keys -----------------------------------------------------------------------
  function searching() { return document.body.classList.contains('searching'); }
  function search() { if (!searching()) $('ButtonSearch').click(); }
  function openPopups() {
    return document.querySelector('.suggest.open, .flatpickr-calendar.open') ||
           !$('watchPopover').hidden || $('keysHelp').open;
  }
  // The window's own keys; true when the key did something.
  function windowKey(key) {
    if (key === 'F1') {
      if (!$('keysHelp').open) $('keysHelp').showModal();
      return true;
    }
    if (key === 'Ctrl+L') {
      unfold();
      $('fromCity').focus();
      $('fromCity').select();
      return true;
    }
    if (key === 'Escape' && !openPopups() && searching()) {
      $('ButtonStop').click();
      return true;
    }
    return false;
  }
  // The same keys pressed inside a result page (a frame of this page).
  window.addEventListener('message', function (ev) {
    var data = ev.data;
    if (!data || ['F1', 'Ctrl+L', 'Escape'].indexOf(data.farewiseKey) < 0) return;
    var frames = document.querySelectorAll('#frameBox iframe');
    for (var i = 0; i < frames.length; i++)
      if (frames[i].contentWindow === ev.source) { windowKey(data.farewiseKey); return; }
  });
  document.addEventListener('keydown', function (ev) {
    var t = ev.target;
    if (ev.defaultPrevented) return;
    if (ev.key === 'F1') {
      ev.preventDefault();
      windowKey('F1');
    } else if (ev.ctrlKey && !ev.altKey && (ev.key === 'l' || ev.key === 'L')) {
      ev.preventDefault();
      windowKey('Ctrl+L');
    } else if (ev.key === 'Escape') {
      if (windowKey('Escape')) ev.preventDefault();
    } else if (ev.key === 'Enter' && !ev.ctrlKey && !ev.altKey) {
      // Enter in any field of the search form searches; buttons and links keep their own Enter.
      if (!t.closest || !t.closest('.search') || t.closest('.watch-popover, .flatpickr-calendar')) return;
      var tag = t.tagName;
      if (tag === 'INPUT' || tag === 'SELECT') { ev.preventDefault(); search(); }
    }
  });
  $('keysHelpClose').addEventListener('click', function () { $('keysHelp').close(); });

  // ---- Folding ---------------------------------------------------------------------
  // Once a search runs the results are what matters: the form and the price
  // calendar fold into one line, which opens again at a click (or Ctrl+L).
  // Whether the traveller keeps them open is remembered by the program.
  var foldAfterSearch = true, started = false;
  function setFolded(on) {
    document.body.classList.toggle('folded', on);
    $('foldToggle').setAttribute('aria-expanded', String(!on));
    $('foldToggle').textContent = on ? '修改搜索 / 价格日历' : '收起';
  }
  function unfold() { if (document.body.classList.contains('folded')) setFolded(false); }
  $('foldToggle').addEventListener('click', function () {
    var fold = !document.body.classList.contains('folded');
    setFolded(fold);
    foldAfterSearch = fold;
    if (window.farewiseWindow) window.farewiseWindow.setFolded(fold);
    if (!fold) $('fromCity').focus();
  });
  // Called by the program with what it remembered.
  window.farewiseRestoreFold = function (fold) { foldAfterSearch = !!fold; };

  document.addEventListener('farewise:search', function () {
    started = true;
    var trip = window.farewiseForm ? window.farewiseForm.trip().text : '';
    $('foldTrip').textContent = trip;
    $('foldLine').hidden = false;
    // A focus inside the form about to fold goes to the line that opens it again.
    var inForm = $('searchForm').contains(document.activeElement);
    setFolded(foldAfterSearch);
    if (foldAfterSearch && inForm) $('foldToggle').focus();
    setTitle(trip, '正在搜索');
  });
  document.addEventListener('farewise:progress', function (ev) {
    if (!started) return;
    setTitle($('foldTrip').textContent, ev.detail.done ? '搜索完成' :
             ev.detail.phase === 'finishing' ? '正在显示结果' : '搜索中 ' + ev.detail.pct + '%');
  });
  document.addEventListener('farewise:stopped', function () {
    if (started) setTitle($('foldTrip').textContent, '已停止');
  });

  // ---- Title -------------------------------------------------------------------------
  // The program puts its own name after the page's title.
  function setTitle(trip, state) {
    document.title = trip ? trip.replace(/\s+/g, ' ') + (state ? ' · ' + state : '') : baseTitle;
  }

  window.addEventListener('load', function () { $('fromCity').focus(); });
})();
