/*
 * Shared helpers for the HTTP core tests: a reproducible byte pattern, a response writer that
 * sends a body with its length or in chunks, the standard test routes, and runners that start a
 * task on a main-queue session. The runners pump the main run loop until the completion handler
 * runs. Because reports arrive on the main queue, the outcome and the ended flag are written and
 * read on the test's own thread.
 */
#include "HTTPCoreTestSupport.h"

#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

Data patternBytes(std::size_t count, unsigned seed) {
    Data bytes(count);
    for (std::size_t index = 0; index < count; ++index) {
        // With an odd multiplier, index*31 walks all 256 byte values every 256 indexes; index/251
        // shifts the walk every 251 indexes and seed*7 offsets it. Index 251, seed 0: (7781 + 1) &
        // 0xFF = 102.
        bytes[index] = static_cast<std::uint8_t>((index * 31 + seed * 7 + index / 251) & 0xFF);
    }
    return bytes;
}

namespace {

std::string asString(const Data& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

void echo(const RecordedRequest& request, httplib::Response& response) {
    response.set_header("X-Method", request.method);
    response.set_content(request.body, "application/octet-stream");
}

} // namespace

void sendBody(httplib::Response& response, std::string body, BodyFraming framing, std::size_t chunkBytes) {
    if (framing == BodyFraming::length) {
        response.set_content(body, "application/octet-stream");
        return;
    }
    // The body moves into a shared_ptr held by the provider lambda, so it outlives this call while
    // httplib asks for chunks later.
    auto shared = std::make_shared<std::string>(std::move(body));
    response.set_chunked_content_provider(
        "application/octet-stream", [shared, chunkBytes](std::size_t offset, httplib::DataSink& sink) {
            // offset counts the bytes already written. With 5000 bytes and chunkBytes 1000, the
            // call at offset 4000 writes 1000 and ends the stream. An empty body writes nothing
            // and ends at once.
            const std::size_t count = std::min(chunkBytes, shared->size() - offset);
            if (count > 0) sink.write(shared->data() + offset, count);
            if (offset + count == shared->size()) sink.done();
            return true;
        });
}

void addTestRoutes(LocalHTTPServer& server) {
    // echo and redirect are registered for each of the six methods; the other routes answer GET
    // only.
    for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"}) {
        server.route(method, "/echo.*", echo);
        server.route(method, "/redirect", [](const RecordedRequest& request, httplib::Response& response) {
            const auto status = request.queryItems.find("status");
            // Status defaults to 302; the to item is required and becomes Location unchanged.
            response.status = status == request.queryItems.end() ? 302 : std::stoi(status->second);
            response.set_header("Location", request.queryItems.find("to")->second);
        });
    }
    server.route("GET", "/bytes/(\\d+)", [](const RecordedRequest& request, httplib::Response& response) {
        // matches[0] holds the captured digits, parsed as the byte count.
        response.set_content(asString(patternBytes(std::stoul(request.matches[0]))),
                             "application/octet-stream");
    });
    server.route("GET", "/chunked/(\\d+)", [](const RecordedRequest& request, httplib::Response& response) {
        sendBody(response, asString(patternBytes(std::stoul(request.matches[0]))), BodyFraming::chunked,
                 4096);
    });
    server.route("GET", "/status/(\\d+)", [](const RecordedRequest& request, httplib::Response& response) {
        response.status = std::stoi(request.matches[0]);
        response.set_content("status " + request.matches[0], "text/plain");
    });
    server.route("GET", "/header/(\\d+)", [](const RecordedRequest& request, httplib::Response& response) {
        // Sends an X-Long header of N 'h' characters with the short body "short".
        response.set_header("X-Long", std::string(std::stoul(request.matches[0]), 'h'));
        response.set_content("short", "text/plain");
    });
}

std::shared_ptr<URLSession> mainQueueSession(URLSessionConfiguration configuration,
                                             std::shared_ptr<URLSessionTaskDelegate> delegate) {
    // The main queue is the delegate queue, so completion handlers run only while the main run
    // loop is pumped.
    return URLSession::sessionWithConfiguration(std::move(configuration), std::move(delegate),
                                                &NSOperationQueue::mainQueue());
}

namespace {

void resumeAndWait(const std::shared_ptr<URLSessionTask>& task, const bool& ended) {
    task->resume();
    // Pumps the main run loop until the handler sets ended or 20 s pass; ended is read by
    // reference, so it must live until this returns.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return ended; }, 20.0)) << "the task did not end";
}

} // namespace

DataTaskOutcome runDataTask(const URLRequest& request, URLSessionConfiguration configuration) {
    DataTaskOutcome outcome;
    bool ended = false;
    // The handler captures outcome and ended by reference; resumeAndWait returns only after it ran
    // or the wait ran out.
    auto task =
        mainQueueSession(std::move(configuration))
            ->dataTaskWithRequest(request, [&](const auto& data, const auto& response, const auto& error) {
                outcome = {data, response, error};
                ended = true;
            });
    resumeAndWait(task, ended);
    return outcome;
}

DataTaskOutcome runUploadTask(const URLRequest& request, HTTPBody body,
                              std::shared_ptr<URLSessionTaskDelegate> delegate) {
    DataTaskOutcome outcome;
    bool ended = false;
    // Upload tasks use the default configuration, with an optional delegate for their reports.
    auto task = mainQueueSession(URLSessionConfiguration::defaultSessionConfiguration(), std::move(delegate))
                    ->uploadTaskWithRequest(request, std::move(body),
                                            [&](const auto& data, const auto& response, const auto& error) {
                                                outcome = {data, response, error};
                                                ended = true;
                                            });
    resumeAndWait(task, ended);
    return outcome;
}

URLRequest requestFor(const std::string& address, const std::string& method) {
    URLRequest request(URL::URLWithString(address));
    // The method defaults to GET; the address goes to URL::URLWithString as given.
    request.httpMethod = method;
    return request;
}
