#!/usr/bin/python3
"""The FTP server of the tests: pyftpdlib on 127.0.0.1 at a port the system picks.

Usage: ftp_test_server.py CONFIG.json
CONFIG holds "root" (the served folder), "log" (the debug log), "listings" (a folder of fixed
listings), "users" (name, password, permissions) and "anonymousPermissions" ("" for none).

Prints the port on the first line of stdout. Besides pyftpdlib's own debug lines, the log gets one
line per command once its final reply is sent:
    REQUEST<TAB>user<TAB>COMMAND<TAB>path or argument<TAB>reply code
where a path is the absolute path on the server (the password of PASS is never written).
A file in "listings" named by the hex of a folder's UTF-8 path holds bytes that a LIST of that folder
sends instead of the folder's contents; a file of that name plus ".piece" holds a piece size, and the
bytes then go out in pieces of that size, 5 ms apart.
"""
import json
import logging
import os
import sys
import time
import warnings

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

PATH_COMMANDS = {"CWD", "XCWD", "LIST", "NLST", "MLSD", "MLST", "RETR", "STOR", "STOU", "APPE", "DELE",
                 "RMD", "XRMD", "MKD", "XMKD", "SIZE", "MDTM", "RNFR", "RNTO", "STAT"}


def escaped(text):
    return (text.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r")
            .replace("\n", "\\n"))


class PiecesProducer:
    def __init__(self, data, piece_size):
        self.data = data
        self.piece_size = piece_size if piece_size > 0 else max(len(data), 1)
        self.offset = 0

    def more(self):
        if self.offset >= len(self.data):
            return b""
        if self.offset > 0:
            time.sleep(0.005)
        piece = self.data[self.offset:self.offset + self.piece_size]
        self.offset += len(piece)
        return piece


class RecordingHandler(FTPHandler):
    listings = None
    _request = None

    def pre_process_command(self, line, cmd, arg):
        if cmd == "PASS":
            path = ""
        elif cmd in PATH_COMMANDS and self.authenticated:
            path = self.fs.ftpnorm(arg) if arg else self.fs.cwd
        else:
            path = arg
        self._request = (cmd, path)
        super().pre_process_command(line, cmd, arg)

    def respond(self, resp, logfun=logging.debug):
        if self._request is not None and not resp.startswith("1"):
            command, path = self._request
            self._request = None
            logging.getLogger("pyftpdlib").info(
                "REQUEST\t%s\t%s\t%s\t%s", escaped(self.username or ""), command, escaped(path), resp[:3])
        super().respond(resp, logfun)

    def ftp_LIST(self, path):
        folder = self.fs.fs2ftp(path)
        fixed = os.path.join(self.listings, folder.encode("utf-8").hex())
        if not os.path.isfile(fixed):
            return super().ftp_LIST(path)
        with open(fixed, "rb") as listing:
            data = listing.read()
        piece_size = 0
        if os.path.isfile(fixed + ".piece"):
            with open(fixed + ".piece") as piece:
                piece_size = int(piece.read())
        self.push_dtp_data(PiecesProducer(data, piece_size), isproducer=True, cmd="LIST")
        return path


def main():
    with open(sys.argv[1]) as file:
        config = json.load(file)
    logging.basicConfig(filename=config["log"], level=logging.DEBUG, format="%(message)s")
    warnings.simplefilter("ignore")  # write rights for anonymous are wanted here
    authorizer = DummyAuthorizer()
    for user in config["users"]:
        authorizer.add_user(user["name"], user["password"], config["root"], perm=user["permissions"])
    if config["anonymousPermissions"]:
        authorizer.add_anonymous(config["root"], perm=config["anonymousPermissions"])
    RecordingHandler.authorizer = authorizer
    RecordingHandler.auth_failed_timeout = 0.05  # pyftpdlib waits 3 s before refusing a login
    RecordingHandler.listings = config["listings"]
    server = FTPServer(("127.0.0.1", 0), RecordingHandler)
    print(server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
