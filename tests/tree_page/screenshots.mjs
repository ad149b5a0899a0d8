// Screenshots of both pages for the README, made in headless Chromium from a
// small tree of everyday favorites: the classic page, and the tree page in
// its light look (a few folders open) and its dark look (a search typed).
//
//   PINDREL_CLI=build/cli/pindrel-cli node tests/tree_page/screenshots.mjs OUTDIR

import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

import { watchedPage, withChromium } from "./chromium.mjs";
import { writeTree } from "./sample_tree.mjs";

const cli = process.env.PINDREL_CLI;
const outDir = process.argv[2];
if (!cli || !outDir) {
  console.error("usage: PINDREL_CLI=pindrel-cli node screenshots.mjs OUTDIR");
  process.exit(2);
}

const demo = {
  News: {
    World: {
      "BBC News.url": "https://www.bbc.com/news",
      "Le Monde.url": "https://www.lemonde.fr/",
      "NHK World-Japan.url": "https://www3.nhk.or.jp/nhkworld/",
    },
    "Hacker News.url": "https://news.ycombinator.com/",
    "The Guardian.url": "https://www.theguardian.com/",
  },
  Recipes: {
    Baking: {
      "Sourdough starter, day by day.url": "https://bread.example/sourdough",
      "Crème brûlée.url": "https://patisserie.example/creme-brulee",
    },
    "Weeknight curry.url": "https://kitchen.example/curry",
  },
  Tools: {
    "Paint.NET.url": "https://www.getpaint.net/",
    "Regex tester.url": "https://regex101.com/",
    "Old intranet.url": null,
    "Print this page.url": "javascript:window.print()",
  },
  Travel: {
    "Rail map of Europe.url": "https://rail.example/map",
    "Timetables.url": "http://timetables.example/",
  },
  "Wikipedia.url": "https://www.wikipedia.org/",
  "Weather.url": "https://weather.example/",
};

const work = fs.mkdtempSync(path.join(os.tmpdir(), "pindrel-shots-"));
try {
  const tree = path.join(work, "Favorites");
  writeTree(tree, demo);
  const treePage = path.join(work, "tree.html");
  const classicPage = path.join(work, "classic.htm");
  execFileSync(cli, ["generate", "--style=tree", tree, treePage]);
  execFileSync(cli, ["generate", tree, classicPage]);
  fs.mkdirSync(outDir, { recursive: true });
  const problems = [];
  await withChromium(async (browser) => {
    const shoot = async (file, name, scheme, prepare) => {
      const page = await watchedPage(browser, problems);
      await page.setViewport({ width: 640, height: 420, deviceScaleFactor: 1 });
      await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
      await page.goto(pathToFileURL(file).href, { waitUntil: "load" });
      if (prepare) await prepare(page);
      const out = path.join(outDir, `${name}.png`);
      await page.screenshot({ path: out });
      await page.close();
      console.log(out);
    };
    const open = (names) => async (page) => {
      for (const name of names) {
        const summary = await page.evaluateHandle((n) => Array.from(
          document.querySelectorAll("main summary")).find(
          (s) => s.firstChild.nodeValue.trim() === n), name);
        await summary.click();
      }
      await page.mouse.move(0, 0);
    };
    await shoot(classicPage, "classic", "light");
    await shoot(treePage, "tree-light", "light", open(["Tools", "Travel"]));
    await shoot(treePage, "tree-dark", "dark", async (page) => {
      await page.type("#q", "news");
    });
  });
  if (problems.length) {
    console.error(problems.join("\n"));
    process.exit(1);
  }
} finally {
  fs.rmSync(work, { recursive: true, force: true });
}
