// SPDX-License-Identifier: GPL-3.0-or-later
// Links the watch panel to the window page: the page's "farewise-watch"
// events become requests, and every change of the list is handed to
// showwatches(). The window's bridge script announces the channel once it is up.
(function () {
  if (window.__farewiseWatches) return;
  window.__farewiseWatches = true;
  function link(objects) {
    var panel = objects && objects.watches;
    if (!panel) return;
    panel.changed.connect(function (json) { if (window.showwatches) window.showwatches(json); });
    document.addEventListener('farewise-watch', function (ev) { panel.request(JSON.stringify(ev.detail || {})); });
    panel.request(JSON.stringify({ action: 'list' }));
  }
  if (window.farewiseChannelObjects) link(window.farewiseChannelObjects);
  else document.addEventListener('farewise-channel-ready', function () { link(window.farewiseChannelObjects); });
})();
