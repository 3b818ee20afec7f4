#!/usr/bin/env python3
"""Local HTTPS server for the HTTP client's tests.

Routes (the first path segment picks the behaviour; later segments are free,
so each test can put a tag of its own in the path):
  /file/<size>/...          200, Content-Length, Last-Modified, ETag, pattern
                            body; "Range: bytes=N-" with a matching If-Range
  /cutrange/<size>/...      as /file, but a full answer stops half-way
  /nolm/<size>/...          as /file, no Last-Modified
  /nolen/<size>/...         no Content-Length: body until the connection closes
  /chunked/<size>/...       chunked body (several chunks)
  /brokenchunk/<size>/...   chunked body that stops half-way, connection closed
  /short/<size>/...         Content-Length <size>, half the body, connection closed
  /huge/...                 Content-Length 3000000000 (HEAD)
  /status/<code>/...        that status
  /redirect/<code>/<n>/<rest>  <n> redirects with <code>, then to /<rest>
  /to/<code>?u=<target>     one redirect with <code> to <target> as given
  /plain/<code>/<rest>      one redirect with <code> to /<rest> on the plain
                            "http" listener
  /plainget/<code>/<rest>   HEAD: as /<rest>; GET: as /plain/<code>/<rest>
  /loop/<n>/...             302 to /loop/<n+1>/... for ever
  /setcookie/<rest>         sets cookie sid and redirects to /<rest>
  /needcookie/<size>/...    as /file when the cookie sid came back, else 403
  /stall/<seconds>          reads the request, answers nothing
  /stallbody/<seconds>/<size>  headers and 10 bytes, then silence
  /static/<name>            the file <dir>/static/<name> (404 when missing),
                            byte ranges as /file
  /staticcut/<name>         as /static, but a full answer stops half-way
  /staticchunked/<name>     the file chunked, no Content-Length (HEAD too)
  /release/<name>           302 to /asset/<id>?X-Amz-...&X-Amz-Signature=<sig>&
                            response-content-disposition=...: a signed storage
                            address whose path holds no file name
  /asset/<id>?...           the static file <id> stands for, when the query
                            carries its signature (else 403)
  /tokened/<name>?token=<hex>&expires=<n>
                            the static file <name> when the token is its
                            UTF-8 bytes in hex (else 403)
  /dl?file=<name>           the static file <name>, as a download script
  /_log?match=<text>        one line per request whose path holds <text>:
                            method, path, the Accept, User-Agent, Cookie
                            headers, then the listener's name, tab-separated
Body byte i is PATTERN[i % 2**20] (see pattern()).
"""
import argparse
import hashlib
import http.server
import os
import socket
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse

LAST_MODIFIED = "Tue, 15 Nov 1994 08:12:31 GMT"
BLOCK = 1 << 20


def pattern():
    return bytes((((j ^ (j >> 7) ^ (j >> 15)) * 31 + 7) & 255) for j in range(BLOCK))


PATTERN = pattern()
LOG = []
STATIC_DIR = ""
LOG_LOCK = threading.Lock()
PLAIN_PORT = 0


def signature(kind, text):
    """What the hosting routes take for a valid signature or token of text."""
    return hashlib.sha256((kind + ":" + text).encode("utf-8")).hexdigest()[:32]


def body_slice(start, end):
    """Pattern bytes [start, end) as a sequence of memoryviews."""
    view = memoryview(PATTERN)
    pos = start
    while pos < end:
        off = pos % BLOCK
        n = min(BLOCK - off, end - pos)
        yield view[off:off + n]
        pos += n


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def do_HEAD(self):
        self.route(head=True)

    def do_GET(self):
        self.route(head=False)

    def send(self, code, headers, close=False):
        self.send_response(code)
        for k, v in headers:
            self.send_header(k, v)
        if close:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()

    def write_body(self, start, end):
        for part in body_slice(start, end):
            self.wfile.write(part)

    def route(self, head):
        url = urllib.parse.urlsplit(self.path)
        seg = url.path.split("/")[1:]
        with LOG_LOCK:
            LOG.append("\t".join([self.command, self.path, self.headers.get("Accept", ""),
                                  self.headers.get("User-Agent", ""), self.headers.get("Cookie", ""),
                                  self.server.name]))
        try:
            self.dispatch(seg, url, head)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True

    def dispatch(self, seg, url, head):
        kind = seg[0] if seg else ""
        getattr(self, "r_" + kind.lstrip("_"), self.r_notfound)(seg, url, head)

    def r_notfound(self, seg, url, head):
        self.send(404, [("Content-Length", "0")])

    def ranged(self, size, etag, head, write, last_modified=True, cut_full=False):
        """Answers with bytes [first, size) written by write(first, end). Byte
        ranges "bytes=N-" are served when If-Range names the ETag; cut_full
        stops a full answer half-way (a range answer is whole)."""
        headers = [("Content-Type", "application/zip"), ("Accept-Ranges", "bytes"), ("ETag", etag)]
        if last_modified:
            headers.append(("Last-Modified", LAST_MODIFIED))
        rng = self.headers.get("Range", "")
        first = 0
        if rng.startswith("bytes=") and rng.endswith("-") and self.headers.get("If-Range") == etag:
            first = int(rng[6:-1])
            headers += [("Content-Range", "bytes %d-%d/%d" % (first, size - 1, size))]
        cut = cut_full and first == 0
        self.send(206 if first else 200, headers + [("Content-Length", str(size - first))], close=cut)
        if not head:
            write(first, size // 2 if cut else size)
            self.wfile.flush()

    def file(self, size, head, last_modified=True, cut_full=False):
        self.ranged(size, '"v1-%d"' % size, head, self.write_body, last_modified, cut_full)

    def r_file(self, seg, url, head):
        self.file(int(seg[1]), head)

    def r_cutrange(self, seg, url, head):
        self.file(int(seg[1]), head, cut_full=True)

    def r_nolm(self, seg, url, head):
        self.file(int(seg[1]), head, last_modified=False)

    def r_nolen(self, seg, url, head):
        self.send(200, [("Last-Modified", LAST_MODIFIED)], close=True)
        if not head:
            self.write_body(0, int(seg[1]))

    def chunks(self, size, stop):
        self.send(200, [("Transfer-Encoding", "chunked")], close=stop < size)
        pos, n = 0, 1000
        while pos < min(size, stop):
            piece = b"".join(body_slice(pos, min(pos + n, size)))
            self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
            pos += len(piece)
            n = n * 3 % 70000 + 1
        if stop >= size:
            self.wfile.write(b"0\r\n\r\n")
        else:
            self.wfile.write(b"%x\r\n" % 5000 + b"abc")  # announced, never finished
            self.wfile.flush()

    def r_chunked(self, seg, url, head):
        if head:
            self.send(200, [("Transfer-Encoding", "chunked")])
            return
        size = int(seg[1])
        self.chunks(size, size)

    def r_brokenchunk(self, seg, url, head):
        size = int(seg[1])
        self.chunks(size, size // 2)

    def r_short(self, seg, url, head):
        size = int(seg[1])
        self.send(200, [("Content-Length", str(size))], close=True)
        if not head:
            self.write_body(0, size // 2)
            self.wfile.flush()

    def r_huge(self, seg, url, head):
        self.send(200, [("Content-Length", "3000000000"), ("Last-Modified", LAST_MODIFIED)], close=not head)
        if not head:
            self.write_body(0, 3000000000)

    def r_status(self, seg, url, head):
        self.send(int(seg[1]), [("Content-Length", "4")])
        if not head:
            self.wfile.write(b"nope")

    def r_redirect(self, seg, url, head):
        code, n = int(seg[1]), int(seg[2])
        rest = "/".join(seg[3:])
        target = "/redirect/%d/%d/%s" % (code, n - 1, rest) if n > 1 else "/" + rest
        self.send(code, [("Location", target), ("Content-Length", "0")])

    def r_to(self, seg, url, head):
        target = urllib.parse.parse_qs(url.query)["u"][0]
        self.send(int(seg[1]), [("Location", target), ("Content-Length", "0")])

    def r_loop(self, seg, url, head):
        rest = "/".join(seg[2:])
        self.send(302, [("Location", "/loop/%d/%s" % (int(seg[1]) + 1, rest)), ("Content-Length", "0")])

    def r_plain(self, seg, url, head):
        target = "http://localhost:%d/%s" % (PLAIN_PORT, "/".join(seg[2:]))
        self.send(int(seg[1]), [("Location", target), ("Content-Length", "0")])

    def r_plainget(self, seg, url, head):
        if head:
            self.dispatch(seg[2:], url, head)
        else:
            self.r_plain(seg, url, head)

    def r_setcookie(self, seg, url, head):
        self.send(302, [("Set-Cookie", "sid=s3cr3t; Path=/"), ("Set-Cookie", "other=1; Path=/elsewhere"),
                        ("Location", "/" + "/".join(seg[1:])), ("Content-Length", "0")])

    def r_needcookie(self, seg, url, head):
        if "sid=s3cr3t" in self.headers.get("Cookie", ""):
            self.file(int(seg[1]), head)
        else:
            self.send(403, [("Content-Length", "0")])

    def static_path(self, seg):
        """The file that /<route>/<name> names, or None."""
        name = urllib.parse.unquote("/".join(seg[1:]))
        path = os.path.join(STATIC_DIR, name)
        if not name or ".." in name.split("/") or not os.path.isfile(path):
            return None
        return path

    def static_file(self, seg, head, cut=False):
        path = self.static_path(seg)
        if path is None:
            self.r_notfound(seg, None, head)
            return
        size = os.path.getsize(path)

        def write(first, end):
            with open(path, "rb") as f:
                f.seek(first)
                left = end - first
                while left > 0:
                    piece = f.read(min(left, BLOCK))
                    if not piece:
                        break
                    self.wfile.write(piece)
                    left -= len(piece)

        self.ranged(size, '"s%d-%d"' % (size, os.stat(path).st_mtime_ns), head, write, cut_full=cut)

    def r_static(self, seg, url, head):
        self.static_file(seg, head)

    # Releases as publishers host them: the file named by a query or an ID,
    # and the address good only with its query, so that a request that
    # dropped the query fails.
    def r_release(self, seg, url, head):
        name = urllib.parse.unquote("/".join(seg[1:]))
        asset = name.encode("utf-8").hex()
        query = urllib.parse.urlencode([
            ("X-Amz-Algorithm", "AWS4-HMAC-SHA256"), ("X-Amz-Expires", "300"),
            ("X-Amz-Signature", signature("asset", asset)),
            ("response-content-disposition", "attachment; filename=" + name)])
        self.send(302, [("Location", "/asset/%s?%s" % (asset, query)), ("Content-Length", "0")])

    def r_asset(self, seg, url, head):
        asset = seg[1] if len(seg) > 1 else ""
        if urllib.parse.parse_qs(url.query).get("X-Amz-Signature") != [signature("asset", asset)]:
            self.send(403, [("Content-Length", "0")])
            return
        self.static_file(["static", urllib.parse.quote(bytes.fromhex(asset).decode("utf-8"))], head)

    def r_tokened(self, seg, url, head):
        name = urllib.parse.unquote("/".join(seg[1:]))
        if urllib.parse.parse_qs(url.query).get("token") != [name.encode("utf-8").hex()]:
            self.send(403, [("Content-Length", "0")])
            return
        self.static_file(seg, head)

    def r_dl(self, seg, url, head):
        name = urllib.parse.parse_qs(url.query).get("file", [""])[0]
        self.static_file(["static", urllib.parse.quote(name)], head)

    def r_staticcut(self, seg, url, head):
        self.static_file(seg, head, cut=True)

    def r_staticchunked(self, seg, url, head):
        path = self.static_path(seg)
        if path is None:
            self.r_notfound(seg, None, head)
            return
        self.send(200, [("Content-Type", "application/zip"), ("Last-Modified", LAST_MODIFIED),
                        ("Transfer-Encoding", "chunked")])
        if head:
            return
        with open(path, "rb") as f:
            while True:
                piece = f.read(65536)
                if not piece:
                    break
                self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
        self.wfile.write(b"0\r\n\r\n")
        self.wfile.flush()

    def r_stall(self, seg, url, head):
        time.sleep(float(seg[1]))
        self.close_connection = True

    def r_stallbody(self, seg, url, head):
        self.send(200, [("Content-Length", seg[2])], close=True)
        self.write_body(0, 10)
        self.wfile.flush()
        time.sleep(float(seg[1]))

    def r_log(self, seg, url, head):
        match = urllib.parse.parse_qs(url.query).get("match", [""])[0]
        with LOG_LOCK:
            lines = [l for l in LOG if match in l.split("\t")[1] and not l.split("\t")[1].startswith("/_log")]
        data = ("\n".join(lines) + "\n").encode("utf-8")
        self.send(200, [("Content-Length", str(len(data)))])
        if not head:
            self.wfile.write(data)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, name, context, port=0):
        super().__init__(("127.0.0.1", port), Handler)
        self.name = name
        self.context = context

    def get_request(self):
        sock, addr = self.socket.accept()
        if self.context is None:
            return sock, addr
        sock.settimeout(60)
        # The handshake happens in the request's own thread, on its first read.
        return self.context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False), addr

    def handle_error(self, request, client_address):
        pass


def tls_context(cert, key, old_only=False):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(cert, key)
    if old_only:
        ctx.set_ciphers("DEFAULT:@SECLEVEL=0")
        ctx.minimum_version = ssl.TLSVersion.TLSv1
        ctx.maximum_version = ssl.TLSVersion.TLSv1_1
    return ctx


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dir", required=True, help="folder with server.pem/key, selfsigned.pem/key; gets ports.txt")
    ap.add_argument("--https-port", type=int, default=0,
                    help="port of the https listener, so that an address can be fixed before the server runs; "
                         "0 (default): a free one")
    args = ap.parse_args()
    d = args.dir
    global STATIC_DIR
    STATIC_DIR = os.path.join(d, "static")
    os.makedirs(STATIC_DIR, exist_ok=True)
    servers = {
        "https": Server("https", tls_context(os.path.join(d, "server.pem"), os.path.join(d, "server.key")),
                        args.https_port),
        "selfsigned": Server("selfsigned",
                             tls_context(os.path.join(d, "selfsigned.pem"), os.path.join(d, "selfsigned.key"))),
        "tls11": Server("tls11",
                        tls_context(os.path.join(d, "server.pem"), os.path.join(d, "server.key"), old_only=True)),
        "http": Server("http", None),
    }
    global PLAIN_PORT
    PLAIN_PORT = servers["http"].server_address[1]
    for s in servers.values():
        threading.Thread(target=s.serve_forever, daemon=True).start()
    tmp = os.path.join(d, "ports.txt.tmp")
    with open(tmp, "w") as f:
        for name, s in servers.items():
            f.write("%s %d\n" % (name, s.server_address[1]))
    os.replace(tmp, os.path.join(d, "ports.txt"))
    threading.Event().wait()


if __name__ == "__main__":
    main()
