// SPDX-License-Identifier: GPL-3.0-or-later
// Loads the rendered result pages (airline, agent, per-flight comparison) and
// the window's own page in headless Chromium: sorting, the agent tabs, the
// filter bar and its persistence when a page is rewritten, keyboard reach, and
// an accessibility audit that fails on any critical or serious finding.
// Screenshots are kept in the artifacts folder.
//
// usage: node browser_test.cjs CLI RECORD BIN_DIR ARTIFACTS NODE_MODULES
"use strict";
const fs = require("fs");
const path = require("path");
const os = require("os");
const { execFileSync } = require("child_process");
const assert = require("assert");

const [cli, recordFile, binDir, artifacts, nodeModules] = process.argv.slice(2);
const CHROMIUM = "/usr/bin/chromium";
const SKIP = 77;

if (!fs.existsSync(CHROMIUM)) {
  console.log("SKIP: no Chromium at " + CHROMIUM);
  process.exit(SKIP);
}
const { chromium } = require(path.join(nodeModules, "playwright-core"));
const AXE = fs.readFileSync(path.join(nodeModules, "axe-core", "axe.min.js"), "utf8");

const XSS = "<img src=x onerror=window.__pwned=1>";

async function prices(page) {
  return page.$$eval("#ticketslist tbody tr:visible .tdjg, #ticketslist tbody tr .tdjg", (cells) =>
    cells.filter((c) => c.offsetParent !== null).map((c) => parseFloat(c.textContent)));
}

function ascending(list) {
  return list.every((v, i) => i === 0 || list[i - 1] <= v);
}

function descending(list) {
  return list.every((v, i) => i === 0 || list[i - 1] >= v);
}

async function priceHeader(page, index) {
  return page.locator("#ticketslist thead th").nth(index);
}

// axe-core over the page as it stands; frames are audited as pages of their own.
async function audit(page, name) {
  await page.addScriptTag({ content: AXE });
  const result = await page.evaluate(() => window.axe.run(document, { iframes: false, resultTypes: ["violations"] }));
  const grave = result.violations.filter((v) => v.impact === "critical" || v.impact === "serious")
    .map((v) => v.id + " x" + v.nodes.length + " e.g. " + v.nodes.slice(0, 2).map((n) => n.target.join(" ")).join(" | "));
  assert.deepStrictEqual(grave, [], name + ": accessibility violations");
}

// The filter bar's "显示 N 个报价，隐藏 M 个".
async function filterCount(page) {
  const text = await page.textContent(".filters .count");
  const m = /显示 (\d+) 个报价，隐藏 (\d+) 个/.exec(text);
  assert.ok(m, "filter count: " + text);
  return { shown: Number(m[1]), hidden: Number(m[2]) };
}

async function chip(page, legend, text) {
  return page.locator("fieldset.group", { has: page.locator("legend", { hasText: legend }) })
    .locator("label.chip", { hasText: text });
}

// Per visible row of the comparison page: flight, departure, airline, the
// prices still shown and the cheapest price shown.
async function compareRows(page) {
  return page.$$eval("#ticketslist tbody tr", (rows) => rows.filter((r) => r.offsetParent !== null).map((r) => ({
    flight: r.querySelector(".tdhbh").textContent,
    dep: r.querySelector(".tdcfsj").textContent,
    arr: r.querySelectorAll(".tdcfjc")[1].textContent,
    airline: r.getAttribute("data-airline"),
    shown: Array.from(r.querySelectorAll("td.src[data-src]:not(.offer-hidden)")).map((c) => ({
      price: parseFloat(c.getAttribute("data-text")), official: c.classList.contains("official"),
      cheapest: c.classList.contains("cheapest") })),
    best: parseFloat(r.querySelector("td.best").getAttribute("data-text")),
  })));
}

function render(recordPath) {
  return JSON.parse(execFileSync(cli, ["--set", "home_site=http://fw.test", "render", "--record", recordPath]));
}

async function airlinePage(page, record, summary) {
  // Comes up sorted by price, ascending; a click on the price header reverses it.
  await page.goto("file://" + record.resultFile);
  await page.waitForSelector("#ticketslist th.tablesorter-headerAsc");
  let list = await prices(page);
  assert.ok(list.length >= 10, "airline rows: " + list.length);
  assert.ok(ascending(list), "airline page not sorted ascending: " + list);
  assert.strictEqual(list[0], parseFloat(summary.minPrice));
  assert.ok(await page.locator("tr.lowest .tdjg").count() >= 1, "lowest price not marked");
  assert.strictEqual(await page.locator("#ticketslist tbody tr", { hasText: XSS }).count(), 1,
                     "hostile text not shown as text");
  assert.strictEqual(await page.evaluate(() => window.__pwned), undefined, "page ran site text as markup");
  await audit(page, "airline page");
  await page.screenshot({ path: path.join(artifacts, "airline-page.png"), fullPage: true });
  await (await priceHeader(page, 4)).click();
  await page.waitForSelector("#ticketslist th.tablesorter-headerDesc");
  list = await prices(page);
  assert.ok(descending(list), "airline page not sorted descending after a click: " + list);

  // A price range hides rows and re-marks the lowest among those shown.
  const all = (await prices(page)).length;
  await page.fill("#flt-lo", "700");
  list = await prices(page);
  assert.ok(list.length > 0 && list.length < all && list.every((p) => p >= 700), "price filter: " + list);
  assert.deepStrictEqual(await filterCount(page), { shown: list.length, hidden: all - list.length });
  assert.strictEqual(parseFloat(await page.textContent("tr.lowest .tdjg")), Math.min(...list));
  await page.click(".filters .reset");
  assert.strictEqual((await prices(page)).length, all, "reset does not show every row");
}

async function agentPage(page, record, summary) {
  // Tabs filter by agent and show that agent's link.
  await page.goto("file://" + record.agentFile);
  await page.waitForSelector("#ticketslist th.tablesorter-headerAsc");
  const agents = () => page.$$eval("#ticketslist tbody tr", (rows) =>
    rows.filter((r) => r.offsetParent !== null).map((r) => r.cells[0].textContent.trim()));
  const all = await agents();
  assert.ok(all.includes("携程") && all.includes("艺龙"), "agent rows: " + all);
  let list = await prices(page);
  assert.ok(ascending(list), "agent page not sorted ascending: " + list);
  assert.strictEqual(list[0], parseFloat(summary.agentMinPrice));
  await audit(page, "agent page");

  for (const [tab, name] of [["xc", "携程"], ["el", "艺龙"]]) {
    await page.click("#" + tab);
    const shown = await agents();
    assert.ok(shown.length > 0 && shown.length < all.length, tab + " shows " + shown.length);
    assert.ok(shown.every((a) => a === name), tab + " shows other agents: " + shown);
    const href = await page.getAttribute("#viewst a", "href");
    const expected = await page.getAttribute('#datainfo td[index="' + tab + '"] a', "href");
    assert.ok(href && href === expected, tab + " link: " + href);
    assert.ok(href.startsWith("http://fw.test/goair/goair.php?company="), href);
    assert.ok(ascending(await prices(page)), tab + " rows not in price order");
  }
  await page.click("#el");
  await (await priceHeader(page, 5)).click();
  await page.waitForSelector("#ticketslist th.tablesorter-headerDesc");
  assert.ok((await agents()).every((a) => a === "艺龙"), "sorting lost the filter");
  assert.ok(descending(await prices(page)), "agent page not sorted descending after a click");

  // The filter bar and the tabs together: counts are of the chosen tab's rows.
  const elong = (await agents()).length;
  await (await chip(page, "航空公司", "中国国航")).click();
  const shown = await agents();
  assert.ok(shown.length > 0 && shown.length < elong && shown.every((a) => a === "艺龙"), "tab and filter: " + shown);
  assert.deepStrictEqual(await filterCount(page), { shown: shown.length, hidden: elong - shown.length });
  await page.click(".filters .reset");

  // The tabs are reachable and work from the keyboard.
  await page.focus("#xc");
  await page.keyboard.press("Enter");
  assert.ok((await agents()).every((a) => a === "携程"), "Enter on a tab");
  await page.screenshot({ path: path.join(artifacts, "agent-page-xc.png"), fullPage: true });
  await page.click("#all");
  assert.strictEqual((await agents()).length, all.length, "tab all does not show every row");
  await page.screenshot({ path: path.join(artifacts, "agent-page.png"), fullPage: true });
}

async function comparePage(page, record, summary, recordPath) {
  await page.goto("file://" + summary.compareFile);
  await page.waitForSelector("#ticketslist th.tablesorter-headerAsc");
  let rows = await compareRows(page);
  const flights = rows.map((r) => r.flight);
  assert.ok(rows.length >= 10, "compare rows: " + rows.length);
  assert.strictEqual(new Set(flights).size, flights.length, "a flight on two rows: " + flights);
  assert.ok(ascending(rows.map((r) => r.best)), "not sorted by the cheapest price");
  assert.strictEqual(rows[0].best, Math.min(parseFloat(summary.minPrice), parseFloat(summary.agentMinPrice)));
  for (const r of rows) {
    const cheapest = Math.min(...r.shown.map((o) => o.price));
    assert.strictEqual(r.best, cheapest, r.flight + " cheapest");
    assert.ok(r.shown.every((o) => o.cheapest === (o.price === cheapest)), r.flight + " marks");
  }
  const ca1123 = rows.find((r) => r.flight === "CA1123");
  assert.deepStrictEqual(ca1123.shown.map((o) => o.price), [1020, 610], "CA1123 at its two sources");
  assert.strictEqual(await page.locator("#ticketslist tbody tr", { hasText: XSS }).count(), 1);
  await audit(page, "compare page");

  // Every filter control is reached with Tab and shows where the focus is.
  let reached = false;
  for (let i = 0; i < 8 && !reached; i++) {
    await page.keyboard.press("Tab");
    reached = await page.evaluate(() => !!document.activeElement.closest(".filters"));
  }
  assert.ok(reached, "the filter bar is not reached with Tab");
  assert.notStrictEqual(await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle), "none",
                        "no visible focus");
  await page.keyboard.press("Space"); // the first control: 凌晨
  assert.ok(await page.isChecked("input[name=p][value=dawn]"), "Space does not tick a filter");
  await page.keyboard.press("Space");

  // Sortable by departure time.
  await page.locator("#ticketslist thead th").nth(1).click();
  await page.waitForSelector("#ticketslist thead th:nth-child(2).tablesorter-headerAsc");
  const deps = (await compareRows(page)).map((r) => r.dep);
  assert.strictEqual(deps[deps.length - 1], "", "a flight without a time is not last");
  assert.deepStrictEqual(deps, [...deps.slice(0, -1)].sort().concat([""]), "not sorted by departure");

  // Only the airlines' own sites: agents' prices put aside, cheapest taken again.
  await (await chip(page, "网站", "只看航空公司官网")).click();
  rows = await compareRows(page);
  assert.ok(rows.length > 0 && rows.every((r) => r.shown.length === 1 && r.shown[0].official), "official only");
  assert.ok(rows.every((r) => r.best === r.shown[0].price && r.shown[0].cheapest), "official cheapest");
  const total = await page.locator("td.src[data-src]").count();
  assert.deepStrictEqual(await filterCount(page), { shown: rows.length, hidden: total - rows.length });
  await page.click(".filters .reset");

  // Morning flights of one airline; then the page is rewritten with new
  // offers (as during a search) and loaded again: the choice holds.
  await (await chip(page, "起飞时段", "上午")).click();
  await (await chip(page, "航空公司", "中国国航")).click();
  rows = await compareRows(page);
  assert.ok(rows.length > 0, "no morning 中国国航 flight");
  assert.ok(rows.every((r) => r.airline === "中国国航" && r.dep >= "06:00" && r.dep < "12:00"), "morning filter");
  await page.screenshot({ path: path.join(artifacts, "compare-page-filtered.png"), fullPage: true });

  const more = (flightNo, depTime, price, arrPlace, agent) => ({
    flightNo, company: agent ? "国航" : "中国国航", price, depTime, arrTime: "12:00", depPlace: "北京",
    arrPlace, depCode: "PEK", arrCode: "SHA", date: "2009-06-27", planeType: "321", agent: agent || "" });
  record.offers.push(more("CA9901", "07:10", "300", "上海虹桥"), more("CA9901", "07:10", "310", "上海虹桥国际机场", "携程"),
                     more("CA9903", "15:00", "200", "上海浦东"));
  fs.writeFileSync(recordPath, JSON.stringify(record));
  render(recordPath);
  await page.reload();
  await page.waitForSelector("#ticketslist th.tablesorter-headerAsc");
  assert.ok(await page.isChecked("input[name=p][value=morning]"), "time of day lost on reload");
  assert.ok(await page.isChecked("input[name=a][value='中国国航']"), "airline lost on reload");
  rows = await compareRows(page);
  assert.ok(rows.some((r) => r.flight === "CA9901"), "the new morning flight is not shown");
  assert.ok(!rows.some((r) => r.flight === "CA9903"), "the new afternoon flight is shown");
  assert.strictEqual(await page.locator("tr.filtered", { hasText: "CA9903" }).count(), 1, "a hidden row was lost");

  // Two arrival airports now: 虹桥 alone.
  await (await chip(page, "到达机场", "虹桥")).click();
  rows = await compareRows(page);
  assert.deepStrictEqual(rows.map((r) => r.flight), ["CA9901"], "arrival airport filter");
  assert.ok(rows[0].arr.includes("虹桥"));
  await page.click(".filters .reset");
}

// The window's page: the per-flight view is the first tab, and the filters
// survive the rewrites of a search (setall reloads the shown page).
async function windowPage(page, dataDir, record, summary) {
  await page.goto("file://" + path.join(dataDir, "index.html"));
  await page.waitForFunction(() => typeof window.setall === "function");
  // The recent routes under the city fields, as the program hands them over.
  await page.evaluate(() => farewiseRestoreForm({ form: null, routes: [
    { depCity: "上海", depCode: "SHA", arrCity: "成都", arrCode: "CTU", starred: true },
    { depCity: "北京", depCode: "PEK", arrCity: "上海", arrCode: "SHA", starred: false }] }));
  assert.deepStrictEqual(await page.$$eval("#recentList .route-star", (b) => b.map((e) => e.getAttribute("aria-pressed"))),
    ["true", "false"]);
  await audit(page, "window page");
  const files = record.resultFile + ";" + record.agentFile;
  await page.evaluate((f) => { setviewcompanys("ALL"); setall(f, "50%;450;455;", ""); }, files);
  const frameOf = () => page.frames().find((f) => f.url().includes("_COMPARE.html"));
  await page.waitForFunction(() => {
    const f = document.querySelector("#frameBox iframe:not([hidden])");
    return f && /_COMPARE\.html/.test(f.src);
  });
  assert.strictEqual(await page.getAttribute("#kindCompare", "aria-selected"), "true");
  await page.waitForFunction(() => document.querySelectorAll("#frameBox iframe").length === 3);
  let frame;
  for (let i = 0; i < 100 && !(frame = frameOf()); i++) await page.waitForTimeout(50);
  await frame.waitForSelector(".filters");
  await (await chip(frame, "起飞时段", "下午")).click();
  await (await chip(frame, "网站", "只看航空公司官网")).click();

  await page.evaluate((f) => setall(f, "80%;300;310;", ""), files);
  await page.waitForFunction(() => /#filters=/.test(document.querySelector("#frameBox iframe:not([hidden])").src));
  for (let i = 0; i < 100; i++) {
    frame = frameOf();
    if (frame && /#filters=/.test(frame.url()) && await frame.$(".filters").catch(() => null)) break;
    await page.waitForTimeout(50);
  }
  assert.ok(await frame.isChecked("input[name=p][value=afternoon]"), "window reload lost the time of day");
  assert.ok(await frame.isChecked("input[name=o]"), "window reload lost 只看航空公司官网");
  const rows = await compareRows(frame);
  assert.ok(rows.length > 0 && rows.every((r) => r.dep >= "12:00" && r.dep < "18:00"), "afternoon rows");
  await audit(page, "window page with results");
  await page.screenshot({ path: path.join(artifacts, "window-compare-filtered.png") });
}

// "30天低价": the month grid as the program's answers arrive, driven through
// the page's own functions: weeks from Monday, the cheapest day marked, a day
// no site answered, progress on a day being asked, days outside dimmed, and
// the arrow keys moving between days.
async function monthGrid(page, dataDir) {
  await page.goto("file://" + path.join(dataDir, "index.html"));
  await page.waitForFunction(() => typeof window.setall === "function");
  await page.evaluate(() => document.getElementById("depDate")._flatpickr.setDate("2030-03-13"));
  await page.click("#ButtonMonth");
  assert.match(await page.inputValue("#TicketInputInfo"), /^北京,上海,PEK,SHA,2030-03-13,FALSE,FALSE,FALSE,,,30,$/);
  await page.evaluate(() => {
    const f = (date) => "/x/PEK_SHA_" + date + ".html;/x/PEK_SHA_" + date + "_AGENTS.html";
    setviewcompanys("携程&艺龙&");
    // 03-13 priced by both, 03-14 dearer, 03-15 cheapest, 03-16 failed
    // everywhere, 03-17 half answered.
    const day = (d, air, agent) => {
      setsitestarted(f(d), "携程"); setsitestarted(f(d), "艺龙");
      setsiteoutcome(f(d), "携程", "offers", "5", "1.0", ""); setsiteoutcome(f(d), "艺龙", "offers", "4", "1.1", "");
      setall(f(d), "95%;0;" + agent + ";", "");
    };
    day("2030-03-13", 0, 620); day("2030-03-14", 0, 880); day("2030-03-15", 0, 410);
    setsitestarted(f("2030-03-16"), "携程"); setsitestarted(f("2030-03-16"), "艺龙");
    setsiteoutcome(f("2030-03-16"), "携程", "failed", "0", "2.0", "HTTP 500");
    setsiteoutcome(f("2030-03-16"), "艺龙", "blocked", "0", "1.0", "verification required");
    setall(f("2030-03-16"), "95%;0;0;", "");
    setsitestarted(f("2030-03-17"), "携程");
    setsiteoutcome(f("2030-03-17"), "携程", "none", "0", "1.0", "");
  });
  const days = await page.$$eval("#monthGrid .m-day", (bs) => bs.map((b) => ({
    date: b.getAttribute("data-date"), text: b.textContent, cls: b.className, title: b.title })));
  assert.strictEqual(days.length, 30, "thirty days");
  assert.deepStrictEqual(await page.$$eval("#monthGrid th", (th) => th.map((t) => t.textContent)),
    ["一", "二", "三", "四", "五", "六", "日"]);
  const byDate = Object.fromEntries(days.map((d) => [d.date, d]));
  assert.ok(/最低/.test(byDate["2030-03-15"].text) && /cheapest/.test(byDate["2030-03-15"].cls), "cheapest marked");
  assert.ok(!/最低/.test(byDate["2030-03-13"].text));
  assert.ok(/无报价/.test(byDate["2030-03-16"].text) && /HTTP 500/.test(byDate["2030-03-16"].title) &&
            /艺龙：需验证/.test(byDate["2030-03-16"].title) && /携程：失败：网站出错（HTTP 500）/.test(byDate["2030-03-16"].title),
            "unanswered day: " + JSON.stringify(byDate["2030-03-16"]));
  assert.ok(/asking/.test(byDate["2030-03-17"].cls) && /1\/2/.test(byDate["2030-03-17"].title), "day being asked");
  // The page words an outcome as the command line does, from the table the
  // build generates (js/words.js): by the reason's code, else by the detail.
  assert.deepStrictEqual(await page.evaluate(() => [
    farewiseWords.outcome({ state: "failed", detail: "neutral page unavailable: HTTP 502" }),
    farewiseWords.outcome({ state: "failed", detail: "neutral page unavailable" }),
    farewiseWords.outcome({ state: "failed", detail: "unreadable prices: 3", reason: "unreadable_prices", arg: "3" }),
    farewiseWords.outcome({ state: "failed", detail: "net::ERR_ABORTED" }),
    farewiseWords.outcome({ state: "failed", detail: "" }),
    farewiseWords.outcome({ state: "offers", offers: 7 }),
    farewiseWords.outcome({ state: "blocked", detail: "verification required" }),
    FAREWISE_WORDS.reasons.filter((r) => !/[\u4e00-\u9fff]/.test(r.words)).map((r) => r.code),
  ]), ["失败：中转页面无法打开：网站出错（HTTP 502）", "失败：中转页面无法打开", "失败：3 个价格无法识别",
       "失败：其他错误（net::ERR_ABORTED）", "失败", "7 个报价", "需验证", []]);
  assert.ok(/waiting/.test(byDate["2030-03-20"].cls));
  // 2030-03-13 is a Wednesday: Monday and Tuesday before it are outside.
  assert.strictEqual(await page.$$eval("#monthGrid tbody tr:first-child td.m-out", (t) => t.length), 2);
  await audit(page, "month grid");
  await page.screenshot({ path: path.join(artifacts, "window-month-grid.png") });

  await page.focus('#monthGrid .m-day[data-date="2030-03-13"]');
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("ArrowDown");
  assert.strictEqual(await page.evaluate(() => document.activeElement.getAttribute("data-date")), "2030-03-21");
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("ArrowUp");
  // 03-12 is outside the thirty days: the focus stays.
  assert.strictEqual(await page.evaluate(() => document.activeElement.getAttribute("data-date")), "2030-03-19",
                     "the keys stay inside the thirty days");
  // A stopped scan keeps what arrived.
  // The form folds away during a search: its stop button, or the folded line's.
  await page.locator("#ButtonStop:visible, #foldStop:visible").first().click();
  assert.ok(/¥410/.test(await page.textContent('#monthGrid .m-day[data-date="2030-03-15"]')));
  assert.ok(/已停止/.test(await page.textContent('#monthGrid .m-day[data-date="2030-03-20"]')));
  await audit(page, "month grid, stopped");
}

async function main() {
  fs.mkdirSync(artifacts, { recursive: true });
  // The pages must sit in data/ticketinfo beside the shipped css/ and js/; a
  // copy keeps the test out of the program's folder.
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "farewise-browser-"));
  const dataDir = path.join(tmp, "data");
  for (const entry of ["css", "js", "index.html"])
    fs.cpSync(path.join(binDir, "data", entry), path.join(dataDir, entry), { recursive: true });
  const pagesDir = path.join(dataDir, "ticketinfo");
  fs.mkdirSync(pagesDir);
  const record = JSON.parse(fs.readFileSync(recordFile, "utf8"));
  // A booking site's hostile text must show as text and run nothing.
  record.offers.push({ flightNo: XSS, company: "东方航空", price: "999", depPlace: XSS, arrPlace: "上海",
                       depCode: "PEK", arrCode: "SHA", date: "2009-06-27", planeType: "320" });
  record.resultFile = path.join(pagesDir, "PEK_SHA_2009-06-27.html");
  record.agentFile = path.join(pagesDir, "PEK_SHA_2009-06-27_AGENTS.html");
  const recordPath = path.join(tmp, "record.json");
  fs.writeFileSync(recordPath, JSON.stringify(record));
  const summary = render(recordPath);
  assert.strictEqual(summary.compareFile, path.join(pagesDir, "PEK_SHA_2009-06-27_COMPARE.html"));

  const browser = await chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
  try {
    const context = await browser.newContext({ viewport: { width: 1100, height: 760 } });
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (e) => errors.push(String(e)));
    page.on("dialog", (d) => { errors.push("dialog: " + d.message()); d.dismiss(); });

    await airlinePage(page, record, summary);
    await agentPage(page, record, summary);
    await comparePage(page, record, summary, recordPath);
    await windowPage(page, dataDir, record, summary);
    await monthGrid(page, dataDir);

    assert.deepStrictEqual(errors, [], "script errors");
  } finally {
    await browser.close();
    fs.rmSync(tmp, { recursive: true, force: true });
  }
  console.log("browser test passed; screenshots in " + artifacts);
}

main().catch((e) => {
  console.error(e && e.stack ? e.stack : e);
  process.exit(1);
});
