"""The form in which Firefox and Chromium store a bookmark's URL."""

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
