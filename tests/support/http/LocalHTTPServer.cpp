#include "support/http/LocalHTTPServer.h"

#include "support/http/CodedBody.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// httplib parses a multipart body itself and keeps none of its bytes; hiding the type keeps them whole.
const std::string hiddenMultipartType = "X-Local-Server-Multipart-Content-Type";
// httplib compresses a text answer by itself for a client that accepts gzip; hiding the field keeps each
// answer as its route made it, coded only where a coding manner asks.
const std::string hiddenAcceptEncoding = "X-Local-Server-Accept-Encoding";

std::chrono::duration<double> seconds(double value) {
    return std::chrono::duration<double>(value);
}

// httplib keeps its listening socket to itself.
struct ListeningSocket : httplib::Server {
    static socket_t of(const httplib::Server& server) { return server.*(&ListeningSocket::svr_sock_); }
};

// The port of a socket's address (getsockname or getpeername), or -1.
int portOf(int socket, int (*name)(int, sockaddr*, socklen_t*)) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (name(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6&>(address).sin6_port);
    return -1;
}

// httplib keeps a connection's socket to itself: the one between those ports is found among the process's
// descriptors and set to reset (not close gently) when httplib closes it.
void resetConnection(int localPort, int remotePort) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        int socket = -1;
        try {
            socket = std::stoi(entry.path().filename().string());
        } catch (const std::exception&) {
            continue;
        }
        if (portOf(socket, ::getsockname) != localPort || portOf(socket, ::getpeername) != remotePort)
            continue;
        const linger reset{1, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
}

} // namespace

#if defined(__SANITIZE_THREAD__)
// httplib comes built without ThreadSanitizer: the checker sees the copies it makes but not the ordering
// its own atomics give, and reports races inside it that are not ours to find.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libcpp-httplib.so\n";
}
#endif

std::string RecordedRequest::header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? "" : found->second;
}

LocalHTTPServer::LocalHTTPServer() : LocalHTTPServer(std::make_unique<httplib::Server>(), "http") {}

LocalHTTPServer::LocalHTTPServer(std::unique_ptr<httplib::Server> server, std::string scheme)
    : server_(std::move(server)), scheme_(std::move(scheme)) {
    installHandlers();
}

LocalHTTPServer::~LocalHTTPServer() {
    stop();
}

void LocalHTTPServer::route(const std::string& method, const std::string& pathPattern, Route route,
                            BodyStreamMaker makeBodyStream) {
    routes_.push_back({method, TextPattern(pathPattern), std::move(route), std::move(makeBodyStream)});
}

void LocalHTTPServer::installHandlers() {
    server_->set_keep_alive_max_count(1);
    server_->set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
        // The request is the server's own object, passed read-only; the body has not been read yet.
        auto& editable = const_cast<httplib::Request&>(request);
        const std::string type = editable.get_header_value("Content-Type");
        if (type.rfind("multipart/form-data", 0) == 0) {
            editable.headers.erase("Content-Type");
            editable.headers.emplace(hiddenMultipartType, type);
        }
        if (const auto accepted = editable.headers.find("Accept-Encoding");
            accepted != editable.headers.end()) {
            editable.headers.emplace(hiddenAcceptEncoding, accepted->second);
            editable.headers.erase(accepted);
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    const auto whole = [this](const httplib::Request& request, httplib::Response& response) {
        serve(request, response, nullptr);
    };
    const auto streamed = [this](const httplib::Request& request, httplib::Response& response,
                                 const httplib::ContentReader& reader) { serve(request, response, &reader); };
    server_->Get(".*", whole);
    server_->Options(".*", whole);
    server_->Post(".*", streamed);
    server_->Post(".*", whole);
    server_->Put(".*", streamed);
    server_->Put(".*", whole);
    server_->Patch(".*", streamed);
    server_->Patch(".*", whole);
    server_->Delete(".*", streamed);
    server_->Delete(".*", whole);
}

void LocalHTTPServer::start(const std::string& address) {
    address_ = address;
    port_ = server_->bind_to_any_port(address);
    if (port_ <= 0) {
        std::fprintf(stderr, "The local test server cannot listen on %s\n", address.c_str());
        std::abort();
    }
    // httplib listens with a queue of 5 connections. Tests open dozens at once; one the kernel cannot queue
    // is reset when its body follows the handshake, so the queue is made as long as the system allows.
    if (::listen(ListeningSocket::of(*server_), SOMAXCONN) != 0) {
        std::fprintf(stderr, "The local test server cannot widen its connection queue\n");
        std::abort();
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only reaches a server that has begun accepting.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_->is_running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "The local test server did not start\n");
            std::abort();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void LocalHTTPServer::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (!thread_.joinable()) return;
    server_->stop();
    thread_.join();
}

std::string LocalHTTPServer::baseURLWithHost(const std::string& host) const {
    return scheme_ + "://" + host + ":" + std::to_string(port_);
}

void LocalHTTPServer::serve(const httplib::Request& request, httplib::Response& response,
                            const httplib::ContentReader* reader) {
    bool bodyHeld = false;
    answerRequest(request, response, reader, bodyHeld);
    if (!bodyHeld) return;
    {
        std::lock_guard lock(mutex_);
        ++heldBodiesAnswered_;
    }
    changed_.notify_all();
}

void LocalHTTPServer::answerRequest(const httplib::Request& request, httplib::Response& response,
                                    const httplib::ContentReader* reader, bool& bodyHeld) {
    const Knobs current = knobs();
    RecordedRequest record;
    record.method = request.method;
    record.target = request.target;
    record.path = request.path;
    if (const auto mark = request.target.find('?'); mark != std::string::npos) {
        record.query = request.target.substr(mark + 1);
    }
    record.queryItems = request.params;
    record.headers = request.headers;
    // httplib adds the connection's addresses as header fields; the record keeps what the client sent.
    for (const char* added : {"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"})
        record.headers.erase(added);
    if (const auto hidden = record.headers.find(hiddenMultipartType); hidden != record.headers.end()) {
        record.headers.emplace("Content-Type", hidden->second);
        record.headers.erase(hidden);
    }
    if (const auto hidden = record.headers.find(hiddenAcceptEncoding); hidden != record.headers.end()) {
        record.headers.emplace("Accept-Encoding", hidden->second);
        record.headers.erase(hidden);
    }
    record.remoteAddress = request.remote_addr;
    const RegisteredRoute* chosen = routeFor(record);
    if (chosen && chosen->makeBodyStream) record.bodyStream = chosen->makeBodyStream(record);
    const bool keep = current.bodies == RequestBodies::kept;
    if (reader) {
        const bool whole = readBody(request, *reader, record, current, response);
        bodyHeld = record.bodyHeld;
        if (!whole) {
            std::lock_guard lock(mutex_);
            requests_.push_back(std::move(record));
            changed_.notify_all();
            return;
        }
    } else {
        record.bodyLength = request.body.size();
        if (keep) record.body = request.body;
        if (record.bodyStream) record.bodyStream->append(request.body);
    }
    answer(record, chosen, response);
    // A route that sets no status answers as httplib then does, with a success; the knobs see it so.
    if (response.status == -1) response.status = request.ranges.empty() ? 200 : 206;
    Knobs delivery = current;
    if (!aimedAt(current, record)) {
        delivery.hostileManner = HostileManner::none;
        delivery.cutWithoutLength.reset();
    }
    applyDeliveryKnobs(response, delivery);
}

bool LocalHTTPServer::readBody(const httplib::Request& request, const httplib::ContentReader& reader,
                               RecordedRequest& record, const Knobs& knobs, httplib::Response& response) {
    const auto& bodyBreak = knobs.bodyBreak;
    const bool aimed = bodyBreak && (bodyBreak->method.empty() || bodyBreak->method == record.method) &&
                       record.path.starts_with(bodyBreak->pathPrefix);
    bool brokenOff = false;
    bool held = false;
    const bool read = reader([&](const char* bytes, std::size_t length) {
        record.bodyLength += length;
        if (knobs.bodies == RequestBodies::kept) record.body.append(bytes, length);
        if (record.bodyStream) record.bodyStream->append(std::string_view(bytes, length));
        if (aimed && !held && record.bodyLength >= bodyBreak->afterBytes) {
            if (bodyBreak->manner != RequestBodyBreak::Manner::hold) {
                brokenOff = true;
                return false;
            }
            held = record.bodyHeld = true;
            std::unique_lock lock(mutex_);
            ++heldBodies_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return stopping_ || bodiesReleased_; });
        }
        return knobs.requestBodyPause <= 0 || pause(knobs.requestBodyPause);
    });
    const std::string declared = request.get_header_value("Content-Length");
    if (read && (declared.empty() || declared == std::to_string(record.bodyLength))) return true;
    response.status = 400;
    if (brokenOff && bodyBreak->manner == RequestBodyBreak::Manner::answer) {
        response.status = bodyBreak->status;
        response.set_content(bodyBreak->body, bodyBreak->contentType);
    } else if (brokenOff) {
        resetConnection(request.local_port, request.remote_port);
    }
    return false;
}

bool LocalHTTPServer::aimedAt(const Knobs& knobs, const RecordedRequest& request) {
    if (!knobs.hostileAim) return true;
    const auto& [method, pathPrefix] = *knobs.hostileAim;
    return (method.empty() || method == request.method) && request.path.starts_with(pathPrefix);
}

const LocalHTTPServer::RegisteredRoute* LocalHTTPServer::routeFor(RecordedRequest& request) const {
    const std::string method = request.method == "HEAD" ? "GET" : request.method;
    for (const auto& candidate : routes_) {
        if (candidate.method != method) continue;
        auto groups = candidate.pattern.match(request.path);
        if (!groups) continue;
        request.matches.assign(std::make_move_iterator(groups->begin() + 1),
                               std::make_move_iterator(groups->end()));
        return &candidate;
    }
    return nullptr;
}

void LocalHTTPServer::answer(RecordedRequest& request, const RegisteredRoute* chosen,
                             httplib::Response& response) {
    std::optional<std::pair<int, std::shared_ptr<const std::string>>> forced;
    std::string forcedLocation;
    double delay = 0;
    bool aimed = true;
    {
        std::unique_lock lock(mutex_);
        requests_.push_back(request);
        changed_.notify_all();
        const std::size_t holdUntil = knobs_.holdUntilCount;
        changed_.wait_for(lock, ::seconds(10), [&] { return stopping_ || requests_.size() >= holdUntil; });
        changed_.wait(lock, [this] { return stopping_ || !knobs_.answersHeld; });
        aimed = aimedAt(knobs_, request);
        if (knobs_.forcedCount > 0 && aimed) {
            --knobs_.forcedCount;
            forced.emplace(knobs_.forcedStatus, knobs_.forcedBody);
            forcedLocation = knobs_.forcedLocation;
        }
        delay = knobs_.responseDelay;
    }
    changed_.notify_all();
    if (delay > 0 && !pause(delay)) {
        response.status = 503;
        return;
    }
    if (!forced && aimed && knobs().hostileManner == HostileManner::interimWithoutEnd) {
        answerInterimWithoutEnd(response);
    } else if (forced) {
        response.status = forced->first;
        response.set_content(*forced->second, "text/plain");
        if (!forcedLocation.empty()) response.set_header("Location", forcedLocation);
    } else if (chosen) {
        chosen->route(request, response);
    } else {
        response.status = 404;
        response.set_content("No route for " + request.method + " " + request.path, "text/plain");
    }
}

void LocalHTTPServer::answerInterimWithoutEnd(httplib::Response& response) {
    // The first interim answer is the response's own head; the rest follow as its "body", which the client
    // reads as further answers.
    response.status = 102;
    response.set_content_provider("text/plain", [this](std::size_t, httplib::DataSink& sink) {
        static const std::string interim = "HTTP/1.1 102 Processing\r\n\r\n";
        for (int count = 0; count < 600; ++count) {
            if (!pause(0.05) || !sink.write(interim.data(), interim.size())) return false;
        }
        return false;
    });
}

void LocalHTTPServer::cutMidBody(httplib::Response& response) {
    auto body = std::make_shared<std::string>(std::move(response.body));
    response.body.clear();
    if (body->empty()) {
        response.status = 200;
        *body = std::string(2048, 'x');
    }
    const std::string type = response.get_header_value("Content-Type");
    response.headers.erase("Content-Type");
    const std::size_t sent = body->size() / 2;
    response.set_content_provider(
        body->size(), type.empty() ? "application/octet-stream" : type,
        [body, sent](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            if (offset >= sent) return false; // closes short of the promised length
            return sink.write(body->data() + offset, std::min(length, sent - offset));
        });
}

void LocalHTTPServer::sendBodyWithoutEnd(httplib::Response& response) {
    if (response.body.empty()) response.body = std::string(1024, 'x');
    // Whole copies of the body in blocks of at least 64 KB, so the client meets its cap quickly.
    auto block = std::make_shared<std::string>();
    while (block->size() < 64 * 1024)
        *block += response.body;
    response.body.clear();
    const std::string type = response.get_header_value("Content-Type");
    response.headers.erase("Content-Type");
    const auto started = std::chrono::steady_clock::now();
    response.set_content_provider(type.empty() ? "application/octet-stream" : type,
                                  [this, block, started](std::size_t, httplib::DataSink& sink) {
                                      if (!pause(0) || std::chrono::steady_clock::now() - started >
                                                           std::chrono::seconds(30)) {
                                          sink.done();
                                          return true;
                                      }
                                      return sink.write(block->data(), block->size());
                                  });
}

void LocalHTTPServer::takeStreamedBody(httplib::Response& response) {
    if (!response.content_provider_) return;
    std::string body;
    bool finished = false;
    httplib::DataSink sink;
    sink.write = [&body](const char* bytes, std::size_t length) {
        body.append(bytes, length);
        return true;
    };
    sink.done = [&finished] { finished = true; };
    sink.is_writable = [] { return true; };
    const std::size_t length = response.content_length_;
    // A provider that gives nothing on a few calls in a row has nothing more to give.
    for (int idleCalls = 0; !finished && (length == 0 || body.size() < length) && idleCalls < 8;) {
        const std::size_t before = body.size();
        if (!response.content_provider_(before, length == 0 ? 0 : length - before, sink)) break;
        idleCalls = body.size() == before ? idleCalls + 1 : 0;
    }
    if (response.content_provider_resource_releaser_) response.content_provider_resource_releaser_(true);
    response.content_provider_ = nullptr;
    response.content_provider_resource_releaser_ = nullptr;
    response.content_length_ = 0;
    response.is_chunked_content_provider_ = false;
    response.body = std::move(body);
}

void LocalHTTPServer::sendFillerWithoutEnd(httplib::Response& response) {
    auto body = std::make_shared<std::string>(std::move(response.body));
    response.body.clear();
    const std::string type = response.get_header_value("Content-Type");
    response.headers.erase("Content-Type");
    auto filler = std::make_shared<const std::string>(64 * 1024, 'E');
    response.set_content_provider(
        type, [body, filler, sent = endlessBodyBytesSent_](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= endlessBodyBoundBytes) {
                sink.done();
                return true;
            }
            const std::string& block = offset < body->size() ? *body : *filler;
            const std::size_t from = offset < body->size() ? offset : 0;
            if (!sink.write(block.data() + from, block.size() - from)) return false;
            *sent += block.size() - from;
            return true;
        });
}

void LocalHTTPServer::codeBody(httplib::Response& response, HostileManner manner) {
    takeStreamedBody(response);
    const bool success = response.status >= 200 && response.status < 300;
    if (manner == HostileManner::gzipPastBounds) {
        if (!success) return;
        response.body = codedBody(response.body, BodyCoding::gzip, inflatedFillerBytes);
        response.set_header("Content-Encoding", "gzip");
        return;
    }
    // An empty body is coded too (gzip of nothing is a gzip stream): only answers that have no body at all
    // are left as they are.
    if (response.status < 200 || response.status == 204 || response.status == 304) return;
    switch (manner) {
    case HostileManner::gzipBody:
    case HostileManner::deflateBody: {
        const BodyCoding coding = manner == HostileManner::gzipBody ? BodyCoding::gzip : BodyCoding::deflate;
        response.body = codedBody(response.body, coding);
        response.set_header("Content-Encoding", bodyCodingName(coding));
        break;
    }
    case HostileManner::unknownCoding:
        response.set_header("Content-Encoding", "x-unheard-of");
        break;
    case HostileManner::transferGzip:
        response.body = codedBody(response.body, BodyCoding::gzip);
        response.set_header("Transfer-Encoding", "gzip");
        break;
    default:
        break;
    }
}

void LocalHTTPServer::answerInPart(httplib::Response& response, HostileManner manner) {
    if (response.status != 200) return;
    takeStreamedBody(response);
    const std::size_t length = response.body.size();
    if (length < 2) return;
    const std::string last = std::to_string(length - 1);
    std::string range = "bytes 0-" + last + "/" + std::to_string(length);
    if (manner == HostileManner::partialUnknownTotal) range = "bytes 0-" + last + "/*";
    if (manner == HostileManner::partialContent) {
        const std::size_t skipped = std::min(partialSkippedBytes, length / 2);
        range = "bytes " + std::to_string(skipped) + "-" + last + "/" + std::to_string(length);
        response.body.erase(0, skipped);
    }
    response.status = 206;
    response.set_header("Content-Range", range);
}

void LocalHTTPServer::applyDeliveryKnobs(httplib::Response& response, const Knobs& knobs) {
    if (knobs.hostileManner == HostileManner::interimWithoutEnd && response.status == 102) return;
    switch (knobs.hostileManner) {
    case HostileManner::partialContent:
    case HostileManner::partialUnknownTotal:
    case HostileManner::partialWhole:
        return answerInPart(response, knobs.hostileManner);
    case HostileManner::gzipBody:
    case HostileManner::deflateBody:
    case HostileManner::unknownCoding:
    case HostileManner::transferGzip:
    case HostileManner::gzipPastBounds:
        codeBody(response, knobs.hostileManner);
        break;
    default:
        break;
    }
    if (knobs.hostileManner == HostileManner::bodyWithoutEnd && response.status >= 200 &&
        response.status < 300) {
        takeStreamedBody(response);
        return sendBodyWithoutEnd(response);
    }
    // The manners below work on the answer's whole body; a streamed one is read out first.
    if (knobs.hostileManner == HostileManner::cutMidBody ||
        knobs.hostileManner == HostileManner::longerBody || knobs.cutWithoutLength ||
        knobs.dropAfterBodyBytes || knobs.paceChunkBytes > 0 ||
        knobs.hostileManner == HostileManner::fillerWithoutEnd)
        takeStreamedBody(response);
    if (knobs.hostileManner == HostileManner::cutMidBody) return cutMidBody(response);
    if (knobs.hostileManner == HostileManner::fillerWithoutEnd && response.status >= 200 &&
        response.status < 300 && !response.body.empty())
        return sendFillerWithoutEnd(response);
    if (knobs.hostileManner == HostileManner::longerBody && response.status >= 200 && response.status < 300)
        response.body += std::string(1024, 'L');
    if (knobs.cutWithoutLength && response.status >= 200 && response.status < 300 && !response.body.empty()) {
        auto body = std::make_shared<std::string>(std::move(response.body));
        response.body.clear();
        const std::string type = response.get_header_value("Content-Type");
        response.headers.erase("Content-Type");
        const std::size_t sent = std::min(*knobs.cutWithoutLength, body->size());
        response.set_content_provider(type, [body, sent](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= sent) {
                sink.done();
                return true;
            }
            return sink.write(body->data() + offset, sent - offset);
        });
        return;
    }
    if (!knobs.dropAfterBodyBytes && knobs.paceChunkBytes == 0) return;
    auto body = std::make_shared<std::string>(std::move(response.body));
    response.body.clear();
    const std::string type = response.get_header_value("Content-Type");
    response.headers.erase("Content-Type");
    const std::size_t sent = std::min(knobs.dropAfterBodyBytes.value_or(body->size()), body->size());
    const std::size_t chunk = knobs.paceChunkBytes;
    const double pauseSeconds = knobs.pacePause;
    response.set_content_provider(body->size(), type,
                                  [this, body, sent, chunk, pauseSeconds](
                                      std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                      if (offset >= sent)
                                          return false; // closes the connection short of the promised length
                                      std::size_t count = std::min(length, sent - offset);
                                      if (chunk > 0) count = std::min(count, chunk);
                                      if (!sink.write(body->data() + offset, count)) return false;
                                      return pauseSeconds <= 0 || pause(pauseSeconds);
                                  });
}

LocalHTTPServer::Knobs LocalHTTPServer::knobs() const {
    std::lock_guard lock(mutex_);
    return knobs_;
}

bool LocalHTTPServer::pause(double seconds) const {
    std::unique_lock lock(mutex_);
    return !changed_.wait_for(lock, ::seconds(seconds), [this] { return stopping_; });
}

std::vector<RecordedRequest> LocalHTTPServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t LocalHTTPServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

bool LocalHTTPServer::waitForRequestCount(std::size_t count, double timeoutSeconds) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, ::seconds(timeoutSeconds), [&] { return requests_.size() >= count; });
}

void LocalHTTPServer::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

void LocalHTTPServer::setCutWithoutLength(std::optional<std::size_t> bytes) {
    std::lock_guard lock(mutex_);
    knobs_.cutWithoutLength = bytes;
}

void LocalHTTPServer::aimHostileAnswersAt(
    std::optional<std::pair<std::string, std::string>> methodAndPathPrefix) {
    std::lock_guard lock(mutex_);
    knobs_.hostileAim = std::move(methodAndPathPrefix);
}

void LocalHTTPServer::setHostileManner(HostileManner manner) {
    std::lock_guard lock(mutex_);
    knobs_.hostileManner = manner;
}

void LocalHTTPServer::setRequestBodies(RequestBodies bodies) {
    std::lock_guard lock(mutex_);
    knobs_.bodies = bodies;
}

void LocalHTTPServer::answerNextRequestsWith(int count, int status, std::string body) {
    std::lock_guard lock(mutex_);
    knobs_.forcedCount = count;
    knobs_.forcedStatus = status;
    knobs_.forcedBody = std::make_shared<const std::string>(std::move(body));
    knobs_.forcedLocation.clear();
}

void LocalHTTPServer::redirectNextRequestsTo(int count, int status, std::string location) {
    std::lock_guard lock(mutex_);
    knobs_.forcedCount = count;
    knobs_.forcedStatus = status;
    knobs_.forcedBody = std::make_shared<const std::string>();
    knobs_.forcedLocation = std::move(location);
}

void LocalHTTPServer::setResponseDelay(double seconds) {
    std::lock_guard lock(mutex_);
    knobs_.responseDelay = seconds;
}

void LocalHTTPServer::holdAnswersUntilRequestCount(std::size_t count) {
    std::lock_guard lock(mutex_);
    knobs_.holdUntilCount = count;
}

void LocalHTTPServer::holdAnswers() {
    std::lock_guard lock(mutex_);
    knobs_.answersHeld = true;
}

void LocalHTTPServer::releaseAnswers() {
    {
        std::lock_guard lock(mutex_);
        knobs_.answersHeld = false;
    }
    changed_.notify_all();
}

void LocalHTTPServer::setDropAfterBodyBytes(std::optional<std::size_t> bytes) {
    std::lock_guard lock(mutex_);
    knobs_.dropAfterBodyBytes = bytes;
}

void LocalHTTPServer::setResponsePace(std::size_t chunkBytes, double pauseSeconds) {
    std::lock_guard lock(mutex_);
    knobs_.paceChunkBytes = chunkBytes;
    knobs_.pacePause = pauseSeconds;
}

void LocalHTTPServer::breakOffRequestBodies(std::optional<RequestBodyBreak> bodyBreak) {
    {
        std::lock_guard lock(mutex_);
        knobs_.bodyBreak = std::move(bodyBreak);
        heldBodies_ = heldBodiesAnswered_ = 0;
        bodiesReleased_ = false;
    }
    changed_.notify_all();
}

std::size_t LocalHTTPServer::heldBodyCount() const {
    std::lock_guard lock(mutex_);
    return heldBodies_;
}

std::size_t LocalHTTPServer::heldBodiesAnswered() const {
    std::lock_guard lock(mutex_);
    return heldBodiesAnswered_;
}

void LocalHTTPServer::releaseHeldBodies() {
    {
        std::lock_guard lock(mutex_);
        bodiesReleased_ = true;
    }
    changed_.notify_all();
}

void LocalHTTPServer::setRequestBodyPause(double seconds) {
    std::lock_guard lock(mutex_);
    knobs_.requestBodyPause = seconds;
}
