#!/usr/bin/python3
"""A small WebDAV file server of the upload tests, on 127.0.0.1 at a port the system picks, serving FOLDER:
PUT writes the body into the file as it comes, MOVE (Destination, Overwrite) renames, DELETE removes,
PROPFIND with Depth 0 tells what is at a path (404 for nothing).

Usage: webdav_file_server.py FOLDER CONTROL
CONTROL/mode, read at each request, holds words that change what the server does:
  refuse-overwrite   a MOVE onto a name that exists is refused with 412, whatever Overwrite says
  no-move            MOVE is not implemented (501)
  reset-put          a PUT's connection is reset once its first bytes are written
  forbid-move        every MOVE is refused with 403 (an account that may not rename)
  move-answer=CODE   a MOVE of a name that exists is answered CODE and not done (207: a multistatus
                     whose one response holds status 423)
  delete-answer=CODE a DELETE is answered CODE and not done
  outage-after-aside once a MOVE onto a free name holding "(older copy" is done, every later request's
                     connection is closed unanswered
  hold=STEP          the server stops answering at STEP of a replacement whose older copy goes aside:
                     "aside-answer" (the MOVE onto a free name holding "(older copy" is done, its answer
                     never sent), "after-aside" (that MOVE is answered, the next request never),
                     "onto-answer" (the MOVE of a hidden upload onto a free name is done, its answer never
                     sent); CONTROL/HOLDING is then made, for the test to wait on
PROPFIND with Depth 1 of a folder also tells its members.
Prints the port on the first line of stdout.
"""
import http.server
import os
import shutil
import socket
import struct
import sys
import urllib.parse

ROOT = sys.argv[1]
CONTROL = sys.argv[2]


def modes():
    try:
        with open(os.path.join(CONTROL, "mode")) as file:
            return file.read().split()
    except FileNotFoundError:
        return []


def mode_value(word):
    for mode in modes():
        if mode.startswith(word + "="):
            return int(mode[len(word) + 1:])
    return None


def out():
    return os.path.exists(os.path.join(CONTROL, "out"))


def local(target):
    path = urllib.parse.unquote(urllib.parse.urlsplit(target).path)
    return os.path.join(ROOT, path.lstrip("/"))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *arguments):
        pass

    def answer(self, status, body=b"", content_type=None):
        self.send_response(status)
        if content_type:
            self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def hold(self):
        """Answers nothing more on this connection: waits (a minute at most) until the client goes away."""
        with open(os.path.join(CONTROL, "HOLDING"), "w") as mark:
            mark.write("held")
        self.close_connection = True
        self.connection.settimeout(60)
        try:
            while self.connection.recv(65536):
                pass
        except OSError:
            pass

    def broken_down(self):
        if os.path.exists(os.path.join(CONTROL, "HOLD-NEXT")):
            os.remove(os.path.join(CONTROL, "HOLD-NEXT"))
            self.hold()
            return True
        if not out():
            return False
        self.close_connection = True
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.connection.close()
        return True

    def handle_one_request(self):
        # A request body left unread would be taken for the next request.
        try:
            super().handle_one_request()
        except (ConnectionError, OSError):
            self.close_connection = True

    def do_PROPFIND(self):
        if self.broken_down():
            return
        left = int(self.headers.get("Content-Length", "0"))
        if left:
            self.rfile.read(left)
        path = local(self.path)
        if not os.path.exists(path):
            return self.answer(404)
        href = urllib.parse.urlsplit(self.path).path
        entries = [(href, path)]
        if os.path.isdir(path) and self.headers.get("Depth") == "1":
            folder = href if href.endswith("/") else href + "/"
            entries += [(folder + urllib.parse.quote(name), os.path.join(path, name))
                        for name in sorted(os.listdir(path))]
        responses = "".join(
            "<D:response><D:href>%s</D:href><D:propstat><D:prop><D:resourcetype>%s</D:resourcetype></D:prop>"
            "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>"
            % (entry, "<D:collection/>" if os.path.isdir(at) else "") for entry, at in entries)
        body = ('<?xml version="1.0" encoding="utf-8"?>\n<D:multistatus xmlns:D="DAV:">%s</D:multistatus>'
                % responses).encode()
        self.answer(207, body, "application/xml; charset=utf-8")

    def do_PUT(self):
        if self.broken_down():
            return
        left = int(self.headers.get("Content-Length", "0"))
        with open(local(self.path), "wb") as file:
            while left > 0:
                piece = self.rfile.read(min(left, 65536))
                if not piece:
                    return
                file.write(piece)
                file.flush()
                left -= len(piece)
                if "reset-put" in modes():
                    self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                    self.connection.close()
                    self.close_connection = True
                    return
        self.answer(201)

    def do_MOVE(self):
        if self.broken_down():
            return
        if "no-move" in modes():
            return self.answer(501)
        if "forbid-move" in modes():
            return self.answer(403)
        source = local(self.path)
        destination = local(self.headers.get("Destination", ""))
        taken = os.path.exists(destination)
        if not os.path.exists(source):
            return self.answer(404)
        code = mode_value("move-answer")
        if code == 207:
            body = ('<?xml version="1.0" encoding="utf-8"?>\n<D:multistatus xmlns:D="DAV:"><D:response>'
                    "<D:href>%s</D:href><D:status>HTTP/1.1 423 Locked</D:status></D:response>"
                    "</D:multistatus>" % urllib.parse.urlsplit(self.path).path).encode()
            return self.answer(207, body, "application/xml; charset=utf-8")
        if code is not None:
            return self.answer(code)
        if taken and ("refuse-overwrite" in modes() or self.headers.get("Overwrite", "T") == "F"):
            return self.answer(412)
        if taken and os.path.isdir(destination):
            shutil.rmtree(destination)
        os.replace(source, destination)
        step = next((mode[len("hold="):] for mode in modes() if mode.startswith("hold=")), None)
        aside = not taken and "(older copy" in destination
        onto = not taken and os.path.basename(source).startswith(".quorvane-upload-") and not aside
        if (step == "aside-answer" and aside) or (step == "onto-answer" and onto):
            return self.hold()
        self.answer(204 if taken else 201)
        if step == "after-aside" and aside:
            with open(os.path.join(CONTROL, "HOLD-NEXT"), "w") as mark:
                mark.write("next")
        if "outage-after-aside" in modes() and not taken and "(older copy" in destination:
            with open(os.path.join(CONTROL, "out"), "w") as mark:
                mark.write("out")

    def do_DELETE(self):
        if self.broken_down():
            return
        code = mode_value("delete-answer")
        if code is not None:
            return self.answer(code)
        try:
            os.remove(local(self.path))
        except FileNotFoundError:
            return self.answer(404)
        self.answer(204)


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
