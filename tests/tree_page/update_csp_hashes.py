#!/usr/bin/env python3
"""Puts the SHA-256 of the tree page's style and script into the page's
Content-Security-Policy (kStyleHash and kScriptHash in
favorites/tree_page.cpp), after either has changed. Prints what it did.

    tests/tree_page/update_csp_hashes.py
"""

import base64
import hashlib
import pathlib
import re
import sys

SOURCE = pathlib.Path(__file__).resolve().parents[2] / "favorites" / "tree_page.cpp"


def csp_hash(text):
    digest = hashlib.sha256(text.encode("utf-8")).digest()
    return "sha256-" + base64.b64encode(digest).decode("ascii")


def main():
    source = SOURCE.read_text(encoding="utf-8")
    for tag, constant in (("css", "kStyleHash"), ("js", "kScriptHash")):
        body = re.search(r'R"%s\((.*?)\)%s"' % (tag, tag), source, re.S)
        if not body:
            sys.exit(f"update_csp_hashes: no R\"{tag}(...){tag}\" in {SOURCE}")
        wanted = csp_hash(body.group(1))
        source, n = re.subn(
            r'(constexpr std::string_view %s = ")[^"]*(")' % constant,
            lambda m: m.group(1) + wanted + m.group(2), source)
        if n != 1:
            sys.exit(f"update_csp_hashes: no {constant} in {SOURCE}")
        print(f"{constant} = {wanted}")
    SOURCE.write_text(source, encoding="utf-8")


if __name__ == "__main__":
    main()
