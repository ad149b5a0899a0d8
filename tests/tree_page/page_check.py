#!/usr/bin/env python3
"""The tree page of a tree of hostile names and URLs, read back with
Python's html.parser: it must give the same tree of folders and links, with
every name and URL as the shortcut held it (converted to UTF-8, and with what
HTML cannot hold replaced as the page promises). Also checks that the page's
Content-Security-Policy names the hashes of its own style and script, and
that `tidy` reports no error (a missing tidy is an error only with
--need-tidy).

    tests/tree_page/page_check.py --cli build/cli/pindrel-cli [--need-tidy]

Standard library only.
"""

import argparse
import base64
import codecs
import hashlib
import html.parser
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

CLI = None
NEED_TIDY = False


def _cp1252_byte(error):
    # Bytes that are not UTF-8 are characters of windows-1252; its five
    # unassigned bytes are the C1 controls of the same value.
    byte = error.object[error.start]
    try:
        char = bytes([byte]).decode("cp1252")
    except UnicodeDecodeError:
        char = chr(byte)
    return char, error.start + 1


codecs.register_error("pindrel-cp1252", _cp1252_byte)


def to_text(raw):
    return raw.decode("utf-8", "pindrel-cp1252")


def is_odd(c):
    o = ord(c)
    return (o < 0x20 or 0x7F <= o <= 0x9F or 0xFDD0 <= o <= 0xFDEF
            or (o & 0xFFFE) == 0xFFFE)


def shown_text(text):
    return "".join(
        (" " if ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F else "\ufffd")
        if is_odd(c) else c for c in text)


def shown_url(text):
    return "".join(
        "".join("%%%02X" % b for b in c.encode("utf-8")) if is_odd(c) else c
        for c in text)


def scheme(url):
    # As browsers read a URL: controls and spaces at the ends, tabs and line
    # breaks anywhere, do not count.
    url = url.strip("".join(chr(i) for i in range(0x21)))
    url = re.sub("[\t\n\r]", "", url)
    m = re.match(r"([A-Za-z][A-Za-z0-9+.-]*):", url)
    return m.group(1).lower() if m else ""


def is_script(url):
    return scheme(url) in ("javascript", "vbscript", "data")


def is_web_link(url):
    # What the page lets a reader follow: what `pindrel-cli open` opens.
    return scheme(url) in ("http", "https", "ftp", "mailto")


# A folder is a dict; a shortcut a bytes name ending in .url whose value is
# the URL line's bytes (None: no URL at all).
HOSTILE = {
    b"<script>alert(1)<\\script>": {
        b"<img src=x onerror=alert(2)>.url": b"https://x.example/\"><script>alert(3)</script>",
        b"&amp; &lt; &#60; &unknown; &.url": b"https://x.example/?a=1&amp;b=2&lt;",
        b"\"'`=.url": b"https://x.example/'\"`",
    },
    b"caf\xe9 \x81 \x9d": {  # windows-1252 bytes, two of them unassigned
        b"na\xefve.url": b"http://x.example/\xe9t\xe9",
        b"ctrl \x01\x02\x1b\x7f.url": b"https://x.example/\x01\x7f",
        b"line\nbreak\ttab\rcr.url": b"https://x.example/ok",
    },
    "Ünïcödé 日本 \U0001F600 \u202eevil".encode(): {
        "c1 \u0085 nonchar \ufdd0 \uffff \U0010FFFF.url".encode(): "https://x.example/\u0085\ufdd0".encode(),
        "bidi \u202e\u2066.url".encode(): "https://例え.テスト/パス?q=値".encode(),
    },
    b"scripts": {
        b"js.url": b"javascript:alert(document.cookie)",
        b"js caps.url": b"JaVaScRiPt:alert(1)",
        b"js tab.url": b"java\tscript:alert(1)",
        b"vb.url": b"vbscript:msgbox(1)",
        b"data.url": b"data:text/html,<script>alert(1)</script>",
        b"not js.url": b"https://x.example/javascript:alert(1)",
        b"msdt.url": b"ms-msdt:/id PCWDiagnostic /skip force",
        b"file.url": b"file:///C:/Windows/System32/calc.exe",
        b"mail.url": b"mailto:someone@x.example",
        b"none.url": None,
        b"na.url": b"N/A",
    },
    b"Empty": {b"Deeper": {}},
    b".hidden": {b"skipped.url": b"https://hidden.example/"},
    b"x.url": b"https://root.example/",
    b".url": b"https://nameless.example/",
}


def write_tree(root, tree):
    os.makedirs(root, exist_ok=True)
    for name, value in tree.items():
        path = os.path.join(root, name)
        if isinstance(value, dict):
            write_tree(path, value)
        else:
            with open(path, "wb") as f:
                if value is None:
                    f.write(b"[Other]\r\nURL=https://elsewhere.example/\r\n")
                else:
                    f.write(b"[InternetShortcut]\r\nURL=" + value + b"\r\n")


def sort_key(name):
    return (re.sub(rb"[a-z]", lambda m: m.group(0).upper(), name), name)


def expected(tree):
    """The page's tree: [("folder", name, count, children) or
    ("link"|"script"|"text"|"none", name, url)], where a folder's count is
    of the links below it; a folder with no entry below it is left out."""

    def folder(content):
        names = sorted(content, key=sort_key)
        children = []
        for n in names:
            if isinstance(content[n], dict) and not n.startswith(b"."):
                sub, links, entries = folder(content[n])
                if entries > 0:
                    children.append(("folder", shown_text(to_text(n)), links, sub))
        for n in names:
            v = content[n]
            if isinstance(v, dict) or not n.lower().endswith(b".url"):
                continue
            name = shown_text(to_text(n[:-4]))
            url = to_text(v) if v is not None else ""
            if url in ("", "N/A"):
                children.append(("none", name, None))
            elif is_script(url):
                children.append(("script", name, shown_url(url)))
            elif not is_web_link(url):
                children.append(("text", name, shown_url(url)))
            else:
                children.append(("link", name or shown_text(url), shown_url(url)))
        links = sum(c[2] if c[0] == "folder" else c[0] == "link" for c in children)
        entries = len(children)  # a folder listed here has entries below it
        return children, links, entries

    children, _, _ = folder(tree)
    top = [c for c in children if c[0] == "folder"]
    own = [c for c in children if c[0] != "folder"]
    if own:
        top.append(("folder", "Miscellaneous", sum(c[0] == "link" for c in own), own))
    return top


class PageParser(html.parser.HTMLParser):
    """Rebuilds the tree of folders and entries from the page's <main>."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = []
        self.stack = [self.root]  # the children lists of the open folders
        self.folder = None  # the folder whose summary is being read
        self.item = None  # the entry being read
        self.text = None  # where text goes now: a list to append to
        self.elements = []
        self.scripts = []
        self.styles = []
        self.csp = None
        self._raw = None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        self.elements.append(tag)
        if tag == "meta" and a.get("http-equiv") == "Content-Security-Policy":
            self.csp = a.get("content")
        if tag in ("script", "style"):
            self._raw = (tag, [])
        if tag == "details":
            self.item = None  # the <li> holds a folder, not an entry
            self.folder = {"name": [], "count": [], "children": []}
            self.stack[-1].append(self.folder)
            self.stack.append(self.folder["children"])
        elif tag == "summary":
            self.text = self.folder["name"]
        elif tag == "span" and a.get("class") == "n":
            self.text = self.folder["count"]
        elif tag == "li":
            self.item = {"tags": [], "name": [], "code": [], "first": None}
        if self.item is not None and tag in ("a", "span", "code"):
            if self.item["first"] is None:
                self.item["first"] = (tag, a)
                self.text = self.item["name"]
            elif a.get("class") == "tag":
                self.item["tags"].append([])
                self.text = self.item["tags"][-1]
            elif tag == "code":
                self.text = self.item["code"]

    def handle_endtag(self, tag):
        if tag in ("script", "style") and self._raw:
            (self.scripts if tag == "script" else self.styles).append("".join(self._raw[1]))
            self._raw = None
        if tag in ("summary", "a", "span", "code"):
            self.text = None
        if tag == "details":
            self.stack.pop()
        if tag == "li" and self.item is not None:
            self.stack[-1].append(self.item)
            self.item = None

    def handle_data(self, data):
        if self._raw:
            self._raw[1].append(data)
        elif self.text is not None:
            self.text.append(data)

    def tree(self, nodes=None):
        out = []
        for n in self.root if nodes is None else nodes:
            if "children" in n:
                name = "".join(n["name"])
                assert name.endswith(" "), repr(name)
                count = int("".join(n["count"]).split()[0])
                out.append(("folder", name[:-1], count, self.tree(n["children"])))
                continue
            tag, attrs = n["first"]
            tags = ["".join(t) for t in n["tags"]]
            name = "".join(n["name"])
            if tag == "a":
                assert attrs["href"] == attrs["title"], attrs
                out.append(("link", name, attrs["href"]))
            elif tags == ["no URL"]:
                out.append(("none", name, None))
            else:
                assert tags in (["script, not a link"], ["not a web link"]), tags
                assert "".join(n["code"]) == attrs["title"], n
                kind = "script" if tags == ["script, not a link"] else "text"
                out.append((kind, name, attrs["title"]))
        return out


def csp_hash(text):
    return "'sha256-%s'" % base64.b64encode(hashlib.sha256(text.encode()).digest()).decode()


class TreePageCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="pindrel-page-check-")
        root = os.path.join(cls.work, "fav").encode()
        write_tree(root, HOSTILE)
        cls.page_path = os.path.join(cls.work, "tree.html")
        subprocess.run([CLI, "generate", "--style=tree", root, cls.page_path], check=True)
        with open(cls.page_path, "rb") as f:
            cls.raw = f.read()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def parse(self):
        parser = PageParser()
        parser.feed(self.raw.decode("utf-8"))  # strict: the page is UTF-8
        parser.close()
        return parser

    def test_page_reads_back_as_the_same_tree(self):
        self.maxDiff = None
        self.assertEqual(self.parse().tree(), expected(HOSTILE))

    def test_only_the_pages_own_markup_and_script(self):
        parser = self.parse()
        self.assertEqual(len(parser.scripts), 1)
        self.assertNotIn("img", parser.elements)
        self.assertEqual(parser.elements.count("script"), 1)

    def test_policy_names_the_pages_own_style_and_script(self):
        parser = self.parse()
        self.assertEqual(len(parser.styles), 1)
        policy = dict(p.strip().split(" ", 1) for p in parser.csp.split(";"))
        self.assertEqual(policy["default-src"], "'none'")
        message = "run tests/tree_page/update_csp_hashes.py"
        self.assertEqual(policy["style-src"], csp_hash(parser.styles[0]), message)
        self.assertEqual(policy["script-src"], csp_hash(parser.scripts[0]), message)

    def test_tidy_finds_no_error(self):
        tidy = shutil.which("tidy")
        if tidy is None:
            if NEED_TIDY:
                self.fail("tidy is not installed")
            self.skipTest("tidy is not installed")
        result = subprocess.run([tidy, "-q", "-e", "-utf8", self.page_path],
                                capture_output=True, text=True)
        # 0: nothing to say, 1: warnings only, 2: errors.
        self.assertLess(result.returncode, 2, result.stderr)
        if result.stderr:
            print("tidy's warnings:\n" + result.stderr, file=sys.stderr)


def main():
    global CLI, NEED_TIDY
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--need-tidy", action="store_true")
    args, rest = parser.parse_known_args()
    CLI, NEED_TIDY = args.cli, args.need_tidy
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
