// SPDX-License-Identifier: GPL-3.0-or-later
// Follows every booking link of a real search's result pages, as a traveller
// would, and looks for the booked flight on the page it lands on. The search
// runs over every site on 北京 -> 上海 against the simulator, so links of
// flights into 浦东, of the agents and of the sites that answer with data
// (not a page) are all among them. A link counts as landed when the page it
// ends on, after redirects, posted forms and "please wait" pages, shows the
// flight number and names the date.
//
// usage: node links_test.cjs BIN_DIR ARTIFACTS NODE_MODULES
// Prints "links followed: N, landed on their flight: M" and fails unless M == N.
"use strict";
const fs = require("fs");
const path = require("path");
const os = require("os");
const http = require("http");
const { spawn, execFileSync } = require("child_process");

const [binDir, artifacts, nodeModules] = process.argv.slice(2);
const CHROMIUM = "/usr/bin/chromium";
const SKIP = 77;

if (!fs.existsSync(CHROMIUM)) {
  console.log("SKIP: no Chromium at " + CHROMIUM);
  process.exit(SKIP);
}
const { chromium } = require(path.join(nodeModules, "playwright-core"));

function isoDate(d) {
  return d.toISOString().slice(0, 10);
}

async function waitForFile(file, ms) {
  for (let waited = 0; waited < ms; waited += 100) {
    if (fs.existsSync(file)) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("the simulator wrote no settings to " + file);
}

// "*MU5101", "MU5101 代码共享" and "mu5101" all name MU5101.
function flightKey(text) {
  const m = /([A-Za-z0-9]{2}) ?(\d{3,4})/.exec(text.replace(/^\W+/, ""));
  return m ? (m[1] + m[2]).toUpperCase() : text.trim();
}

// Every booking link of one result page: [{url, flight, page, kind}]. A link
// in the agent page's tail books the last row of its agent, whose link it is.
async function linksOf(page, file, name) {
  await page.goto("file://" + file);
  return page.evaluate((name) => {
    const out = [];
    const byUrl = {};
    for (const row of document.querySelectorAll("#ticketslist tbody tr")) {
      const no = row.querySelector(".tdhbh");
      if (!no) continue;
      for (const a of row.querySelectorAll("a[href]")) {
        const kind = a.classList.contains("tdjg") ? "price" : a.textContent.trim();
        out.push({ url: a.href, flight: no.textContent, page: name, kind });
        byUrl[a.href] = no.textContent;
      }
    }
    for (const a of document.querySelectorAll("#datainfo a[href]"))
      if (a.getAttribute("href")) out.push({ url: a.href, flight: byUrl[a.href] || "?", page: name, kind: "tail" });
    return out;
  }, name);
}

// Where the server sends a GET of `url`: the redirect's target, else `url`.
function redirectOf(url) {
  return new Promise((resolve) => {
    const req = http.get(url, (res) => {
      res.resume();
      const to = res.headers.location;
      resolve(res.statusCode >= 300 && res.statusCode < 400 && to ? new URL(to, url).toString() : url);
    });
    req.setTimeout(60000, () => req.destroy());
    req.on("error", () => resolve(url));
  });
}

// Where a link ends: the last page after redirects, auto-posted forms and
// pages that move on by themselves (a meta refresh).
async function follow(page, url) {
  try {
    await page.goto(url, { waitUntil: "domcontentloaded", timeout: 60000 });
  } catch (e) {
    // A page that posts itself away at once interrupts the first load.
    if (!/interrupted|aborted/i.test(String(e))) return { url, error: String(e).split("\n")[0] };
  }
  for (let hop = 0; hop < 4; hop++) {
    await page.waitForLoadState("domcontentloaded").catch(() => {});
    const moving = await page.evaluate(() => !!document.querySelector("meta[http-equiv=refresh i]") ||
                                             !!document.querySelector("form#goair")).catch(() => true);
    if (!moving) break;
    const from = page.url();
    await page.waitForURL((u) => u.toString() !== from, { timeout: 15000 }).catch(() => {});
  }
  await page.waitForLoadState("domcontentloaded").catch(() => {});
  const text = await page.evaluate(() => (document.body ? document.body.innerText : "")).catch(() => "");
  const html = await page.content().catch(() => "");
  return { url: page.url(), text, html };
}

async function main() {
  fs.mkdirSync(artifacts, { recursive: true });
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "farewise-links-"));
  // The search writes its pages below its program folder: a copy keeps the
  // test out of the build's.
  const bin = path.join(tmp, "bin");
  fs.cpSync(binDir, bin, { recursive: true });
  const settings = path.join(tmp, "settings.txt");
  const sites = spawn(path.join(bin, "farewise-sites"), ["--settings", settings], { stdio: ["ignore", "ignore", "inherit"] });
  let browser;
  try {
    await waitForFile(settings, 20000);
    const date = isoDate(new Date(Date.now() + 7 * 86400000));
    const env = Object.assign({}, process.env, { FAREWISE_SETTINGS: settings, QT_QPA_PLATFORM: "offscreen" });
    const out = execFileSync(path.join(bin, "farewise-cli"),
      ["--set", "history.enabled=0", "--app-dir", bin, "search", "--dep-city", "北京", "--arr-city", "上海",
       "--date", date, "--sites", "ALL"],
      { env, maxBuffer: 64 << 20, stdio: ["ignore", "pipe", "ignore"] });
    const record = JSON.parse(out).records[0];
    const pudong = record.offers.filter((o) => /浦东/.test(o.arrPlace)).length;
    if (pudong === 0) throw new Error("the search found no flight into 浦东: nothing to check there");

    browser = await chromium.launch({
      executablePath: CHROMIUM, headless: true,
      args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync"],
    });
    const reader = await browser.newPage();
    const links = [];
    const pages = [["airline", record.resultFile], ["agent", record.agentFile], ["per-flight", record.compareFile]];
    for (const [name, file] of pages)
      if (file && fs.existsSync(file)) links.push(...(await linksOf(reader, file, name)));
    if (links.length === 0) throw new Error("the pages hold no booking link");

    // The home site's answer to each link, read without a browser: a redirect
    // is where the browser goes next, so every link redirected to the same
    // page shares that page's landing (an agent lists the whole route once).
    // Any other answer (a page that posts a form) is followed in the browser.
    const firstHop = new Map();
    for (const url of new Set(links.map((l) => l.url))) firstHop.set(url, await redirectOf(url));
    const urls = [...new Set(firstHop.values())];
    const context = await browser.newContext();
    context.on("page", (p) => p.on("dialog", (d) => d.dismiss().catch(() => {})));
    // The sites' pictures, style sheets and scripts tell nothing of where a
    // link lands; their inline scripts (a form that posts itself) still run.
    await context.route(/^http:/, (route) =>
      ["image", "stylesheet", "font", "media", "script"].includes(route.request().resourceType())
        ? route.abort() : route.continue());
    const landing = new Map();
    let next = 0;
    await Promise.all([0, 1].map(async () => {
      const page = await context.newPage();
      while (next < urls.length) {
        const url = urls[next++];
        landing.set(url, await follow(page, url));
      }
    }));
    for (const [url, hop] of firstHop) landing.set(url, landing.get(hop));

    const compact = date.replace(/-/g, "");
    const missed = [];
    const tally = {};
    for (const l of links) {
      const end = landing.get(l.url);
      const flight = flightKey(l.flight);
      const ok = !end.error && end.text.includes(flight) &&
                 (end.html.includes(date) || end.html.includes(compact) || end.url.includes(date));
      const key = l.page + " " + (decodeSite(l.url) || "?");
      tally[key] = tally[key] || [0, 0];
      tally[key][0]++;
      if (ok) tally[key][1]++;
      else missed.push(l.page + " " + l.kind + " " + flight + ": " + l.url + " -> " + end.url + (end.error ? " " + end.error : ""));
    }
    for (const key of Object.keys(tally).sort())
      console.log(key.padEnd(24) + " " + tally[key][1] + "/" + tally[key][0]);
    for (const m of missed.slice(0, 40)) console.log("MISSED " + m);

    // One landing kept to look at, as a traveller sees it: a flight into 浦东,
    // at 南方航空 when it sells one.
    const pudongLinks = links.filter((l) => l.page === "airline" && /&to=PVG/.test(l.url));
    const shown = pudongLinks.find((l) => decodeSite(l.url) === "南方航空") || pudongLinks[0];
    if (shown) {
      const look = await browser.newContext({ viewport: { width: 1000, height: 700 } });
      const page = await look.newPage();
      await page.goto(shown.url).catch(() => {});
      await page.waitForTimeout(1500);
      await page.screenshot({ path: path.join(artifacts, "link-landing.png") }).catch(() => {});
      console.log("landing of " + flightKey(shown.flight) + " kept: " + page.url());
      await look.close();
    }
    const landed = links.length - missed.length;
    console.log("links followed: " + links.length + " (" + firstHop.size + " addresses, " + urls.length +
                " pages), landed on their flight: " + landed);
    if (missed.length) process.exitCode = 1;
  } finally {
    if (browser) await browser.close();
    sites.kill("SIGTERM");
    fs.rmSync(tmp, { recursive: true, force: true });
  }
}

// The site a link books at, from its "company" key (GBK, percent-encoded).
function decodeSite(url) {
  const m = /[?&]company=([^&]*)/.exec(url);
  if (!m) return null;
  const bytes = Buffer.from(m[1].replace(/%([0-9A-Fa-f]{2})/g, (_, h) => String.fromCharCode(parseInt(h, 16))), "latin1");
  try {
    return new TextDecoder("gbk").decode(bytes);
  } catch (e) {
    return m[1];
  }
}

main().catch((e) => {
  console.error(e && e.stack ? e.stack : e);
  process.exit(1);
});
