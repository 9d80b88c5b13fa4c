#pragma once

#include "support/TemporaryFolder.h"

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

struct FTPTestUser {
    std::string name;
    std::string password;
};

// One command the server answered, from its request log.
struct FTPRequestRecord {
    std::string user;    // "" before USER
    std::string command; // "USER", "LIST", "RETR", "STOR", "MKD", "DELE", "RMD", ...
    std::string path;  // the absolute path on the server for commands on paths (its bytes), else the argument
    std::string reply; // the final reply code, "226", "550", ...

    bool operator==(const FTPRequestRecord&) const = default;
};

// A real FTP server (pyftpdlib, tests/support/ftp_test_server.py) on 127.0.0.1 at a port the system picks,
// serving a fresh temporary folder, for as long as the object lives. Names keep their bytes, UTF-8 or not,
// in commands, listings and replies. Every user shares that folder:
// writer (full rights), reader (list and fetch only), oddPassword (full rights, a password holding "@",
// ":" and "/"), storer (list, fetch and store: no rename, no delete, as an upload-only folder grants),
// and anonymous (list and fetch, or full rights).
class FTPTestServer {
  public:
    static const FTPTestUser writer;
    static const FTPTestUser reader;
    static const FTPTestUser oddPassword;
    static const FTPTestUser storer;

    enum class AnonymousAccess { readOnly, full };
    explicit FTPTestServer(AnonymousAccess anonymous = AnonymousAccess::readOnly);
    ~FTPTestServer();
    FTPTestServer(const FTPTestServer&) = delete;
    FTPTestServer& operator=(const FTPTestServer&) = delete;

    // The served folder on disk: files put there are on the server.
    const std::string& root() const { return root_.path(); }
    int port() const { return port_; }
    // "127.0.0.1:PORT", a location as a user types it.
    std::string location() const;
    // "ftp://127.0.0.1:PORT" followed by the path (escaped by the caller).
    std::string url(const std::string& path) const;

    // The commands answered since the start or the last forgetRequests(), in order.
    std::vector<FTPRequestRecord> requests() const;
    void forgetRequests();

    // A LIST of that folder (an absolute server path such as "/" or "/odd") sends these bytes, in pieces
    // of the given size (0: at once) 5 ms apart; the folder is made on disk when missing.
    void setListing(const std::string& folder, const std::string& bytes, std::size_t pieceSize = 0);
    // A LIST of that folder lists its contents on disk again.
    void forgetListing(const std::string& folder);

    // Hostile answers to one command (its name in capitals: "RETR", "SIZE", "LIST", "STOR", "MKD", "DELE",
    // "RMD", ...), until answerNormally: the reply given instead of doing it ("502 Not implemented.",
    // "213 99"), no reply ever, no reply until answerNormally (then it runs; 30 s at most), or the command
    // run with its data connection broken off after the first bytes (half a file or listing sent, or the
    // first bytes of a file received) and a 426 reply.
    void answerWith(const std::string& command, const std::string& reply);
    void neverAnswer(const std::string& command);
    // True once a command set to neverAnswer has come (and gone unanswered).
    bool heardUnanswered(const std::string& command) const;
    void holdAnswer(const std::string& command);
    void cutDataMidway(const std::string& command);
    // STOR: once the first bytes of the file are received, both its connections are reset (no reply).
    void resetStoreMidway();
    // STOR: the file is received at that many bytes a second.
    void receiveStoresAt(std::size_t bytesPerSecond);
    // RNTO onto a name that exists is refused (553), as servers that never replace do; others are done.
    void refuseRenamesOntoTakenNames();
    // As refuseRenamesOntoTakenNames, but once a rename onto a free name is done the server breaks down:
    // every command of every connection is answered 421 and its connection closed, until
    // answerNormally("OUTAGE").
    void refuseRenamesOntoTakenNamesThenBreakDown();
    // Every LIST from now on never ends: line after line of made-up files, until the client closes the
    // data connection (60 s at most), until answerNormally("LIST").
    void listWithoutEnd();
    void answerNormally(const std::string& command);

    // Ends the server; connections are refused from then on.
    void stop();

  private:
    std::vector<FTPRequestRecord> allRequests() const;

    TemporaryFolder root_;
    TemporaryFolder control_;
    pid_t process_ = -1;
    int port_ = 0;
    std::size_t forgotten_ = 0;
};
