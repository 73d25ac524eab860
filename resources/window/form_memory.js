// SPDX-License-Identifier: GPL-3.0-or-later
// Links the window's memory of the traveller to the window page: the form of
// each search the page starts ("farewise:form-searched"), a star set or taken
// away ("farewise:route-star"), and the routes handed back to
// farewiseShowRoutes(). The window's bridge script announces the channel.
(function () {
  if (window.__farewiseFormMemory) return;
  window.__farewiseFormMemory = true;
  function link(objects) {
    var memory = objects && objects.formMemory;
    if (!memory) return;
    memory.routesChanged.connect(function (json) { if (window.farewiseShowRoutes) window.farewiseShowRoutes(json); });
    document.addEventListener('farewise:form-searched', function (ev) { memory.offer(JSON.stringify(ev.detail || {})); });
    document.addEventListener('farewise:route-star', function (ev) {
      var d = ev.detail || {};
      memory.star(JSON.stringify(d.route || {}), !!d.starred);
    });
  }
  if (window.farewiseChannelObjects) link(window.farewiseChannelObjects);
  else document.addEventListener('farewise-channel-ready', function () { link(window.farewiseChannelObjects); });
})();
