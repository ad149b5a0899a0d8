// The tree page in real headless Chromium: its structure and counts, the
// search as one types (folded case and accents, several words, folder names,
// Escape), the page without script, the keyboard path, both looks' contrast,
// printing, and not one script error, console error or policy violation.
//
//   PINDREL_CLI=build/cli/pindrel-cli node tests/tree_page/browser_test.mjs
//
// PINDREL_WORK names a folder for the tree and page (default: a temporary
// one, removed afterwards).

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { pathToFileURL } from "node:url";

import { watchedPage, withChromium } from "./chromium.mjs";
import { expectedTree, testTree, writeTree } from "./sample_tree.mjs";

const cli = process.env.PINDREL_CLI;
if (!cli) throw new Error("PINDREL_CLI must name pindrel-cli");
const ownWork = !process.env.PINDREL_WORK;
const work = process.env.PINDREL_WORK || fs.mkdtempSync(path.join(os.tmpdir(), "pindrel-tree-"));
const favorites = path.join(work, "favorites");
const pageFile = path.join(work, "tree.html");
const pageUrl = pathToFileURL(pageFile).href;

let browser, release, stopped;
const problems = [];

before(async () => {
  fs.rmSync(favorites, { recursive: true, force: true });
  writeTree(favorites, testTree());
  execFileSync(cli, ["generate", "--style=tree", favorites, pageFile]);
  // The browser lives across the tests: withChromium() stops it once
  // `release` is called, and `stopped` settles when it has.
  await new Promise((ready, failed) => {
    stopped = withChromium((b) => {
      browser = b;
      ready();
      return new Promise((done) => { release = done; });
    });
    stopped.catch(failed);
  });
});

after(async () => {
  if (release) release();
  await stopped;
  if (ownWork) fs.rmSync(work, { recursive: true, force: true });
});

async function openPage(options = {}) {
  const page = await watchedPage(browser, problems);
  if (options.noScript) await page.setJavaScriptEnabled(false);
  await page.setViewport({ width: 1000, height: 800 });
  await page.goto(pageUrl, { waitUntil: "load" });
  return page;
}

// What the page holds, in the form of expectedTree(): folders with their
// names and counts, links and text entries with their names and URLs.
function readTree(page) {
  return page.evaluate(() => {
    const read = (ul) => Array.from(ul.children, (li) => {
      const details = li.querySelector(":scope > details");
      if (details) {
        const summary = details.querySelector(":scope > summary");
        return {
          name: summary.firstChild.nodeValue.replace(/ $/, ""),
          count: parseInt(summary.querySelector(".n").textContent, 10),
          children: read(details.querySelector(":scope > ul")),
        };
      }
      const first = li.firstElementChild;
      const tag = li.querySelector(".tag");
      return {
        name: first.textContent,
        url: first.tagName === "A" || tag?.textContent === "script, not a link" ||
          tag?.textContent === "not a web link" ? first.getAttribute("title") : null,
        kind: first.tagName === "A" ? "link" : tag?.textContent,
        href: first.getAttribute("href"),
      };
    });
    return read(document.querySelector("main > ul.tree"));
  });
}

const visibleItems = (page) => page.evaluate(() =>
  Array.from(document.querySelectorAll("main li:not(:has(> details))"))
    .filter((li) => li.checkVisibility())
    .map((li) => li.firstElementChild.textContent));

const visibleFolders = (page) => page.evaluate(() =>
  Array.from(document.querySelectorAll("main summary"))
    .filter((s) => s.checkVisibility())
    .map((s) => s.firstChild.nodeValue.trim()));

const status = (page) => page.$eval("#n", (e) => e.textContent);

// Clicks the summary of the folder `name`, as a user opens or closes it.
async function clickFolder(page, name) {
  const summary = await page.evaluateHandle((n) => Array.from(
    document.querySelectorAll("main summary")).find(
    (s) => s.firstChild.nodeValue.trim() === n), name);
  await summary.click();
}

async function search(page, text) {
  await page.click("#q", { count: 3 });
  await page.keyboard.press("Backspace");
  await page.type("#q", text);
}

test("the page holds the tree: nesting, order, counts, links and text entries", async () => {
  const page = await openPage();
  const shown = await readTree(page);
  const strip = (nodes) => nodes.map((n) => n.children
    ? { name: n.name, count: n.count, children: strip(n.children) }
    : { name: n.name, url: n.url });
  assert.deepEqual(strip(shown), expectedTree(testTree()));
  const items = [];
  const flat = (nodes) => nodes.forEach((n) => (n.children ? flat(n.children) : items.push(n)));
  flat(shown);
  for (const item of items) {
    if (item.url === null) {
      assert.equal(item.kind, "no URL", item.name);
    } else if (item.url.startsWith("javascript:")) {
      assert.equal(item.kind, "script, not a link", item.name);
    } else if (item.url.startsWith("file:")) {
      assert.equal(item.kind, "not a web link", item.name);
      assert.equal(item.href, null, item.name);
    } else {
      assert.equal(item.kind, "link", item.name);
      assert.equal(item.href, item.url, item.name);
    }
  }
  // Markup in names and URLs stayed text: one script (the page's), no image,
  // no handler attribute anywhere.
  assert.deepEqual(await page.evaluate(() => ({
    scripts: document.scripts.length,
    images: document.images.length,
    handlers: Array.from(document.querySelectorAll("*")).filter(
      (e) => Array.from(e.attributes).some((a) => a.name.startsWith("on"))).length,
  })), { scripts: 1, images: 0, handlers: 0 });
  // The total counts links: not the 3 entries shown as text.
  assert.match(await page.$eval(".sum", (e) => e.textContent), /^50 links in 8 folders$/);
  // An http link says so beside its host; an https one shows the host alone.
  assert.deepEqual(await page.$$eval("main a", (as) => Object.fromEntries(
    as.filter((a) => ["Rail map", "Paint"].includes(a.textContent))
      .map((a) => [a.textContent, a.nextElementSibling.textContent]))),
  { "Rail map": "http://rail.example", Paint: "www.getpaint.net" });
  await page.close();
});

test("a search shows the links with every word, in opened folders, and counts them", async () => {
  const page = await openPage();
  assert.equal(await page.$eval("#find", (e) => e.checkVisibility()), true);
  assert.deepEqual(await visibleFolders(page),
    ['<b>Markup & "quotes"', "Cooking", "News", "Tools", "Miscellaneous"]);
  const cases = [
    ["tokyo", ["Tokyo Times"], ["News", "Asia", "Japan"], "1 match"],
    ["CAFE creme", ["Café Crème"], ["News", "Europe"], "1 match"],
    ["arger", ["Ärger & Öl"], ["Miscellaneous"], "1 match"],
    ["lemonde", ["Le Monde"], ["News", "Europe"], "1 match"],  // in the URL only
    ["<img", ["<img src=x onerror=alert(1)>"], ['<b>Markup & "quotes"'], "1 match"],
    ["alert", ["<img src=x onerror=alert(1)>", "Bookmarklet"],
      ['<b>Markup & "quotes"', "Tools"], "2 matches"],
    ["  news   times ", ["Tokyo Times"], ["News", "Asia", "Japan"], "1 match"],
    ["nothing-like-this", [], [], "No match"],
  ];
  for (const [text, items, folders, count] of cases) {
    await search(page, text);
    assert.deepEqual(await visibleItems(page), items, text);
    assert.deepEqual(await visibleFolders(page), folders, text);
    assert.equal(await status(page), count, text);
  }
  await search(page, "recipe");
  assert.equal((await visibleItems(page)).length, 40);
  assert.equal(await status(page), "40 matches");
  await page.close();
});

test("a word in a folder's name shows the folder whole, and the links elsewhere that hold it", async () => {
  const page = await openPage();
  const cases = [
    ["ASIA", ["NHK World", "Tokyo Times"], ["News", "Asia", "Japan"], "2 matches"],
    ["news", ["NHK World", "Tokyo Times", "Café Crème", "Le Monde", "Wire"],
      ["News", "Asia", "Japan", "Europe"], "5 matches"],
    ["europe", ["Café Crème", "Le Monde", "Rail map"], ["News", "Europe", "Tools"], "3 matches"],
    ["quotes", ["<img src=x onerror=alert(1)>"], ['<b>Markup & "quotes"'], "1 match"],
    ["misc start", ["Start"], ["Miscellaneous"], "1 match"],
    // Each word in the link or in a folder it stands in.
    ["news wire", ["Wire"], ["News"], "1 match"],
    ["Cooking 07", ["Recipe 07"], ["Cooking"], "1 match"],
    ["japan europe", [], [], "No match"],
  ];
  for (const [text, items, folders, count] of cases) {
    await search(page, text);
    assert.deepEqual(await visibleItems(page), items, text);
    assert.deepEqual(await visibleFolders(page), folders, text);
    assert.equal(await status(page), count, text);
  }
  // Typed on, the words narrow what the folder's name showed.
  await search(page, "europe");
  await page.type("#q", " monde");
  assert.deepEqual(await visibleItems(page), ["Le Monde"]);
  await page.close();
});

test("Escape clears the search and gives the folders back as they were", async () => {
  const page = await openPage();
  await clickFolder(page, "News");
  const before = await visibleItems(page);
  assert.deepEqual(before, ["Wire"]);
  await search(page, "paint");
  assert.deepEqual(await visibleItems(page), ["Paint"]);
  await page.keyboard.press("Escape");
  assert.equal(await page.$eval("#q", (e) => e.value), "");
  assert.equal(await status(page), "");
  assert.deepEqual(await visibleItems(page), before);
  assert.deepEqual(await page.$$eval("main details[open]", (ds) => ds.length), 1);
  // Deleting the words by hand does the same.
  await search(page, "paint");
  await page.click("#q", { count: 3 });
  await page.keyboard.press("Backspace");
  assert.deepEqual(await visibleItems(page), before);
  await page.close();
});

test("without script every folder and link is there, and no search box", async () => {
  const page = await openPage({ noScript: true });
  // The accessibility tree, which needs no script in the page.
  const snapshot = await page.accessibility.snapshot({ interestingOnly: false });
  const roles = [];
  const walk = (n) => { roles.push([n.role, n.name]); (n.children || []).forEach(walk); };
  walk(snapshot);
  assert.equal(roles.some(([role]) => role === "searchbox"), false);
  const links = await page.$$("main a");
  assert.equal(links.length, 50);
  const summaries = await page.$$("main summary");
  assert.equal(summaries.length, 8);
  for (const s of summaries) await s.click();
  await page.close();
});

test("the keyboard reaches the search box, then every folder and link in order", async () => {
  const page = await openPage();
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement.id), "q");
  const reached = [];
  for (let step = 0; step < 200; step++) {
    await page.keyboard.press("Tab");
    const focus = await page.evaluate(() => {
      const e = document.activeElement;
      if (e.tagName === "SUMMARY") return { summary: true, open: e.parentElement.open };
      return { tag: e.tagName, text: e.textContent };
    });
    if (focus.summary) {
      if (!focus.open) await page.keyboard.press("Enter");  // opens it
      continue;
    }
    if (focus.tag !== "A") break;
    reached.push(focus.text);
  }
  const all = await page.$$eval("main a", (as) => as.map((a) => a.textContent));
  assert.deepEqual(reached, all);
  await page.close();
});

test("both looks keep a contrast of 4.5:1 or more, and the dark one is dark", async () => {
  const page = await openPage();
  await clickFolder(page, "News");
  await clickFolder(page, "Asia");
  for (const scheme of ["light", "dark"]) {
    await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
    const measured = await page.evaluate(() => {
      const rgb = (c) => c.match(/[\d.]+/g).slice(0, 3).map(Number);
      const lum = (c) => {
        const [r, g, b] = rgb(c).map((v) => {
          v /= 255;
          return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
        });
        return 0.2126 * r + 0.7152 * g + 0.0722 * b;
      };
      const ratio = (a, b) => {
        const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
        return (hi + 0.05) / (lo + 0.05);
      };
      const bg = getComputedStyle(document.body).backgroundColor;
      const out = { background: bg };
      for (const sel of ["body", "h1", ".sum", "main a", ".h", ".n", "summary", "#q", "code"]) {
        const e = document.querySelector(sel);
        out[sel] = ratio(getComputedStyle(e).color, bg);
      }
      const tag = document.querySelector(".tag");
      out[".tag"] = ratio(getComputedStyle(tag).color, getComputedStyle(tag).backgroundColor);
      out.dark = lum(bg) < 0.05;
      return out;
    });
    for (const [what, value] of Object.entries(measured)) {
      if (typeof value === "number") {
        assert.ok(value >= 4.5, `${scheme}: ${what} has contrast ${value.toFixed(2)}`);
      }
    }
    assert.equal(measured.dark, scheme === "dark", `${scheme}: background ${measured.background}`);
  }
  await page.close();
});

test("printed, every folder shows its links and the search box is gone", async () => {
  const page = await openPage();
  await page.emulateMediaType("print");
  await page.evaluate(() => dispatchEvent(new Event("beforeprint")));
  const shown = await visibleItems(page);
  assert.equal(shown.length, 53);
  assert.equal(await page.$eval("#find", (e) => e.checkVisibility()), false);
  await page.evaluate(() => dispatchEvent(new Event("afterprint")));
  await page.emulateMediaType(null);
  assert.deepEqual(await page.$$eval("main details[open]", (ds) => ds.length), 0);
  await page.close();
});

test("no script error, console error or policy violation on any page", () => {
  assert.deepEqual(problems, []);
});
