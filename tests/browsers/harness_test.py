#!/usr/bin/env python3
"""Tests of the browser harness: the checker, the URL forms and the expected
tree without a browser; then the hand-written fixture and a copy of it with
planted faults through real Firefox ESR and Chromium.

    python3 tests/browsers/harness_test.py [-v]

The browser tests are skipped when firefox-esr or chromium is missing, and
when PINDREL_NO_BROWSERS is set.
"""

import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import bookmarks  # noqa: E402
import browser_run  # noqa: E402
import browser_url  # noqa: E402
import chromium  # noqa: E402
import firefox  # noqa: E402
import roundtrip  # noqa: E402
import trees  # noqa: E402


def link(title, url):
    return {"title": title, "url": url}


def folder(title, *children):
    return {"title": title, "children": list(children)}


class BrowserUrlTest(unittest.TestCase):
    def test_forms_the_browsers_store(self):
        # Each row was read back from Firefox 153 ESR and Chromium 156 after
        # importing the URL on the left.
        both = ("firefox", "chromium")
        cases = [
            ("https://example.com", both, "https://example.com/"),
            ("HTTPS://Example.COM/Path", both, "https://example.com/Path"),
            ("https://example.com/a b", both, "https://example.com/a%20b"),
            ("https://example.com/q?x=\"y\"&z='w'", both,
             "https://example.com/q?x=%22y%22&z=%27w%27"),
            ("https://example.com/#f\"x\" <y>`", both,
             "https://example.com/#f%22x%22%20%3Cy%3E%60"),
            ("https://example.com/é?q=ü#ä", both,
             "https://example.com/%C3%A9?q=%C3%BC#%C3%A4"),
            ("https://例え.jp/", both, "https://xn--r8jz45g.jp/"),
            ("ftp://Example.com:21/x", both, "ftp://example.com/x"),
            ("http://example.com:8080/a/../b/./c", both,
             "http://example.com:8080/b/c"),
            ("https://example.com/a\\b", both, "https://example.com/a/b"),
            ("https://example.com/?a=1&amp;b=2", both,
             "https://example.com/?a=1&amp;b=2"),
            ("https://example.com/%7euser?q=%zz", both,
             "https://example.com/%7euser?q=%zz"),
            ("file:///tmp/a b.txt", both, "file:///tmp/a%20b.txt"),
            ("javascript:alert(\"hi & 'bye'\")", both,
             "javascript:alert(\"hi & 'bye'\")"),
            ("javascript:void(document.title='<b>é</b>')", both,
             "javascript:void(document.title='<b>%C3%A9</b>')"),
            ("mailto:a@b.c?subject=a&body=b c", both,
             "mailto:a@b.c?subject=a&body=b%20c"),
            ("data:text/html,<b>x</b>", both, "data:text/html,<b>x</b>"),
            # Where the two differ.
            ("https://example.com/p|q", ("firefox",),
             "https://example.com/p|q"),
            ("https://example.com/p|q", ("chromium",),
             "https://example.com/p%7Cq"),
            ("file://localhost/etc/hosts", ("firefox",), "file:///etc/hosts"),
            ("file://localhost/etc/hosts", ("chromium",),
             "file://localhost/etc/hosts"),
            ("javascript:f('a?b c')", ("firefox",), "javascript:f('a?b c')"),
            ("javascript:f('a?b c')", ("chromium",),
             "javascript:f('a?b%20c%27)"),
        ]
        for url, browsers, want in cases:
            for browser in browsers:
                self.assertEqual(want, browser_url.browser_url(url, browser),
                                 f"{url} in {browser}")


class CompareTest(unittest.TestCase):
    TREE = [
        folder("A",
               folder("A1", link("deep", "https://example.com/deep")),
               link("a1", "https://example.com/a1"),
               link("a2", "https://example.com/a2")),
        folder("B", link("b1", "https://example.com/b1")),
        link("top", "https://example.com/?q=\"x\""),
    ]

    def test_the_same_tree_and_the_browser_form_of_a_url_agree(self):
        got = [folder("A",
                      folder("A1", link("deep", "https://example.com/deep")),
                      link("a1", "https://example.com/a1"),
                      link("a2", "https://example.com/a2")),
               folder("B", link("b1", "https://example.com/b1")),
               link("top", "https://example.com/?q=%22x%22")]
        self.assertEqual([], trees.compare(self.TREE, got, "firefox"))

    def test_each_kind_of_difference_is_named(self):
        deep = link("deep", "https://example.com/deep")
        a1 = link("a1", "https://example.com/a1")
        a2 = link("a2", "https://example.com/a2")
        b1 = link("b1", "https://example.com/b1")
        top = link("top", "https://example.com/?q=\"x\"")
        cases = [
            ("missing folder",
             [folder("A", a1, a2), folder("B", b1), top],
             ["missing: folder 'A1' (1 links below) in /A at position 1"]),
            ("unexpected link",
             [folder("A", folder("A1", deep), a1, a2),
              folder("B", b1, link("x", "https://x/")), top],
             ["unexpected: link 'x' <https://x/> in /B at position 2"]),
            ("wrong nesting",
             [folder("A", a1, a2), folder("B", folder("A1", deep), b1), top],
             ["nesting: folder 'A1' (1 links below) is in /B, expected in "
              "/A"]),
            ("order",
             [folder("A", folder("A1", deep), a2, a1), folder("B", b1), top],
             ["order: in /A, link 'a2' <https://example.com/a2> is at "
              "position 2, expected at 3"]),
            ("link title",
             [folder("A", folder("A1", deep), a1, link("A2", a2["url"])),
              folder("B", b1), top],
             ["title: link in /A at position 3 is 'A2', expected 'a2'"]),
            ("URL",
             [folder("A", folder("A1", deep), a1, a2), folder("B", b1),
              link("top", "https://example.com/?q=x")],
             ["URL: link 'top' in / at position 3 is "
              "<https://example.com/?q=x>, expected "
              "<https://example.com/?q=\"x\">"]),
            ("folder title, and a difference inside it",
             [folder("A", folder("A1", deep), a1, a2),
              folder("B&amp;", link("b1", "https://example.com/B1")), top],
             ["title: folder in / at position 2 is 'B&amp;', expected 'B'",
              "URL: link 'b1' in /B at position 1 is "
              "<https://example.com/B1>, expected <https://example.com/b1>"]),
            ("separator",
             [folder("A", folder("A1", deep), a1, a2), {"separator": True},
              folder("B", b1), top],
             ["unexpected: separator in / at position 2"]),
            ("everything flat",
             [deep, a1, a2, b1, top],
             ["missing: folder 'A' (3 links below) in / at position 1",
              "missing: folder 'B' (1 links below) in / at position 2",
              "unexpected: link 'deep' <https://example.com/deep> in / at "
              "position 1",
              "unexpected: link 'a1' <https://example.com/a1> in / at "
              "position 2",
              "unexpected: link 'a2' <https://example.com/a2> in / at "
              "position 3",
              "unexpected: link 'b1' <https://example.com/b1> in / at "
              "position 4"]),
        ]
        for name, got, want in cases:
            self.assertEqual(want, trees.compare(self.TREE, got), name)

    def test_one_link_missing_from_a_long_list_is_one_difference(self):
        expected = [link(f"n{i}", f"https://example.com/{i}")
                    for i in range(3000)]
        got = expected[:1500] + expected[1501:]
        self.assertEqual(
            ["missing: link 'n1500' <https://example.com/1500> in / at "
             "position 1501"], trees.compare(expected, got))

    def test_items_outside_the_imported_tree_are_reported(self):
        imported = browser_run.Imported(
            "firefox", [link("a", "https://a/")],
            {"toolbar": [link("b", "https://b/")]}, 1.0, "/nowhere")
        self.assertEqual(
            ["unexpected: link 'b' <https://b/> in the browser's toolbar "
             "root, outside the imported tree"],
            trees.check(imported, [link("a", "https://a/")]))


class ExpectedTreeTest(unittest.TestCase):
    def test_sorted_subfolders_first_and_only_what_is_exported(self):
        s = roundtrip.Shortcut
        tree = {
            "zz.url": s("https://z/"),
            "a.url": s("https://a/"),
            "a b.url": s("https://ab/"),  # " " sorts before "."
            "B.URL": s("https://b/"),
            ".dot.url": s("https://dot/"),  # a shortcut with a dot is kept
            "none.url": s(body=b"[InternetShortcut]\r\n"),
            "text.txt": roundtrip.Other(),
            "_under": {"x.url": s("https://u/")},  # "_" after the letters
            "Mix": {"x.url": s("https://M/")},
            "mix": {"x.url": s("https://m/")},  # same folded: raw bytes
            ".hidden": {"x.url": s("https://h/")},
            "empty": {"deeper": {}, "only-none.url": s(body=b"")},
            "Émile": {"x.url": s("https://e/")},  # non-ASCII after ASCII
        }
        self.assertEqual([
            folder("Mix", link("x", "https://M/")),
            folder("mix", link("x", "https://m/")),
            folder("_under", link("x", "https://u/")),
            folder("Émile", link("x", "https://e/")),
            link(".dot", "https://dot/"),
            link("a b", "https://ab/"),
            link("a", "https://a/"),
            link("B", "https://b/"),
            link("zz", "https://z/"),
        ], roundtrip.expected_tree(tree))


def _browsers_missing():
    if os.environ.get("PINDREL_NO_BROWSERS"):
        return "PINDREL_NO_BROWSERS is set"
    for program in (firefox.FIREFOX, chromium.CHROMIUM, "unshare"):
        if not shutil.which(program):
            return f"{program} is not installed"
    return None


def _our_children():
    me = os.getpid()
    return sorted(pid for pid, (ppid, _, _) in
                  browser_run.process_table().items() if ppid == me)


@unittest.skipIf(_browsers_missing(), _browsers_missing())
class BrowserImportTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="pindrel-harness-test-")
        self.expected = trees.load_tree(os.path.join(HERE, "fixture.json"))

    def tearDown(self):
        browser_run.remove_work(self.work)

    def imported(self, browser, name):
        result = bookmarks.IMPORTERS[browser](os.path.join(HERE, name),
                                              work=self.work)
        self.assertEqual([], _our_children(), "a browser process is left")
        return result

    def test_the_fixture_arrives_whole(self):
        for browser in ("firefox", "chromium"):
            with self.subTest(browser=browser):
                result = self.imported(browser, "fixture.html")
                self.assertEqual([], trees.check(result, self.expected))
                self.assertEqual(13, trees.count_links(result.tree))

    def test_planted_faults_are_each_reported(self):
        # faulty.html is fixture.html with the faults of a careless
        # exporter; each line below is one of them as a browser shows it.
        both = [
            "order: in /Files, link 'Windows path' "
            "<file:///C:/Users/Public/Documents/report.pdf> is at position 1, "
            "expected at 2",
            "nesting: link 'Straße' <https://example.com/stra%C3%9Fe> is in "
            "/Café & Ünïcode/Über <nested>/Tiefer \"drei\", expected in "
            "/Café & Ünïcode/Über <nested>",
            "title: link in /Café & Ünïcode/Über <nested>/Tiefer \"drei\" at "
            "position 1 is 'Grund &amp; Boden', expected 'Grund & Boden'",
            "URL: link 'Q&A <tags> \"quoted\" it\\'s' in / at position 6 is "
            "<https://example.com/search?q=a&b=%22c%22&x=>, expected "
            "<https://example.com/search?q=a&b=%22c%22&x=\"y\"&it's>",
        ]
        want = {
            # Firefox keeps empty folders, where Chromium drops them.
            "firefox": both + [
                "unexpected: folder 'Empty' (0 links below) in / at "
                "position 3"],
            # Chromium cuts a title at a raw ">" and decodes no &#x27;.
            "chromium": both + [
                "title: link in /Bookmarklets at position 2 is '', expected "
                "'Title <b>'",
                "title: link in / at position 6 is 'Q&A <tags> \"quoted\" "
                "it&#x27;s', expected 'Q&A <tags> \"quoted\" it\\'s'"],
        }
        for browser in ("firefox", "chromium"):
            with self.subTest(browser=browser):
                result = self.imported(browser, "faulty.html")
                self.assertCountEqual(want[browser],
                                      trees.check(result, self.expected))

    def test_an_import_that_never_ends_fails_in_time_and_leaves_nothing(self):
        # A file without one bookmark changes nothing in Chromium, which
        # then never writes its bookmarks.
        empty = os.path.join(self.work, "empty.html")
        with open(empty, "w", encoding="utf-8") as f:
            f.write("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n</DL><p>\n")
        with self.assertRaisesRegex(
                browser_run.ImportFailed,
                r"no end of the bookmarks import within 8 s \(Chromium "
                r"writes .*Bookmarks only once an import has added something"):
            chromium.import_chromium(empty, work=self.work, timeout=8)
        self.assertEqual([], _our_children())


if __name__ == "__main__":
    unittest.main()
