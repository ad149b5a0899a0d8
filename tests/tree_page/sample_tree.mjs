// Favorites trees for the tree page's browser tests and screenshots, written
// as real folders of Internet Shortcut files.

import fs from "node:fs";
import path from "node:path";

// A folder is an object, a shortcut a "Name.url" key whose value is its URL
// (null: a shortcut without one).
export function writeTree(root, tree) {
  fs.mkdirSync(root, { recursive: true });
  for (const [name, value] of Object.entries(tree)) {
    const at = path.join(root, name);
    if (value !== null && typeof value === "object") {
      writeTree(at, value);
    } else {
      const body = value === null ? "[DEFAULT]\r\nBASEURL=\r\n"
                                  : `[InternetShortcut]\r\nURL=${value}\r\n`;
      fs.writeFileSync(at, body);
    }
  }
}

// What the page should show of `tree`: folders parent-first (subfolders, then
// the folder's own shortcuts, each in name order as the Linux disk sorts
// them), folders without shortcuts left out, the root's shortcuts last under
// "Miscellaneous". Each node: {name, count, children} or {name, url}; a
// folder's count is of the links below it, not of the entries shown as text
// (no URL, a script, a file: URL).
export function expectedTree(tree) {
  const byName = (a, b) => {
    const up = (s) => Buffer.from(s.replace(/[a-z]/g, (c) => c.toUpperCase()));
    const fa = up(a), fb = up(b);
    return Buffer.compare(fa, fb) || Buffer.compare(Buffer.from(a), Buffer.from(b));
  };
  function folder(name, content) {
    const names = Object.keys(content).sort(byName);
    const children = [];
    for (const n of names) {
      const v = content[n];
      if (v !== null && typeof v === "object" && !n.startsWith(".")) {
        const sub = folder(n, v);
        if (sub.count > 0) children.push(sub);
      }
    }
    for (const n of names) {
      const v = content[n];
      if ((v === null || typeof v !== "object") && n.toLowerCase().endsWith(".url")) {
        children.push({ name: n.slice(0, -4), url: v });
      }
    }
    const count = children.reduce((sum, c) => sum + (c.children ? c.count : isLink(c.url)), 0);
    return { name, count, children };
  }
  const root = folder("", tree);
  const top = root.children.filter((c) => c.children);
  const own = root.children.filter((c) => !c.children);
  if (own.length) {
    top.push({ name: "Miscellaneous", count: own.filter((c) => isLink(c.url)).length, children: own });
  }
  return top;
}

// 1 for a URL that the page links, 0 for one it shows as text.
const isLink = (url) => (url !== null && !/^(javascript|file):/.test(url) ? 1 : 0);

// A tree with something of every kind: nesting, accents, markup in names
// and URLs, an http link, a bookmarklet, a file: URL, a shortcut without a
// URL, an empty folder, and a folder of many links for the keyboard path.
export function testTree() {
  const many = {};
  for (let i = 0; i < 40; i++) {
    many[`Recipe ${String(i).padStart(2, "0")}.url`] = `https://recipes.example/${i}`;
  }
  return {
    News: {
      Asia: {
        Japan: {
          "NHK World.url": "https://www3.nhk.or.jp/nhkworld/",
          "Tokyo Times.url": "https://tokyo.example/news",
        },
      },
      Europe: {
        "Le Monde.url": "https://www.lemonde.fr/",
        "Café Crème.url": "https://cafe.example/cr%C3%A8me",
      },
      "Wire.url": "https://wire.example/?a=1&b=<2>",
    },
    Tools: {
      "Paint.url": "https://www.getpaint.net/",
      "Bookmarklet.url": "javascript:alert('pwned')",
      "Run me.url": "file:///C:/Windows/System32/calc.exe",
      "Broken.url": null,
      "Rail map.url": "http://rail.example/europe",
    },
    Empty: { Deeper: {} },
    '<b>Markup & "quotes"': {
      "<img src=x onerror=alert(1)>.url": 'https://markup.example/"><script>alert(2)</script>',
    },
    Cooking: many,
    "Start.url": "https://start.example/",
    "Ärger & Öl.url": "https://umlaut.example/",
  };
}
