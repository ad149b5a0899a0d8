"""Imports a bookmarks file into real, headless Firefox ESR and reads back
what its places database holds (see bookmarks.py for the normal form).

Standard library only.
"""

import json
import os
import sqlite3
import time

from browser_run import (IMPORT_TIMEOUT, BrowserProcess, Imported,
                         ImportFailed, private_env, work_dir)

FIREFOX = "firefox-esr"

# Besides the two that ask for the import: no first-run pages, reports or
# update checks, which only cost time without a network.
_FIREFOX_QUIET_PREFS = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.aboutwelcome.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.healthreport.uploadEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.auto": False,
    "extensions.update.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "browser.safebrowsing.update.enabled": False,
}

_IMPORTED_PREF = 'user_pref("browser.places.importBookmarksHTML", false);'


def _user_js(prefs):
    lines = []
    for name, value in prefs.items():
        lines.append(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
    return "".join(lines)


def import_firefox(bookmarks_html, work=None, timeout=IMPORT_TIMEOUT):
    """Imports `bookmarks_html` into a fresh Firefox profile under `work`
    (a new temporary folder when None) and returns an Imported whose tree is
    the content of the Bookmarks Menu. Raises ImportFailed."""
    bookmarks_html = os.path.abspath(bookmarks_html)
    work = work_dir(work, "firefox")
    profile = os.path.join(work, "profile")
    os.makedirs(profile)
    prefs = {"browser.places.importBookmarksHTML": True,
             "browser.bookmarks.file": bookmarks_html}
    prefs.update(_FIREFOX_QUIET_PREFS)
    with open(os.path.join(profile, "user.js"), "w", encoding="utf-8") as f:
        f.write(_user_js(prefs))
    prefs_js = os.path.join(profile, "prefs.js")

    def imported():
        # Firefox sets the pref back to false once the import has ended.
        try:
            with open(prefs_js, encoding="utf-8", errors="replace") as f:
                return _IMPORTED_PREF in f.read()
        except FileNotFoundError:
            return False

    browser = BrowserProcess(
        "Firefox",
        [FIREFOX, "--headless", "--no-remote", "--profile", profile,
         "about:blank"],
        private_env(work), os.path.join(work, "firefox.log"))
    try:
        browser.wait_for(imported, "the bookmarks import", timeout)
        seconds = time.monotonic() - browser.started
    finally:
        browser.stop()
    tree, elsewhere = read_places(os.path.join(profile, "places.sqlite"))
    return Imported("firefox", tree, elsewhere, seconds, work)


_FIREFOX_ROOTS = {"menu________": "menu", "toolbar_____": "toolbar",
                  "unfiled_____": "unfiled", "mobile______": "mobile"}


def read_places(places_sqlite):
    """The Bookmarks Menu of a Firefox places database as a tree, and the
    other roots (toolbar, unfiled, mobile) that hold anything."""
    if not os.path.exists(places_sqlite):
        raise ImportFailed(f"Firefox left no {places_sqlite}")
    con = sqlite3.connect(places_sqlite)
    try:
        rows = con.execute(
            "SELECT b.id, b.parent, b.type, b.title, b.guid, p.url"
            " FROM moz_bookmarks b LEFT JOIN moz_places p ON p.id = b.fk"
            " ORDER BY b.parent, b.position").fetchall()
    finally:
        con.close()
    children = {}
    roots = {}
    for item_id, parent, kind, title, guid, url in rows:
        children.setdefault(parent, []).append((item_id, kind, title, url))
        if guid in _FIREFOX_ROOTS:
            roots[_FIREFOX_ROOTS[guid]] = item_id

    def tree(parent):
        nodes = []
        for item_id, kind, title, url in children.get(parent, []):
            if kind == 1:
                nodes.append({"title": title or "", "url": url or ""})
            elif kind == 2:
                nodes.append({"title": title or "", "children": tree(item_id)})
            else:
                nodes.append({"separator": True})
        return nodes

    if "menu" not in roots:
        raise ImportFailed(f"no Bookmarks Menu in {places_sqlite}")
    elsewhere = {}
    for name, item_id in roots.items():
        if name != "menu" and children.get(item_id):
            elsewhere[name] = tree(item_id)
    return tree(roots["menu"]), elsewhere
