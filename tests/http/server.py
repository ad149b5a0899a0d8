#!/usr/bin/env python3
"""A scripted HTTP server on loopback addresses, for the link check's tests
and benchmark. Python's standard library only.

    server.py --info FILE [--hosts N] [--delay MS] [--tls DIR] [--lifetime S]

It listens on 127.0.0.1 and, with --hosts N, on 127.0.0.2 ... 127.0.0.N as
well, each on a port the system picks (all of plain HTTP), and with --tls on
one more port of 127.0.0.1 with a certificate that it makes in DIR with
openssl (DIR/cert.pem, for 127.0.0.1 and localhost). Then it writes FILE,
lines of tab-separated fields: "host ADDRESS PORT" for each address, "tls
PORT", "closed PORT" (a port of 127.0.0.1 where nothing listens), "pid PID".

Every answer waits --delay milliseconds first. The path says what to do
(any host, any method unless said):

  /status/N            answers N, no body
  /redirect/N?to=LOC   answers N with "Location: LOC" (LOC as given: a
                       relative one stays relative); /redirect/N alone has
                       no Location
  /chain/K             301 to /chain/K-1, ... /chain/0 answers 200
  /loop/a, /loop/b     302 to each other
  /root-only/...       302 to "/"; "/" answers 200
  /once/N/ID           N (with "Retry-After: 1" for 429 and 503) the first
                       time for each ID, 200 after that
  /head/N              HEAD answers N, GET answers 200
  /stall               never answers (the connection stays open)
  /reset               resets the connection without an answer
  /endless             HEAD answers 405; GET answers 200 with a body that
                       never ends (bytes sent are counted)
  /headers             a status line and header lines that never end
  /garbage             bytes that are not HTTP
  /slash/NAME          301 to /slash/NAME/, which answers 200
  /_stats              writes the statistics to FILE.stats, then answers
                       200: lines of tab-separated fields, "requests METHOD
                       /path COUNT", "most_running ADDRESS COUNT" (the most
                       requests at once on that address), "endless_bytes N"
                       (body bytes sent by /endless), "user_agent TEXT"
  /_reset              forgets the statistics
  anything else        200 with a short body

It stops by itself after --lifetime seconds (default 600), or on SIGTERM.
"""

import argparse
import asyncio
import os
import signal
import socket
import ssl
import subprocess
import sys
import urllib.parse


class Stats:
    def __init__(self):
        self.reset()

    def reset(self):
        # What is running now still is.
        self.requests = {}
        self.running = getattr(self, "running", {})
        self.most_running = dict(self.running)
        self.endless_bytes = 0
        self.user_agents = set()

    def lines(self):
        out = [f"requests\t{k.replace(' ', chr(9), 1)}\t{v}" for k, v in sorted(self.requests.items())]
        out += [f"most_running\t{k}\t{v}" for k, v in sorted(self.most_running.items())]
        out.append(f"endless_bytes\t{self.endless_bytes}")
        out += [f"user_agent\t{u}" for u in sorted(self.user_agents)]
        return "".join(line + "\n" for line in out)


STATS = Stats()
ONCE_SEEN = set()
DELAY = 0.0
STATS_FILE = None


def response(status, headers=(), body=b""):
    lines = [f"HTTP/1.1 {status} Status {status}"]
    lines += [f"{k}: {v}" for k, v in headers]
    lines.append(f"Content-Length: {len(body)}")
    return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1") + body


async def endless_body(writer):
    writer.write(b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n")
    block = b"x" * 16384
    try:
        for _ in range(100000):  # 1.6 GB at most, far past any bound
            writer.write(block)
            await writer.drain()
            STATS.endless_bytes += len(block)
    except (ConnectionError, OSError):
        pass


async def endless_headers(writer):
    writer.write(b"HTTP/1.1 200 OK\r\n")
    try:
        for i in range(20000):  # 2.3 MB, far past any client's bound
            writer.write(b"X-Filler-%d: %s\r\n" % (i, b"y" * 100))
            await writer.drain()
    except (ConnectionError, OSError):
        pass


def reset(writer):
    sock = writer.get_extra_info("socket")
    if sock is not None:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
    writer.transport.abort()


async def until_closed(reader):
    """Waits for the client to close the connection."""
    try:
        while await reader.read(4096):
            pass
    except (ConnectionError, OSError):
        pass


async def answer(method, target, reader, writer, host):
    """Writes the answer; returns False when the connection must end."""
    parts = urllib.parse.urlsplit(target)
    path = parts.path
    query = urllib.parse.parse_qs(parts.query)
    seg = path.strip("/").split("/")
    if path == "/_stats":
        write_file(STATS_FILE, STATS.lines())
        writer.write(response(200))
        return True
    if path == "/_reset":
        STATS.reset()
        ONCE_SEEN.clear()
        writer.write(response(200))
        return True
    if DELAY:
        await asyncio.sleep(DELAY)
    if seg[0] == "status" and len(seg) == 2:
        writer.write(response(int(seg[1])))
    elif seg[0] == "redirect" and len(seg) == 2:
        headers = [("Location", query["to"][0])] if "to" in query else []
        writer.write(response(int(seg[1]), headers))
    elif seg[0] == "chain" and len(seg) == 2:
        k = int(seg[1])
        writer.write(response(200) if k == 0 else response(301, [("Location", f"/chain/{k - 1}")]))
    elif seg[0] == "loop" and len(seg) == 2:
        writer.write(response(302, [("Location", "/loop/b" if seg[1] == "a" else "/loop/a")]))
    elif seg[0] == "slash" and len(seg) == 2:
        writer.write(response(200) if path.endswith("/") else response(301, [("Location", path + "/")]))
    elif seg[0] == "root-only":
        writer.write(response(302, [("Location", "/")]))
    elif seg[0] == "once" and len(seg) == 3:
        key = (host, path)
        if key in ONCE_SEEN:
            writer.write(response(200))
        else:
            ONCE_SEEN.add(key)
            code = int(seg[1])
            headers = [("Retry-After", "1")] if code in (429, 503) else []
            writer.write(response(code, headers))
    elif seg[0] == "head" and len(seg) == 2:
        writer.write(response(int(seg[1]) if method == "HEAD" else 200))
    elif seg[0] == "exact":
        # Pages that exist only under the URL a browser sends: "café.html"
        # as "/exact/caf%C3%A9.html", "new page.html" as "new%20page.html".
        known = ("/exact/caf%C3%A9.html", "/exact/new%20page.html")
        writer.write(response(200 if path in known else 404))
    elif path == "/stall":
        await until_closed(reader)
        return False
    elif path == "/reset":
        reset(writer)
        return False
    elif path == "/endless":
        if method == "HEAD":
            writer.write(response(405))
            return True
        await endless_body(writer)
        return False
    elif path == "/headers":
        await endless_headers(writer)
        return False
    elif path == "/garbage":
        writer.write(b"\x00\x01 this is not HTTP at all \xff\r\n\r\n")
        await writer.drain()
        return False
    else:
        body = b"<html><body>page</body></html>\n"
        writer.write(response(200, [("Content-Type", "text/html")], b"" if method == "HEAD" else body))
    return True


async def serve(reader, writer):
    host = writer.get_extra_info("sockname")[0]
    try:
        while True:
            request = await reader.readuntil(b"\r\n\r\n")
            head = request.decode("latin-1").split("\r\n")
            method, target, _ = head[0].split(" ", 2)
            for line in head[1:]:
                if line.lower().startswith("user-agent:"):
                    STATS.user_agents.add(line.split(":", 1)[1].strip())
            if target.startswith("http://") or target.startswith("https://"):
                target = urllib.parse.urlsplit(target)._replace(scheme="", netloc="").geturl()
            if not target.startswith("/_"):
                key = f"{method} {urllib.parse.urlsplit(target).path}"
                STATS.requests[key] = STATS.requests.get(key, 0) + 1
            STATS.running[host] = STATS.running.get(host, 0) + 1
            STATS.most_running[host] = max(STATS.most_running.get(host, 0), STATS.running[host])
            try:
                keep = await answer(method, target, reader, writer, host)
                if keep:
                    await writer.drain()
            finally:
                STATS.running[host] -= 1
            if not keep:
                break
    except (asyncio.IncompleteReadError, asyncio.LimitOverrunError, ConnectionError,
            ValueError, OSError):
        pass
    finally:
        if not writer.transport.is_closing():
            writer.close()


def write_file(path, text):
    with open(path + ".tmp", "w") as f:
        f.write(text)
    os.replace(path + ".tmp", path)


def make_certificate(folder):
    os.makedirs(folder, exist_ok=True)
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
         "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
         "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context


async def main():
    global DELAY, STATS_FILE
    parser = argparse.ArgumentParser()
    parser.add_argument("--info", required=True)
    parser.add_argument("--hosts", type=int, default=1)
    parser.add_argument("--delay", type=float, default=0)
    parser.add_argument("--tls")
    parser.add_argument("--lifetime", type=float, default=600)
    args = parser.parse_args()
    DELAY = args.delay / 1000
    STATS_FILE = args.info + ".stats"
    if not 1 <= args.hosts <= 254:
        sys.exit("--hosts: 1 to 254")

    servers, hosts = [], {}
    for i in range(1, args.hosts + 1):
        address = f"127.0.0.{i}"
        server = await asyncio.start_server(serve, address, 0, backlog=512)
        servers.append(server)
        hosts[address] = server.sockets[0].getsockname()[1]
    tls_port = None
    if args.tls:
        server = await asyncio.start_server(serve, "127.0.0.1", 0, ssl=make_certificate(args.tls))
        servers.append(server)
        tls_port = server.sockets[0].getsockname()[1]
    with socket.socket() as s:  # a port that nothing listens on, once closed
        s.bind(("127.0.0.1", 0))
        closed = s.getsockname()[1]
    info = [f"host\t{a}\t{p}" for a, p in hosts.items()]
    info += [f"tls\t{tls_port or 0}", f"closed\t{closed}", f"pid\t{os.getpid()}"]
    write_file(args.info, "".join(line + "\n" for line in info))

    loop = asyncio.get_running_loop()
    stop = loop.create_future()
    # Whatever runs is simply dropped: a test server has nothing to save.
    loop.add_signal_handler(signal.SIGTERM, lambda: os._exit(0))

    try:
        await asyncio.wait_for(stop, args.lifetime)
    except asyncio.TimeoutError:
        pass
    for server in servers:
        server.close()


if __name__ == "__main__":
    asyncio.run(main())
