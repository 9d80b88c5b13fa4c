#pragma once

#include "support/http/TextPattern.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// Reads a request body as it arrives, for a route that checks bodies too long to keep (uploads).
class RequestBodyStream {
  public:
    virtual ~RequestBodyStream() = default;
    // The next bytes of the body, in order; called on the serving thread before the route answers.
    virtual void append(std::string_view bytes) = 0;
};

// One request as the server received it.
struct RecordedRequest {
    std::string method;
    std::string target;         // path and query as sent, still escaped
    std::string path;           // the path, decoded
    std::string query;          // as sent, without "?"
    httplib::Params queryItems; // decoded
    httplib::Headers headers;   // names compare without case
    std::string body;           // every byte, unless the server only counts them
    std::size_t bodyLength = 0;
    std::string remoteAddress;
    // The capture groups of the route that answered.
    std::vector<std::string> matches;
    // The server held the body partway (RequestBodyBreak::Manner::hold).
    bool bodyHeld = false;
    // What the route's body stream read, for a route registered with one.
    std::shared_ptr<RequestBodyStream> bodyStream;

    // The first value of that name, or "".
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const { return headers.find(name) != headers.end(); }
};

enum class RequestBodies { kept, countedOnly };

// How the server breaks a request's body off once afterBytes of it have arrived (breakOffRequestBodies),
// for the requests of that method ("" any) whose path begins with pathPrefix.
struct RequestBodyBreak {
    enum class Manner {
        reset,  // the connection is reset, no answer
        answer, // the answer below is sent at once, the rest of the body unread
        hold,   // reading waits until releaseHeldBodies() (or stop()), then goes on: a transfer under way
    };
    Manner manner = Manner::reset;
    std::size_t afterBytes = 0;
    std::string method;
    std::string pathPrefix;
    int status = 500;
    std::string body;
    std::string contentType = "application/json";
};

// A manner of answering every request that a hostile or broken server has (setHostileManner). The manners
// and knobs that change a body act on a streamed body (a content provider) as on any other.
enum class HostileManner {
    none,
    // "102 Processing" every 50 ms after the request, never a final answer; the route is not asked. Ends
    // when the client hangs up, the server stops, or after 30 s.
    interimWithoutEnd,
    // The route's answer with its whole length promised and only half its body sent, then the connection
    // closed; an answer without a body is sent as 200 promising 2 KB, of which 1 KB comes.
    cutMidBody,
    // A successful answer's body with 1 KB more than the route gave, the length counting them.
    longerBody,
    // A successful answer's body without a length, sent again and again without end: an answer that never
    // ends. Ends when the client hangs up, the server stops, or after 30 s.
    bodyWithoutEnd,
    // A successful answer's body without a length (chunked), then filler without end (a body past its
    // declared size): it ends only when the client hangs up, the server stops, or at
    // LocalHTTPServer::endlessBodyBoundBytes, the test's own bound. endlessBodyBytesSent() counts what went.
    fillerWithoutEnd,
    // Every answer's body (every answer but 1xx, 204 and 304, an empty body too) in a coding: gzip or
    // deflate (Content-Encoding), a content coding no client asks for ("x-unheard-of", the body as it is),
    // or gzip as a transfer coding ("Transfer-Encoding: gzip", which a client asks for by TE).
    gzipBody,
    deflateBody,
    unknownCoding,
    transferGzip,
    // A successful answer's body gzip'd with inflatedFillerBytes blanks after it: under 100 KB on the wire
    // that inflate past every size declared and every limit on an answer held in memory.
    gzipPastBounds,
    // Every 200 answer with a body (of N bytes) sent as "206 Partial Content": without its first
    // partialSkippedBytes (half of a shorter body) under "Content-Range: bytes 100-(N-1)/N"; whole under
    // "bytes 0-(N-1)/*"; whole under "bytes 0-(N-1)/N".
    partialContent,
    partialUnknownTotal,
    partialWhole,
};

// A real HTTP server for tests and benchmarks, on 127.0.0.1 at a port the system picks, serving on threads
// of its own. It records every request, answers through the routes a fake service registers, and has knobs
// a test turns to make it misbehave. Each connection carries one request ("Connection: close"), so stopping
// never waits for a client's idle connection.
//
// Protocol: register routes, start(), talk to baseURL(), read requests(); the destructor stops it. Routes
// are registered before start(); knobs and the record may be used from any thread at any time.
class LocalHTTPServer {
  public:
    static constexpr std::uint64_t endlessBodyBoundBytes = 64ull * 1024 * 1024;
    // HostileManner::gzipPastBounds: the blanks after the body, past the 64 MiB an answer may hold.
    static constexpr std::size_t inflatedFillerBytes = 65u * 1024 * 1024;
    // HostileManner::partialContent: the bytes a part leaves out at the front.
    static constexpr std::size_t partialSkippedBytes = 100;
    // The bytes of bodies sent in HostileManner::fillerWithoutEnd so far.
    std::uint64_t endlessBodyBytesSent() const { return *endlessBodyBytesSent_; }

    using Route = std::function<void(const RecordedRequest& request, httplib::Response& response)>;
    // Makes the stream that reads one request's body, from the request's head (no body yet).
    using BodyStreamMaker = std::function<std::shared_ptr<RequestBodyStream>(const RecordedRequest& head)>;

    LocalHTTPServer();
    virtual ~LocalHTTPServer();
    LocalHTTPServer(const LocalHTTPServer&) = delete;
    LocalHTTPServer& operator=(const LocalHTTPServer&) = delete;

    // Answers requests of that method (HEAD goes to GET routes) whose whole decoded path matches the pattern
    // (a TextPattern); the first route registered wins; a request no route takes gets 404. With a body
    // stream maker, the body also goes to a stream made for each request, whatever the server keeps of it
    // (setRequestBodies).
    void route(const std::string& method, const std::string& pathPattern, Route route,
               BodyStreamMaker makeBodyStream = {});

    // Listens on that loopback address (127.0.0.1 unless a test needs a second loopback address, such as
    // 127.0.0.2) and returns once the server accepts connections; aborts the test program when it cannot.
    void start(const std::string& address = "127.0.0.1");
    // Stops listening and ends every wait of the knobs below; returns when the serving threads are done.
    void stop();

    int port() const { return port_; }
    // "http://127.0.0.1:PORT" (https for the HTTPS server; the address it listens on); another host name
    // for the same server.
    std::string baseURL() const { return baseURLWithHost(address_); }
    std::string baseURLWithHost(const std::string& host) const;

    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount() const;
    // Waits (bounded) until at least count requests have arrived.
    bool waitForRequestCount(std::size_t count, double timeoutSeconds) const;
    void clearRequests();

    // -- knobs --
    void setRequestBodies(RequestBodies bodies);
    // The next count requests are answered with this status and body instead of their routes.
    void answerNextRequestsWith(int count, int status, std::string body = "");
    // The next count requests are answered with that redirect status and a Location field instead.
    void redirectNextRequestsTo(int count, int status, std::string location);
    // Waits this long after reading a request before answering it.
    void setResponseDelay(double seconds);
    // Sends the header fields promising the whole body, then only this many bytes of it, then closes.
    void setDropAfterBodyBytes(std::optional<std::size_t> bytes);
    // Sends the header fields without a length (no Content-Length, not chunked), then only this many bytes
    // of the body, then closes: a client cannot tell the cut from the end.
    void setCutWithoutLength(std::optional<std::size_t> bytes);
    // Answers every request in that manner from now on (none: as the routes say).
    void setHostileManner(HostileManner manner);
    // Aims the forced answers, the hostile manner and the cut without a length at the requests of that
    // method ("" any) whose path begins with pathPrefix; the others are answered as the routes say. nullopt:
    // every request.
    void aimHostileAnswersAt(std::optional<std::pair<std::string, std::string>> methodAndPathPrefix);
    // Sends answer bodies in chunks of chunkBytes with a pause after each.
    void setResponsePace(std::size_t chunkBytes, double pauseSeconds);
    // Pauses after each block (4 KB) of a request body it reads.
    void setRequestBodyPause(double seconds);
    // Breaks the bodies of the requests it aims at off in that manner (none: reads them whole). A body that
    // does not arrive whole, broken off here or by the client, never reaches a route (a service keeps
    // nothing of a request it did not receive): the request is recorded and answered 400.
    void breakOffRequestBodies(std::optional<RequestBodyBreak> bodyBreak);
    // The bodies held so far (RequestBodyBreak::Manner::hold), and those whose requests have since been
    // read on and answered (by their route, when they came whole).
    std::size_t heldBodyCount() const;
    std::size_t heldBodiesAnswered() const;
    void releaseHeldBodies();
    // Every request waits (at most 10 s) until this many requests have arrived in all before it is
    // answered, so a test can see requests that are in flight together; 0 answers at once.
    void holdAnswersUntilRequestCount(std::size_t count);
    // While held, requests are recorded but not answered until releaseAnswers() (or stop()), so a test sees
    // the state a transfer has before its answer, however fast the machine is.
    void holdAnswers();
    void releaseAnswers();

  protected:
    // For the HTTPS variant: serves with that server instead, under that scheme.
    LocalHTTPServer(std::unique_ptr<httplib::Server> server, std::string scheme);

  private:
    struct Knobs {
        RequestBodies bodies = RequestBodies::kept;
        int forcedCount = 0;
        int forcedStatus = 0;
        // Shared so that reading the knobs for each request does not copy a large canned answer.
        std::shared_ptr<const std::string> forcedBody;
        std::string forcedLocation;
        double responseDelay = 0;
        std::optional<std::size_t> dropAfterBodyBytes;
        std::optional<std::size_t> cutWithoutLength;
        HostileManner hostileManner = HostileManner::none;
        std::optional<std::pair<std::string, std::string>> hostileAim;
        std::size_t paceChunkBytes = 0;
        double pacePause = 0;
        double requestBodyPause = 0;
        std::size_t holdUntilCount = 0;
        bool answersHeld = false;
        std::optional<RequestBodyBreak> bodyBreak;
    };
    struct RegisteredRoute {
        std::string method;
        TextPattern pattern;
        Route route;
        BodyStreamMaker makeBodyStream;
    };

    void installHandlers();
    void serve(const httplib::Request& request, httplib::Response& response,
               const httplib::ContentReader* reader);
    void answerRequest(const httplib::Request& request, httplib::Response& response,
                       const httplib::ContentReader* reader, bool& bodyHeld);
    // The route that takes the request, its capture groups put into the request; none when no route does.
    const RegisteredRoute* routeFor(RecordedRequest& request) const;
    void answer(RecordedRequest& request, const RegisteredRoute* chosen, httplib::Response& response);
    void applyDeliveryKnobs(httplib::Response& response, const Knobs& knobs);
    // Whether the hostile knobs apply to the request.
    static bool aimedAt(const Knobs& knobs, const RecordedRequest& request);
    void answerInterimWithoutEnd(httplib::Response& response);
    static void cutMidBody(httplib::Response& response);
    void sendBodyWithoutEnd(httplib::Response& response);
    // Reads a streamed answer's whole body into the answer, so the delivery knobs act on it as on any other.
    static void takeStreamedBody(httplib::Response& response);
    void sendFillerWithoutEnd(httplib::Response& response);
    // The coding manners: the body (read out whole) in the manner's coding, with its header field.
    static void codeBody(httplib::Response& response, HostileManner manner);
    // The partial manners: a 200 answer's body (read out whole) as a 206 of the manner's range.
    static void answerInPart(httplib::Response& response, HostileManner manner);
    Knobs knobs() const;
    // Reads the request's body into the record; false when it did not arrive whole, the answer then set.
    bool readBody(const httplib::Request& request, const httplib::ContentReader& reader,
                  RecordedRequest& record, const Knobs& knobs, httplib::Response& response);
    // Sleeps, but wakes when the server stops; false when it stopped.
    bool pause(double seconds) const;

    std::unique_ptr<httplib::Server> server_;
    const std::string scheme_;
    std::vector<RegisteredRoute> routes_;
    std::string address_;
    int port_ = 0;
    std::thread thread_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    std::size_t heldBodies_ = 0;
    std::size_t heldBodiesAnswered_ = 0;
    bool bodiesReleased_ = false;
    Knobs knobs_;
    std::shared_ptr<std::atomic<std::uint64_t>> endlessBodyBytesSent_ =
        std::make_shared<std::atomic<std::uint64_t>>(0);
    std::vector<RecordedRequest> requests_;
};
