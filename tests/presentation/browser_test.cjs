// SPDX-License-Identifier: GPL-3.0-or-later
// Loads a rendered airline page and agent page in headless Chromium, clicks the
// price header and the agent tabs, and checks the order and the filtering.
// Screenshots of both pages are kept in the artifacts folder.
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

async function main() {
  fs.mkdirSync(artifacts, { recursive: true });
  // The pages must sit in data/ticketinfo beside the shipped css/ and js/.
  const pagesDir = path.join(binDir, "data", "ticketinfo");
  const record = JSON.parse(fs.readFileSync(recordFile, "utf8"));
  // A booking site's hostile text must show as text and run nothing.
  record.offers.push({ flightNo: XSS, company: "东方航空", price: "999", depPlace: XSS, arrPlace: "上海",
                       depCode: "PEK", arrCode: "SHA", date: "2009-06-27", planeType: "320" });
  record.resultFile = path.join(pagesDir, "browser_test.html");
  record.agentFile = path.join(pagesDir, "browser_test_AGENTS.html");
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "farewise-browser-"));
  const recordPath = path.join(tmp, "record.json");
  fs.writeFileSync(recordPath, JSON.stringify(record));
  const summary = JSON.parse(execFileSync(cli, ["--set", "home_site=http://fw.test", "render", "--record", recordPath]));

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

    // Airline page: comes up sorted by price, ascending; a click on the price header reverses it.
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
    await page.screenshot({ path: path.join(artifacts, "airline-page.png"), fullPage: true });
    await (await priceHeader(page, 4)).click();
    await page.waitForSelector("#ticketslist th.tablesorter-headerDesc");
    list = await prices(page);
    assert.ok(descending(list), "airline page not sorted descending after a click: " + list);

    // Agent page: tabs filter by agent and show that agent's link.
    await page.goto("file://" + record.agentFile);
    await page.waitForSelector("#ticketslist th.tablesorter-headerAsc");
    const agents = () => page.$$eval("#ticketslist tbody tr", (rows) =>
      rows.filter((r) => r.offsetParent !== null).map((r) => r.cells[0].textContent.trim()));
    const all = await agents();
    assert.ok(all.includes("携程") && all.includes("艺龙"), "agent rows: " + all);
    list = await prices(page);
    assert.ok(ascending(list), "agent page not sorted ascending: " + list);
    assert.strictEqual(list[0], parseFloat(summary.agentMinPrice));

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
    await page.click("#all");
    assert.strictEqual((await agents()).length, all.length, "tab all does not show every row");
    await page.click("#xc");
    await page.screenshot({ path: path.join(artifacts, "agent-page-xc.png"), fullPage: true });
    await page.click("#all");
    await page.screenshot({ path: path.join(artifacts, "agent-page.png"), fullPage: true });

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
