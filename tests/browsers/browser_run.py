"""Runs a headless browser in a fresh profile and stops it, with every
process it started, by process id.

Each run gets HOME and the XDG folders inside its work folder. A browser
that does not start, or does not finish its work within the time limit,
raises ImportFailed.

Standard library only.
"""

import ctypes
import os
import shutil
import signal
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



_PR_SET_CHILD_SUBREAPER = 36


def _become_subreaper():
    # A browser's helpers that lose their parent (a zygote, a crash handler)
    # become our children, not init's, so that stopping finds and reaps them.
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(_PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def process_table():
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


class BrowserProcess:
    """One browser run: started in a session of its own, stopped by pid."""

    def __init__(self, name, argv, env, log_path):
        _become_subreaper()
        self.name = name
        self.log_path = log_path
        me = os.getpid()
        self._children_before = {
            pid for pid, (ppid, _, _) in process_table().items() if ppid == me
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
        table = process_table()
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


def private_env(work):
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


def work_dir(work, browser):
    if work is None:
        return tempfile.mkdtemp(prefix=f"pindrel-{browser}-")
    os.makedirs(work, exist_ok=True)
    return tempfile.mkdtemp(prefix=f"{browser}-", dir=work)


def remove_work(path):
    shutil.rmtree(path, ignore_errors=True)
