/*
 * Runs one HTTP exchange on a libcurl easy handle and turns libcurl's callbacks into the
 * observer's reports. prepare() checks the address and method, opens the body, makes the temporary
 * file when the body goes to one, and sets up the handle. libcurl then calls receiveHeader,
 * receiveBody, sendBody, seekBody, noteTransferInfo and checkConnection with this transfer as
 * context; each records activity and counts. A callback that meets a fault stores it with abort()
 * and returns libcurl's stop value, and finish() later prefers that stored reason over libcurl's
 * code. stall() judges, from the time it is given, whether the exchange moves too slowly, and
 * complete() reports the result once.
 */
#include "platform/net/HTTPTransfer.h"

#include "platform/foundation/CaseFolding.h"
#include "platform/foundation/EndingWork.h"
#include "platform/foundation/Shared.h"
#include "platform/foundation/TerminationRequest.h"
#include "platform/net/HTTPAnswerRule.h"
#include "platform/net/HTTPContentCoding.h"
#include "platform/net/URLError.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// pendingData_ is handed to the observer once it reaches this size; smaller remainders go out at
// reportProgress.
constexpr std::size_t dataBlockBytes = 256 * 1024;
// Bound on the header bytes of one answer. The count restarts at each status line, so interim
// answers and followed redirects each get the whole allowance.
constexpr std::size_t maximumHeaderBytes = 256 * 1024;
constexpr long maximumRedirects = 16;
constexpr long receiveBufferBytes = 256 * 1024;
constexpr long sendBufferBytes = 512 * 1024;

// Plain http goes to these names only, and they must lead to a loopback address.
bool isLoopbackHostName(const std::string& host) {
    // Only these literal names pass. checkConnection then checks the address the name actually led
    // to.
    const std::string name = asciiLowercased(host);
    return name == "127.0.0.1" || name == "[::1]" || name == "::1" || name == "localhost";
}

// Compares the text of the address libcurl connected to; only these two exact spellings pass.
bool isLoopbackAddress(const char* address) {
    return address && (std::strcmp(address, "127.0.0.1") == 0 || std::strcmp(address, "::1") == 0);
}

std::string secondsText(double seconds) {
    char text[32];
    // %g prints 60 as "60" and 0.5 as "0.5", which keeps the time-out messages short.
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

struct SchemeAndHost {
    std::string scheme;
    std::string host;
};

// The address is parsed with libcurl's URL API, the same parser that reads the handle's URL
// option. Any user part it reports is refused.
Result<SchemeAndHost> schemeAndHost(const std::string& address) {
    const Error unusable = urlError(URLErrorCode::badURL, "Not a usable address");
    CurlURLHandle url(curl_url());
    // A null handle from curl_url() and a string libcurl cannot parse both come back as badURL.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) return unusable;
    char* user = nullptr;
    if (curl_url_get(url.get(), CURLUPART_USER, &user, 0) == CURLUE_OK) {
        curl_free(user);
        return urlError(URLErrorCode::badURL,
                        "An address may not carry credentials; they go into header fields");
    }
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return unusable;
    // The scheme is lowercased for the checks; the host keeps the text libcurl returns.
    SchemeAndHost parts{asciiLowercased(scheme), ""};
    curl_free(scheme);
    // A file address has no host; the scheme refuses it.
    if (curl_url_get(url.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        parts.host = host;
        curl_free(host);
    }
    return parts;
}

Result<void> checkTransportSecurity(const SchemeAndHost& parts) {
    // The scheme was lowercased in schemeAndHost, so an uppercase HTTPS address passes too.
    if (parts.scheme != "http" && parts.scheme != "https") {
        return urlError(URLErrorCode::unsupportedURL,
                        "Only http and https addresses load, not " + parts.scheme);
    }
    if (parts.scheme == "http" && !isLoopbackHostName(parts.host)) {
        return urlError(URLErrorCode::appTransportSecurityRequiresSecureConnection,
                        "Plain http goes only to this machine (127.0.0.1, ::1, localhost); " + parts.host +
                            " needs https");
    }
    return {};
}

// A worker thread may still be setting up a transfer while the process exits.
const std::string& hostsWithoutProxy() {
    // The list is built once: the loopback names, then the first of no_proxy and NO_PROXY that is
    // set and not empty. A proxy from the environment is therefore not used for loopback names.
    static Shared<const std::string> list([] {
        std::string hosts = "127.0.0.1,::1,localhost";
        for (const char* name : {"no_proxy", "NO_PROXY"}) {
            if (const char* value = std::getenv(name); value && *value) return hosts + "," + value;
        }
        return hosts;
    }());
    return *list;
}

// Used only when no abort reason was stored. libcurl codes not listed map to unknown.
URLErrorCode codeForCurlResult(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return URLErrorCode::cannotFindHost;
    case CURLE_COULDNT_CONNECT:
        return URLErrorCode::cannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT:
        return URLErrorCode::timedOut;
    case CURLE_PEER_FAILED_VERIFICATION:
        return URLErrorCode::serverCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return URLErrorCode::secureConnectionFailed;
    case CURLE_TOO_MANY_REDIRECTS:
        return URLErrorCode::httpTooManyRedirects;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return URLErrorCode::unsupportedURL;
    case CURLE_URL_MALFORMAT:
        return URLErrorCode::badURL;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return URLErrorCode::networkConnectionLost;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
        return URLErrorCode::badServerResponse;
    default:
        return URLErrorCode::unknown;
    }
}

// Sets options one after the other and keeps the first failure, so no option is silently missing.
class OptionSetter {
  public:
    explicit OptionSetter(CURL* handle) : handle_(handle) {}
    template <class Value> void operator()(CURLoption option, Value value) {
        // curl_easy_setopt is still called after a failure, so later options are set; only the
        // first failing code is kept and reported.
        const CURLcode code = curl_easy_setopt(handle_, option, value);
        if (code != CURLE_OK && result_ == CURLE_OK) result_ = code;
    }
    Result<void> result() const {
        if (result_ == CURLE_OK) return {};
        return urlError(URLErrorCode::unknown,
                        std::string("libcurl refused an option: ") + curl_easy_strerror(result_));
    }

  private:
    CURL* handle_;
    CURLcode result_ = CURLE_OK;
};

} // namespace

// A timeout that is zero, negative, infinite or NaN falls back to the default interval. The stall
// limits are read once here, so a later setCurrent does not change this exchange.
HTTPTransfer::HTTPTransfer(std::uint64_t identifier, URLRequest request, HTTPBody body,
                           HTTPTransferOptions options, std::shared_ptr<HTTPTransferObserver> observer)
    : identifier_(identifier), request_(std::move(request)), body_(std::move(body)),
      options_(std::move(options)), observer_(std::move(observer)),
      idleTimeout_(std::isfinite(request_.timeoutInterval) && request_.timeoutInterval > 0
                       ? request_.timeoutInterval
                       : URLRequest::defaultTimeoutInterval),
      stallLimits_(HTTPStallLimits::current()), lastActivity_(Clock::now()) {}

HTTPTransfer::~HTTPTransfer() = default;

Result<void> HTTPTransfer::prepare(CURLSH* share) {
    auto parts = schemeAndHost(request_.url.absoluteString());
    if (!parts) return parts.error();
    if (auto secure = checkTransportSecurity(*parts); !secure) return secure.error();
    if (!isHTTPToken(request_.httpMethod)) return urlError(URLErrorCode::badURL, "Not an HTTP method name");

    const std::string& method = request_.httpMethod;
    // HEAD never opens the body, so its files are neither checked nor read, and sendsBody_ stays
    // false.
    if (method != "HEAD") {
        auto reader = HTTPBodyReader::open(body_);
        if (!reader) return reader.error();
        bodyReader_ = std::move(*reader);
        bodyLength_ = bodyReader_->length();
        // POST and PUT send even an empty body, with Content-Length 0. Other methods send a body
        // only when it has bytes.
        sendsBody_ = method == "POST" || method == "PUT" || bodyLength_ > 0;
    }
    // The temporary file is made before the handle, so a folder that cannot hold it fails before
    // anything is sent.
    if (options_.bodyDelivery == ResponseBodyDelivery::toTemporaryFile) {
        if (auto created = createTemporaryFile(); !created) return created.error();
    }
    if (auto handle = setUpHandle(share); !handle) return handle.error();
    const auto& segments = body_.segments();
    // A file transfer is judged in stall() by the bytes-per-window rule, and anything else by the
    // whole-answer deadline. An upload from a file counts as a file transfer even when its kind
    // says otherwise.
    isFileTransfer_ = options_.kind == HTTPExchangeKind::fileTransfer ||
                      options_.bodyDelivery == ResponseBodyDelivery::toTemporaryFile ||
                      std::any_of(segments.begin(), segments.end(),
                                  [](const HTTPBody::Segment& segment) { return !segment.bytes; });
    // The clocks start only after setup, so time spent opening files and setting up the handle
    // does not count against the limits.
    lastActivity_ = started_ = windowStart_ = Clock::now();
    return {};
}

Result<void> HTTPTransfer::createTemporaryFile() {
    // An empty temporaryDirectory falls back to TMPDIR, then to /tmp.
    std::string folder = options_.temporaryDirectory;
    if (folder.empty()) {
        const char* environment = std::getenv("TMPDIR");
        folder = environment && *environment ? environment : "/tmp";
    }
    auto file = DownloadFile::create(folder);
    // Any failure to create the file is reported as cannotCreateFile, carrying that failure's own
    // description.
    if (!file) return urlError(URLErrorCode::cannotCreateFile, file.error().localizedDescription);
    temporaryFile_.emplace(std::move(*file));
    return {};
}

Result<void> HTTPTransfer::setUpHandle(CURLSH* share) {
    handle_.reset(curl_easy_init());
    if (!handle_) return urlError(URLErrorCode::unknown, "libcurl could not make a handle");
    CURL* handle = handle_.get();
    // Every option goes through set, which keeps the first refusal. The result is checked once,
    // after the whole list.
    OptionSetter set(handle);
    set(CURLOPT_URL, request_.url.absoluteString().c_str());
    set(CURLOPT_PRIVATE, static_cast<void*>(this));
    set(CURLOPT_ERRORBUFFER, errorText_.data());
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Only a GET without a body follows a redirect: any other method's body, and whatever credentials it
    // carries, would go to an address the caller never chose. libcurl drops the Authorization and Cookie
    // fields when a followed GET leaves its origin (scheme, host, port).
    set(CURLOPT_FOLLOWLOCATION, followsRedirects() ? 1L : 0L);
    set(CURLOPT_MAXREDIRS, maximumRedirects);
    set(CURLOPT_UNRESTRICTED_AUTH, 0L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    if (!options_.certificateAuthorityFile.empty())
        set(CURLOPT_CAINFO, options_.certificateAuthorityFile.c_str());
    set(CURLOPT_NOPROXY, hostsWithoutProxy().c_str());
    // The entries go into a curl_slist owned by connectToList_, which stays alive with the
    // transfer because libcurl uses the list itself. If an append fails, the list built so far is
    // handed to connectToList_ so it is still freed.
    if (!options_.connectTo.empty()) {
        curl_slist* list = nullptr;
        for (const auto& entry : options_.connectTo) {
            curl_slist* longer = curl_slist_append(list, entry.c_str());
            if (!longer) {
                connectToList_.reset(list);
                return urlError(URLErrorCode::unknown, "Out of memory for the connection targets");
            }
            list = longer;
        }
        connectToList_.reset(list);
        set(CURLOPT_CONNECT_TO, connectToList_.get());
    }
    set(CURLOPT_SHARE, share);
    // An empty cookie file name turns on libcurl's cookie engine without reading any file.
    if (request_.httpShouldHandleCookies) set(CURLOPT_COOKIEFILE, "");
    // The codings asked for are undone by libcurl before the body comes here, so every bound holds the
    // decoded bytes; none is asked for the transfer, and any but chunked framing is refused at the answer's
    // head (responseHeadersEnded), whatever libcurl would make of it.
    set(CURLOPT_ACCEPT_ENCODING, acceptedContentCodings);
    set(CURLOPT_HTTP_CONTENT_DECODING, 1L);
    set(CURLOPT_TRANSFER_ENCODING, 0L);
    set(CURLOPT_HTTP_TRANSFER_DECODING, 1L);
    set(CURLOPT_TCP_KEEPALIVE, 1L);
    set(CURLOPT_BUFFERSIZE, receiveBufferBytes);
    set(CURLOPT_UPLOAD_BUFFERSIZE, sendBufferBytes);
    set(CURLOPT_HEADERFUNCTION, &HTTPTransfer::receiveHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(this));
    set(CURLOPT_WRITEFUNCTION, &HTTPTransfer::receiveBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &HTTPTransfer::noteTransferInfo);
    set(CURLOPT_XFERINFODATA, static_cast<void*>(this));
    set(CURLOPT_PREREQFUNCTION, &HTTPTransfer::checkConnection);
    set(CURLOPT_PREREQDATA, static_cast<void*>(this));
    // The method and the header fields are set only after the common options succeed; each step
    // returns its own first failure.
    if (auto options = set.result(); !options) return options;
    if (auto method = setUpMethodAndBody(); !method) return method;
    return setUpHeaderFields();
}

Result<void> HTTPTransfer::setUpMethodAndBody() {
    OptionSetter set(handle_.get());
    const std::string& method = request_.httpMethod;
    // NOBODY makes libcurl send a HEAD and read no body in the answer.
    if (method == "HEAD") {
        set(CURLOPT_NOBODY, 1L);
    } else if (sendsBody_) {
        set(CURLOPT_READFUNCTION, &HTTPTransfer::sendBody);
        set(CURLOPT_READDATA, static_cast<void*>(this));
        set(CURLOPT_SEEKFUNCTION, &HTTPTransfer::seekBody);
        set(CURLOPT_SEEKDATA, static_cast<void*>(this));
        // PUT goes as an upload of known size. Every other method with a body goes as a POST with
        // that size, and its request line is renamed to the method.
        if (method == "PUT") {
            set(CURLOPT_UPLOAD, 1L);
            set(CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(bodyLength_));
        } else {
            set(CURLOPT_POST, 1L);
            set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bodyLength_));
            if (method != "POST") set(CURLOPT_CUSTOMREQUEST, method.c_str());
        }
    } else if (method != "GET") {
        set(CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    return set.result();
}

Result<void> HTTPTransfer::setUpHeaderFields() {
    curl_slist* list = nullptr;
    // append keeps the old list when curl_slist_append fails, so everything added so far is still
    // freed through headerList_.
    const auto append = [&](const std::string& line) {
        curl_slist* longer = curl_slist_append(list, line.c_str());
        if (longer) list = longer;
        return longer != nullptr;
    };
    bool ok = true;
    for (const auto& [name, value] : request_.allHTTPHeaderFields()) {
        // A name that is not a token, or a value with a control character, could split the
        // request. The list built so far is handed to headerList_ so it is freed.
        if (!isHTTPToken(name) || !isSafeHeaderFieldValue(value)) {
            headerList_.reset(list);
            return urlError(URLErrorCode::badURL, "A header field holds a character HTTP does not allow");
        }
        // These fields are left to libcurl, which sets them from the body's size, the asked-for
        // codings and the method. A caller's value could contradict the framing libcurl sends.
        if (headerNamesEqual(name, "Content-Length") || headerNamesEqual(name, "Transfer-Encoding") ||
            headerNamesEqual(name, "Expect") || headerNamesEqual(name, "Accept-Encoding") ||
            headerNamesEqual(name, "TE")) {
            continue;
        }
        // libcurl drops "Name:" and sends "Name;" as a field with an empty value.
        ok = ok && append(value.empty() ? name + ";" : name + ": " + value);
    }
    // An empty "Expect:" keeps libcurl from adding Expect: 100-continue, so the body follows the
    // head without waiting for an interim answer.
    ok = ok && append("Expect:");
    // An empty Content-Type field keeps libcurl from adding a content type of its own to a body
    // the caller left untyped.
    if (sendsBody_ && !request_.valueForHTTPHeaderField("Content-Type")) ok = ok && append("Content-Type:");
    headerList_.reset(list);
    if (!ok) return urlError(URLErrorCode::unknown, "Out of memory for the header fields");
    OptionSetter set(handle_.get());
    set(CURLOPT_HTTPHEADER, headerList_.get());
    return set.result();
}

// Called by libcurl with one header line at a time. Returning anything other than the line's
// length stops the transfer, and finish() then reports abortReason_.
size_t HTTPTransfer::receiveHeader(char* bytes, size_t size, size_t count, void* context) {
    auto& transfer = *static_cast<HTTPTransfer*>(context);
    const size_t length = size * count;
    transfer.lastActivity_ = Clock::now();
    transfer.headerBytes_ += length;
    // For example, a 300 KB run of fields crosses the limit partway through and stops. A new
    // status line resets the count to that line's length.
    if (transfer.headerBytes_ > maximumHeaderBytes) {
        transfer.abort(
            urlError(URLErrorCode::badServerResponse, "The answer's header fields are over 256 KB"));
        return 0;
    }
    transfer.headerLine(std::string_view(bytes, length));
    // headerLine may itself abort, for example over an unreadable coding, so the stored reason
    // decides the return value.
    return transfer.abortReason_ ? 0 : length;
}

void HTTPTransfer::headerLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        // The answer's clock starts at its first status line once the body is out, and interim answers
        // (1xx) that follow do not restart it: a server cannot hold the exchange open by sending them.
        if (!headStartedAt_ && bodyIsOut()) headStartedAt_ = Clock::now();
        const auto space = line.find(' ');
        // The three characters after the first space are the code: "HTTP/1.1 404 Not Found" gives
        // 404. A line with no space gives 0, which responseHeadersEnded treats like an interim
        // answer.
        statusCode_ =
            space == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(space + 1, 3)).c_str());
        // Fields are cleared at each status line, so the fields of an interim answer or a followed
        // redirect never mix into the final answer's.
        receivedFields_.clear();
        headerBytes_ = line.size();
        return;
    }
    if (line.empty()) {
        responseHeadersEnded();
        return;
    }
    // A line that starts with a blank continues the previous field, and its text is joined to that
    // field with one space.
    if ((line.front() == ' ' || line.front() == '\t') && !receivedFields_.empty()) {
        receivedFields_.back().second += " " + std::string(line.substr(line.find_first_not_of(" \t")));
        return;
    }
    const auto colon = line.find(':');
    // A line with no colon is dropped.
    if (colon == std::string_view::npos) return;
    std::string_view value = line.substr(colon + 1);
    const auto first = value.find_first_not_of(" \t");
    value = first == std::string_view::npos ? std::string_view() : value.substr(first);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.remove_suffix(1);
    receivedFields_.emplace_back(std::string(line.substr(0, colon)), std::string(value));
}

void HTTPTransfer::responseHeadersEnded() {
    if (statusCode_ < 200) return; // an interim answer; the real one follows
    // followed names the statuses libcurl follows. Only when this transfer follows redirects and a
    // Location is present is this head left for the next answer.
    const bool followed =
        (statusCode_ >= 301 && statusCode_ <= 303) || statusCode_ == 307 || statusCode_ == 308;
    HTTPHeaderFields fields(receivedFields_);
    if (followed && followsRedirects() && fields.valueForName("Location")) {
        headStartedAt_.reset(); // libcurl goes on to the new address, whose answer has a clock of its own
        return;
    }
    char* address = nullptr;
    // The effective URL is where any followed redirect led. The request's own URL is used when
    // libcurl gives none.
    curl_easy_getinfo(handle_.get(), CURLINFO_EFFECTIVE_URL, &address);
    response_.emplace(URL::URLWithString(address ? address : request_.url.absoluteString()), statusCode_,
                      std::move(fields));
    // Progress goes out first, so the observer hears of the bytes sent before it hears of the
    // answer.
    reportProgress();
    observer_->transferDidReceiveResponse(*response_);
    // Answers that carry no body (to HEAD, 204, 304) are not judged by their codings.
    if (answerMayHaveBody()) {
        if (auto unreadable = unreadableCodingOf(response_->allHeaderFields())) {
            abort(urlError(URLErrorCode::badServerResponse, *unreadable));
            return;
        }
    }
    // Cleared at each final answer head and set again only for a 206 answering a request that had
    // no Range field.
    partialAnswerWholeBytes_.reset();
    if (statusCode_ == 206 && !request_.valueForHTTPHeaderField("Range")) {
        auto whole = wholeLengthOfPartialAnswer(*response_);
        if (!whole) {
            abort(whole.error());
            return;
        }
        // A coded body is held to it by its Content-Length, which counts the bytes as sent.
        if (answerMayHaveBody() && !hasContentCoding(response_->allHeaderFields()))
            partialAnswerWholeBytes_ = *whole;
    }
    // A coded body's Content-Length counts the coded bytes: it is no length of the body (unknown here).
    const auto announced = response_->expectedContentLength();
    // The bound is applied only where bytes are checked as they arrive: the temporary file and the
    // observer. In memory, the maximumBodyBytes check in bodyBytes applies instead.
    if (const auto declared = declaredBodyBytes(announced)) {
        if (temporaryFile_) temporaryFile_->limitTo(*declared);
        if (options_.bodyDelivery == ResponseBodyDelivery::toObserver) handedOnBound_.limitTo(*declared);
    }
    // A body announced over the in-memory or handed-on limit is refused at the head, before any of
    // it arrives. A download to a file has no such limit here, and an answer to HEAD is skipped
    // because its Content-Length describes no body. The stored reason makes receiveHeader stop the
    // transfer.
    if (options_.bodyDelivery != ResponseBodyDelivery::toTemporaryFile && request_.httpMethod != "HEAD" &&
        announced >= 0 && static_cast<std::uint64_t>(announced) > options_.maximumBodyBytes) {
        abort(urlError(URLErrorCode::dataLengthExceedsMaximum,
                       "The answer's body of " + std::to_string(announced) + " bytes is over the limit of " +
                           std::to_string(options_.maximumBodyBytes) + " bytes kept in memory"));
    }
}

std::optional<std::uint64_t> HTTPTransfer::declaredBodyBytes(std::int64_t announced) const {
    // Only a 2xx answer's body is the file; any other is held to what an answer may hold, a file transfer's
    // too (its maximumBodyBytes is no limit).
    if (!isSuccessStatus(statusCode_))
        return std::min<std::uint64_t>(options_.maximumBodyBytes,
                                       HTTPTransferOptions::defaultMaximumBodyBytes);
    DeclaredSizeBound bound;
    if (announced >= 0) bound.limitTo(static_cast<std::uint64_t>(announced));
    if (options_.declaredBodyBytes) bound.limitTo(*options_.declaredBodyBytes);
    // declaredBodyBytesOfResponse is consulted only when it is set, and it may give no size for
    // this answer.
    if (options_.declaredBodyBytesOfResponse) {
        if (const auto declared = options_.declaredBodyBytesOfResponse(*response_)) bound.limitTo(*declared);
    }
    if (partialAnswerWholeBytes_) bound.limitTo(*partialAnswerWholeBytes_);
    return bound.limit();
}

size_t HTTPTransfer::receiveBody(char* bytes, size_t size, size_t count, void* context) {
    auto& transfer = *static_cast<HTTPTransfer*>(context);
    const size_t length = size * count;
    transfer.lastActivity_ = Clock::now();
    if (!transfer.response_) return length; // the body of an answer that is not the final one
    // A false from bodyBytes has stored an abort reason. Returning less than length makes libcurl
    // end the transfer with a write error.
    return transfer.bodyBytes(bytes, length) ? length : 0;
}

bool HTTPTransfer::bodyBytes(const char* bytes, std::size_t length) {
    switch (options_.bodyDelivery) {
    case ResponseBodyDelivery::inMemory:
        // The check comes before copying, so memoryBody_ never grows past maximumBodyBytes.
        if (memoryBody_.size() + length > options_.maximumBodyBytes) {
            abort(urlError(URLErrorCode::dataLengthExceedsMaximum,
                           "The answer's body is over the limit of " +
                               std::to_string(options_.maximumBodyBytes) + " bytes kept in memory"));
            return false;
        }
        memoryBody_.insert(memoryBody_.end(), bytes, bytes + length);
        break;
    case ResponseBodyDelivery::toTemporaryFile:
        if (auto written = temporaryFile_->append(bytes, length); !written) {
            // A write refused for passing the declared size is turned by bodyPastItsBound into a
            // bad answer or a size error. Any other write failure is reported as
            // cannotWriteToFile, naming the folder.
            const bool past = written.error().code == DownloadFile::pastDeclaredSize;
            abort(past ? bodyPastItsBound(written.error(), temporaryFile_->limit())
                       : urlError(URLErrorCode::cannotWriteToFile, "Cannot write the download in " +
                                                                       temporaryFile_->folder() + ": " +
                                                                       written.error().localizedDescription));
            return false;
        }
        break;
    case ResponseBodyDelivery::toObserver:
        // The declared-size bound is checked first, then the overall limit on bytes handed on,
        // counted from bytesReceived_.
        if (auto admitted = handedOnBound_.admit(length); !admitted) {
            abort(bodyPastItsBound(admitted.error(), handedOnBound_.limit()));
            return false;
        }
        if (static_cast<std::size_t>(bytesReceived_) + length > options_.maximumBodyBytes) {
            abort(urlError(URLErrorCode::dataLengthExceedsMaximum,
                           "The answer's body is over the limit of " +
                               std::to_string(options_.maximumBodyBytes) + " bytes handed on"));
            return false;
        }
        pendingData_.insert(pendingData_.end(), bytes, bytes + length);
        // Blocks are flushed once they reach dataBlockBytes; a smaller remainder goes out at
        // reportProgress.
        if (pendingData_.size() >= dataBlockBytes) reportData();
        break;
    }
    // bytesReceived_ counts only accepted bytes of the final answer, whatever the delivery;
    // finish() compares it with a whole-body 206's length.
    bytesReceived_ += static_cast<std::int64_t>(length);
    return true;
}

// On a 2xx, the bound came from what the server or the caller declared, so crossing it makes the
// answer bad. For any other status, the bound is the answer limit from declaredBodyBytes.
Error HTTPTransfer::bodyPastItsBound(const Error& refused, std::optional<std::uint64_t> limit) const {
    if (isSuccessStatus(statusCode_))
        return urlError(URLErrorCode::badServerResponse, refused.localizedDescription);
    // No size was declared for another answer's body: it passed what an answer may hold.
    return urlError(URLErrorCode::dataLengthExceedsMaximum,
                    "The answer's body is over the limit of " + std::to_string(limit.value_or(0)) + " bytes");
}

size_t HTTPTransfer::sendBody(char* buffer, size_t size, size_t count, void* context) {
    auto& transfer = *static_cast<HTTPTransfer*>(context);
    // Reads straight from the body reader into libcurl's buffer. A read error is stored, and
    // CURL_READFUNC_ABORT stops the transfer.
    auto read = transfer.bodyReader_->read(buffer, size * count);
    if (!read) {
        transfer.abort(read.error());
        return CURL_READFUNC_ABORT;
    }
    // Only a read that gave bytes counts as activity; 0 marks the end of the body.
    if (*read > 0) transfer.lastActivity_ = Clock::now();
    // bytesHandedOut_ counts what libcurl has taken, which bodyIsOut compares with the body's
    // length.
    transfer.bytesHandedOut_ += static_cast<std::int64_t>(*read);
    return *read;
}

int HTTPTransfer::seekBody(void* context, curl_off_t offset, int origin) {
    // Only a seek back to the start is served, by rewinding the reader and the count handed out.
    // Any other offset or origin is answered with CANTSEEK.
    if (origin != SEEK_SET || offset != 0) return CURL_SEEKFUNC_CANTSEEK;
    static_cast<HTTPTransfer*>(context)->bodyReader_->rewind();
    static_cast<HTTPTransfer*>(context)->bytesHandedOut_ = 0;
    return CURL_SEEKFUNC_OK;
}

int HTTPTransfer::noteTransferInfo(void* context, curl_off_t /*downloadTotal*/, curl_off_t downloaded,
                                   curl_off_t /*uploadTotal*/, curl_off_t uploaded) {
    auto& transfer = *static_cast<HTTPTransfer*>(context);
    // Only counts that changed mark activity, so a call in which nothing moved leaves
    // lastActivity_ alone.
    if (uploaded > transfer.bytesSent_) {
        transfer.bytesSent_ = uploaded;
        transfer.lastActivity_ = Clock::now();
    }
    if (downloaded != transfer.lastDownloaded_) {
        transfer.lastDownloaded_ = downloaded;
        transfer.lastActivity_ = Clock::now();
    }
    // No wait on a server outlasts a request to end the process; tidying up, the ending's bound.
    if (transfer.options_.tidiesWhileEnding) {
        const auto left = EndingWork::timeLeft();
        // While tidying up, the exchange ends only once the ending's time is known and used up. A
        // nonzero return makes libcurl abort the transfer.
        return left && left->count() == 0 ? 1 : 0;
    }
    // Otherwise a termination request ends the exchange only when abandonsWaitOnServer agrees for
    // this method.
    const bool abandoned = TerminationRequest::requested() &&
                           TerminationRequest::abandonsWaitOnServer("HTTP " + transfer.request_.httpMethod);
    return abandoned ? 1 : 0;
}

int HTTPTransfer::checkConnection(void* context, char* primaryAddress, char* /*localAddress*/,
                                  int /*primaryPort*/, int /*localPort*/) {
    // Called by libcurl once a connection is ready and before each request goes out, including a
    // followed redirect's. It checks the scheme and host libcurl is going to and, for plain http,
    // the address actually connected.
    auto& transfer = *static_cast<HTTPTransfer*>(context);
    char* address = nullptr;
    curl_easy_getinfo(transfer.handle_.get(), CURLINFO_EFFECTIVE_URL, &address);
    auto parts = schemeAndHost(address ? address : "");
    if (!parts) {
        transfer.abort(parts.error());
        return CURL_PREREQFUNC_ABORT;
    }
    if (auto secure = checkTransportSecurity(*parts); !secure) {
        transfer.abort(secure.error());
        return CURL_PREREQFUNC_ABORT;
    }
    // A loopback name that led elsewhere, for example through a connectTo entry, fails here even
    // though its name passed.
    if (parts->scheme == "http" && !isLoopbackAddress(primaryAddress)) {
        transfer.abort(
            urlError(URLErrorCode::appTransportSecurityRequiresSecureConnection,
                     "Plain http goes only to this machine; " + parts->host + " led to another address"));
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

bool HTTPTransfer::answerMayHaveBody() const {
    // 204 and 304 answers carry no body, and neither does an answer to HEAD.
    return request_.httpMethod != "HEAD" && statusCode_ != 204 && statusCode_ != 304;
}

bool HTTPTransfer::bodyIsOut() const {
    // With no body, the body is out from the start; otherwise it is out once every byte has been
    // handed to libcurl.
    return !sendsBody_ || bytesHandedOut_ >= bodyLength_;
}

bool HTTPTransfer::followsRedirects() const {
    // This decides both CURLOPT_FOLLOWLOCATION and whether responseHeadersEnded passes over a
    // redirect's head.
    return request_.httpMethod == "GET" && !sendsBody_;
}

std::optional<Error> HTTPTransfer::stall(Clock::time_point now) {
    using Seconds = std::chrono::duration<double>;
    // Checks run in order: the idle time-out for every exchange, then the whole-answer deadline
    // from started_ for other exchanges, and for file transfers the head deadline, then the
    // bytes-per-window rule.
    if (now - lastActivity_ > idleTimeout_) {
        return urlError(URLErrorCode::timedOut,
                        "Nothing was sent or received for " + secondsText(idleTimeout_.count()) + " seconds");
    }
    if (!isFileTransfer_) {
        if (now - started_ <= Seconds(stallLimits_.answerSeconds)) return std::nullopt;
        return urlError(URLErrorCode::timedOut, "The answer was not complete within " +
                                                    secondsText(stallLimits_.answerSeconds) + " seconds");
    }
    // moved adds the bytes sent to the bytes libcurl reports as received.
    const std::int64_t moved = bytesSent_ + static_cast<std::int64_t>(lastDownloaded_);
    // An answer's head is bounded as an answer is, from its first status line after the body: header lines
    // and interim answers that trickle in reset the idle time-out but cannot keep the exchange alive.
    if (!response_ && headStartedAt_ && now - *headStartedAt_ > Seconds(stallLimits_.answerSeconds)) {
        return urlError(URLErrorCode::timedOut, "The answer's header fields did not end within " +
                                                    secondsText(stallLimits_.answerSeconds) + " seconds");
    }
    // The body is out and the server is working on it: only the idle time-out waits for its answer to begin.
    const bool awaitingAnswer = sendsBody_ && bytesSent_ >= bodyLength_ && !response_;
    // While the server works on an uploaded body, the window keeps sliding, so the first window
    // after the answer begins is a fresh one.
    if (awaitingAnswer) {
        windowStart_ = now;
        bytesMovedAtWindowStart_ = moved;
        return std::nullopt;
    }
    // With the default limits: once 60 seconds have passed since windowStart_, fewer than 1024
    // bytes moved in that time ends the exchange. Otherwise a new window starts now.
    if (now - windowStart_ < Seconds(stallLimits_.transferWindowSeconds)) return std::nullopt;
    if (moved - bytesMovedAtWindowStart_ < stallLimits_.transferMinimumBytes) {
        return urlError(URLErrorCode::timedOut,
                        "Fewer than " + std::to_string(stallLimits_.transferMinimumBytes) +
                            " bytes moved in " + secondsText(stallLimits_.transferWindowSeconds) +
                            " seconds");
    }
    windowStart_ = now;
    bytesMovedAtWindowStart_ = moved;
    return std::nullopt;
}

// Only the change since the last report is sent, so repeated calls report nothing new.
void HTTPTransfer::reportProgress() {
    if (bytesSent_ > reportedBytesSent_) {
        observer_->transferDidSendBodyData(bytesSent_ - reportedBytesSent_, bytesSent_, bodyLength_);
        reportedBytesSent_ = bytesSent_;
    }
    switch (options_.bodyDelivery) {
    case ResponseBodyDelivery::toTemporaryFile:
        if (bytesReceived_ > reportedBytesReceived_) {
            const auto expected =
                response_ ? response_->expectedContentLength() : HTTPURLResponse::unknownLength;
            observer_->transferDidWriteData(bytesReceived_ - reportedBytesReceived_, bytesReceived_,
                                            expected);
            reportedBytesReceived_ = bytesReceived_;
        }
        break;
    case ResponseBodyDelivery::toObserver:
        reportData();
        break;
    case ResponseBodyDelivery::inMemory:
        break;
    }
}

void HTTPTransfer::reportData() {
    if (pendingData_.empty()) return;
    Data block;
    // Swapping hands the observer the bytes and leaves pendingData_ empty for the next block.
    block.swap(pendingData_);
    observer_->transferDidReceiveData(std::move(block));
}

void HTTPTransfer::abort(Error reason) {
    // Only the first reason is kept; later calls leave it as it is, and finish() reports it in
    // place of libcurl's code.
    if (!abortReason_) abortReason_ = std::move(reason);
}

void HTTPTransfer::finish(CURLcode code) {
    if (code != CURLE_OK) {
        if (abortReason_) {
            complete(*abortReason_);
            return;
        }
        // libcurl refuses a header line longer than it will hold as being out of memory.
        if (code == CURLE_OUT_OF_MEMORY && !response_) {
            complete(urlError(URLErrorCode::badServerResponse, "The answer's header was too large to read"));
            return;
        }
        // libcurl's error buffer, when it holds text, is used ahead of the generic text for the
        // code.
        const std::string detail = errorText_[0] ? errorText_.data() : curl_easy_strerror(code);
        complete(urlError(codeForCurlResult(code), detail));
        return;
    }
    // A clean end with no final answer head, such as one that brought only interim answers, is a
    // bad server response.
    if (!response_) {
        complete(urlError(URLErrorCode::badServerResponse, "No answer came from the server"));
        return;
    }
    // A whole-body 206 must bring exactly the length its Content-Range named. A shorter or longer
    // body fails even though libcurl ended cleanly.
    if (partialAnswerWholeBytes_ && static_cast<std::uint64_t>(bytesReceived_) != *partialAnswerWholeBytes_) {
        complete(partialAnswerOfOtherLength(static_cast<std::uint64_t>(bytesReceived_),
                                            *partialAnswerWholeBytes_));
        return;
    }
    curl_off_t uploaded = 0;
    // libcurl's final upload count may be above the last progress callback's, so the larger count
    // is kept for the last report.
    if (curl_easy_getinfo(handle_.get(), CURLINFO_SIZE_UPLOAD_T, &uploaded) == CURLE_OK) {
        bytesSent_ = std::max<std::int64_t>(bytesSent_, uploaded);
    }
    complete(std::nullopt);
}

void HTTPTransfer::finish(Error error) {
    complete(std::move(error));
}

void HTTPTransfer::complete(std::optional<Error> error) {
    // Runs once: a second finish call returns here. Progress goes out before the result, and the
    // temporary file is kept under a name only on success.
    if (finished_) return;
    finished_ = true;
    reportProgress();
    HTTPTransferResult result;
    result.response = response_;
    if (!error && temporaryFile_) {
        // Named only now that it is whole; a failed transfer's file never had a name.
        if (auto kept = temporaryFile_->keep()) {
            result.temporaryFilePath = std::move(*kept);
        } else {
            error = urlError(URLErrorCode::cannotWriteToFile, kept.error().localizedDescription);
        }
    }
    // The temporary file is released in every case; on success its path has already been taken.
    temporaryFile_.reset();
    if (error) {
        result.error = std::move(error);
    } else if (options_.bodyDelivery == ResponseBodyDelivery::inMemory) {
        // The in-memory body is moved out only on success; a failed exchange reports the error and
        // no body.
        result.body = std::move(memoryBody_);
    }
    observer_->transferDidFinish(std::move(result));
}
