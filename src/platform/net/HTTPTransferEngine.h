#pragma once

#include "platform/net/HTTPBody.h"
#include "platform/net/HTTPTransferObserver.h"
#include "platform/net/URLRequest.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class HTTPTransferWorker;

// Where the body of the answer goes.
enum class ResponseBodyDelivery {
    inMemory,        // kept whole and handed over at the end (data tasks), up to maximumBodyBytes
    toTemporaryFile, // written to a new file (download tasks)
    toObserver,      // handed to the observer as it comes (connections), up to maximumBodyBytes
};

// What an exchange carries, for HTTPStallLimits: an answer is held to the whole-answer limit, a file
// transfer to the least bytes moved per window.
enum class HTTPExchangeKind { answer, fileTransfer };

struct HTTPTransferOptions {
    static constexpr std::size_t defaultMaximumBodyBytes = 64 * 1024 * 1024;

    ResponseBodyDelivery bodyDelivery = ResponseBodyDelivery::inMemory;
    // inMemory and toObserver: a longer body (announced or received) ends the exchange with
    // URLErrorCode::dataLengthExceedsMaximum before more of it is read.
    std::size_t maximumBodyBytes = defaultMaximumBodyBytes;
    // toTemporaryFile: the folder for the file (mode 0600, unnamed until the body is whole: DownloadFile);
    // "" is $TMPDIR, else /tmp.
    std::string temporaryDirectory;
    // toTemporaryFile and toObserver: the size declared for a 2xx answer's body before it came (the
    // listing's), and the one its header fields declare beside Content-Length (a result header); a body
    // that passes the lowest of them ends the exchange with URLErrorCode::badServerResponse before a byte
    // past it is written or handed on (DeclaredSizeBound). Any other answer's body is held to
    // maximumBodyBytes.
    std::optional<std::uint64_t> declaredBodyBytes;
    std::function<std::optional<std::uint64_t>(const HTTPURLResponse&)> declaredBodyBytesOfResponse;
    // PEM file of the certificate authorities to trust instead of the system's; "" is the system's.
    std::string certificateAuthorityFile;
    // Where connections for an address go instead, as libcurl's "HOST:PORT:CONNECT-HOST:CONNECT-PORT"
    // entries (a hosts-file line for one exchange); the request's own address, rules and origin stay.
    std::vector<std::string> connectTo;
    // A body sent from a file and an answer written to a temporary file make a file transfer whatever this
    // says; a connection that hands a file's bytes to its delegate says so here.
    HTTPExchangeKind kind = HTTPExchangeKind::answer;
    // Removes what a given-up upload made: goes on while the process ends, until the ending's bound
    // (EndingWork), instead of being abandoned with every other wait on a server.
    bool tidiesWhileEnding = false;
};

// The one HTTP core of the process, on libcurl's multi interface: a few worker threads, each running many
// exchanges at once. Every network stand-in (URLSession, NSURLConnection) and kit goes through it.
//
// What every exchange gets: the request's method, header fields and body byte for byte; redirects followed
// (up to 16) by a GET without a body only, where Authorization and Cookie fields set by the caller go only
// to the origin they were set for (same scheme, host name and port); any other method's redirect is its
// answer, so no body or credential goes where the caller did not send it; TLS peers verified
// (certificate chain and host name, TLS 1.2 or later); plain http only to 127.0.0.1, ::1 and localhost (the
// address is checked before anything is sent, every redirect again, and the connected address must be a
// loopback one), anything else ends with URLErrorCode::appTransportSecurityRequiresSecureConnection and no
// request; the process's cookies when the request handles cookies; proxies from the environment, never for
// this machine; the request's time-out as an idle time-out, and HTTPStallLimits; the codings of
// HTTPContentCoding.h asked for and undone, every bound on a body holding the decoded bytes, and an answer in
// any other coding refused with URLErrorCode::badServerResponse, naming it. The core writes no console
// line; error texts name hosts and paths, never a query.
//
// Threads: start() and cancel() from any thread. The observer hears everything on the worker thread that
// runs the exchange (see HTTPTransferObserver).
class HTTPTransferEngine {
  public:
    // How often progress (and data for toObserver) is handed on at most, per exchange.
    static constexpr double progressInterval = 0.05;

    // The process's engine; it lives until the process ends.
    static HTTPTransferEngine& shared();

    // Ends the workers; exchanges still running are dropped without a word to their observers.
    ~HTTPTransferEngine();
    HTTPTransferEngine(const HTTPTransferEngine&) = delete;
    HTTPTransferEngine& operator=(const HTTPTransferEngine&) = delete;

    // Starts one exchange on the least busy worker and returns its identifier. The body goes out with any
    // method but GET without body and HEAD; an empty body sends Content-Length 0 with POST and PUT.
    // A request that cannot be sent (bad address, header field or method, refused plain http, unreadable
    // file) ends through the observer like any other failure, without a connection.
    std::uint64_t start(URLRequest request, HTTPBody body, HTTPTransferOptions options,
                        std::shared_ptr<HTTPTransferObserver> observer);
    // Ends that exchange with URLErrorCode::cancelled, unless it has ended already.
    void cancel(std::uint64_t transferIdentifier);
    // Exchanges started whose observer has not yet heard their end.
    std::size_t exchangesUnderway() const;

  private:
    explicit HTTPTransferEngine(int workerCount);

    struct CookieJar;
    std::unique_ptr<CookieJar> cookies_;
    std::vector<std::unique_ptr<HTTPTransferWorker>> workers_;
    std::atomic<std::uint64_t> nextIdentifier_{1};
};
