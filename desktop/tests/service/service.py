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

DIR/service.json: {"pid", "port", "untrusted_port", "silent_port", "ca", "log", "room_port",
"room_log"}; the room relay (WSS) is described at its block below. Every request
is appended to DIR/requests.jsonl as one JSON line (method, host, path, query, headers, body);
secrets (tokens, codes, authorisation headers) are logged only as "sha256:" and their hash.
The service ends by itself after an hour in which no request and no room frame came.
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
# A service left behind ends after this long without a request or a room frame. Counted from
# the last one, not from the start: a whole suite on a busy two-core machine can take longer.
LIFETIME_S = 3600
LAST_ACTIVITY = [time.monotonic()]


def active():
    LAST_ACTIVITY[0] = time.monotonic()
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
                 raw=None, headers=None, delay=0.0, truncate=False, silent=False, stall=0.0):
        self.status = status
        self.body = body
        self.content_type = content_type
        self.raw = raw
        self.headers = headers or {}
        self.delay = delay
        self.truncate = truncate
        self.silent = silent
        self.stall = stall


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
        # The cloud sync names the device a change came from.
        SYNC.devices[str(req.json.get("install", ""))] = str(req.json.get("device_name", ""))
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


def test_stalled(req):
    """Headers promising 1000 bytes, a few of them, and then nothing until the client gives up."""
    return Reply(200, raw=b'{"ok":', stall=float(q(req, "seconds", "30")))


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


# ---- The teacher's AI
#
# Every ai/* route checks the envelope ("install", "nonce", "ts") and answers as the real
# service does; the words of the request choose the replies the tests need: "lang" a long
# answer, "kapot" a malformed body, "groot" an SVG over the client's bound, "enorm" a 50 MB
# one, "punten" a million points, "zwaar" a small SVG of a hundred circles with lines 400 wide
# (hours of drawing at print size), "stappen" a thousand lesson steps, "quotum" 429,
# "bericht" a refusal with a message, "fout" a 503 without one.

AI_SVG = ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">'
          '<circle cx="50" cy="50" r="30" fill="none" stroke="#000"/></svg>')


def ai_envelope_ok(req):
    j = req.json
    return (isinstance(j.get("install"), str) and j["install"] != "" and isinstance(j.get("nonce"), str)
            and len(j["nonce"]) == 24 and isinstance(j.get("ts"), int))


def ai_special(word):
    """The reply a test word asks for, or None for the ordinary one."""
    word = str(word)
    if "kapot" in word:
        return Reply(200, raw=b'{"ok":true,"text":"half')
    if "quotum" in word:
        return Reply(429, raw=b"", content_type=None)
    if "bericht" in word:
        return refused(400, "De leraar heeft even pauze.")
    if "fout" in word:
        return Reply(503, raw=b"<html>bezet</html>", content_type="text/html")
    if "enorm" in word:
        return Reply(200, raw=b'{"ok":true,"svg":"' + b"<g/>" * (50 * 1024 * 1024 // 4) + b'"}')
    return None


def ai_points_path(n):
    return "M0 0 " + " ".join("L%d %d" % (i % 1000, (i * 7) % 1000) for i in range(n))


def ai_reply(req, word, ordinary):
    if not ai_envelope_ok(req):
        return refused(400, "Ongeldige aanvraag.")
    special = ai_special(word)
    return special if special is not None else ordinary()


def ai_teacher(req):
    q_ = str(req.json.get("question", ""))
    return ai_reply(req, q_, lambda: ok(text=("Wat een mooie tekening! " * 500) if "lang" in q_
                                        else "Probeer eens schaduw onder de boom."))


def ai_heavy_svg():
    circles = "".join('<circle cx="%d" cy="%d" r="60" fill="none" stroke="black" stroke-width="400"/>'
                      % (100 + (i * 37) % 800, 100 + (i * 53) % 800) for i in range(100))
    return '<svg viewBox="0 0 1000 1000">' + circles + "</svg>"


def ai_coloring(req):
    prompt = str(req.json.get("prompt", ""))

    def ordinary():
        if "zwaar" in prompt:
            return ok(svg=ai_heavy_svg(), id="kp-zwaar")
        if "groot" in prompt:
            return ok(svg="<svg>" + "<g/>" * (3 * 1024 * 1024 // 4) + "</svg>", id="kp-groot")
        if "punten" in prompt:
            return ok(svg='<svg><path d="' + ai_points_path(1000000) + '"/></svg>', id="kp-punten")
        return ok(svg=AI_SVG, id="kp-1", credit={"draw": 3})
    return ai_reply(req, prompt, ordinary)


def ai_lesson(req):
    subject = str(req.json.get("subject", ""))

    def ordinary():
        step = {"title": "Stap", "text": "Teken een cirkel.", "paths": ["M100 100 L900 900"]}
        if "stappen" in subject:
            return ok(title="Veel", steps=[step] * 1000)
        if "punten" in subject:
            return ok(title="Punten", steps=[{"paths": [ai_points_path(500000)]}, step])
        return ok(title="Een " + subject, intro="We beginnen.", steps=[step, step])
    return ai_reply(req, subject, ordinary)


def ai_watch(req):
    return ai_reply(req, req.json.get("context", ""), lambda: ok(text="  Mooi kleurgebruik!  "))


AI_JURY = {"lock": threading.Condition(), "running": {}, "most": {}, "last": {}}
# How long a judgement waits after the last one of its task arrived before it gives up on a
# batch of four: the client starts a batch's requests together, so only a machine too busy to
# run it for this long spreads them further.
AI_JURY_QUIET = 5.0


def ai_judge(req):
    """A drawing whose bytes start with "pts:" gets those points (JSON), "nocomment" leaves the
    comment out, "down" fails; the comment tells how many judgements of the task ran at once."""
    import base64
    task = str(req.json.get("task", req.json.get("subject", "")))
    try:
        drawing = base64.b64decode(str(req.json.get("drawing", "")), validate=True)
    except ValueError:
        return refused(400, "Geen tekening.")
    with AI_JURY["lock"]:
        AI_JURY["running"][task] = AI_JURY["running"].get(task, 0) + 1
        AI_JURY["most"][task] = max(AI_JURY["most"].get(task, 0), AI_JURY["running"][task])
        AI_JURY["last"][task] = time.monotonic()
        AI_JURY["lock"].notify_all()
        # Holds a judgement until four of its task run at once, or until no other one of its
        # task came for a while, so that on a busy machine a batch still overlaps and the count
        # tells the batch's size.
        while AI_JURY["running"][task] < 4:
            left = AI_JURY["last"][task] + AI_JURY_QUIET - time.monotonic()
            if left <= 0:
                break
            AI_JURY["lock"].wait(timeout=left)
    time.sleep(0.1)
    with AI_JURY["lock"]:
        most = AI_JURY["most"][task]
        AI_JURY["running"][task] -= 1
    if not ai_envelope_ok(req):
        return refused(400, "Ongeldige aanvraag.")
    if drawing.startswith(b"down"):
        return Reply(503, raw=b"", content_type=None)
    body = {"ok": True, "points": 6, "comment": "tegelijk %d" % most}
    if drawing.startswith(b"pts:"):
        body["points"] = json.loads(drawing[4:].decode("ascii"))
    if b"nocomment" in drawing:
        del body["comment"]
    return Reply(200, body)


def ai_score(req):
    return ai_reply(req, "", lambda: ok())


def ai_report(req):
    return ai_reply(req, req.json.get("note", ""), lambda: ok())


# ---- Cloud sync
#
# Each account has its drawings (id -> revision, manifest, deleted flag, device) and a change
# feed numbered from 1. File contents are kept by their SHA-256, for all accounts together, so
# whatever one device uploaded another can fetch. Accounts whose address starts with
# "nietingesteld" have no cloud storage set up; those starting with "vol" have a full cloud;
# those starting with "kapot" get fetch replies whose contents do not match their hashes;
# those starting with "steeds" get a change feed that always says "more" without moving its
# cursor, those starting with "altijd" one that moves it by one each time; those starting with
# "overvol" get 50,000 new drawings on every page, the cursor one further and always "more";
# those starting with "groot" an honest feed of 20,000 drawings deleted elsewhere, read in the
# pages asked for.

SYNC_QUOTA = 1 << 30


class SyncAccount:
    def __init__(self):
        self.docs = {}     # id -> {"rev", "manifest", "deleted", "device", "updated"}
        self.changes = []  # (seq, change object)
        self.seq = 0
        self.handoffs = {}  # id -> the last hand-over copy, as in docs


class SyncStore:
    def __init__(self):
        self.blobs = {}    # hash -> bytes
        self.partial = {}  # hash -> bytearray of a chunked upload in progress
        self.accounts = {}
        self.devices = {}  # install id -> device name given at login


SYNC = SyncStore()


def sync_account(req):
    """The account of the request's login token (body or Bearer header), or None."""
    token = req.json.get("token") if isinstance(req.json, dict) else None
    auth = req.headers.get("Authorization") or ""
    if not token and auth.startswith("Bearer "):
        token = auth[len("Bearer "):]
    with STATE.lock:
        email = STATE.tokens.get(str(token or ""))
    if email is None:
        return None, None
    with STATE.lock:
        return email, SYNC.accounts.setdefault(email, SyncAccount())


def sync_denied():
    return Reply(401, {"ok": False, "error": "token"})


def sync_used(account):
    hashes = {}
    for doc in account.docs.values():
        if not doc["deleted"]:
            for entry in doc["manifest"]["files"].values():
                hashes[entry[0]] = entry[1]
    return sum(hashes.values())


def sync_record(account, doc_id, install):
    account.seq += 1
    doc = account.docs[doc_id]
    change = {"doc": doc_id, "rev": doc["rev"], "deleted": doc["deleted"], "device": doc["device"],
              "updated": doc["updated"]}
    if not doc["deleted"]:
        change["manifest"] = doc["manifest"]
    account.changes.append((account.seq, change))


def sync_info(req):
    email, account = sync_account(req)
    if account is None:
        return sync_denied()
    if email.startswith("nietingesteld"):
        return ok(configured=False)
    with STATE.lock:
        live = sum(1 for d in account.docs.values() if not d["deleted"])
        return ok(used=sync_used(account), quota=SYNC_QUOTA, drawings=live, configured=True)


def sync_changes(req):
    email, account = sync_account(req)
    if account is None:
        return sync_denied()
    since = req.json.get("since", 0)
    if email.startswith("steeds"):
        # Hostile: always more, the cursor never moves.
        return ok(changes=[], cursor=0, more=True)
    if email.startswith("altijd"):
        # Hostile: always more, the cursor one further each time.
        return ok(changes=[], cursor=int(since) + 1, more=True)
    limit = max(1, min(int(req.json.get("limit", 100)), 1000))
    if email.startswith("overvol"):
        # Hostile: far more than asked on every page.
        manifest = {"name": "Ruis", "modified": 1, "files": {"document.json": ["0" * 64, 2]}}
        changes = [{"doc": "ruis%d-%d.dabo" % (since, i), "rev": 1, "deleted": False, "device": "X",
                    "updated": 1, "manifest": manifest} for i in range(50000)]
        return ok(changes=changes, cursor=int(since) + 1, more=True)
    if email.startswith("groot"):
        total, start = 20000, max(0, int(since))
        seqs = range(start + 1, min(total, start + limit) + 1)
        changes = [{"doc": "weg%d.dabo" % seq, "rev": 2, "deleted": True, "device": "X", "updated": 1}
                   for seq in seqs]
        return ok(changes=changes, cursor=start + len(seqs), more=start + len(seqs) < total)
    with STATE.lock:
        newer = [(seq, c) for seq, c in account.changes if seq > since]
        page = newer[:limit]
        cursor = page[-1][0] if page else max(since, 0)
        return ok(changes=[c for _, c in page], cursor=cursor, more=len(newer) > limit)


def sync_have(req):
    email, account = sync_account(req)
    if account is None:
        return sync_denied()
    if email.startswith("vol"):
        return refused(507, "Je cloudopslag is vol.", error="vol")
    hashes = [h for h in req.json.get("hashes", []) if isinstance(h, str)]
    with STATE.lock:
        return ok(missing=[h for h in hashes if h not in SYNC.blobs])


def sync_blob(req):
    email, account = sync_account(req)
    if account is None:
        return sync_denied()
    digest, size, offset = q(req, "hash", ""), int(q(req, "size", "0")), int(q(req, "offset", "0"))
    with STATE.lock:
        if digest in SYNC.blobs:
            return ok(received=size, done=True)
        part = SYNC.partial.setdefault(digest, bytearray())
        if offset != len(part):
            return Reply(409, {"ok": False, "received": len(part)})
        part.extend(req.raw)
        if len(part) < size:
            return ok(received=len(part), done=False)
        del SYNC.partial[digest]
        if len(part) != size or hashlib.sha256(part).hexdigest() != digest:
            return refused(400, "Dat stuk klopt niet.")
        SYNC.blobs[digest] = bytes(part)
        return ok(received=size, done=True)


def sync_pack(req):
    email, account = sync_account(req)
    if account is None:
        return sync_denied()
    data, at, found = req.raw, 0, {}
    while at < len(data):
        if len(data) - at < 36:
            return refused(400, "Kapot pakket.")
        digest = data[at:at + 32].hex()
        length = struct.unpack(">I", data[at + 32:at + 36])[0]
        content = data[at + 36:at + 36 + length]
        if len(content) != length or hashlib.sha256(content).hexdigest() != digest:
            return refused(400, "Kapot pakket.")
        found[digest] = content
        at += 36 + length
    with STATE.lock:
        SYNC.blobs.update(found)
    return ok()


def sync_commit(req):
    email, account = sync_account(req)
    if account is None:
        return sync_denied()
    doc_id, base, manifest = req.json.get("doc"), req.json.get("base"), req.json.get("manifest")
    if not isinstance(doc_id, str) or not isinstance(manifest, dict) or not isinstance(base, int):
        return refused(400, "Onvolledig.")
    with STATE.lock:
        lacking = [e[0] for e in manifest.get("files", {}).values() if e[0] not in SYNC.blobs]
        if lacking:
            return refused(400, "Er ontbreken stukken.", missing=lacking)
        # A hand-over copy is kept apart from the synchronised drawings and replaces the last one.
        handoff = bool(req.json.get("handoff"))
        store = account.handoffs if handoff else account.docs
        current = store.get(doc_id)
        if not handoff and (current["rev"] if current else 0) != base:
            return Reply(409, {"ok": False, "error": "conflict", "rev": current["rev"] if current else 0})
        rev = (current["rev"] if current else 0) + 1
        store[doc_id] = {"rev": rev, "manifest": manifest, "deleted": False,
                         "device": SYNC.devices.get(str(req.json.get("install", "")), ""),
                         "updated": int(time.time() * 1000)}
        if not handoff:
            sync_record(account, doc_id, req.json.get("install"))
        return ok(rev=rev)


def sync_delete(req):
    email, account = sync_account(req)
    if account is None:
        return sync_denied()
    doc_id, base = req.json.get("doc"), req.json.get("base")
    with STATE.lock:
        current = account.docs.get(doc_id)
        if current is None or current["deleted"]:
            return ok()
        if current["rev"] != base:
            return Reply(409, {"ok": False, "error": "conflict"})
        current.update(rev=base + 1, deleted=True, updated=int(time.time() * 1000),
                       device=SYNC.devices.get(str(req.json.get("install", "")), ""))
        sync_record(account, doc_id, req.json.get("install"))
        return ok()


def sync_fetch(req):
    email, account = sync_account(req)
    if account is None:
        return sync_denied()
    out = bytearray()
    with STATE.lock:
        for digest in req.json.get("hashes", []):
            content = SYNC.blobs.get(digest) if isinstance(digest, str) else None
            if content is not None:
                if email.startswith("kapot"):
                    content = b"?" + content[1:] if content else b"?"
                out += bytes.fromhex(digest) + struct.pack(">I", len(content)) + content
    return Reply(200, raw=bytes(out), content_type="application/octet-stream")


def sync_wipe(req):
    email, account = sync_account(req)
    if account is None:
        return sync_denied()
    with STATE.lock:
        for doc_id, doc in account.docs.items():
            if not doc["deleted"]:
                doc.update(rev=doc["rev"] + 1, deleted=True, updated=int(time.time() * 1000))
                sync_record(account, doc_id, req.json.get("install"))
    return ok()


# ---- Updates: the manifest and its packages, made at test time with zipfile

# The program file every good package holds, and its fingerprint.
UPDATE_PROGRAM = b"#!/bin/sh\necho nieuwe versie\n"
UPDATE_PACKAGES = {}
UPDATE_LOCK = threading.Lock()


def update_zip(kind):
    """The bytes of the package of a kind; hostile ones included."""
    import io
    import zipfile
    if kind == "notzip":
        return b"dit is geen zip-bestand " * 40
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        if kind == "good":
            z.writestr("Dabo", UPDATE_PROGRAM)
            z.writestr("lees-mij.txt", b"nieuw")
        elif kind == "nested":
            z.writestr("Brimlet/bin/Dabo", UPDATE_PROGRAM)
            z.writestr("a/info.txt", b"eerste")
            z.writestr("b/info.txt", b"tweede")
        elif kind == "hostile":
            for name in ("../uit.txt", "/abs.txt", "..\\uit2.txt", "map/../../klim.txt", "C:/schijf.txt",
                         ".verborgen", "map/.env", "Tekening.DaBo", "werk.dabo", "map/", "map\\"):
                z.writestr(name, b"mag niet")
            z.writestr("map/../binnen.txt", b"binnen")
            z.writestr("./punt.txt", b"punt")
            z.writestr("Dabo", UPDATE_PROGRAM)
        elif kind == "big":
            z.writestr("Dabo", UPDATE_PROGRAM)
            z.writestr("ruis.bin", os.urandom(256 << 10), compress_type=zipfile.ZIP_STORED)
        elif kind == "nodabo":
            z.writestr("lees-mij.txt", b"nieuw")
        elif kind == "bomb":
            z.writestr("Dabo", UPDATE_PROGRAM)
            zeros = b"\0" * (1 << 20)
            info = zipfile.ZipInfo("nullen.bin")
            info.compress_type = zipfile.ZIP_DEFLATED
            with z.open(info, "w", force_zip64=True) as f:
                for _ in range(1024):
                    f.write(zeros)
        elif kind == "many":
            z.writestr("Dabo", UPDATE_PROGRAM)
            for i in range(100000):
                z.writestr("f%d.txt" % i, b"")
    return buf.getvalue()


def update_package_bytes(kind):
    with UPDATE_LOCK:
        if kind not in UPDATE_PACKAGES:
            UPDATE_PACKAGES[kind] = update_zip(kind)
        return UPDATE_PACKAGES[kind]


def short_host(host):
    return {PRODUCTION_HOST: "production", TEST_HOST: "test", SHORT_HOST: "short"}.get(host, "other")


def update_manifest(req):
    """The manifest "linux.json" as the query asks for it.

    raw: the body as given. Otherwise a manifest of the package `kind` (default good) with
    `code`, `name`, `notes`, `url` (default "pakket?kind=…"), `sha` (upper, wrong), `size`
    (none), `exe` (good, wrong). `only`: the hosts that answer (comma list of production, test,
    short); `bad_on` with `bad` (404, big, junk): a host that answers badly.
    """
    host = short_host(req.host)
    only = q(req, "only")
    if only is not None and host not in only.split(","):
        return Reply(404, raw=b"")
    if q(req, "bad_on") == host:
        bad = q(req, "bad", "404")
        if bad == "404":
            return Reply(404, raw=b"")
        if bad == "junk":
            return Reply(200, raw=b"<html>geen json</html>", content_type="text/html")
    raw = q(req, "raw")
    if raw is not None:
        return Reply(200, raw=raw.encode("utf-8"))
    kind = q(req, "kind", "good")
    package = update_package_bytes(kind)
    sha = hashlib.sha256(package).hexdigest()
    if q(req, "sha") == "upper":
        sha = sha.upper()
    elif q(req, "sha") == "wrong":
        sha = "0" * 64
    extra = q(req, "pkg", "")
    body = {"url": q(req, "url", "pakket?kind=" + kind + extra), "sha256": sha,
            "versionCode": int(q(req, "code", "14")), "versionName": q(req, "name", "0.6.0"),
            "notes": q(req, "notes", "")}
    if q(req, "size") != "none":
        body["size"] = len(package)
    if q(req, "exe") == "good":
        body["exeSha256"] = hashlib.sha256(UPDATE_PROGRAM).hexdigest().upper()
    elif q(req, "exe") == "wrong":
        body["exeSha256"] = "1" * 64
    data = json.dumps(body).encode("utf-8")
    if q(req, "bad_on") == host and q(req, "bad") == "big":
        # A valid manifest padded beyond what a manifest may be.
        data = data[:-1] + b', "pad": "' + b" " * (10 << 20) + b'"}'
    return Reply(200, raw=data)


# Bodies held back until a test lets them go ("test/release"): token -> event.
HELD = {}
HELD_LOCK = threading.Lock()


def held(token):
    with HELD_LOCK:
        return HELD.setdefault(token, threading.Event())


def test_release(req):
    held(str(req.json.get("token", ""))).set()
    return ok()


def update_package(req):
    """The package of `kind`; `cut`: the body stops half-way; `nolength`: no Content-Length;
    `stall`: half the body, then silence for 20 s; `slow`: pieces of 16 KiB, 60 ms apart;
    `hold`: pieces of 512 bytes, 60 ms apart, until "test/release" names the token, then the
    rest at once (the last quarter always waits for it; no release within 120 s lets it go)."""
    data = update_package_bytes(q(req, "kind", "good"))
    token = q(req, "hold")
    if token:
        released = held(token)
        req.send_response(200)
        req.send_header("Content-Type", "application/zip")
        req.send_header("Content-Length", str(len(data)))
        req.end_headers()
        at, kept = 0, len(data) * 3 // 4
        until = time.monotonic() + 120
        while not released.is_set() and time.monotonic() < until:
            if at + 512 <= kept:
                req.wfile.write(data[at:at + 512])
                req.wfile.flush()
                at += 512
            released.wait(0.06)
        req.wfile.write(data[at:])
        req.wfile.flush()
        with HELD_LOCK:
            HELD.pop(token, None)
        return None
    if q(req, "slow"):
        req.send_response(200)
        req.send_header("Content-Type", "application/zip")
        req.send_header("Content-Length", str(len(data)))
        req.end_headers()
        for at in range(0, len(data), 16 << 10):
            req.wfile.write(data[at:at + (16 << 10)])
            req.wfile.flush()
            time.sleep(0.06)
        return None
    if q(req, "cut"):
        return Reply(200, raw=data[:len(data) // 2], content_type="application/zip", truncate=True)
    if q(req, "nolength") or q(req, "stall"):
        req.send_response(200)
        req.send_header("Content-Type", "application/zip")
        if q(req, "stall"):
            req.send_header("Content-Length", str(len(data)))
        req.send_header("Connection", "close")
        req.end_headers()
        req.close_connection = True
        if q(req, "stall"):
            req.wfile.write(data[:len(data) // 2])
            req.wfile.flush()
            time.sleep(20)
        else:
            req.wfile.write(data)
        req.wfile.flush()
        try:
            req.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        return None
    return Reply(200, raw=data, content_type="application/zip")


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
    if code.upper().startswith("SPEEL"):
        # A group with a title, the user among its members and two games under way.
        return ok(code=code, title="De tekenclub",
                  members=[{"name": "Jij", "me": True}, {"name": "Noor", "me": False}, "geen lid"],
                  rooms=[{"room": "ABCD", "game": "raden", "host": "Noor"},
                         {"room": "WXYZ", "game": "valse_kunstenaar", "host": "Sem"}])
    return ok(code=code, query=raw_query(req), members=[{"name": "Noor", "me": False}])


def raw_query(req):
    """The query as it came, blanks included (the request log keeps only the filled values)."""
    return urllib.parse.urlsplit(req.path).query


def daily_rank(req):
    group = q(req, "group", "")
    if group.startswith("LEEG"):
        return ok(query=raw_query(req), rows=[])
    if group.startswith("WEG"):
        return refused(404, "Deze groep bestaat niet meer.")
    # Medals for the first three, the user's own row, a place without a medal, a fraction of a
    # star (read as 0) and a row that is no object.
    return ok(query=raw_query(req), rows=[
        {"place": 1, "name": "Noor", "stars": 12, "days": 4},
        {"place": 2, "name": "Jij", "me": True, "stars": 7, "days": 1},
        {"place": 3, "name": "Sem", "stars": 5, "days": 2},
        {"place": 4, "name": "Lotte", "stars": 2.5, "days": 2},
        "geen rij"])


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
    if group.startswith("FOTO"):
        # Pictures of a real size, one that is no picture at all, one member without.
        big = base64.b64encode(png_bytes(200, 120)).decode("ascii")
        return ok(rows=[{"name": "Noor", "stars": 3, "image": big},
                        {"name": "Sem", "stars": 2, "image": base64.b64encode(b"kapot plaatje").decode("ascii")},
                        {"name": "Lotte", "stars": 1}])
    picture = base64.b64encode(png_bytes(6, 4)).decode("ascii")
    return ok(query=raw_query(req),
              rows=[{"name": "Noor", "stars": 3, "image": picture}, {"name": "Sem", "stars": -1}])


def multipart_parts(content_type, raw):
    """A multipart/form-data body read by Python's own MIME parser: the boundary, each part's
    name, file name, type and value (texts) or size and SHA-256 (files), and the defects the
    parser found (a missing closing line among them)."""
    import email.parser
    import email.policy
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + raw)
    parts = []
    defects = [type(d).__name__ for d in message.defects]
    if message.is_multipart():
        for part in message.iter_parts():
            payload = part.get_payload(decode=True) or b""
            entry = {"name": part.get_param("name", header="content-disposition"),
                     "filename": part.get_filename(), "type": part.get_content_type()}
            if entry["filename"] is None:
                entry["value"] = payload.decode("utf-8", "replace")
            else:
                entry["bytes"] = len(payload)
                entry["sha256"] = hashlib.sha256(payload).hexdigest()
            parts.append(entry)
            defects += [type(d).__name__ for d in part.defects]
    return {"boundary": message.get_boundary(), "parts": parts, "defects": defects}


def wish(req):
    """A wish to the maker. Its text may ask for the status of the answer ("status=503")."""
    fields = {p["name"]: p.get("value") for p in req.multipart.get("parts", [])} if req.multipart else {}
    text = fields.get("text") or ""
    if "status=" in text:
        status = int(text.split("status=", 1)[1][:3])
        return Reply(status, raw=b"", content_type=None)
    return ok()


def group_leave(req):
    return ok()


def group_room(req):
    return ok()


# ---- Matchmaking
#
# match/find offers the oldest announced room of the game (and takes it off the list), else no
# room; every find gets a fresh token and nickname. match/open announces a room, match/close
# withdraws it. A test may fix the next find reply of an installation with test/match-next
# ({"install", "status", "body"}: "body" is sent as it is, None for no body).

MATCH = {"offers": {}, "next": {}, "count": 0}


def match_find(req):
    install = str(req.json.get("install", ""))
    game = str(req.json.get("game", ""))
    with STATE.lock:
        fixed = MATCH["next"].pop(install, None)
        if fixed is not None:
            body = fixed.get("body")
            raw = b"" if body is None else json.dumps(body).encode("utf-8")
            return Reply(int(fixed.get("status", 200)), raw=raw)
        MATCH["count"] += 1
        n = MATCH["count"]
        offers = MATCH["offers"].get(game, [])
        room = offers.pop(0) if offers else None
    members = dict(token="tok-%d-%s" % (n, secrets.token_hex(4)), nick="Vos %d" % n)
    if room is not None:
        members["room"] = room
    return ok(**members)


def match_open(req):
    game = str(req.json.get("game", ""))
    room = req.json.get("room")
    if isinstance(room, str) and len(room) == 4:
        with STATE.lock:
            MATCH["offers"].setdefault(game, []).append(room)
    return ok()


def match_close(req):
    room = req.json.get("room")
    with STATE.lock:
        for offers in MATCH["offers"].values():
            while room in offers:
                offers.remove(room)
    return ok()


def match_report(req):
    return ok()


def match_next(req):
    with STATE.lock:
        MATCH["next"][str(req.json.get("install", ""))] = req.json
    return ok()


# (method, path below the API base or an absolute path) -> handler
ROUTES = {
    ("POST", "account/code"): account_code,
    ("POST", "account/login"): account_login,
    ("POST", "account/logout"): account_logout,
    ("POST", "account/delete"): account_delete,
    ("GET", "test/reply"): test_reply,
    ("POST", "test/release"): test_release,
    ("POST", "test/reply"): test_reply,
    ("GET", "test/big"): test_big,
    ("GET", "test/array"): test_array,
    ("GET", "test/deep"): test_deep,
    ("GET", "test/slow"): test_slow,
    ("GET", "test/truncated"): test_truncated,
    ("GET", "test/stalled"): test_stalled,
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
    ("POST", "ai/leraar"): ai_teacher,
    ("POST", "ai/kleurplaat"): ai_coloring,
    ("POST", "ai/les"): ai_lesson,
    ("POST", "ai/meekijken"): ai_watch,
    ("POST", "ai/vergelijk"): ai_judge,
    ("POST", "ai/beoordeel"): ai_judge,
    ("POST", "ai/score"): ai_score,
    ("POST", "ai/report"): ai_report,
    ("POST", "sync/info"): sync_info,
    ("POST", "sync/changes"): sync_changes,
    ("POST", "sync/have"): sync_have,
    ("POST", "sync/blob"): sync_blob,
    ("POST", "sync/pack"): sync_pack,
    ("POST", "sync/commit"): sync_commit,
    ("POST", "sync/delete"): sync_delete,
    ("POST", "sync/fetch"): sync_fetch,
    ("POST", "sync/wipe"): sync_wipe,
    ("GET", "/app/linux.json"): update_manifest,
    ("GET", "/app/pakket"): update_package,
    ("POST", "daily/submit"): daily_submit,
    ("POST", "daily/group"): daily_group,
    ("POST", "group/join"): group_join,
    ("GET", "group/info"): group_info,
    ("GET", "daily/rank"): daily_rank,
    ("GET", "daily/gallery"): daily_gallery,
    ("POST", "group/leave"): group_leave,
    ("POST", "group/room"): group_room,
    ("POST", "wens"): wish,
    ("POST", "match/find"): match_find,
    ("POST", "match/open"): match_open,
    ("POST", "match/close"): match_close,
    ("POST", "match/report"): match_report,
    ("POST", "test/match-next"): match_next,
}


# ---- Device pairing and the relay of direct transfers
#
# pair/create gives a code of the pairing alphabet and a QR text; pair/claim logs the taking
# device into the creating account with a new token. Accounts whose address begins with
# "korttoken" are answered at the claim with a token one byte short. sync/doc answers with a
# drawing's change record, from the hand-over copies or the synchronised drawings. The relay
# keeps sealed parts per box in memory; it sees no key.

PAIR_ALPHABET = "ABCDEFGHJKMNPQRSTUVWXYZ23456789"
PAIRS = {}   # pairing id -> {"email", "code", "doc", "state", "device", "rev", "from"}
BOXES = {}   # relay box -> {part number: bytes}


def pair_create(req):
    email, account = sync_account(req)
    if account is None:
        return sync_denied()
    code = "".join(secrets.choice(PAIR_ALPHABET) for _ in range(8))
    code = code[:4] + "-" + code[4:]
    pair = secrets.token_hex(12)
    doc = req.json.get("doc")
    with STATE.lock:
        PAIRS[pair] = {"email": email, "code": code, "doc": doc if isinstance(doc, str) else "",
                       "state": "wacht", "device": "", "rev": 0,
                       "from": SYNC.devices.get(str(req.json.get("install", "")), "")}
    return ok(pair=pair, code=code, qr="Brimlet-koppel:" + code)


def pair_poll(req):
    email, account = sync_account(req)
    if account is None:
        return sync_denied()
    with STATE.lock:
        entry = PAIRS.get(str(req.json.get("pair", "")))
        if entry is None or entry["email"] != email:
            return refused(404, "Die koppeling bestaat niet.")
        return ok(state=entry["state"], device=entry["device"], rev=entry["rev"])


def pair_claim(req):
    code = str(req.json.get("code", "")).upper()
    with STATE.lock:
        found = [(p, e) for p, e in PAIRS.items() if e["code"] == code and e["state"] == "wacht"]
        if not found:
            return refused(400, "Die code klopt niet of is verlopen.", error="code")
        pair, entry = found[0]
        entry["state"] = "gekoppeld"
        entry["device"] = str(req.json.get("device_name", ""))
        email = entry["email"]
        token = secrets.token_hex(32)
        STATE.tokens[token] = email
        SYNC.devices[str(req.json.get("install", ""))] = entry["device"]
    if email.startswith("korttoken"):
        token = token[:63]
    return ok(token=token, email=email, paired_from=entry["from"], pair=pair, doc=entry["doc"])


def pair_doc(req):
    email, account = sync_account(req)
    if account is None:
        return sync_denied()
    rev = req.json.get("rev")
    with STATE.lock:
        entry = PAIRS.get(str(req.json.get("pair", "")))
        if entry is None or entry["email"] != email or not isinstance(rev, int):
            return refused(404, "Die koppeling bestaat niet.")
        entry["rev"] = rev
    return ok()


def sync_doc(req):
    email, account = sync_account(req)
    if account is None:
        return sync_denied()
    doc_id = str(req.json.get("doc", ""))
    handoff = bool(req.json.get("handoff"))
    with STATE.lock:
        doc = (account.handoffs if handoff else account.docs).get(doc_id)
        if doc is None:
            return ok(deleted=True)
        seq = 0
        if not handoff:
            seq = max((s for s, c in account.changes if c["doc"] == doc_id), default=0)
        return ok(doc=doc_id, rev=doc["rev"], deleted=doc["deleted"], device=doc["device"],
                  updated=doc["updated"], manifest=doc["manifest"], seq=seq)


def box_info(req):
    box = q(req, "box", "")
    with STATE.lock:
        return ok(exists=bool(BOXES.get(box)))


def box_put(req):
    box, n = q(req, "box", ""), q(req, "n", "")
    if not box or not n.isdigit():
        return refused(400, "Onvolledig.")
    with STATE.lock:
        BOXES.setdefault(box, {})[int(n)] = req.raw
    return ok()


def box_get(req):
    box, n = q(req, "box", ""), q(req, "n", "")
    with STATE.lock:
        data = BOXES.get(box, {}).get(int(n)) if n.isdigit() else None
    if data is None:
        return refused(404, "Nog niet.")
    return Reply(200, raw=data, content_type="application/octet-stream")


def box_done(req):
    return ok()


def box_close(req):
    with STATE.lock:
        BOXES.pop(q(req, "box", ""), None)
    return ok()


ROUTES.update({
    ("POST", "pair/create"): pair_create,
    ("POST", "pair/poll"): pair_poll,
    ("POST", "pair/claim"): pair_claim,
    ("POST", "pair/doc"): pair_doc,
    ("POST", "sync/doc"): sync_doc,
    ("GET", "relay/info"): box_info,
    ("POST", "relay/put"): box_put,
    ("GET", "relay/get"): box_get,
    ("POST", "relay/done"): box_done,
    ("POST", "relay/close"): box_close,
})


# ---- The room relay: WSS on a port of its own, the room protocol of the maker's room service
#
# Rooms of at most 8 players under four-letter codes; ids counted up from 1 over all rooms. The
# relay runs no game logic: it answers "create" and "join", tells the others of players who come
# and go, and passes "msg" frames on with the sender's id. Its frames are written as the room
# protocol wants them: compact JSON, keys in byte order. Every frame in either direction,
# pings and closes included, is appended to DIR/rooms.jsonl (the "room_log" of service.json).
# Routes under test/room/ let a test act as a misbehaving peer or service.

try:
    import asyncio
    import random
    import websockets
    import websockets.legacy.server
    from websockets.frames import Opcode
except ImportError:  # without python3-websockets the service runs without rooms
    websockets = None

ROOM_PATH = "/kamer"
ROOM_SIZE = 8
# Texts longer than this are logged by length only.
ROOM_LOG_TEXT = 70000


def room_json(value):
    return json.dumps(value, sort_keys=True, separators=(",", ":"), ensure_ascii=False)


class RoomRelay:
    def __init__(self):
        self.loop = None
        self.log_path = None
        self.rooms = {}  # code -> {id: (name, ws)}
        self.next_id = 1
        self.next_conn = 1

    def record(self, conn, direction, kind, text=None, **extra):
        active()
        line = {"time": time.time(), "conn": conn, "dir": direction, "kind": kind}
        if text is not None:
            line["bytes"] = len(text.encode("utf-8"))
            if len(text) <= ROOM_LOG_TEXT:
                line["text"] = text
                try:
                    line["canonical"] = room_json(json.loads(text))
                except ValueError:
                    pass
        line.update(extra)
        with LOG_LOCK:
            with open(self.log_path, "a", encoding="utf-8") as f:
                f.write(json.dumps(line, ensure_ascii=False) + "\n")

    async def send(self, ws, frame=None, text=None):
        text = room_json(frame) if text is None else text
        self.record(ws.conn, "out", "text", text)
        try:
            await ws.send(text)
        except websockets.ConnectionClosed:
            pass

    def players(self, code):
        return [{"id": pid, "name": name} for pid, (name, _) in self.rooms.get(code, {}).items()]

    def new_code(self):
        while True:
            code = "".join(random.choice("ABCDEFGHJKLMNPQRSTUVWXYZ") for _ in range(4))
            if code not in self.rooms:
                return code

    async def remove(self, code, pid):
        room = self.rooms.get(code, {})
        if room.pop(pid, None) is None:
            return
        if not room:
            self.rooms.pop(code, None)
        for _, other in list(room.values()):
            await self.send(other, {"t": "player", "event": "leave", "id": pid})

    async def serve(self, ws, path=None):
        ws.conn = self.next_conn
        self.next_conn += 1
        self.record(ws.conn, "in", "open", path=ws.path)
        if ws.path != ROOM_PATH:
            await ws.close()
            return
        player = None
        try:
            async for message in ws:
                if isinstance(message, bytes):
                    self.record(ws.conn, "in", "binary", bytes=len(message))
                    continue
                self.record(ws.conn, "in", "text", message)
                try:
                    frame = json.loads(message)
                except ValueError:
                    continue
                if not isinstance(frame, dict):
                    continue
                kind = frame.get("t")
                name = frame.get("name") if isinstance(frame.get("name"), str) else ""
                if player is None and kind == "create":
                    code, pid = self.new_code(), self.next_id
                    self.next_id += 1
                    self.rooms[code] = {pid: (name, ws)}
                    player = (code, pid)
                    await self.send(ws, {"t": "created", "room": code, "you": pid, "players": self.players(code)})
                elif player is None and kind == "join":
                    code = frame.get("room")
                    room = self.rooms.get(code) if isinstance(code, str) else None
                    if room is None:
                        await self.send(ws, {"t": "error", "code": "unknown"})
                    elif len(room) >= ROOM_SIZE:
                        await self.send(ws, {"t": "error", "code": "full"})
                    else:
                        pid = self.next_id
                        self.next_id += 1
                        for _, other in list(room.values()):
                            await self.send(other, {"t": "player", "event": "join", "id": pid, "name": name})
                        room[pid] = (name, ws)
                        player = (code, pid)
                        await self.send(ws, {"t": "joined", "room": code, "you": pid, "players": self.players(code)})
                elif player is not None and kind == "msg" and isinstance(frame.get("data"), dict):
                    code, pid = player
                    out = {"t": "msg", "from": pid, "data": frame["data"]}
                    to = frame.get("to")
                    room = self.rooms.get(code, {})
                    if isinstance(to, int) and not isinstance(to, bool):
                        targets = [room[to][1]] if to in room else []
                    else:
                        targets = [w for other, (_, w) in room.items() if other != pid]
                    for target in targets:
                        await self.send(target, out)
                elif player is not None and kind == "leave":
                    await self.remove(*player)
                    player = None
        except websockets.ConnectionClosed:
            pass
        finally:
            self.record(ws.conn, "in", "closed", code=ws.close_code)
            if player is not None:
                await self.remove(*player)

    def find(self, code, pid):
        entry = self.rooms.get(code, {}).get(pid)
        return entry[1] if entry else None

    async def inject(self, req):
        """Frames a test hands over, sent to one player of a room or to all of it."""
        code = req.get("room")
        to = req.get("to")
        room = self.rooms.get(code, {})
        targets = [room[to][1]] if to in room else ([] if to is not None else [w for _, w in room.values()])
        texts = [str(t) for t in req.get("texts", [])]
        if req.get("big"):
            texts.append(room_json({"t": "msg", "from": int(req.get("from", 0)),
                                    "data": {"k": "groot", "pad": "a" * int(req["big"])}}))
        for _ in range(int(req.get("repeat", 1))):
            for target in targets:
                for text in texts:
                    self.record(target.conn, "out", "text", text)
                    await target.send(text)
                if req.get("binary"):
                    self.record(target.conn, "out", "binary", bytes=3)
                    await target.send(b"\x00\x01\x02")
        return len(targets)

    async def kick(self, req):
        ws = self.find(req.get("room"), req.get("id"))
        if ws is None:
            return False
        if req.get("how") == "reset":
            sock = ws.transport.get_extra_info("socket")
            if sock is not None:
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            ws.transport.abort()
        else:
            await ws.close()
        return True

    async def mute(self, req):
        """Hostile: the relay stops reading one player's connection (no frames, no pongs)."""
        ws = self.find(req.get("room"), req.get("id"))
        if ws is None:
            return False
        ws.transport.pause_reading()
        return True

    def call(self, coroutine):
        return asyncio.run_coroutine_threadsafe(coroutine, self.loop).result(timeout=120)


RELAY = RoomRelay()


if websockets is not None:
    class RecordingProtocol(websockets.legacy.server.WebSocketServerProtocol):
        """Notes the pings and closes of the client, which the library answers by itself."""

        async def read_frame(self, max_size):
            frame = await super().read_frame(max_size)
            if frame.opcode == Opcode.PING:
                RELAY.record(getattr(self, "conn", 0), "in", "ping", bytes=len(frame.data))
            elif frame.opcode == Opcode.CLOSE:
                RELAY.record(getattr(self, "conn", 0), "in", "close", bytes=len(frame.data))
            return frame


def start_room_relay(context, folder):
    """Starts the relay on a thread of its own; its port, or 0 without python3-websockets."""
    if websockets is None:
        return 0
    RELAY.log_path = os.path.join(folder, "rooms.jsonl")
    open(RELAY.log_path, "w").close()
    box, ready = {}, threading.Event()

    def main():
        loop = asyncio.new_event_loop()
        asyncio.set_event_loop(loop)
        RELAY.loop = loop
        server = loop.run_until_complete(websockets.serve(
            RELAY.serve, "127.0.0.1", 0, ssl=context, create_protocol=RecordingProtocol,
            max_size=1 << 20, ping_interval=None, compression=None, max_queue=None))
        box["port"] = server.sockets[0].getsockname()[1]
        ready.set()
        loop.run_forever()
    threading.Thread(target=main, daemon=True).start()
    ready.wait(30)
    return box.get("port", 0)


def room_send(req):
    if websockets is None:
        return refused(503)
    return ok(sent=RELAY.call(RELAY.inject(req.json)))


def room_kick(req):
    if websockets is None:
        return refused(503)
    return ok(kicked=RELAY.call(RELAY.kick(req.json)))


def room_mute(req):
    if websockets is None:
        return refused(503)
    return ok(muted=RELAY.call(RELAY.mute(req.json)))


ROUTES.update({
    ("POST", "test/room/send"): room_send,
    ("POST", "test/room/kick"): room_kick,
    ("POST", "test/room/mute"): room_mute,
})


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
        self.raw = raw
        self.text = raw.decode("utf-8", "replace")
        content_type = self.headers.get("Content-Type") or ""
        self.multipart = (multipart_parts(content_type, raw)
                          if content_type.lower().startswith("multipart/form-data") else None)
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
        # A handler that wrote its reply itself (a body cut off or held back) returns none.
        if reply is not None:
            self.send(reply)

    def record(self):
        active()
        headers = {k: (hashed(v) if k.lower() in SECRET_HEADERS else v) for k, v in self.headers.items()}
        try:
            body = scrub(json.loads(self.text)) if self.text else None
        except ValueError:
            body = "<%d bytes>" % len(self.text)
        if self.multipart is not None:
            body = {"multipart": self.multipart}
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
        if reply.stall:
            self.send_header("Content-Length", "1000")
        else:
            self.send_header("Content-Length", str(len(data) + (100 if reply.truncate else 0)))
        if reply.truncate:
            self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(data)
        if reply.stall:
            self.wfile.flush()
            time.sleep(reply.stall)
            self.close_connection = True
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
    info.update(room_port=start_room_relay(context_for(good), folder), room_log=RELAY.log_path)
    temp = os.path.join(folder, "service.json.tmp")
    with open(temp, "w") as f:
        json.dump(info, f)
    os.replace(temp, os.path.join(folder, "service.json"))
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    while time.monotonic() - LAST_ACTIVITY[0] < LIFETIME_S:
        time.sleep(60)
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
        # A process group of its own, so that a signal to the group of the test that started it
        # (Ctrl-C in a terminal) leaves it running, holding none of our files (the lock). Not a
        # session of its own: with autogroup scheduling the kernel shares the CPU out per session,
        # and on two busy cores it left the service's lone group without a turn for half a
        # minute while every test that used it waited.
        subprocess.Popen([sys.executable, os.path.abspath(__file__), "run", "--dir", folder],
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         process_group=0, close_fds=True)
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
