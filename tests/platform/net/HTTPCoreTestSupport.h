#pragma once

#include "platform/net/URLSession.h"
#include "support/http/LocalHTTPServer.h"

#include <cstddef>
#include <memory>
#include <optional>

// Bytes that hold every value, NUL, CR and LF included, in an order that depends on the seed.
Data patternBytes(std::size_t count, unsigned seed = 0);

enum class BodyFraming { length, chunked };
// Sends the body as an octet stream: with its length, or chunked in blocks of chunkBytes (no length).
void sendBody(httplib::Response& response, std::string body, BodyFraming framing,
              std::size_t chunkBytes = 1000);

// Routes the core's tests talk to:
//   any method /echo...          200, the request body back, "X-Method" = the method
//   GET /bytes/N                 N pattern bytes with their length
//   GET /chunked/N               N pattern bytes, chunked (no length announced)
//   GET /status/N                status N with the body "status N"
//   any method /redirect?to=ADDRESS[&status=N]   status N (302) with Location ADDRESS
void addTestRoutes(LocalHTTPServer& server);

// A session that reports on the main queue, so a test reads every report on its own thread.
std::shared_ptr<URLSession> mainQueueSession(
    URLSessionConfiguration configuration = URLSessionConfiguration::defaultSessionConfiguration(),
    std::shared_ptr<URLSessionTaskDelegate> delegate = {});

struct DataTaskOutcome {
    std::optional<Data> data;
    std::optional<HTTPURLResponse> response;
    std::optional<Error> error;
};

// Runs a data task (or an upload task when a body is given) on a main-queue session and waits for its end
// (bounded); the test fails when it does not come.
DataTaskOutcome
runDataTask(const URLRequest& request,
            URLSessionConfiguration configuration = URLSessionConfiguration::defaultSessionConfiguration());
DataTaskOutcome runUploadTask(const URLRequest& request, HTTPBody body,
                              std::shared_ptr<URLSessionTaskDelegate> delegate = {});

URLRequest requestFor(const std::string& address, const std::string& method = "GET");
