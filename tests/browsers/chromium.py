"""Imports a bookmarks file into real, headless Chromium, through a forced
first run, and reads back its Bookmarks file (see bookmarks.py for the
normal form).

Standard library only.
"""

import json
import os
import time

from browser_run import (IMPORT_TIMEOUT, BrowserProcess, Imported,
                         ImportFailed, private_env, work_dir)

CHROMIUM = "chromium"
CHROMIUM_PREFS_DIR = "/etc/chromium"  # where Debian's build looks
_CHROMIUM_PREFS_FILES = ("initial_preferences", "master_preferences")


def _chromium_initial_prefs(bookmarks_html):
    # The system's own initial preferences, where there are any, keep their
    # settings (no default-browser check, no safe-browsing downloads...);
    # only the file to import changes.
    prefs = {}
    for name in _CHROMIUM_PREFS_FILES:
        try:
            with open(os.path.join(CHROMIUM_PREFS_DIR, name),
                      encoding="utf-8") as f:
                prefs = json.load(f)
            break
        except (OSError, ValueError):
            continue
    if not isinstance(prefs, dict):
        prefs = {}
    distribution = prefs.setdefault("distribution", {})
    if not isinstance(distribution, dict):
        distribution = prefs["distribution"] = {}
    distribution["import_bookmarks_from_file"] = bookmarks_html
    return prefs


def _unshare_command():
    # A mount namespace of its own lets the bind mount show our initial
    # preferences to this one browser. Without root, a user namespace in
    # which we are root gives the right to mount.
    command = ["unshare", "--mount", "--propagation", "private"]
    if os.geteuid() != 0:
        command[1:1] = ["--user", "--map-root-user"]
    return command


def import_chromium(bookmarks_html, work=None, timeout=IMPORT_TIMEOUT):
    """Imports `bookmarks_html` into a fresh Chromium profile under `work`
    (a new temporary folder when None), through a forced first run, and
    returns an Imported whose tree is the content of the bookmark bar.
    Raises ImportFailed."""
    bookmarks_html = os.path.abspath(bookmarks_html)
    work = work_dir(work, "chromium")
    user_data = os.path.join(work, "user-data")
    prefs_dir = os.path.join(work, "etc-chromium")
    os.makedirs(user_data)
    os.makedirs(prefs_dir)
    text = json.dumps(_chromium_initial_prefs(bookmarks_html), indent=1)
    for name in _CHROMIUM_PREFS_FILES:
        with open(os.path.join(prefs_dir, name), "w", encoding="utf-8") as f:
            f.write(text)
    bookmarks_json = os.path.join(user_data, "Default", "Bookmarks")

    def written():
        # Chromium writes the file whole (to a temporary name, then renamed)
        # once the import has changed the bookmarks.
        try:
            with open(bookmarks_json, encoding="utf-8") as f:
                return json.load(f)
        except (FileNotFoundError, ValueError):
            return None

    if not os.path.isdir(CHROMIUM_PREFS_DIR):
        raise ImportFailed(f"Chromium: no {CHROMIUM_PREFS_DIR} to mount over")
    argv = _unshare_command() + [
        "sh", "-c", 'mount --bind "$1" "$2" && shift 2 && exec "$@"', "sh",
        prefs_dir, CHROMIUM_PREFS_DIR,
        CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu",
        "--force-first-run", f"--user-data-dir={user_data}",
        "--disable-background-networking", "--disable-component-update",
        "--disable-sync", "--no-default-browser-check", "about:blank"]
    browser = BrowserProcess("Chromium", argv, private_env(work),
                              os.path.join(work, "chromium.log"))
    try:
        # An import that adds nothing changes nothing, and then Chromium
        # never writes the file: only the time limit ends the wait.
        data = browser.wait_for(
            written, "the bookmarks import", timeout,
            hint=f" (Chromium writes {bookmarks_json} only once an import "
            "has added something)")
        seconds = time.monotonic() - browser.started
    finally:
        browser.stop()
    tree, elsewhere = read_chromium_bookmarks(data)
    return Imported("chromium", tree, elsewhere, seconds, work)


def read_chromium_bookmarks(data):
    """The bookmark bar of Chromium's Bookmarks JSON as a tree, and the other
    roots that hold anything."""

    def tree(nodes):
        out = []
        for node in nodes:
            if node.get("type") == "folder":
                out.append({"title": node.get("name", ""),
                            "children": tree(node.get("children", []))})
            else:
                out.append({"title": node.get("name", ""),
                            "url": node.get("url", "")})
        return out

    roots = data.get("roots", {})
    if "bookmark_bar" not in roots:
        raise ImportFailed("Chromium's Bookmarks has no bookmark bar")
    elsewhere = {}
    for name, root in roots.items():
        if name != "bookmark_bar" and isinstance(root, dict) and \
                root.get("children"):
            elsewhere[name] = tree(root["children"])
    return tree(roots["bookmark_bar"].get("children", [])), elsewhere
