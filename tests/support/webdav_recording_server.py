#!/usr/bin/python3
"""The recording HTTP server of the WebDAV tests: Python's http.server on 127.0.0.1 at a port the system
picks. It takes any method, answers as its answer file says and logs every request.

Usage: webdav_recording_server.py FOLDER

FOLDER/answers.json, read at each request (the test replaces it whole), holds
  "login": {"scheme": "basic" or "digest", "user", "password", "realm", "algorithm", "qop",
            "extraChallenges": [WWW-Authenticate values sent before the usual one],
            "offerUsualChallenge": true or false}   (optional)
  "answers": [{"method", "target", "status", "headers": {}, "body" or "bodyFile", "delay", "holdUntilInFlight",
               "held", "delivery"}]
"holdUntilInFlight" holds the answer until that many requests have been in flight at once (30 s at most):
a client's concurrency shows however slowly its requests come. A "held" answer waits until the answer file
no longer holds the request (30 s at most), then goes as the file then says.
"delivery" is how the answer is sent: "whole" (the default); "interimWithoutEnd" ("102 Processing" every
50 ms and never a final answer, until the client hangs up or 30 s pass); "cutMidBody" (the whole length
promised, half the body sent, then the connection closed; an empty body is sent as 200 promising 2 KB);
"noLength" (no length, the first "sentBytes" bytes of the body, then the connection closed); "withoutEnd"
(no length, the body sent again and again, until the client hangs up or 30 s pass); "fillerWithoutEnd"
(no length, the body, then filler until the client hangs up or "sentBytes" bytes have gone, the test's own
bound; the count sent is written to FOLDER/endless-sent once it ends).
"coding" codes a body that is not empty: "gzip" or "deflate" (with Content-Encoding), "x-unheard-of"
(Content-Encoding names it, the body is as it is), "transfer-gzip" (gzip'd, "Transfer-Encoding: gzip",
no length, the connection closed after it) or "gzip-past-bounds" (the body with 65 MiB of blanks after
it, gzip'd: a few KB that inflate past every bound).
A request whose credentials the login refuses gets 401 with the challenge. Otherwise the first answer
whose method and target (path and query as sent) match, "*" matching anything, is sent after "delay"
seconds; without one: PROPFIND 207 listing the requested folder alone (with "Depth: 0" on a path not
ending in "/", 404: nothing is there), DELETE 404 (nothing is there), PUT and MKCOL 201, GET 200 with
"body of TARGET", anything else 405.

FOLDER/requests.log gets one JSON object per line for each request, written just before its answer:
method, target, headers (names in lower case), bodyLength, body (as text when under 64 KB, else ""),
inFlight (the requests being answered when it arrived, itself included; a request stops counting as its
final answer goes out, before the client can read it) and status.
Prints the port on the first line of stdout.
"""
import base64
import hashlib
import json
import os
import re
import secrets
import sys
import threading
import time
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

FOLDER = sys.argv[1]
NONCE = secrets.token_hex(16)
OPAQUE = secrets.token_hex(8)
LOCK = threading.Lock()
IN_FLIGHT = [0]
MOST_IN_FLIGHT = [0]
IN_FLIGHT_CHANGED = threading.Condition(LOCK)
HOLD_SECONDS = 30

HASHES = {"MD5": hashlib.md5, "SHA-256": hashlib.sha256, "SHA-512-256": lambda: hashlib.new("sha512_256")}


def configuration():
    try:
        with open(os.path.join(FOLDER, "answers.json"), encoding="utf-8") as file:
            return json.load(file)
    except FileNotFoundError:
        return {}


def digest_parameters(value):
    pairs = re.findall(r'(\w+)\s*=\s*(?:"((?:[^"\\]|\\.)*)"|([^\s,]+))', value)
    return {name.lower(): re.sub(r"\\(.)", r"\1", quoted) if quoted else plain for name, quoted, plain in pairs}


def digest_accepts(login, method, target, value):
    parameters = digest_parameters(value)
    algorithm = login.get("algorithm", "MD5")
    session = algorithm.upper().endswith("-SESS")
    new_hash = HASHES[algorithm[:-5] if session else algorithm]

    def h(text):
        digest = new_hash()
        digest.update(text.encode("utf-8"))
        return digest.hexdigest()

    if parameters.get("nonce") != NONCE or parameters.get("uri") != target:
        return False
    if parameters.get("username") != login["user"] or parameters.get("realm") != login["realm"]:
        return False
    secret = h(f'{login["user"]}:{login["realm"]}:{login["password"]}')
    if session:
        secret = h(f'{secret}:{NONCE}:{parameters.get("cnonce", "")}')
    request = h(f"{method}:{target}")
    if login.get("qop", "auth"):
        expected = h(f'{secret}:{NONCE}:{parameters.get("nc", "")}:{parameters.get("cnonce", "")}:auth:{request}')
    else:
        expected = h(f"{secret}:{NONCE}:{request}")
    return parameters.get("response") == expected


def login_accepts(login, method, target, authorization):
    if not authorization:
        return False
    scheme, _, value = authorization.partition(" ")
    if login["scheme"] == "basic" and scheme.lower() == "basic":
        expected = base64.b64encode(f'{login["user"]}:{login["password"]}'.encode("utf-8")).decode()
        return value.strip() == expected
    if login["scheme"] == "digest" and scheme.lower() == "digest":
        return digest_accepts(login, method, target, value)
    return False


def usual_challenge(login):
    if login["scheme"] == "basic":
        return f'Basic realm="{login["realm"]}"'
    qop = login.get("qop", "auth")
    challenge = (f'Digest realm="{login["realm"]}", nonce="{NONCE}", opaque="{OPAQUE}", '
                 f'algorithm={login.get("algorithm", "MD5")}')
    return challenge + (f', qop="{qop}"' if qop else "")


def challenges_of(login):
    usual = [usual_challenge(login)] if login.get("offerUsualChallenge", True) else []
    return login.get("extraChallenges", []) + usual


def folder_listing(target):
    return ('<?xml version="1.0" encoding="utf-8"?><D:multistatus xmlns:D="DAV:"><D:response>'
            f'<D:href>{target}</D:href><D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype>'
            '</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response></D:multistatus>')


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def __getattr__(self, name):
        if name.startswith("do_"):
            return self.answer
        raise AttributeError(name)

    def log_message(self, *arguments):
        pass

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = b""
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip(), 16)
                if size == 0:
                    self.rfile.readline()
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
        return self.rfile.read(int(self.headers.get("Content-Length", "0")))

    def answer(self):
        with LOCK:
            IN_FLIGHT[0] += 1
            MOST_IN_FLIGHT[0] = max(MOST_IN_FLIGHT[0], IN_FLIGHT[0])
            IN_FLIGHT_CHANGED.notify_all()
            in_flight = IN_FLIGHT[0]
        self.in_flight = True
        try:
            self.answer_request(in_flight)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True
        finally:
            self.leave_flight()

    def leave_flight(self):
        # Before the answer goes out: once the client has it, the request it sends next may arrive before
        # this thread runs again.
        if not self.in_flight:
            return
        self.in_flight = False
        with LOCK:
            IN_FLIGHT[0] -= 1

    def answer_request(self, in_flight):
        body = self.read_body()
        settings = configuration()
        status, headers, answer, delay, delivery = self.choose_answer(settings)
        held_since = time.monotonic()
        while delivery.get("held") and time.monotonic() - held_since < HOLD_SECONDS:
            time.sleep(0.01)
            status, headers, answer, delay, delivery = self.choose_answer(configuration())
        if delay:
            time.sleep(delay)
        hold = delivery.get("holdUntilInFlight", 0)
        if hold:
            with IN_FLIGHT_CHANGED:
                IN_FLIGHT_CHANGED.wait_for(lambda: MOST_IN_FLIGHT[0] >= hold, timeout=HOLD_SECONDS)
        record = {
            "method": self.command, "target": self.path,
            "headers": {name.lower(): value for name, value in self.headers.items()},
            "bodyLength": len(body), "body": body.decode("utf-8", "replace") if len(body) < 65536 else "",
            "inFlight": in_flight, "status": status,
        }
        with LOCK:
            with open(os.path.join(FOLDER, "requests.log"), "a", encoding="utf-8") as log:
                log.write(json.dumps(record) + "\n")
        kind = delivery.get("delivery", "whole")
        if kind != "interimWithoutEnd":
            self.leave_flight()
        if kind == "interimWithoutEnd":
            self.close_connection = True
            for _ in range(600):
                self.wfile.write(b"HTTP/1.1 102 Processing\r\n\r\n")
                self.wfile.flush()
                time.sleep(0.05)
            return
        if kind == "cutMidBody" and not answer:
            status, answer = 200, b"x" * 2048
        coding = delivery.get("coding") if answer else None
        if coding:
            answer, coding_field = coded(answer, coding)
            headers = headers + [coding_field]
            if coding == "transfer-gzip":
                kind = "noLength"
                delivery = dict(delivery, sentBytes=len(answer))
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        if kind == "withoutEnd":
            self.send_without_end(answer or b"x" * 1024)
            return
        if kind == "fillerWithoutEnd":
            self.close_connection = True
            self.send_header("Connection", "close")
            self.end_headers()
            self.send_filler_without_end(answer, delivery.get("sentBytes", 0))
            return
        if kind == "noLength":
            self.close_connection = True
            self.send_header("Connection", "close")
            answer = answer[:delivery.get("sentBytes", 0)]
        else:
            self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        if kind == "cutMidBody":
            self.close_connection = True
            answer = answer[:len(answer) // 2]
        if self.command != "HEAD":
            self.wfile.write(answer)

    def send_without_end(self, answer):
        self.close_connection = True
        self.send_header("Connection", "close")
        self.end_headers()
        block = answer * max(1, 65536 // len(answer))
        started = time.monotonic()
        try:
            while time.monotonic() - started < HOLD_SECONDS:
                self.wfile.write(block)
        except OSError:
            pass  # the client hung up

    def send_filler_without_end(self, body, bound):
        sent = 0
        filler = b"E" * 65536
        try:
            while sent < bound:
                block = body[sent:] if sent < len(body) else filler
                self.wfile.write(block)
                sent += len(block)
        except OSError:
            pass
        with open(os.path.join(FOLDER, "endless-sent"), "w", encoding="utf-8") as count:
            count.write(str(sent))

    def choose_answer(self, settings):
        login = settings.get("login")
        if login and not login_accepts(login, self.command, self.path, self.headers.get("Authorization")):
            return 401, [("WWW-Authenticate", value) for value in challenges_of(login)], b"Unauthorized", 0, {}
        for answer in settings.get("answers", []):
            if answer.get("method", "*") not in ("*", self.command) or answer.get("target", "*") not in ("*", self.path):
                continue
            if "bodyFile" in answer:
                with open(answer["bodyFile"], "rb") as file:
                    body = file.read()
            else:
                body = answer.get("body", "").encode("utf-8")
            return (answer.get("status", 200), list(answer.get("headers", {}).items()), body, answer.get("delay", 0),
                    answer)
        if self.command == "PROPFIND" and self.headers.get("Depth") == "0" and not self.path.endswith("/"):
            return 404, [], b"", 0, {}
        if self.command == "PROPFIND":
            return 207, [("Content-Type", "application/xml; charset=utf-8")], folder_listing(self.path).encode(), 0, {}
        if self.command == "DELETE":
            return 404, [], b"", 0, {}
        if self.command in ("PUT", "MKCOL"):
            return 201, [], b"", 0, {}
        if self.command == "GET":
            return 200, [], f"body of {self.path}".encode("utf-8"), 0, {}
        return 405, [], b"", 0, {}


INFLATED_FILLER_BYTES = 65 * 1024 * 1024


def coded(body, coding):
    """The body in the coding, and the header field that names it."""
    if coding == "x-unheard-of":
        return body, ("Content-Encoding", coding)
    if coding == "deflate":
        return zlib.compress(body, 9), ("Content-Encoding", "deflate")
    compressor = zlib.compressobj(9, zlib.DEFLATED, 31)
    out = [compressor.compress(body)]
    if coding == "gzip-past-bounds":
        filler = b" " * 65536
        for _ in range(INFLATED_FILLER_BYTES // len(filler)):
            out.append(compressor.compress(filler))
    out.append(compressor.flush())
    field = "Transfer-Encoding" if coding == "transfer-gzip" else "Content-Encoding"
    return b"".join(out), (field, "gzip")


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
