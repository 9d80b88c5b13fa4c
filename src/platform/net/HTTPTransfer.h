#pragma once

#include "platform/foundation/DownloadFile.h"
#include "platform/net/CurlHandles.h"
#include "platform/net/HTTPBodyReader.h"
#include "platform/net/HTTPStallLimits.h"
#include "platform/net/HTTPTransferEngine.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One exchange of the HTTP core, on its worker's thread: the libcurl easy handle with its callbacks, the
// body going out, the response coming in, and what the observer has been told.
//
// Protocol (worker thread only): prepare(); on success the worker adds handle() to its multi handle and
// calls reportProgress() on its ticks and stall() to enforce the time-outs; the exchange ends with exactly
// one finish(), after the worker has taken handle() out of the multi handle. After a failed prepare(), only
// finish(). A temporary file not handed over goes with it.
class HTTPTransfer {
  public:
    using Clock = std::chrono::steady_clock;

    HTTPTransfer(std::uint64_t identifier, URLRequest request, HTTPBody body, HTTPTransferOptions options,
                 std::shared_ptr<HTTPTransferObserver> observer);
    ~HTTPTransfer();
    HTTPTransfer(const HTTPTransfer&) = delete;
    HTTPTransfer& operator=(const HTTPTransfer&) = delete;

    std::uint64_t identifier() const { return identifier_; }
    CURL* handle() const { return handle_.get(); }

    // Checks the request against the rules of the core and sets the easy handle up; an Error means nothing
    // was sent. The share handle carries the process's cookies.
    Result<void> prepare(CURLSH* share);
    // The time-out that has run out by now (the idle one or one of HTTPStallLimits), if any.
    std::optional<Error> stall(Clock::time_point now);
    void reportProgress();
    // libcurl's result for this handle.
    void finish(CURLcode code);
    void finish(Error error);

  private:
    static size_t receiveHeader(char* bytes, size_t size, size_t count, void* transfer);
    static size_t receiveBody(char* bytes, size_t size, size_t count, void* transfer);
    static size_t sendBody(char* buffer, size_t size, size_t count, void* transfer);
    static int seekBody(void* transfer, curl_off_t offset, int origin);
    static int noteTransferInfo(void* transfer, curl_off_t downloadTotal, curl_off_t downloaded,
                                curl_off_t uploadTotal, curl_off_t uploaded);
    static int checkConnection(void* transfer, char* primaryAddress, char* localAddress, int primaryPort,
                               int localPort);

    Result<void> setUpHandle(CURLSH* share);
    bool followsRedirects() const;
    // Whether the final answer may carry a body (not to HEAD, not 204 or 304): only then do its codings
    // count.
    bool answerMayHaveBody() const;
    // Whether the request's whole body has been handed to libcurl (always, for a request without one).
    bool bodyIsOut() const;
    Result<void> setUpMethodAndBody();
    Result<void> setUpHeaderFields();
    void headerLine(std::string_view line);
    void responseHeadersEnded();
    bool bodyBytes(const char* bytes, std::size_t length);
    Result<void> createTemporaryFile();
    // The most bytes the answer's body may have: for a 2xx answer the lowest of its length and the sizes the
    // caller declared (none when nothing was declared), for any other maximumBodyBytes, at most
    // HTTPTransferOptions::defaultMaximumBodyBytes.
    std::optional<std::uint64_t> declaredBodyBytes(std::int64_t announced) const;
    // The end of a body refused by its bound: past the declared size for a 2xx answer, else past what an
    // answer may hold.
    Error bodyPastItsBound(const Error& refused, std::optional<std::uint64_t> limit) const;
    void reportData();
    void abort(Error reason);
    void complete(std::optional<Error> error);

    const std::uint64_t identifier_;
    const URLRequest request_;
    const HTTPBody body_;
    const HTTPTransferOptions options_;
    const std::shared_ptr<HTTPTransferObserver> observer_;
    const std::chrono::duration<double> idleTimeout_;
    const HTTPStallLimits stallLimits_;

    // Declared before the handle that points to it, so it is freed after it.
    CurlHeaderList headerList_;
    CurlHeaderList connectToList_;
    CurlEasyHandle handle_;
    std::array<char, CURL_ERROR_SIZE> errorText_{};
    std::unique_ptr<HTTPBodyReader> bodyReader_;
    std::int64_t bodyLength_ = 0;
    bool sendsBody_ = false;
    Clock::time_point lastActivity_;
    bool isFileTransfer_ = false;
    Clock::time_point started_;
    // The file transfer's current window: when it began and how many bytes had moved by then.
    Clock::time_point windowStart_;
    std::int64_t bytesMovedAtWindowStart_ = 0;
    // The request body's bytes handed to libcurl so far.
    std::int64_t bytesHandedOut_ = 0;
    // When the first status line of the answer being read arrived after the body (interim answers included).
    std::optional<Clock::time_point> headStartedAt_;
    // Why a callback stopped the exchange; it wins over libcurl's own code.
    std::optional<Error> abortReason_;

    // The response being read: its status and fields so far; delivered when the fields end.
    int statusCode_ = 0;
    std::vector<HTTPHeaderFields::Field> receivedFields_;
    std::size_t headerBytes_ = 0;
    std::optional<HTTPURLResponse> response_;
    // A 206 answering a request for the whole body, taken as the whole: the length its body must have.
    std::optional<std::uint64_t> partialAnswerWholeBytes_;

    // The body coming in.
    Data memoryBody_;
    Data pendingData_;
    std::optional<DownloadFile> temporaryFile_;
    // toObserver: the body handed on, held to its declared size.
    DeclaredSizeBound handedOnBound_;
    std::int64_t bytesReceived_ = 0;

    // Figures as they are and as the observer last heard them.
    std::int64_t bytesSent_ = 0;
    std::int64_t reportedBytesSent_ = 0;
    std::int64_t reportedBytesReceived_ = 0;
    curl_off_t lastDownloaded_ = 0;
    bool finished_ = false;
};
