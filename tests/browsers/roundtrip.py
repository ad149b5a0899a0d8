#!/usr/bin/env python3
"""Round trip of a favorites tree through pindrel-cli's bookmarks export
and real Firefox ESR and Chromium.

    roundtrip.py --cli PATH/TO/pindrel-cli --work TMPDIR [--shortcuts N]
    roundtrip.py --file BOOKMARKS.html --expect TREE.json

The first form writes a favorites tree of .url files with tricky names and
URLs (and N more generated shortcuts), works out the tree each browser must
end up with, runs `pindrel-cli export`, imports the file into each browser
and compares. The second checks a given bookmarks file against a tree in
normal form (see trees.py). Every difference is reported; the exit
status is 0 when both browsers hold exactly the expected tree, 1 otherwise.

--repeat R imports R times into each browser and prints each time taken.
"""

import argparse
import os
import random
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bookmarks  # noqa: E402
import browser_run  # noqa: E402
import trees  # noqa: E402


class Shortcut:
    """A .url file: `url` after URL= in [InternetShortcut], or, when `body`
    is given, exactly those bytes. `exported` says whether it has a URL
    that the export must carry."""

    def __init__(self, url=None, body=None):
        if body is None:
            body = f"[InternetShortcut]\r\nURL={url}\r\n".encode()
        self.url = url
        self.body = body
        self.exported = bool(url)


class Other:
    """A plain file that is not a shortcut."""

    def __init__(self, body=b"not a shortcut\n"):
        self.body = body


def tricky_tree():
    """The favorites tree with the cases that break exporters: a folder is a
    dict of name to entry. Names are what the file system holds."""
    return {
        "Start.url": Shortcut("https://example.com/start"),
        # Upper-case extension; a tie in folded order broken by raw bytes.
        "README.URL": Shortcut("https://example.com/readme-upper"),
        "Readme.url": Shortcut("https://example.com/readme-mixed"),
        ".dotted.url": Shortcut("https://example.com/dotted"),
        "notes.txt": Other(),
        "a b.url": Shortcut("https://example.com/a-b"),  # " " < "."
        "a.url": Shortcut("https://example.com/a"),
        'Q&A <tags> "quoted" it\'s.url': Shortcut(
            'https://example.com/search?q=a&b=%22c%22&x="y"&it\'s'),
        "Tom &amp; Jerry &lt;3.url": Shortcut(
            "https://example.com/?a=1&amp;b=2&lt=3"),
        "Café & Ünïcode": {
            "Über <nested>": {
                "Tiefer \"drei\"": {
                    "Grund & Boden.url": Shortcut(
                        "https://example.com/de/grund?x=1&y=2"),
                },
                "Straße.url": Shortcut("https://example.com/stra%C3%9Fe"),
            },
            "crème brûlée.url": Shortcut("https://example.com/café?q=ü"),
            "résumé.url": Shortcut("https://example.com/resume"),
        },
        "Deep": {  # only folders until the fifth level
            "Level 2": {
                "Level 3": {
                    "Level 4": {
                        "Level 5": {
                            "Bottom.url": Shortcut("https://example.com/deep"),
                        },
                    },
                },
            },
        },
        "Empty": {},
        "Nothing Here": {  # no shortcut anywhere below: left out
            "Sub": {"Subsub": {"readme.txt": Other()}, "Empty too": {}},
            "notes.txt": Other(),
        },
        ".hidden": {"Secret.url": Shortcut("https://example.com/secret")},
        "Bookmarklets": {
            'Alert "hi" & bye.url': Shortcut(
                "javascript:alert(\"hi & 'bye'\")"),
            "Title <b>.url": Shortcut(
                "javascript:void(document.title='<b>x</b>');"),
            "Query in script.url": Shortcut(
                "javascript:location.href='https://example.com/?q='+"
                "encodeURIComponent(document.title)+'&r=1'"),
        },
        "Files": {
            "Hosts.url": Shortcut("file:///etc/hosts"),
            "Spaced name.url": Shortcut("file:///tmp/a%20b.txt"),
            "Windows path.url": Shortcut(
                "file:///C:/Users/Public/Documents/report.pdf"),
        },
        "漢字フォルダ": {
            "日本語のページ.url": Shortcut("https://example.jp/ページ?q=日本"),
            "中文 书签.url": Shortcut("https://example.cn/zh"),
            "한국어": {"북마크.url": Shortcut("https://example.kr/")},
        },
        "🎉 Emoji 😀": {
            "Party 🎈 time.url": Shortcut("https://example.com/🎈"),
        },
        # Folded to upper case, "_" (0x5F) sorts after the letters.
        "_Under": {"x.url": Shortcut("https://example.com/under")},
        "apple": {"x.url": Shortcut("https://example.com/apple")},
        "Banana": {"x.url": Shortcut("https://example.com/banana")},
        "banana2": {"x.url": Shortcut("https://example.com/banana2")},
        "Case": {"x.url": Shortcut("https://example.com/Case")},
        "case": {"x.url": Shortcut("https://example.com/case")},
        "Zeta": {"x.url": Shortcut("https://example.com/zeta")},
        "Skipped shortcuts": {
            "Good.url": Shortcut("https://example.com/good"),
            "No key.url": Shortcut(
                body=b"[InternetShortcut]\r\nIconIndex=0\r\n"),
            "Empty value.url": Shortcut(
                body=b"[InternetShortcut]\r\nURL=\r\n"),
            "Other section.url": Shortcut(
                body=b"[Other]\r\nURL=https://example.com/other\r\n"),
            "Empty file.url": Shortcut(body=b""),
            # Nothing below is exported, so the folder is left out.
            "Only broken": {"Broken.url": Shortcut(
                body=b"[InternetShortcut]\r\nURL=\r\n")},
        },
    }


_WORDS = ["alpha", "Beta", "gamma", "Delta", "épsilon", "Zeta", "ēta",
          "theta", "Iota", "kappa", "λάμδα", "mu", "ニュー", "xi", "omicron",
          "Pi", "rho & sigma", "tau <up>", 'upsilon "u"', "phi's", "chi",
          "psi 🌊", "omega"]


def generated_tree(count, seed=1):
    """`count` shortcuts spread over folders up to five levels deep, with
    names from a mixed-case, non-ASCII word list; the same for each seed."""
    rng = random.Random(seed)
    root = {}
    folders = [(root, 1)]
    made = 0
    while made < count:
        parent, depth = rng.choice(folders)
        if depth < 5 and rng.random() < 0.08:
            name = f"{rng.choice(_WORDS)} {len(folders)}"
            if name not in parent:
                parent[name] = {}
                folders.append((parent[name], depth + 1))
            continue
        word = rng.choice(_WORDS)
        name = f"{word} {made}.url"
        url = f"https://example.com/gen/{made}?w={word}&n={made}"
        parent[name] = Shortcut(url)
        made += 1
    return root


def write_tree(tree, path):
    os.makedirs(path, exist_ok=True)
    for name, entry in tree.items():
        target = os.path.join(path, name)
        if isinstance(entry, dict):
            write_tree(entry, target)
        else:
            with open(target, "wb") as f:
                f.write(entry.body)


def expected_tree(tree):
    """The bookmarks a browser must hold after importing the export of
    `tree`: subfolders first, then shortcuts, each in sorted order; folders
    whose names begin with "." skipped; shortcuts without a URL left out,
    and so folders with no exported shortcut anywhere below."""
    names = sorted(tree, key=trees.sort_key)
    nodes = []
    for name in names:
        entry = tree[name]
        if isinstance(entry, dict) and not name.startswith("."):
            children = expected_tree(entry)
            if children:
                nodes.append({"title": name, "children": children})
    for name in names:
        entry = tree[name]
        if isinstance(entry, Shortcut) and name[-4:].upper() == ".URL" and \
                entry.exported:
            nodes.append({"title": name[:-4], "url": entry.url})
    return nodes


def export(cli, favorites, output, work):
    env = dict(os.environ)
    home = os.path.join(work, "home")
    os.makedirs(home, exist_ok=True)
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
    result = subprocess.run([cli, "export", favorites, output], env=env,
                            stdin=subprocess.DEVNULL, capture_output=True)
    if result.returncode != 0 or not os.path.isfile(output):
        sys.stderr.write(result.stderr.decode("utf-8", "replace"))
        raise SystemExit(f"roundtrip: {cli} export failed with status "
                         f"{result.returncode}")


def run_browser(name, bookmarks_html, expected, work, repeat, shown):
    """Imports into one browser `repeat` times; returns the differences of
    the first import whose report is not empty (or [] when all agree)."""
    seconds = []
    report = []
    for run in range(repeat):
        imported = bookmarks.IMPORTERS[name](bookmarks_html, work=work)
        seconds.append(imported.seconds)
        found = trees.check(imported, expected)
        if found and not report:
            report = found
            with open(os.path.join(work, f"differences-{name}.txt"), "w",
                      encoding="utf-8") as f:
                f.write("\n".join(found) + "\n")
        else:
            browser_run.remove_work(imported.work)
    times = ", ".join(f"{s:.1f}" for s in seconds)
    if repeat > 1:
        summary = (f"min {min(seconds):.1f}, median "
                   f"{statistics.median(seconds):.1f}, max {max(seconds):.1f}")
        print(f"{name}: import took {times} s ({summary})")
    else:
        print(f"{name}: import took {times} s")
    if report:
        print(f"{name}: {len(report)} difference(s):")
        for line in report[:shown]:
            print(f"  {line}")
        if len(report) > shown:
            print(f"  ... and {len(report) - shown} more, all in "
                  f"{os.path.join(work, f'differences-{name}.txt')}")
    else:
        links = trees.count_links(expected)
        print(f"{name}: all {links} links and their folders arrived whole")
    return report


def main(argv=None):
    parser = argparse.ArgumentParser(
        description="Proves that a bookmarks file arrives whole in real "
        "Firefox ESR and Chromium.")
    parser.add_argument("--cli", help="pindrel-cli to run `export` with")
    parser.add_argument("--work", default=None,
                        help="folder for this run's files (default: $TMPDIR)")
    parser.add_argument("--shortcuts", type=int, default=0,
                        help="this many generated shortcuts besides the "
                        "tricky ones")
    parser.add_argument("--file", help="check this bookmarks file instead of "
                        "exporting")
    parser.add_argument("--expect", help="with --file: the tree it must give "
                        "(JSON)")
    parser.add_argument("--browsers", default="firefox,chromium",
                        help="comma-separated (default: firefox,chromium)")
    parser.add_argument("--repeat", type=int, default=1,
                        help="imports per browser, each timed")
    parser.add_argument("--shown", type=int, default=40,
                        help="differences printed per browser")
    parser.add_argument("--keep", action="store_true",
                        help="keep the work folder also when all agree")
    args = parser.parse_args(argv)
    browsers = [b for b in args.browsers.split(",") if b]
    if any(b not in bookmarks.IMPORTERS for b in browsers) or args.repeat < 1:
        parser.error("browsers are firefox and chromium; --repeat is >= 1")
    if bool(args.file) == bool(args.cli) or bool(args.file) != bool(
            args.expect):
        parser.error("give either --cli, or --file with --expect")

    if args.work:
        os.makedirs(args.work, exist_ok=True)
    work = tempfile.mkdtemp(prefix="pindrel-roundtrip-", dir=args.work)
    if args.file:
        bookmarks_html = os.path.abspath(args.file)
        expected = trees.load_tree(args.expect)
    else:
        tree = tricky_tree()
        if args.shortcuts:
            tree["Generated"] = generated_tree(args.shortcuts)
        favorites = os.path.join(work, "favorites")
        write_tree(tree, favorites)
        expected = expected_tree(tree)
        trees.save_tree(expected, os.path.join(work, "expected.json"))
        bookmarks_html = os.path.join(work, "bookmarks.html")
        export(os.path.abspath(args.cli), favorites, bookmarks_html, work)

    failed = False
    for name in browsers:
        try:
            if run_browser(name, bookmarks_html, expected, work, args.repeat,
                           args.shown):
                failed = True
        except browser_run.ImportFailed as e:
            print(f"{name}: import failed: {e}")
            failed = True
    if failed or args.keep:
        print(f"files of this run kept in {work}")
    else:
        browser_run.remove_work(work)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
