#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/DownloadFile.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/URL.h"
#include "platform/net/GivenUpRemoval.h"
#include "platform/net/HTTPHeaderFields.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/NSURLConnectionDataDelegate.h"
#include "platform/net/URLRequest.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// One HTTP exchange of the SugarSync client over a URL connection on the main run loop.
//
// Protocol (main thread only): initWithURL, setHeaderValue as often as needed, then exactly one of post,
// postBinary, put, putBinary, putFile, get, getToFile and httpDelete. The completion is called once, on the
// main thread, when the exchange has ended (or at once on cancel()); it reads response(), data() and
// error(). The connection keeps the fetcher until then. An HTTP status of 300 or more is not an error here:
// response() and data() hold the server's answer. A transport failure (no connection, time-out, certificate
// rejected, body cut off, an answer over 64 MB held in memory) sets error() and leaves data() none, even
// when part of the body had arrived. putFile and getToFile stream a file's bytes from and to disk, so memory
// holds a block at a time whatever the file's size.
//
// Only the header fields set here are sent, besides Host, Accept and Content-Length; cookies are handled,
// redirects followed, TLS verified. Transfer progress (a fraction, from 0 to 1 as bytes go out or come in;
// negative while receiving an answer of unknown length) goes to the progress receiver.
class SSHttpFetcher : public NSURLConnectionDataDelegate, public std::enable_shared_from_this<SSHttpFetcher> {
  public:
    using CompletionHandler = std::function<void()>;
    using ProgressReceiver = std::function<void(float fraction)>;

    static std::shared_ptr<SSHttpFetcher> initWithURL(URL url);

    // Where every fetcher reports its progress: the application's progress display, which takes the value
    // from any thread. None (the default) drops it. Set once at start-up, before any exchange.
    static void setProgressReceiver(ProgressReceiver receiver);

    // A later value for the same name replaces the earlier one.
    void setHeaderValue(const std::string& value, const std::string& forKey);
    // A lower cap on the answer's body than the exchange's own (a listing's bytes left).
    void setMaximumAnswerBytes(std::size_t bytes) { maximumAnswerBytes_ = bytes; }
    // An upload that makes a file: what removes it when the upload is given up while the process ends.
    void setGivenUpRemoval(std::shared_ptr<GivenUpRemoval> removal) { givenUpRemoval_ = std::move(removal); }

    void post(const std::string& text, CompletionHandler completionHandler);
    void postBinary(const Data& bytes, CompletionHandler completionHandler);
    void put(const std::string& text, CompletionHandler completionHandler);
    void putBinary(const Data& bytes, CompletionHandler completionHandler);
    // PUT of the file's contents, read as they go out.
    void putFile(const std::string& path, CompletionHandler completionHandler);
    void get(CompletionHandler completionHandler);
    // GET whose answer's body (whatever the status) is written, as it comes, to an unnamed file in the
    // path's folder (DownloadFile), which takes the name path when the body is whole (one already there
    // fails the exchange); data() stays empty. A write that fails ends the exchange at once with
    // URLErrorCode::cannotWriteToFile, described by its cause alone; a 2xx body that passes declaredBytes
    // or its Content-Length ends it in the HTTP core, before its bytes come here, with
    // URLErrorCode::badServerResponse. Nothing is left at path after a failure.
    void getToFile(const std::string& path, CompletionHandler completionHandler,
                   std::optional<std::uint64_t> declaredBytes = std::nullopt);
    // delete: (a C++ keyword) — method "DELETE", no body.
    void httpDelete(CompletionHandler completionHandler);

    // Ends a running exchange: error() becomes URLErrorCode::cancelled and the completion runs at once.
    // Nothing after the end.
    void cancel();

    // The two steps each operation above runs; execute sends the request's body, or the file of putFile.
    void createRequestForMethod(const std::string& method, std::optional<Data> body,
                                CompletionHandler completionHandler);
    void execute();

    const URL& url() const { return url_; }
    // The answer body; none after a transport failure.
    const std::optional<Data>& data() const { return data_; }
    const std::optional<Error>& error() const { return error_; }
    const std::optional<HTTPURLResponse>& response() const { return response_; }

    // The bytes as UTF-8 text; none when they are not valid UTF-8.
    static std::optional<std::string> resultToString(const Data& bytes);

    // Connection events (main run loop).
    void didSendBodyData(NSURLConnection&, std::int64_t bytesWritten, std::int64_t totalBytesWritten,
                         std::int64_t totalBytesExpectedToWrite) override;
    void didReceiveResponse(NSURLConnection&, const HTTPURLResponse& response) override;
    void didReceiveData(NSURLConnection&, const Data& bytes) override;
    void didFailWithError(NSURLConnection&, const Error& error) override;
    void connectionDidFinishLoading(NSURLConnection&) override;

  private:
    explicit SSHttpFetcher(URL url) : request_(url), url_(std::move(url)) {}
    void finish();
    void fail(Error error);

    // Expected length of the answer body, from the response; for progress only.
    double length_ = 0;
    std::int64_t received_ = 0;
    // putFile: the file sent instead of the request's body.
    std::string uploadPath_;
    // getToFile: where the answer's body goes.
    std::optional<DownloadFile> destination_;
    std::optional<std::uint64_t> declaredBytes_;
    std::string destinationPath_;
    std::weak_ptr<NSURLConnection> connection_;
    HTTPHeaderFields userHeaders_;
    std::optional<std::size_t> maximumAnswerBytes_;
    std::shared_ptr<GivenUpRemoval> givenUpRemoval_;
    CompletionHandler completionHandler_;
    URLRequest request_;
    const URL url_;
    std::optional<Data> data_;
    std::optional<Error> error_;
    std::optional<HTTPURLResponse> response_;
};
