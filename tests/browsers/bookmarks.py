"""Imports a bookmarks file into real, headless Firefox ESR and Chromium and
reads back what each browser holds, in one normal form:

    tree   = [node, ...]                        in the browser's order
    folder = {"title": str, "children": tree}
    link   = {"title": str, "url": str}
    separator = {"separator": True}             (never expected; shown if met)

A tree starts where the file's top level lands: Firefox puts it into the
Bookmarks Menu, Chromium (from a first run) onto the bookmark bar. Whatever
a browser holds anywhere else comes back in `elsewhere`, so that nothing
it put in an unexpected place goes unnoticed.

Each import runs the browser in a fresh profile, with HOME and the XDG
folders inside the work folder, and stops it, with every process it
started, by process id. An import that has not happened within the time
limit raises ImportFailed.

Standard library only.
"""

import ctypes
import difflib
import json
import os
import shutil
import signal
import sqlite3
import subprocess
import tempfile
import time

IMPORT_TIMEOUT = 60.0  # seconds from start to a finished import
STOP_TIMEOUT = 10.0  # seconds a browser gets to end after SIGTERM


class ImportFailed(Exception):
    """A browser did not start, or did not import within the time limit."""


class Imported:
    """What one import left in a browser."""

    def __init__(self, browser, tree, elsewhere, seconds, work):
        self.browser = browser  # "firefox" or "chromium"
        self.tree = tree  # the normal form, from the file's top level on
        self.elsewhere = elsewhere  # {root name: tree} of other roots' items
        self.seconds = seconds  # from the start until the import was seen
        self.work = work  # profile, log and home of this run


# --- Running a browser and stopping it with everything it started ---------

_PR_SET_CHILD_SUBREAPER = 36


def _become_subreaper():
    # A browser's helpers that lose their parent (a zygote, a crash handler)
    # become our children, not init's, so that stopping finds and reaps them.
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(_PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def _process_table():
    """{pid: (ppid, session, state)} of every process now running."""
    table = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat", "rb") as f:
                stat = f.read()
        except OSError:
            continue  # gone meanwhile
        fields = stat[stat.rindex(b")") + 2:].split()
        table[int(name)] = (int(fields[1]), int(fields[3]), fields[0].decode())
    return table


class _BrowserProcess:
    """One browser run: started in a session of its own, stopped by pid."""

    def __init__(self, name, argv, env, log_path):
        _become_subreaper()
        self.name = name
        self.log_path = log_path
        me = os.getpid()
        self._children_before = {
            pid for pid, (ppid, _, _) in _process_table().items() if ppid == me
        }
        # Chromium puts a socket into TMPDIR, and a socket's path is short
        # (108 bytes): the work folder may lie too deep for it.
        self._tmp = tempfile.mkdtemp(
            prefix="pindrel-", dir="/tmp" if os.path.isdir("/tmp") else None)
        env = dict(env, TMPDIR=self._tmp)
        self._log = open(log_path, "wb")
        try:
            self.proc = subprocess.Popen(
                argv, env=env, stdin=subprocess.DEVNULL, stdout=self._log,
                stderr=subprocess.STDOUT, start_new_session=True)
        except OSError as e:
            self._log.close()
            shutil.rmtree(self._tmp, ignore_errors=True)
            raise ImportFailed(f"{name}: cannot start {argv[0]}: {e}") from e
        self.started = time.monotonic()

    def wait_for(self, done, what, timeout, hint=""):
        """Polls `done()` until it returns something true, and returns that.
        Raises ImportFailed when the browser ends first or time runs out
        (then with `hint`, when given)."""
        deadline = self.started + timeout
        while True:
            result = done()
            if result:
                return result
            status = self.proc.poll()
            if status is not None:
                raise ImportFailed(
                    f"{self.name} ended (status {status}) before {what}"
                    f"{self.log_tail()}")
            if time.monotonic() >= deadline:
                raise ImportFailed(
                    f"{self.name}: no end of {what} within {timeout:g} s"
                    f"{hint}{self.log_tail()}")
            time.sleep(0.1)

    def log_tail(self, lines=15):
        try:
            self._log.flush()
            with open(self.log_path, "rb") as f:
                text = f.read().decode("utf-8", "replace").splitlines()
        except OSError:
            return ""
        # Chromium's complaints about a missing D-Bus say nothing here.
        text = [line for line in text if ":ERROR:dbus/" not in line]
        if not text:
            return ""
        shown = "\n    ".join(text[-lines:])
        return f"\n  last lines of {self.log_path}:\n    {shown}"

    def _members(self):
        # Everything in the browser's session, everything below the browser,
        # and orphans that came to us since it started.
        table = _process_table()
        me = os.getpid()
        members = {pid for pid, (ppid, sid, _) in table.items()
                   if sid == self.proc.pid or
                   (ppid == me and pid not in self._children_before)}
        members.add(self.proc.pid)
        grew = True
        while grew:
            grew = False
            for pid, (ppid, _, _) in table.items():
                if ppid in members and pid not in members:
                    members.add(pid)
                    grew = True
        return {pid: table[pid] for pid in members if pid in table}

    def _reap(self, members):
        me = os.getpid()
        for pid, (ppid, _, _) in members.items():
            if ppid == me and pid != self.proc.pid:
                try:
                    os.waitpid(pid, os.WNOHANG)
                except ChildProcessError:
                    pass
        self.proc.poll()

    def _signal_all(self, signum):
        for pid, (_, _, state) in self._members().items():
            if state != "Z":
                try:
                    os.kill(pid, signum)
                except ProcessLookupError:
                    pass

    def _wait_gone(self, timeout):
        deadline = time.monotonic() + timeout
        while True:
            members = self._members()
            self._reap(members)
            members = self._members()
            if not members:
                return True
            if time.monotonic() >= deadline:
                return False
            time.sleep(0.05)

    def stop(self):
        """Ends the browser and every process it started; reaps them all.
        Raises ImportFailed if one survives SIGKILL."""
        try:
            self._signal_all(signal.SIGTERM)
            if not self._wait_gone(STOP_TIMEOUT):
                self._signal_all(signal.SIGKILL)
                if not self._wait_gone(STOP_TIMEOUT):
                    left = sorted(self._members())
                    raise ImportFailed(f"{self.name}: processes {left} "
                                       "survived SIGKILL")
        finally:
            self._log.close()
            shutil.rmtree(self._tmp, ignore_errors=True)


def _private_env(work):
    """The environment of a browser run: a home of its own, no display."""
    home = os.path.join(work, "home")
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY",
                        "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")}
    env.update({
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "MOZ_CRASHREPORTER_DISABLE": "1",
        "LANG": "C.UTF-8",
    })
    for key in ("HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"):
        os.makedirs(env[key], exist_ok=True)
    return env


def _work_dir(work, browser):
    if work is None:
        return tempfile.mkdtemp(prefix=f"pindrel-{browser}-")
    os.makedirs(work, exist_ok=True)
    return tempfile.mkdtemp(prefix=f"{browser}-", dir=work)


# --- Firefox ---------------------------------------------------------------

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
    work = _work_dir(work, "firefox")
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

    browser = _BrowserProcess(
        "Firefox",
        [FIREFOX, "--headless", "--no-remote", "--profile", profile,
         "about:blank"],
        _private_env(work), os.path.join(work, "firefox.log"))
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


# --- Chromium --------------------------------------------------------------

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
    work = _work_dir(work, "chromium")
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
    browser = _BrowserProcess("Chromium", argv, _private_env(work),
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


IMPORTERS = {"firefox": import_firefox, "chromium": import_chromium}


# --- The URL a browser stores ----------------------------------------------

# Both browsers store a URL in the form the WHATWG URL standard gives it,
# with a few differences of Chromium's own. The checker compares against
# that form of the expected URL, so that a quote stored as %22 is no
# difference, while a URL cut short or escaped twice still is. Only what
# our trees hold is modelled: special schemes (http, file...) with an
# ASCII or IDNA host and no user name, and opaque URLs (javascript:,
# mailto:...). Anything else is compared as it stands.
_SPECIAL = {"http", "https", "ftp", "ws", "wss", "file"}
_DEFAULT_PORTS = {"http": "80", "https": "443", "ftp": "21", "ws": "80",
                  "wss": "443"}
_C0 = frozenset(chr(c) for c in range(0x20)) | {"\x7f"}
_FRAGMENT_SET = _C0 | set(' "<>`')
_QUERY_SET = _C0 | set(' "#<>')
_SPECIAL_QUERY_SET = _QUERY_SET | {"'"}
_PATH_SET = _QUERY_SET | set("?`{}^")
_CHROMIUM_PATH_SET = _PATH_SET | {"|"}


def _percent_encode(text, encode_set):
    out = []
    for ch in text:
        if ch in encode_set or ord(ch) > 0x7E:
            out.append("".join(f"%{b:02X}" for b in ch.encode("utf-8")))
        else:
            out.append(ch)
    return "".join(out)


def _without_dot_segments(segments):
    out = []
    for i, segment in enumerate(segments):
        last = i == len(segments) - 1
        if segment.lower() in ("..", ".%2e", "%2e.", "%2e%2e"):
            if out:
                out.pop()
            if last:
                out.append("")
        elif segment.lower() in (".", "%2e"):
            if last:
                out.append("")
        else:
            out.append(segment)
    return out


def browser_url(url, browser=None):
    """`url` as `browser` ("firefox", "chromium" or None for the standard)
    stores it; unchanged when it is not of a kind modelled here."""
    scheme, colon, rest = url.partition(":")
    if not colon or not scheme[:1].isalpha() or not all(
            c.isascii() and (c.isalnum() or c in "+-.") for c in scheme):
        return url
    scheme = scheme.lower()
    rest = rest.strip("\x00\t\n\r\x0b\x0c ")
    rest = rest.replace("\t", "").replace("\n", "").replace("\r", "")
    fragment = None
    if "#" in rest:
        rest, fragment = rest.split("#", 1)
    query = None
    if "?" in rest and not (browser == "firefox" and scheme == "javascript"):
        rest, query = rest.split("?", 1)  # Firefox keeps a script whole
    if scheme not in _SPECIAL:
        if rest.startswith("/"):
            return url  # a hierarchical URL of another scheme: not modelled
        out = f"{scheme}:{_percent_encode(rest, _C0)}"
        # Chromium escapes ' in every query, javascript: ones included.
        query_set = _SPECIAL_QUERY_SET if browser == "chromium" else _QUERY_SET
    else:
        rest = rest.replace("\\", "/")
        if not rest.startswith("//"):
            return url
        authority, slash, path = rest[2:].partition("/")
        if "@" in authority or "%" in authority:
            return url
        host, _, port = authority.partition(":")
        try:
            host = host.encode("idna").decode("ascii").lower()
        except UnicodeError:
            return url
        if port and port != _DEFAULT_PORTS.get(scheme):
            host = f"{host}:{port}"
        if scheme == "file" and host == "localhost" and browser != "chromium":
            host = ""
        path_set = _CHROMIUM_PATH_SET if browser == "chromium" else _PATH_SET
        segments = _without_dot_segments(path.split("/")) if slash else [""]
        path = "/" + "/".join(_percent_encode(s, path_set) for s in segments)
        out = f"{scheme}://{host}{path}"
        query_set = _SPECIAL_QUERY_SET
    if query is not None:
        out += "?" + _percent_encode(query, query_set)
    if fragment is not None:
        out += "#" + _percent_encode(fragment, _FRAGMENT_SET)
    return out


# --- Comparing trees -------------------------------------------------------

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


# --- Expected trees --------------------------------------------------------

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


def remove_work(path):
    shutil.rmtree(path, ignore_errors=True)
