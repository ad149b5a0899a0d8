"""Bookmark trees in one normal form, compared, counted, saved and loaded:

    tree   = [node, ...]                        in the browser's order
    folder = {"title": str, "children": tree}
    link   = {"title": str, "url": str}
    separator = {"separator": True}             (never expected; shown if met)

Standard library only.
"""

import difflib
import json
import os

from browser_url import browser_url


def _kind(node):
    if "children" in node:
        return "folder"
    if "url" in node:
        return "link"
    return "separator"


def _key(node, url_form=lambda url: url):
    kind = _kind(node)
    if kind == "folder":
        return (kind, node["title"])
    if kind == "link":
        return (kind, node["title"], url_form(node["url"]))
    return (kind,)


def count_links(tree):
    return sum(count_links(n["children"]) if _kind(n) == "folder"
               else _kind(n) == "link" for n in tree)


def _show(node):
    kind = _kind(node)
    if kind == "folder":
        links = count_links(node["children"])
        return f"folder {node['title']!r} ({links} links below)"
    if kind == "link":
        return f"link {node['title']!r} <{node['url']}>"
    return "separator"


def _path(path):
    return "/" + "/".join(path)


class _Place:
    """A node that one tree has where the other has not, and where."""

    def __init__(self, path, index, node, key):
        self.path, self.index, self.node, self.key = path, index, node, key
        self.kind = _kind(node)


def compare(expected, got, browser=None):
    """Every difference between two trees, as sentences; [] when they agree.
    A node in the wrong folder, in the wrong place within its folder, with
    another title or URL, missing or unexpected: each is named with the
    folder path it concerns (titles joined by "/"; "/" is the top level).
    URLs of `expected` are taken in the form `browser` stores them (see
    browser_url); without a browser they are compared as they stand."""
    report = []
    missing = []  # _Place of expected nodes not found where they belong
    extra = []  # _Place of nodes of `got` not matched

    def expected_key(node):
        if browser is None:
            return _key(node)
        return _key(node, lambda url: browser_url(url, browser))

    def level(exp, got_nodes, path):
        a = [expected_key(n) for n in exp]
        b = [_key(n) for n in got_nodes]
        matcher = difflib.SequenceMatcher(None, a, b, autojunk=False)
        for tag, i1, i2, j1, j2 in matcher.get_opcodes():
            if tag == "equal":
                for e, g in zip(exp[i1:i2], got_nodes[j1:j2]):
                    if _kind(e) == "folder":
                        level(e["children"], g["children"],
                              path + (e["title"],))
                continue
            missing.extend(_Place(path, i, exp[i], a[i])
                           for i in range(i1, i2))
            extra.extend(_Place(path, j, got_nodes[j], b[j])
                         for j in range(j1, j2))

    def descend(m, x):
        if m.kind == "folder" and x.kind == "folder":
            level(m.node["children"], x.node["children"],
                  m.path + (m.node["title"],))

    def moved(m, x):
        if m.path == x.path:
            report.append(f"order: in {_path(m.path)}, {_show(m.node)} is at "
                          f"position {x.index + 1}, expected at {m.index + 1}")
        else:
            report.append(f"nesting: {_show(m.node)} is in {_path(x.path)}, "
                          f"expected in {_path(m.path)}")
        descend(m, x)

    def changed(m, x):
        where = f"in {_path(m.path)} at position {m.index + 1}"
        if m.node["title"] != x.node["title"]:
            report.append(f"title: {m.kind} {where} is {x.node['title']!r}, "
                          f"expected {m.node['title']!r}")
        if m.kind == "link" and m.key[2] != x.key[2]:
            report.append(f"URL: link {m.node['title']!r} {where} is "
                          f"<{x.node['url']}>, expected <{m.node['url']}>")
        descend(m, x)

    def pair(key, explain):
        # Pairs missing and unexpected nodes that agree on `key`, each with
        # the first one left, and explains each pair. True if any paired.
        nonlocal missing, extra
        waiting = {}
        for x in extra:
            k = key(x)
            if k is not None:
                waiting.setdefault(k, []).append(x)
        paired = []
        for m in missing:
            k = key(m)
            if k is not None and waiting.get(k):
                paired.append((m, waiting[k].pop(0)))
        if not paired:
            return False
        used = {id(p) for pair_ in paired for p in pair_}
        missing = [m for m in missing if id(m) not in used]
        extra = [x for x in extra if id(x) not in used]
        for m, x in paired:
            explain(m, x)
        return True

    level(expected, got, ())
    def link_title(p):
        return (p.path, p.node["title"]) if p.kind == "link" else None

    def link_url(p):
        return (p.path, p.key[2]) if p.kind == "link" else None

    rules = [
        (lambda p: (p.path, p.key), moved),  # order within a folder
        (lambda p: p.key, moved),  # another folder
        (link_title, changed),  # another URL
        (link_url, changed),  # another title
        (lambda p: (p.path, p.kind, p.index), changed),  # both, or a folder
    ]
    # Each pairing may descend into folders and find more; the first rules
    # are the surest, so each round starts over with them.
    while any(pair(key, explain) for key, explain in rules):
        pass
    report.extend(f"missing: {_show(m.node)} in {_path(m.path)} at position "
                  f"{m.index + 1}" for m in missing)
    report.extend(f"unexpected: {_show(x.node)} in {_path(x.path)} at "
                  f"position {x.index + 1}" for x in extra)
    return report


def check(imported, expected):
    """compare() for one import, with whatever the browser put outside the
    tree reported too."""
    report = compare(expected, imported.tree, imported.browser)
    for root, nodes in sorted(imported.elsewhere.items()):
        for node in nodes:
            report.append(f"unexpected: {_show(node)} in the browser's "
                          f"{root} root, outside the imported tree")
    return report


def sort_key(name):
    """The order of entries within a folder: the name's bytes with ASCII
    letters folded to upper case, ties broken by the raw bytes."""
    raw = os.fsencode(name)
    return (raw.upper(), raw)  # bytes.upper() folds ASCII letters only


def load_tree(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def save_tree(tree, path):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(tree, f, ensure_ascii=False, indent=1)
        f.write("\n")
