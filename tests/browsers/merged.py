#!/usr/bin/env python3
"""Three backups of one machine's favorites merged by pindrel-cli's export
and imported into real Firefox ESR and Chromium: one folder per path, one
link per URL in a folder, and the Links folder (the favorites bar of
Internet Explorer and Edge) where each browser puts its bookmarks bar.

    merged.py --cli PATH/TO/pindrel-cli --work TMPDIR [--shortcuts N]

The backups repeat each other, with folders of one name in other cases and
URLs written in forms that RFC 3986 takes as one; --shortcuts N adds a
generated tree of N shortcuts to each backup, so that the merge must drop
2 N copies. Each backup set is exported twice, as it is (the Links folder
marked as the bar) and with --no-toolbar (a plain folder), and each file
is imported into each browser. What a browser does with the bar is checked
as these versions do it:

  - Firefox, importing the file as it creates a profile, puts the bar's
    links on its Bookmarks Toolbar and the rest into the Bookmarks Menu;
  - Chromium, importing on its first run, puts the bar's links on its
    bookmarks bar and the rest into a folder "Imported" beside them.

Every difference is reported; the exit status is 0 when each import holds
exactly what it must, 1 otherwise. Standard library only.
"""

import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bookmarks  # noqa: E402
import browser_run  # noqa: E402
import roundtrip  # noqa: E402
import trees  # noqa: E402
from roundtrip import Shortcut  # noqa: E402

CHROMIUM_IMPORTED = "Imported"  # the folder of the rest, on a first run


def backups():
    """Three favorites trees, oldest first, as roundtrip.write_tree takes
    them."""
    return [
        {  # 2002
            "Links": {
                "Mail.url": Shortcut("https://mail.example.com/"),
                "News.url": Shortcut("http://news.example.com/today"),
            },
            "Work": {
                "Docs.url": Shortcut("https://docs.example.com/a/b/"),
                "Intranet.url": Shortcut("http://intranet.example.com/"),
            },
            "Reisen & Café": {
                "Bahn.url": Shortcut("https://bahn.example.de/fahrplan"),
            },
            "Start.url": Shortcut("http://example.com"),
        },
        {  # 2005: the same, written otherwise, and more
            "links": {
                "Mail (copy).url": Shortcut("HTTPS://Mail.Example.COM:443/"),
                "Maps.url": Shortcut("https://maps.example.com/"),
                "Inbox.url": Shortcut("https://mail.example.com/%7einbox"),
            },
            "WORK": {
                "Docs.url": Shortcut("https://docs.example.com/a/./x/../b/"),
                "Wiki.url": Shortcut("https://wiki.example.com/"),
            },
            "Hobby": {
                "Garden.url": Shortcut("https://garden.example.com/"),
                "Roses.url": Shortcut("https://garden.example.com/roses"),
            },
            "Start.url": Shortcut("HTTP://EXAMPLE.com:80/"),
        },
        {  # 2008
            "Links": {
                "Mail.url": Shortcut("https://mail.example.com/"),
                "Webmail.url": Shortcut("https://mail.example.com/~inbox"),
            },
            "Work": {
                # Another scheme is another URL, unless compared loosely.
                "Docs.url": Shortcut("http://docs.example.com/a/b/"),
            },
            "Hobby": {
                "Garden.url": Shortcut("https://garden.example.com"),
                "Birds.url": Shortcut("https://birds.example.com/"),
            },
            "Reisen & Café": {
                "Bahn.url": Shortcut("https://bahn.example.de/fahrplan"),
                "Fähre.url": Shortcut("https://faehre.example.de/"),
            },
            "Start.url": Shortcut("http://example.com/"),
        },
    ]


def link(title, url):
    return {"title": title, "url": url}


def folder(title, children):
    return {"title": title, "children": children}


# What the export of the three backups gives: subfolders sorted by name with
# case folded, under the first backup's name; in each folder the first
# backup's links first, each backup's in its order; a URL once per folder,
# under its first name.
LINKS_BAR = [
    link("Mail", "https://mail.example.com/"),
    link("News", "http://news.example.com/today"),
    link("Inbox", "https://mail.example.com/%7einbox"),
    link("Maps", "https://maps.example.com/"),
]
REST_FOLDERS = [
    folder("Hobby", [
        link("Garden", "https://garden.example.com/"),
        link("Roses", "https://garden.example.com/roses"),
        link("Birds", "https://birds.example.com/"),
    ]),
]
REST_AFTER_LINKS = [
    folder("Reisen & Café", [
        link("Bahn", "https://bahn.example.de/fahrplan"),
        link("Fähre", "https://faehre.example.de/"),
    ]),
    folder("Work", [
        link("Docs", "https://docs.example.com/a/b/"),
        link("Intranet", "http://intranet.example.com/"),
        link("Wiki", "https://wiki.example.com/"),
        link("Docs", "http://docs.example.com/a/b/"),
    ]),
]
ROOT_LINKS = [link("Start", "http://example.com")]


def expected(generated):
    """(the whole tree with Links as a plain folder, the bar's links, the
    tree without Links), with `generated` (a normal-form tree) in its
    folder "Generated"."""
    extra = [folder("Generated", generated)] if generated else []
    before = extra + REST_FOLDERS
    plain = before + [folder("Links", LINKS_BAR)] + REST_AFTER_LINKS + ROOT_LINKS
    rest = before + REST_AFTER_LINKS + ROOT_LINKS
    return plain, LINKS_BAR, rest


def export(cli, roots, output, work, options=()):
    env = dict(os.environ)
    home = os.path.join(work, "home")
    os.makedirs(home, exist_ok=True)
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
    result = subprocess.run([cli, "export", *options, *roots, output], env=env,
                            stdin=subprocess.DEVNULL, capture_output=True)
    if result.returncode != 0 or not os.path.isfile(output):
        sys.stderr.write(result.stderr.decode("utf-8", "replace"))
        raise SystemExit(f"merged: {cli} export failed with status "
                         f"{result.returncode}")


def where_it_lands(browser, bar, plain, links, rest):
    """{place: tree} that an import must leave: "tree" (the Bookmarks Menu
    or the bookmark bar, see bookmarks.py) and the other roots."""
    if not bar:
        return {"tree": plain}
    if browser == "firefox":
        return {"tree": rest, "toolbar": links}
    return {"tree": links + [folder(CHROMIUM_IMPORTED, rest)]}


def check(imported, places):
    report = []
    for place, tree in sorted(places.items()):
        got = imported.tree if place == "tree" else imported.elsewhere.get(place, [])
        report += [f"{place}: {line}" for line in
                   trees.compare(tree, got, imported.browser)]
    for root, nodes in sorted(imported.elsewhere.items()):
        if root not in places and nodes:
            report.append(f"{root}: {len(nodes)} unexpected item(s) in the "
                          f"browser's {root} root")
    return report


def main(argv=None):
    parser = argparse.ArgumentParser(
        description="Proves that merged backups and their Links bar arrive "
        "in real Firefox ESR and Chromium as they must.")
    parser.add_argument("--cli", required=True,
                        help="pindrel-cli to run `export` with")
    parser.add_argument("--work", default=None,
                        help="folder for this run's files (default: $TMPDIR)")
    parser.add_argument("--shortcuts", type=int, default=0,
                        help="a generated tree of this many shortcuts in "
                        "each backup")
    parser.add_argument("--browsers", default="firefox,chromium",
                        help="comma-separated (default: firefox,chromium)")
    parser.add_argument("--keep", action="store_true",
                        help="keep the work folder also when all agree")
    args = parser.parse_args(argv)
    browsers = [b for b in args.browsers.split(",") if b]
    if any(b not in bookmarks.IMPORTERS for b in browsers):
        parser.error("browsers are firefox and chromium")

    if args.work:
        os.makedirs(args.work, exist_ok=True)
    work = tempfile.mkdtemp(prefix="pindrel-merged-", dir=args.work)
    generated = roundtrip.generated_tree(args.shortcuts) if args.shortcuts else None
    roots = []
    for year, tree in zip(("2002", "2005", "2008"), backups()):
        if generated:
            tree["Generated"] = generated
        roots.append(os.path.join(work, year, "Favorites"))
        roundtrip.write_tree(tree, roots[-1])
    plain, links, rest = expected(roundtrip.expected_tree(generated) if generated else [])

    failed = False
    for bar in (True, False):
        html = os.path.join(work, "bar.html" if bar else "plain.html")
        export(os.path.abspath(args.cli), roots, html, work,
               () if bar else ("--no-toolbar",))
        form = "the Links folder as the bar" if bar else "--no-toolbar"
        for name in browsers:
            try:
                imported = bookmarks.IMPORTERS[name](html, work=os.path.join(
                    work, f"{name}-{'bar' if bar else 'plain'}"))
            except browser_run.ImportFailed as e:
                print(f"{name}, {form}: import failed: {e}")
                failed = True
                continue
            report = check(imported, where_it_lands(name, bar, plain, links, rest))
            if report:
                failed = True
                print(f"{name}, {form}: {len(report)} difference(s):")
                for line in report[:40]:
                    print(f"  {line}")
            else:
                shown = ("its links on the Bookmarks Toolbar" if name == "firefox"
                         else "its links on the bookmarks bar, the rest in "
                         f"\"{CHROMIUM_IMPORTED}\"") if bar else "a plain folder"
                print(f"{name}, {form}: three backups, "
                      f"{trees.count_links(plain)} links after merging, "
                      f"arrived whole; Links: {shown} ({imported.seconds:.1f} s)")
                browser_run.remove_work(imported.work)
    if failed or args.keep:
        print(f"files of this run kept in {work}")
    else:
        browser_run.remove_work(work)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
