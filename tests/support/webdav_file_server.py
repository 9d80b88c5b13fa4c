#!/usr/bin/python3
"""A small WebDAV file server of the upload tests, on 127.0.0.1 at a port the system picks, serving FOLDER:
PUT writes the body into the file as it comes, MOVE (Destination, Overwrite) renames, DELETE removes.

Usage: webdav_file_server.py FOLDER CONTROL
CONTROL/mode, read at each request, holds words that change what the server does:
  refuse-overwrite   a MOVE onto a name that exists is refused with 412, whatever Overwrite says
  no-move            MOVE is not implemented (501)
  reset-put          a PUT's connection is reset once its first bytes are written
Prints the port on the first line of stdout.
"""
import http.server
import os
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


def local(target):
    path = urllib.parse.unquote(urllib.parse.urlsplit(target).path)
    return os.path.join(ROOT, path.lstrip("/"))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *arguments):
        pass

    def answer(self, status):
        self.send_response(status)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_PUT(self):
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
        if "no-move" in modes():
            return self.answer(501)
        source = local(self.path)
        destination = local(self.headers.get("Destination", ""))
        taken = os.path.exists(destination)
        if not os.path.exists(source):
            return self.answer(404)
        if taken and ("refuse-overwrite" in modes() or self.headers.get("Overwrite", "T") == "F"):
            return self.answer(412)
        os.replace(source, destination)
        self.answer(204 if taken else 201)

    def do_DELETE(self):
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
