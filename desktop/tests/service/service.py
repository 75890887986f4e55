#!/usr/bin/python3
"""The maker's web service as the tests meet it: HTTPS on 127.0.0.1.

One program for every online test. It serves the API under /wp-json/dabo/v1/ from one route
table, ROUTES, that each online feature adds its routes to; unknown routes answer WordPress's
404 "rest_no_route". Beside the real listener it keeps two for the error paths: one with a
certificate no test trusts, and one that accepts connections and never answers.

    service.py start --dir DIR   make the certificates, start in the background, return once
                                 DIR/service.json names the ports (a running one is reused)
    service.py stop --dir DIR    stop the service of DIR
    service.py run --dir DIR     run in the foreground

DIR/service.json: {"pid", "port", "untrusted_port", "silent_port", "ca", "log"}. Every request
is appended to DIR/requests.jsonl as one JSON line (method, host, path, query, headers, body);
secrets (tokens, codes, authorisation headers) are logged only as "sha256:" and their hash.
The service ends by itself after an hour.
"""

import argparse
import base64
import fcntl
import hashlib
import http.server
import json
import os
import secrets
import signal
import socket
import socketserver
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse
import zlib
import struct

API = "/wp-json/dabo/v1/"
PRODUCTION_HOST = "api.brimlet.example"
TEST_HOST = "test.brimlet.example"
SHORT_HOST = "brimlet.example"
# A host outside the maker's: picture links and refused redirects go there.
OTHER_HOST = "plaatjes.example"
HOSTS = (PRODUCTION_HOST, TEST_HOST, SHORT_HOST, OTHER_HOST)
LIFETIME_S = 3600
# The code that every requested login mail "contains".
LOGIN_CODE = "123456"
SECRET_FIELDS = ("token", "code", "password")
SECRET_HEADERS = ("authorization", "cookie", "x-token")


# ---- State shared by all clients

class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.codes = {}   # e-mail -> code sent
        self.tokens = {}  # token -> e-mail


STATE = State()


def hashed(value):
    return "sha256:" + hashlib.sha256(str(value).encode("utf-8")).hexdigest()


def scrub(value):
    """The body as it may be logged: secret members replaced by their hash."""
    if isinstance(value, dict):
        return {k: (hashed(v) if k in SECRET_FIELDS else scrub(v)) for k, v in value.items()}
    if isinstance(value, list):
        return [scrub(v) for v in value]
    return value


# ---- Replies

class Reply:
    def __init__(self, status=200, body=None, content_type="application/json; charset=UTF-8",
                 raw=None, headers=None, delay=0.0, truncate=False, silent=False):
        self.status = status
        self.body = body
        self.content_type = content_type
        self.raw = raw
        self.headers = headers or {}
        self.delay = delay
        self.truncate = truncate
        self.silent = silent


def ok(**members):
    return Reply(200, dict(ok=True, **members))


def refused(status, message=None, **members):
    body = dict(ok=False, **members)
    if message is not None:
        body["message"] = message
    return Reply(status, body)


def no_route():
    return Reply(404, {"code": "rest_no_route",
                       "message": "No route was found matching the URL and request method.",
                       "data": {"status": 404}})


# ---- The account routes

def account_code(req):
    email = str(req.json.get("email", "")).strip()
    if "@" not in email:
        return refused(400, "Dat e-mailadres klopt niet.")
    if email.startswith("stil"):
        return refused(503)
    with STATE.lock:
        STATE.codes[email] = LOGIN_CODE
    return ok()


def account_login(req):
    email = str(req.json.get("email", "")).strip()
    code = str(req.json.get("code", "")).strip()
    local = email.split("@")[0]
    # Addresses whose name asks for a misbehaving reply.
    if local == "html500":
        return Reply(500, raw=b"<html><body>Internal Server Error</body></html>",
                     content_type="text/html")
    with STATE.lock:
        sent = STATE.codes.get(email)
    if sent is None or code != sent:
        return refused(403) if local != "melding" else refused(403, "  Die code is verlopen.  ")
    if local == "zondertoken":
        return ok()
    if local == "slechttoken":
        return ok(token="kort-token")
    token = secrets.token_hex(24)
    with STATE.lock:
        STATE.tokens[token] = email
    return ok(token=token, email=email)


def account_logout(req):
    with STATE.lock:
        STATE.tokens.pop(str(req.json.get("token", "")), None)
    return ok()


def account_delete(req):
    token = str(req.json.get("token", ""))
    with STATE.lock:
        email = STATE.tokens.pop(token, None)
    if email is None:
        return refused(403, "Onbekende login.")
    return ok()


# ---- Routes that play the error paths of the client

def png_bytes(width, height):
    raw = b"".join(b"\x00" + b"\x10\x20\x30\xff" * width for _ in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def q(req, name, default=None):
    return req.query.get(name, [default])[0]


def test_reply(req):
    """A reply as the query asks: status, body (JSON text) or none, an optional content type."""
    status = int(q(req, "status", "200"))
    body = q(req, "body")
    content_type = q(req, "type", "application/json; charset=UTF-8")
    raw = body.encode("utf-8") if body is not None else b""
    return Reply(status, raw=raw, content_type=content_type)


def test_big(req):
    size = int(q(req, "bytes", "0"))
    # A JSON text of exactly `size` bytes: a string of blanks between quotes.
    return Reply(200, raw=b'"' + b" " * max(0, size - 2) + b'"')


def test_array(req):
    n = int(q(req, "n", "0"))
    return Reply(200, raw=b'{"ok":true,"rows":[' + b",".join([b"1"] * n) + b"]}")


def test_deep(req):
    n = int(q(req, "n", "0"))
    return Reply(200, raw=b"[" * n + b"]" * n)


def test_slow(req):
    return Reply(200, {"ok": True, "slow": True}, delay=float(q(req, "seconds", "5")))


def test_truncated(req):
    return Reply(200, raw=b'{"ok":true,"text":"' + b"a" * 1000 + b'"}', truncate=True)


def test_redirect(req):
    to = q(req, "to", "/")
    status = int(q(req, "code", "302"))
    return Reply(status, raw=b"", headers={"Location": to})


def test_echo(req):
    """What the client sent, for checks of headers and bodies."""
    return ok(method=req.command, host=req.host, path=req.path_only,
              headers={k.lower(): v for k, v in req.headers.items()},
              body=req.text)


def test_only_on_test_host(req):
    if req.host != TEST_HOST:
        return no_route()
    return ok(host=req.host)


def test_audio(req):
    size = int(q(req, "bytes", "1000"))
    return Reply(200, raw=b"O" * size, content_type=q(req, "type", "audio/ogg"))


def test_image(req):
    kind = q(req, "kind", "png")
    if kind == "png":
        return Reply(200, raw=png_bytes(int(q(req, "w", "4")), int(q(req, "h", "3"))), content_type="image/png")
    if kind == "gif":
        return Reply(200, raw=b"GIF89a\x01\x00\x01\x00\x00\x00\x00;", content_type="image/gif")
    if kind == "big":
        return Reply(200, raw=b"\x89PNG" + b"\x00" * int(q(req, "bytes", "0")), content_type="image/png")
    return Reply(404, raw=b"")


def test_bytes(req):
    """A body of any size, for throughput checks."""
    return Reply(200, raw=b"x" * int(q(req, "bytes", "0")), content_type="application/octet-stream")


# ---- Lesson videos and speech

# The lesson-video document: entry i belongs to catalogue lesson i.
LESSON_VIDEOS = {"nl": ["dQw4w9WgXcQ", "https://www.youtube.com/watch?v=abcdefghijk", ""],
                 "en": ["en-only-id"]}


def lesson_videos(req):
    return Reply(200, LESSON_VIDEOS)


# The recording every spoken text gets, made when the service starts (see make_recording).
RECORDING = {"bytes": None}


def make_recording(folder):
    """A second of a 440 Hz tone as Ogg Opus, as the real voice service sends one."""
    wav, ogg = os.path.join(folder, "tts.wav"), os.path.join(folder, "tts.ogg")
    try:
        subprocess.run(["sox", "-n", "-r", "48000", "-c", "1", "-b", "16", wav, "synth", "1", "sine", "440",
                        "vol", "0.5"], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["opusenc", "--quiet", wav, ogg], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(ogg, "rb") as f:
            RECORDING["bytes"] = f.read()
    except (OSError, subprocess.CalledProcessError):
        RECORDING["bytes"] = None


def ai_tts(req):
    if not str(req.json.get("text", "")).strip():
        return refused(400, "Geen tekst.")
    if RECORDING["bytes"] is None:
        # Without sox and opusenc there is no recording to send.
        return refused(503)
    return Reply(200, raw=RECORDING["bytes"], content_type="audio/ogg")


# ---- Friend groups and the daily assignment

# The judgement every hand-in gets unless its task asks for another reply.
JUDGEMENT = {"max": 5, "stars": 4.25, "best": 4.25, "comment": "Wat een vrolijke kat!",
             "better": "De lucht is nu mooi blauw.", "badge": "",
             "tips": ["Geef de kat een schaduw.", "Maak de staart langer."],
             "learn": [{"tip": "Zet een glimlicht in het oog.", "demo": "shine", "x": 0.25},
                       {"tip": "Arceer de schaduw onder de kat.", "demo": "HATCH", "x": 0.5, "y": 0.8}]}


def daily_submit(req):
    task = str(req.json.get("task", ""))
    if "op-voor-vandaag" in task:
        return refused(429)
    if "te-druk" in task:
        return refused(429, "De leraar heeft het druk.")
    if "kale-uitslag" in task:
        return ok()
    return ok(**JUDGEMENT)


def daily_group(req):
    if "code" in req.json:
        code = str(req.json.get("code", ""))
        if code.upper().startswith("WEG"):
            return refused(200, "Die groep bestaat niet.")
        return ok(code=code.upper())
    title = str(req.json.get("title", ""))
    if not title:
        return refused(400)
    return ok(code="GRP%03d" % (zlib.crc32(title.encode("utf-8")) % 1000))


def group_join(req):
    return ok(code=str(req.json.get("code", "")),
              members=[{"name": str(req.json.get("name", "")), "me": True}])


def group_info(req):
    code = q(req, "code", "")
    if code.upper().startswith("ONBEKEND"):
        return refused(404)
    return ok(code=code, query=raw_query(req), members=[{"name": "Noor", "me": False}])


def raw_query(req):
    """The query as it came, blanks included (the request log keeps only the filled values)."""
    return urllib.parse.urlsplit(req.path).query


def daily_rank(req):
    return ok(query=raw_query(req), rows=[{"name": "Noor", "points": 12}, {"name": "Sem", "points": 7}])


def daily_gallery(req):
    group = q(req, "group", "")
    if group.startswith("GROOT"):
        # A picture of 50 MB in a row: far beyond what the client reads of a reply.
        return Reply(200, raw=b'{"ok":true,"rows":[{"name":"Groot","stars":3,"image":"' +
                     b"A" * (50 << 20) + b'"}]}')
    if group.startswith("KAPOT"):
        return ok(rows=[{"name": "Kapot", "stars": 2.5, "image": "geen*base64"}, "geen rij",
                        {"stars": 2, "image": base64.b64encode(b"geen plaatje").decode("ascii")}])
    if group.startswith("LEEG"):
        return ok()
    picture = base64.b64encode(png_bytes(6, 4)).decode("ascii")
    return ok(query=raw_query(req),
              rows=[{"name": "Noor", "stars": 3, "image": picture}, {"name": "Sem", "stars": -1}])


def group_leave(req):
    return ok()


def group_room(req):
    return ok()


# (method, path below the API base or an absolute path) -> handler
ROUTES = {
    ("POST", "account/code"): account_code,
    ("POST", "account/login"): account_login,
    ("POST", "account/logout"): account_logout,
    ("POST", "account/delete"): account_delete,
    ("GET", "test/reply"): test_reply,
    ("POST", "test/reply"): test_reply,
    ("GET", "test/big"): test_big,
    ("GET", "test/array"): test_array,
    ("GET", "test/deep"): test_deep,
    ("GET", "test/slow"): test_slow,
    ("GET", "test/truncated"): test_truncated,
    ("GET", "test/redirect"): test_redirect,
    ("POST", "test/redirect"): test_redirect,
    ("GET", "test/echo"): test_echo,
    ("POST", "test/echo"): test_echo,
    ("GET", "test/only-test-host"): test_only_on_test_host,
    ("POST", "test/audio"): test_audio,
    ("GET", "/plaatje"): test_image,
    ("GET", "/bytes"): test_bytes,
    ("GET", "/app/lesvideos.json"): lesson_videos,
    ("POST", "ai/tts"): ai_tts,
    ("POST", "daily/submit"): daily_submit,
    ("POST", "daily/group"): daily_group,
    ("POST", "group/join"): group_join,
    ("GET", "group/info"): group_info,
    ("GET", "daily/rank"): daily_rank,
    ("GET", "daily/gallery"): daily_gallery,
    ("POST", "group/leave"): group_leave,
    ("POST", "group/room"): group_room,
}


# ---- HTTP

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "BrimletTestService"

    def log_message(self, fmt, *args):
        pass

    def do_GET(self):
        self.handle_any()

    def do_POST(self):
        self.handle_any()

    def handle_any(self):
        parsed = urllib.parse.urlsplit(self.path)
        self.path_only = parsed.path
        self.query = urllib.parse.parse_qs(parsed.query)
        self.host = (self.headers.get("Host") or "").split(":")[0].lower()
        length = int(self.headers.get("Content-Length") or 0)
        raw = self.rfile.read(length) if length > 0 else b""
        self.text = raw.decode("utf-8", "replace")
        try:
            self.json = json.loads(self.text) if raw else {}
            if not isinstance(self.json, dict):
                self.json = {}
        except ValueError:
            self.json = {}
        self.record()
        if self.path_only.startswith(API):
            key = (self.command, self.path_only[len(API):])
        else:
            key = (self.command, self.path_only)
        handler = ROUTES.get(key)
        reply = handler(self) if handler else no_route()
        self.send(reply)

    def record(self):
        headers = {k: (hashed(v) if k.lower() in SECRET_HEADERS else v) for k, v in self.headers.items()}
        try:
            body = scrub(json.loads(self.text)) if self.text else None
        except ValueError:
            body = "<%d bytes>" % len(self.text)
        line = json.dumps({"time": time.time(), "method": self.command, "host": self.host,
                           "path": self.path_only,
                           "query": {k: v for k, v in self.query.items() if k not in SECRET_FIELDS},
                           "headers": headers, "body": body}, ensure_ascii=False)
        with LOG_LOCK:
            with open(LOG_PATH, "a", encoding="utf-8") as f:
                f.write(line + "\n")

    def send(self, reply):
        if reply.delay:
            time.sleep(reply.delay)
        if reply.raw is not None:
            data = reply.raw
        elif reply.body is not None:
            data = json.dumps(reply.body).encode("utf-8")
        else:
            data = b""
        self.send_response(reply.status)
        if reply.content_type:
            self.send_header("Content-Type", reply.content_type)
        for k, v in reply.headers.items():
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(data) + (100 if reply.truncate else 0)))
        if reply.truncate:
            self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(data)
        if reply.truncate:
            self.wfile.flush()
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


class TlsServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, context):
        super().__init__(("127.0.0.1", 0), Handler)
        self.context = context

    def get_request(self):
        sock, address = self.socket.accept()
        return sock, address

    def finish_request(self, request, client_address):
        # The handshake on the request's own thread, so a slow client blocks no one else.
        request.settimeout(30)
        # Headers and body go out in separate writes: without this, each reply waits for the
        # client's delayed acknowledgement.
        request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            tls = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        tls.settimeout(None)
        self.RequestHandlerClass(tls, client_address, self)


def silent_listener():
    """Accepts connections and never says a word."""
    sock = socket.socket()
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", 0))
    sock.listen(64)
    held = []

    def loop():
        while True:
            conn, _ = sock.accept()
            held.append(conn)
    threading.Thread(target=loop, daemon=True).start()
    return sock.getsockname()[1]


# ---- Certificates

def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates(folder):
    """A CA and a server certificate it signs, and a self-signed one that nobody trusts."""
    ca_key, ca = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.pem")
    key, csr, cert = (os.path.join(folder, n) for n in ("server.key", "server.csr", "server.pem"))
    bad_key, bad = os.path.join(folder, "untrusted.key"), os.path.join(folder, "untrusted.pem")
    ext = os.path.join(folder, "server.ext")
    names = ",".join(["DNS:" + h for h in HOSTS] + ["IP:127.0.0.1"])
    with open(ext, "w") as f:
        f.write("subjectAltName=%s\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\n" % names)
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", ca_key, "-out", ca, "-days", "2",
            "-subj", "/CN=Brimlet test CA", "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", csr, "-subj", "/CN=" + PRODUCTION_HOST)
    openssl("x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-out", cert,
            "-days", "2", "-extfile", ext)
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", bad_key, "-out", bad, "-days", "2",
            "-subj", "/CN=" + PRODUCTION_HOST, "-addext", "subjectAltName=" + names)
    return ca, (cert, key), (bad, bad_key)


def context_for(pair):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(*pair)
    return ctx


# ---- Running

LOG_LOCK = threading.Lock()
LOG_PATH = None


def run(folder):
    global LOG_PATH
    os.makedirs(folder, exist_ok=True)
    ca, good, bad = make_certificates(folder)
    make_recording(folder)
    LOG_PATH = os.path.join(folder, "requests.jsonl")
    open(LOG_PATH, "w").close()
    main = TlsServer(context_for(good))
    untrusted = TlsServer(context_for(bad))
    for server in (main, untrusted):
        threading.Thread(target=server.serve_forever, daemon=True).start()
    info = {"pid": os.getpid(), "port": main.server_address[1], "untrusted_port": untrusted.server_address[1],
            "silent_port": silent_listener(), "ca": ca, "log": LOG_PATH}
    temp = os.path.join(folder, "service.json.tmp")
    with open(temp, "w") as f:
        json.dump(info, f)
    os.replace(temp, os.path.join(folder, "service.json"))
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    time.sleep(LIFETIME_S)
    os._exit(0)


def recorded(folder):
    """The information of the service that DIR/service.json names, while its process lives."""
    try:
        with open(os.path.join(folder, "service.json")) as f:
            info = json.load(f)
        with open("/proc/%d/cmdline" % info["pid"], "rb") as f:
            if b"service.py" not in f.read():
                return None
        return info
    except (OSError, ValueError, KeyError, TypeError):
        return None


def running(folder):
    """The running service of DIR, once it takes connections (a busy machine may be slow)."""
    info = recorded(folder)
    if not info:
        return None
    for _ in range(10):
        try:
            with socket.create_connection(("127.0.0.1", info["port"]), timeout=3):
                return info
        except OSError:
            time.sleep(0.5)
    return None


def start(folder):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "service.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if recorded(folder):
            return 0 if running(folder) else 1
        try:
            os.remove(os.path.join(folder, "service.json"))
        except OSError:
            pass
        # A process of its own, in a session of its own, holding none of our files (the lock).
        subprocess.Popen([sys.executable, os.path.abspath(__file__), "run", "--dir", folder],
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         start_new_session=True, close_fds=True)
        for _ in range(1200):
            if running(folder):
                return 0
            time.sleep(0.1)
        print("service: did not start", file=sys.stderr)
        return 1


def stop(folder):
    info = recorded(folder)
    if info:
        try:
            os.kill(info["pid"], signal.SIGTERM)
        except OSError:
            pass
    try:
        os.remove(os.path.join(folder, "service.json"))
    except OSError:
        pass
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("command", choices=("start", "stop", "run"))
    parser.add_argument("--dir", required=True)
    args = parser.parse_args()
    folder = os.path.abspath(args.dir)
    if args.command == "start":
        return start(folder)
    if args.command == "stop":
        return stop(folder)
    run(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
