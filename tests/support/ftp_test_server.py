#!/usr/bin/python3
"""The FTP server of the tests: pyftpdlib on 127.0.0.1 at a port the system picks.

Usage: ftp_test_server.py CONFIG.json
CONFIG holds "root" (the served folder), "log" (the debug log), "listings" (a folder of fixed
listings), "users" (name, password, permissions) and "anonymousPermissions" ("" for none).

Prints the port on the first line of stdout. Besides pyftpdlib's own debug lines, the log gets one
line per command once its final reply is sent:
    REQUEST<TAB>user<TAB>COMMAND<TAB>path or argument<TAB>reply code
where a path is the absolute path on the server (the password of PASS is never written), its bytes
that are not UTF-8 written as \\xNN.

Names keep their bytes both ways, as on a file system of byte names: a command's path that is not UTF-8
names exactly those bytes, and listings and replies send a name's bytes as they are on disk.
A file in "listings" named by the hex of a folder's path bytes holds bytes that a LIST of that folder
sends instead of the folder's contents; a file of that name plus ".piece" holds a piece size, and the
bytes then go out in pieces of that size, 5 ms apart.

CONFIG may also hold "answers", a folder of hostile answers: a file there named by a command (its name
in capitals, "RETR", "SIZE", ...) makes the server answer that command as the file says instead:
    reply CODE TEXT   the reply "CODE TEXT", and nothing is done
    silent            no reply at all, ever
    held              no reply until the file is gone (30 s at most); then the command runs as usual
    cut               the command runs, but its data connection breaks off after the first bytes
                      (half of a file or listing sent, or the first bytes of a file received) with 426
    reset             (STOR) the command runs, but once the first bytes of the file are received both
                      its connections are reset, with no reply
    slow N            (STOR) the command runs, the file received at N bytes a second
    refuse-taken      (RNTO) a rename onto a name that exists is refused with 553; others are done
    refuse-taken-then-outage
                      (RNTO) as refuse-taken, but once a rename onto a free name is done the server is
                      out: the file "OUTAGE" is made there, and while it is, every command of every
                      connection is answered 421 and its connection closed
    hold STEP         (RNTO) as refuse-taken, but the server stops answering at STEP of a replacement
                      whose older copy goes aside: "aside-answer" (the rename of the older copy to its
                      aside name "... (older copy)..." is done, its answer never sent), "after-aside" (that
                      rename is answered, the next command of its connection never), "onto-answer" (the
                      rename of the hidden upload onto the name is done, its answer never sent); the file
                      "HOLDING" is then made there, for the test to wait on
    endless           (LIST) the listing never ends: line after line of made-up files until the client
                      goes away (ENDLESS_SECONDS at most)
"""
import json
import logging
import os
import socket
import struct
import sys
import time
import warnings

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

HOLD_SECONDS = 30
ENDLESS_SECONDS = 60
PATH_COMMANDS = {"CWD", "XCWD", "LIST", "NLST", "MLSD", "MLST", "RETR", "STOR", "STOU", "APPE", "DELE",
                 "RMD", "XRMD", "MKD", "XMKD", "SIZE", "MDTM", "RNFR", "RNTO", "STAT"}


def escaped(text):
    text = (text.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r")
            .replace("\n", "\\n"))
    return text.encode("utf-8", "surrogateescape").decode("utf-8", "backslashreplace")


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


class CutProducer:
    """Sends the first half of the data, then breaks the data connection off."""

    def __init__(self, data):
        self.half = data[:len(data) // 2]
        self.sent = False

    def more(self):
        if not self.sent:
            self.sent = True
            if self.half:
                return self.half
        raise ConnectionAbortedError("cut by the test")


class EndlessListingProducer:
    """Listing lines of made-up files, batch after batch, until the client goes away or time is up."""

    def __init__(self):
        self.started = time.monotonic()
        self.count = 0

    def more(self):
        if time.monotonic() - self.started > ENDLESS_SECONDS:
            return b""
        lines = []
        for _ in range(512):
            self.count += 1
            lines.append(b"-rw-r--r--   1 owner    group    12 Jan 02 10:00 take%09d.mp3\r\n" % self.count)
        return b"".join(lines)


def reset(channel):
    """Closes a connection with a reset (RST) instead of an orderly end."""
    try:
        channel.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    except OSError:
        pass
    channel.close()


class CuttingDTPHandler(ThrottledDTPHandler):
    """Breaks a file being received off after its first bytes when the command is to be cut or reset;
    receives it slowly when the command is to be slow."""

    def handle_read(self):
        self.read_limit = self.cmd_channel.store_limit
        super().handle_read()
        if self.get_transmitted_bytes() > 0 and self.cmd_channel.reset_data:
            command = self.cmd_channel
            reset(self)
            reset(command)
            return
        if self.cmd_channel.cut_data and self.get_transmitted_bytes() > 0:
            raise ConnectionAbortedError("cut by the test")

    handle_read_event = handle_read


class RecordingHandler(FTPHandler):
    unicode_errors = "surrogateescape"
    listings = None
    answers = None
    _request = None
    cut_data = False
    reset_data = False
    store_limit = 0
    dtp_handler = CuttingDTPHandler
    use_sendfile = False

    def hostile_answer(self, cmd):
        if not self.answers:
            return None
        path = os.path.join(self.answers, cmd)
        if not os.path.isfile(path):
            return None
        with open(path) as answer:
            return answer.read().strip()

    def pre_process_command(self, line, cmd, arg, held_since=None):
        if self.hostile_answer("OUTAGE") is not None:
            logging.getLogger("pyftpdlib").info("OUTAGE\t%s", cmd)
            self.respond("421 Service not available, closing control connection.")
            self.close_when_done()
            return
        if self.hostile_answer("HOLD-NEXT") is not None and self.authenticated:
            os.remove(os.path.join(self.answers, "HOLD-NEXT"))
            self.now_holding()
            return
        answer = self.hostile_answer(cmd)
        if answer and answer.startswith("hold ") and cmd == "RNTO" and self.authenticated:
            self.rename_then_hold(answer[len("hold "):], arg)
            return
        if answer == "held":
            held_since = held_since if held_since is not None else time.monotonic()
            if time.monotonic() - held_since < HOLD_SECONDS:
                self.call_later(0.01, self.pre_process_command, line, cmd, arg, held_since)
                return
            answer = None
        self.cut_data = answer == "cut"
        self.reset_data = answer == "reset"
        if cmd == "STOR":
            self.store_limit = int(answer[len("slow "):]) if answer and answer.startswith("slow ") else 0
        if answer in ("refuse-taken", "refuse-taken-then-outage") and self.authenticated:
            path = self.fs.ftpnorm(arg)
            self._request = (cmd, path)
            if self.fs.lexists(self.fs.ftp2fs(path)):
                self._rnfr = None
                self.respond("553 Renaming onto an existing name refused.")
            else:
                super().pre_process_command(line, cmd, arg)
                if answer == "refuse-taken-then-outage" and self.fs.lexists(self.fs.ftp2fs(path)):
                    with open(os.path.join(self.answers, "OUTAGE"), "w") as outage:
                        outage.write("out")
            return
        if answer == "silent":
            logging.getLogger("pyftpdlib").info("SILENT\t%s", cmd)
            return
        if answer and answer.startswith("reply "):
            self._request = (cmd, arg)
            self.respond(answer[len("reply "):])
            return
        if cmd == "PASS":
            path = ""
        elif cmd in PATH_COMMANDS and self.authenticated:
            path = self.fs.ftpnorm(arg) if arg else self.fs.cwd
        else:
            path = arg
        self._request = (cmd, path)
        super().pre_process_command(line, cmd, arg)

    def now_holding(self):
        logging.getLogger("pyftpdlib").info("HOLDING")
        with open(os.path.join(self.answers, "HOLDING"), "w") as holding:
            holding.write("held")

    def rename_then_hold(self, step, arg):
        path = self.fs.ftpnorm(arg)
        target = self.fs.ftp2fs(path)
        if self.fs.lexists(target):
            self._rnfr = None
            self.respond("553 Renaming onto an existing name refused.")
            return
        source = self._rnfr
        aside = "(older copy" in os.path.basename(path)
        onto = source is not None and os.path.basename(source).startswith(".quorvane-upload-") and not aside
        if not ((step == "aside-answer" and aside) or (step == "onto-answer" and onto)):
            self._request = ("RNTO", path)
            FTPHandler.pre_process_command(self, "RNTO " + arg, "RNTO", arg)
            if step == "after-aside" and aside:
                with open(os.path.join(self.answers, "HOLD-NEXT"), "w") as hold:
                    hold.write("next")
            return
        self._rnfr = None
        self.run_as_current_user(self.fs.rename, source, target)
        self.now_holding()

    def push(self, s):
        # A reply may name a path whose bytes are not UTF-8.
        super(FTPHandler, self).push(s.encode("utf8", self.unicode_errors))

    def respond(self, resp, logfun=logging.debug):
        if self._request is not None and not resp.startswith("1"):
            command, path = self._request
            self._request = None
            logging.getLogger("pyftpdlib").info(
                "REQUEST\t%s\t%s\t%s\t%s", escaped(self.username or ""), command, escaped(path), resp[:3])
        super().respond(resp, logfun)

    def ftp_RETR(self, file):
        if not self.cut_data:
            return super().ftp_RETR(file)
        with open(file, "rb") as sent:
            data = sent.read()
        self.push_dtp_data(CutProducer(data), isproducer=True, cmd="RETR")
        return file

    def ftp_LIST(self, path):
        if self.hostile_answer("LIST") == "endless":
            self.push_dtp_data(EndlessListingProducer(), isproducer=True, cmd="LIST")
            return path
        folder = self.fs.fs2ftp(path)
        fixed = os.path.join(self.listings, folder.encode("utf-8", "surrogateescape").hex())
        if not os.path.isfile(fixed) and not self.cut_data:
            return super().ftp_LIST(path)
        if os.path.isfile(fixed):
            with open(fixed, "rb") as listing:
                data = listing.read()
        else:
            data = self.listing_bytes(path)
        if self.cut_data:
            self.push_dtp_data(CutProducer(data), isproducer=True, cmd="LIST")
            return path
        piece_size = 0
        if os.path.isfile(fixed + ".piece"):
            with open(fixed + ".piece") as piece:
                piece_size = int(piece.read())
        self.push_dtp_data(PiecesProducer(data, piece_size), isproducer=True, cmd="LIST")
        return path

    def listing_bytes(self, path):
        listing = self.run_as_current_user(self.fs.listdir, path)
        return b"".join(self.fs.format_list(path, listing))


def main():
    with open(sys.argv[1]) as file:
        config = json.load(file)
    logging.basicConfig(filename=config["log"], level=logging.DEBUG, format="%(message)s",
                        encoding="utf-8", errors="backslashreplace")
    warnings.simplefilter("ignore")  # write rights for anonymous are wanted here
    authorizer = DummyAuthorizer()
    for user in config["users"]:
        authorizer.add_user(user["name"], user["password"], config["root"], perm=user["permissions"])
    if config["anonymousPermissions"]:
        authorizer.add_anonymous(config["root"], perm=config["anonymousPermissions"])
    RecordingHandler.authorizer = authorizer
    RecordingHandler.auth_failed_timeout = 0.05  # pyftpdlib waits 3 s before refusing a login
    RecordingHandler.listings = config["listings"]
    RecordingHandler.answers = config.get("answers")
    server = FTPServer(("127.0.0.1", 0), RecordingHandler)
    print(server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
