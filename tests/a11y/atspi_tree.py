#!/usr/bin/python3
"""Reads Pindrel's window as a screen reader does, through AT-SPI, and fails
on a control that has no name or not the one it should.

    dbus-run-session -- cmake/with-xvfb /usr/bin/python3 tests/a11y/atspi_tree.py \\
        --pindrel build/ui/pindrel

Needs an X display and a D-Bus session bus of its own (the command above
gives both), at-spi2-core and Debian's python3-pyatspi. The program runs
with a home of its own, on a small favorites tree; it is stopped by its
process id at the end.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import pyatspi

START_TIMEOUT = 30.0  # seconds for the window to show in the tree

# Roles a user acts on or reads: each must have a name.
NAMED_ROLES = {"push button", "text", "menu", "menu item", "frame", "check box",
               "combo box", "list", "page tab"}


def write_tree(root):
    """A favorites folder of two shortcuts, and the listing a Scan gives."""
    def shortcut(path, url):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="ascii") as f:
            f.write(f"[InternetShortcut]\r\nURL={url}\r\n")
    shortcut(os.path.join(root, "Links", "Mail.url"), "https://mail.example/")
    shortcut(os.path.join(root, "Start.url"), "https://start.example/")
    return ("   *Links\n     Mail\n     =  https://mail.example/\n"
            " Start\n =  https://start.example/")


def find_application(pid, deadline):
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == pid and app.childCount:
                    return app
            except Exception:  # an application that went meanwhile
                continue
        time.sleep(0.2)
    return None


def walk(node, depth=0, out=None):
    """Every accessible below `node` as (depth, role, name, node)."""
    if out is None:
        out = []
    out.append((depth, node.getRoleName(), node.name or "", node))
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1, out)
    return out


def check(app, listing):
    """Every difference from what a screen reader should find, as text."""
    problems = []
    nodes = walk(app)
    shown = "\n".join(f"{'  ' * d}{role}: {name!r}" for d, role, name, _ in nodes)

    def one(role, name):
        found = [n for _, r, nm, n in nodes if r == role and nm == name]
        if len(found) != 1:
            problems.append(f"expected one {role} named {name!r}, found {len(found)}")
            return None
        return found[0]

    one("frame", "Quorvane")
    # The edit boxes tell the key that opens their pickers.
    for name, description in (("Favorites directory:", "F4: choose a folder"),
                              ("Output file:", "F4: choose a file")):
        box = one("text", name)
        if box is not None and box.description != description:
            problems.append(f"{name!r} is described as {box.description!r}, "
                            f"not {description!r}")
    one("push button", "Select Favorites directory")
    one("push button", "Select HTML output")
    scan = one("push button", "Scan")
    one("push button", "Generate")
    memo = one("text", "Listing")
    for item in ("File", "Export bookmarks...", "Generate tree page...",
                 "Open page", "Exit", "Help",
                 "About Pindrel"):
        one("menu item", item)
    for _, role, name, _ in nodes:
        if role in NAMED_ROLES and not name.strip():
            problems.append(f"a {role} without a name")
    if scan is not None and memo is not None:
        # A Scan through the button's own action, then the listing read
        # whole, as a screen reader reads a text area.
        action = scan.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        press = names.index("Press") if "Press" in names else 0
        action.doAction(press)
        text = memo.queryText()
        deadline = time.monotonic() + 10
        got = ""
        while time.monotonic() < deadline:
            got = text.getText(0, -1)
            if got:
                break
            time.sleep(0.1)
        if got != listing:
            problems.append(f"the listing reads {got!r}, expected {listing!r}")
    return problems, shown


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--pindrel", required=True, help="the program to read")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="pindrel-atspi-")
    proc = None
    try:
        home = os.path.join(work, "home")
        runtime = os.path.join(work, "runtime")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        fav = os.path.join(work, "fav")
        listing = write_tree(fav)
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home,
                   XDG_RUNTIME_DIR=runtime, QT_QPA_PLATFORM="xcb",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", LANG="C.UTF-8")
        proc = subprocess.Popen([args.pindrel, fav], env=env,
                                stdin=subprocess.DEVNULL)
        app = find_application(proc.pid, time.monotonic() + START_TIMEOUT)
        if app is None:
            print(f"atspi_tree: no window of process {proc.pid} in the "
                  f"accessibility tree within {START_TIMEOUT:g} s")
            return 1
        problems, shown = check(app, listing)
        if problems:
            print("atspi_tree: what a screen reader finds is wrong:")
            for p in problems:
                print(f"  {p}")
            print("the tree:\n" + shown)
            return 1
        print("atspi_tree: every control has its role and name; the listing "
              "reads whole")
        return 0
    finally:
        if proc is not None:
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
