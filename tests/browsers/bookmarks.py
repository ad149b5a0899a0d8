"""Imports a bookmarks file into real, headless Firefox ESR and Chromium and
reads back what each browser holds, as a tree in the normal form of
trees.py.

A tree starts where the file's top level lands: Firefox puts it into the
Bookmarks Menu, Chromium (from a first run) onto the bookmark bar. Whatever
a browser holds anywhere else comes back in `elsewhere`, so that nothing
it put in an unexpected place goes unnoticed.

    IMPORTERS[name](bookmarks_html, work=None, timeout=IMPORT_TIMEOUT)

returns an Imported (browser_run.py) or raises ImportFailed.
"""

from chromium import import_chromium
from firefox import import_firefox

IMPORTERS = {"firefox": import_firefox, "chromium": import_chromium}
