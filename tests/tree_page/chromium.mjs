// Headless Chromium (Debian's /usr/bin/chromium) driven over the DevTools
// protocol by puppeteer-core, in a fresh profile that is removed afterwards,
// with no connection of its own to anywhere.

import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

export const CHROMIUM = process.env.PINDREL_CHROMIUM || "/usr/bin/chromium";

// Runs `use(browser)` with a browser started for it, and stops the browser
// (and removes its profile) whatever happens.
export async function withChromium(use) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "pindrel-chromium-"));
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: [
      "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
      "--disable-background-networking", "--disable-component-update",
      "--disable-sync", "--disable-quic", `--user-data-dir=${profile}`,
    ],
    // HOME and the XDG folders inside the profile: nothing lands in the
    // real home folder.
    env: {
      ...process.env, HOME: profile, XDG_CONFIG_HOME: path.join(profile, "config"),
      XDG_CACHE_HOME: path.join(profile, "cache"),
    },
    timeout: 60000,
    protocolTimeout: 120000,
  });
  try {
    return await use(browser);
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// A page that records every script error, console error and policy
// violation into `problems`.
export async function watchedPage(browser, problems) {
  const page = await browser.newPage();
  page.on("pageerror", (e) => problems.push(`page error: ${e.message}`));
  page.on("console", (m) => {
    if (m.type() === "error" || m.type() === "warn") problems.push(`console ${m.type()}: ${m.text()}`);
  });
  page.on("requestfailed", (r) => problems.push(`request failed: ${r.url()}`));
  await page.evaluateOnNewDocument(() => {
    document.addEventListener("securitypolicyviolation", (e) => {
      console.error(`policy violation: ${e.violatedDirective} ${e.blockedURI}`);
    });
  });
  return page;
}
