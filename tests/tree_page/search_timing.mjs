// Times the tree page's search in headless Chromium, as a person meets it:
// from the key that ends a word to the next frame with the answer shown
// (the search, the folders opened or hidden, style, layout and paint).
// Prints figures; never fails for a slow machine.
//
//   node tests/tree_page/search_timing.mjs PAGE [WORD...]
//
// The default words suit the benchmark's generated tree: a rare one, a
// common one, one that matches nothing, and two words together.

import { pathToFileURL } from "node:url";

import { watchedPage, withChromium } from "./chromium.mjs";

const [file, ...given] = process.argv.slice(2);
if (!file) {
  console.error("usage: node search_timing.mjs PAGE [WORD...]");
  process.exit(2);
}
const words = given.length ? given : ["site 4242", "garden", "nothing here", "linux site 99"];
const kRuns = 3;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

await withChromium(async (browser) => {
  const problems = [];
  const page = await watchedPage(browser, problems);
  await page.setViewport({ width: 1200, height: 900 });
  const start = Date.now();
  await page.goto(pathToFileURL(file).href, { waitUntil: "load", timeout: 120000 });
  const loaded = Date.now() - start;
  const links = await page.evaluate(() => document.querySelectorAll("main a").length);
  await page.evaluate(() => {
    addEventListener("keydown", () => { window.pindrelKey = performance.now(); }, true);
    // Runs after the page's own handler: the next frame shows the answer.
    document.getElementById("q").addEventListener("input", () => {
      requestAnimationFrame(() => setTimeout(() => { window.pindrelDone = performance.now(); }, 0));
    });
  });
  await page.focus("#q");

  // One key typed at the end of `text` (the rest typed before, untimed):
  // milliseconds until the answer is on screen, and the answer.
  async function lastKey(text) {
    await page.evaluate(() => {
      const box = document.getElementById("q");
      box.value = "";
      box.dispatchEvent(new Event("input"));
    });
    if (text.length > 1) await page.type("#q", text.slice(0, -1));
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
    await page.evaluate(() => { window.pindrelDone = null; });
    await page.keyboard.type(text.slice(-1));
    await page.waitForFunction(() => window.pindrelDone !== null, { timeout: 120000 });
    return page.evaluate(() => [window.pindrelDone - window.pindrelKey,
      document.getElementById("n").textContent]);
  }

  const [first] = await lastKey("g");
  console.log(`tree page: ${links} links, loaded in ${loaded} ms`);
  console.log(`first key typed (builds the search's index): ${first.toFixed(1)} ms`);
  console.log(`${"typed".padEnd(16)} ${"answer".padEnd(14)} median of ${kRuns}, ms`);
  for (const word of words) {
    const times = [];
    let answer = "";
    for (let i = 0; i < kRuns; i++) {
      const [ms, said] = await lastKey(word);
      times.push(ms);
      answer = said;
    }
    console.log(`${JSON.stringify(word).padEnd(16)} ${answer.padEnd(14)} ${median(times).toFixed(1)}`);
  }
  // Escape gives the whole tree back, folders closed again.
  await lastKey("garden");
  await page.evaluate(() => { window.pindrelDone = null; });
  const escStart = await page.evaluate(() => performance.now());
  await page.keyboard.press("Escape");
  const escaped = await page.evaluate(() => new Promise((r) => requestAnimationFrame(
    () => setTimeout(() => r(performance.now()), 0))));
  console.log(`${"Escape".padEnd(16)} ${"".padEnd(14)} ${(escaped - escStart).toFixed(1)} (one run)`);
  if (problems.length) console.log(`problems: ${problems.join("; ")}`);
});
