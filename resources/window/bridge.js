// SPDX-License-Identifier: GPL-3.0-or-later
// Wires the window page's clicks and focus to the program. The window injects
// it into every load of its page, after the page's own scripts have been
// parsed; the page itself knows nothing of it. Clicks are caught on the
// document, after the button's own handlers have filled the hidden fields.
// The program fills in the ids of the buttons it handles (`ids` below).
(function () {
  if (window.__farewiseBridge || typeof qt === 'undefined' || !qt.webChannelTransport) return;
  window.__farewiseBridge = true;
  var ids = %1;
  var bridge = null, queue = [];
  function send(call) { if (bridge) call(bridge); else queue.push(call); }
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.farewise;
    var waiting = queue; queue = [];
    waiting.forEach(function (call) { call(bridge); });
    // The program's other scripts of this page share the one channel.
    window.farewiseChannelObjects = channel.objects;
    document.dispatchEvent(new CustomEvent('farewise-channel-ready'));
  });
  function value(id) {
    var e = document.getElementById(id);
    return e && e.value != null ? String(e.value) : '';
  }
  document.addEventListener('click', function (ev) {
    for (var el = ev.target; el && el !== document; el = el.parentNode) {
      if (el.id && ids.indexOf(el.id) >= 0) {
        var id = el.id, ticket = value('TicketInputInfo'), timetable = value('StaticInputInfo');
        var retry = value('RetryInputInfo');
        send(function (b) { b.click(id, ticket, timetable, retry); });
        return;
      }
    }
  }, false);
  function reportFocus() {
    var e = document.activeElement;
    var id = e && e !== document.body && e.id ? String(e.id) : '';
    send(function (b) { b.focusChanged(id); });
  }
  // The price history and the export, for the page's own scripts; answers
  // arrive in the callback.
  window.farewiseHistory = {
    calendar: function (dep, arr, from, to, done) { send(function (b) { b.priceCalendar(dep, arr, from, to, done); }); },
    graph: function (dep, arr, date, done) { send(function (b) { b.priceGraph(dep, arr, date, done); }); },
    exportOffers: function (file, shown) { send(function (b) { b.exportOffers(file, String(shown || '')); }); }
  };
  // What the window keeps of the page between runs.
  window.farewiseWindow = {
    setFolded: function (folded) { send(function (b) { b.setFolded(!!folded); }); }
  };
  document.dispatchEvent(new Event('farewise:history-ready'));
  document.addEventListener('focusin', reportFocus, true);
  document.addEventListener('focusout', function () { setTimeout(reportFocus, 0); }, true);
})();
