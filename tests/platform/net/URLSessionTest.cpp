#include "HTTPCoreTestSupport.h"

#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLError.h"
#include "support/TemporaryFolder.h"
#include "support/http/LocalHTTPSServer.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

std::string text(const Data& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

void writeBytes(const std::string& path, const Data& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Collects what a session tells its delegate, on the main queue.
class RecordingDelegate : public URLSessionDownloadDelegate {
  public:
    void didSendBodyData(URLSession&, URLSessionTask&, std::int64_t bytesSent, std::int64_t totalBytesSent,
                         std::int64_t totalBytesExpectedToSend) override {
        EXPECT_TRUE(RunLoop::main().isMainThread());
        sent.push_back({bytesSent, totalBytesSent, totalBytesExpectedToSend});
        events.push_back("sent");
    }
    void didWriteData(URLSession&, URLSessionDownloadTask&, std::int64_t bytesWritten,
                      std::int64_t totalBytesWritten, std::int64_t totalBytesExpectedToWrite) override {
        written.push_back({bytesWritten, totalBytesWritten, totalBytesExpectedToWrite});
        writeTimes.push_back(std::chrono::steady_clock::now());
        events.push_back("written");
    }
    void didFinishDownloadingToURL(URLSession&, URLSessionDownloadTask& task, const URL& location) override {
        downloadedPath = location.path();
        downloaded = dataFromString(readTextFile(location.path()));
        descriptionAtFinish = task.taskDescription();
        events.push_back("finished");
    }
    void didCompleteWithError(URLSession&, URLSessionTask& task, const std::optional<Error>& error) override {
        completionError = error;
        response = task.response();
        completed = true;
        events.push_back("completed");
    }

    struct Figures {
        std::int64_t step, total, expected;
    };
    std::vector<Figures> sent, written;
    std::vector<std::chrono::steady_clock::time_point> writeTimes;
    std::vector<std::string> events;
    std::string downloadedPath, descriptionAtFinish;
    Data downloaded;
    std::optional<Error> completionError;
    std::optional<HTTPURLResponse> response;
    bool completed = false;
};

void expectRisingTo(const std::vector<RecordingDelegate::Figures>& figures, std::int64_t total) {
    ASSERT_FALSE(figures.empty());
    std::int64_t previous = 0;
    for (const auto& figure : figures) {
        EXPECT_GT(figure.total, previous);
        EXPECT_EQ(figure.step, figure.total - previous);
        previous = figure.total;
    }
    EXPECT_EQ(figures.back().total, total);
}

class URLSessionTest : public testing::Test {
  protected:
    void SetUp() override {
        addTestRoutes(server);
        server.start();
    }
    std::string address(const std::string& path) const { return server.baseURL() + path; }

    LocalHTTPServer server;
    TemporaryFolder folder;
};

TEST_F(URLSessionTest, MethodsHeaderFieldsAndBodiesArriveByteForByte) {
    const std::string binary = text(patternBytes(3000)) + "\r\n--Boundary-\r\n" + std::string(1, '\0');
    struct Case {
        std::string method;
        std::optional<std::string> body;
        std::string contentLength; // "" when none may be sent
    };
    const Case cases[] = {
        {"GET", std::nullopt, ""},
        {"POST", binary, std::to_string(binary.size())},
        {"PUT", binary, std::to_string(binary.size())},
        {"PATCH", "a=1&b=2", "7"},
        {"DELETE", std::nullopt, ""},
        {"POST", std::string(), "0"},
        {"PUT", std::string(), "0"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.method + " with " +
                     (testCase.body ? std::to_string(testCase.body->size()) : "no") + " body");
        server.clearRequests();
        URLRequest request = requestFor(address("/echo/a%20b?x=1&y=%2F"), testCase.method);
        if (testCase.body) request.httpBody = dataFromString(*testCase.body);
        request.setValue("first", "X-Replaced");
        request.setValue("second", "X-Replaced");
        request.addValue("one", "X-Joined");
        request.addValue("two", "X-Joined");
        request.setValue("Bearer t0k3n", "Authorization");
        const auto outcome = runDataTask(request);

        ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription;
        ASSERT_EQ(server.requestCount(), 1u);
        const RecordedRequest received = server.requests().front();
        EXPECT_EQ(received.method, testCase.method);
        EXPECT_EQ(received.target, "/echo/a%20b?x=1&y=%2F");
        EXPECT_EQ(received.body, testCase.body.value_or(""));
        EXPECT_EQ(received.header("Content-Length"), testCase.contentLength);
        EXPECT_EQ(received.header("X-Replaced"), "second");
        EXPECT_EQ(received.headers.count("X-Replaced"), 1u);
        EXPECT_EQ(received.header("X-Joined"), "one,two");
        EXPECT_EQ(received.header("Authorization"), "Bearer t0k3n");
        EXPECT_FALSE(received.hasHeader("Expect"));
        EXPECT_FALSE(received.hasHeader("Transfer-Encoding"));
        EXPECT_FALSE(received.hasHeader("Content-Type"));
        EXPECT_FALSE(received.hasHeader("User-Agent"));

        ASSERT_TRUE(outcome.response);
        EXPECT_EQ(outcome.response->statusCode(), 200);
        EXPECT_EQ(outcome.response->valueForHTTPHeaderField("x-method"), testCase.method);
        EXPECT_EQ(text(*outcome.data), testCase.body.value_or(""));
    }
}

TEST_F(URLSessionTest, AnHTTPErrorStatusIsAnAnswerNotAnError) {
    const auto outcome = runDataTask(requestFor(address("/status/404")));
    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(outcome.response->statusCode(), 404);
    EXPECT_EQ(text(*outcome.data), "status 404");
    EXPECT_EQ(outcome.response->expectedContentLength(), 10);
    EXPECT_EQ(outcome.response->description(), "HTTP 404 " + address("/status/404"));
}

TEST_F(URLSessionTest, AnUploadStreamsFilesAndBytesInOrder) {
    const Data file = patternBytes(3 * 1024 * 1024 + 17, 3);
    const std::string path = folder.file("recording.mp3");
    writeBytes(path, file);
    const std::string head = "--Boundary-X\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\n";
    const std::string tail = "\r\n--Boundary-X--\r\n";
    URLRequest request = requestFor(address("/echo/upload"), "POST");
    request.setValue("multipart/form-data; boundary=Boundary-X", "Content-Type");
    auto delegate = std::make_shared<RecordingDelegate>();

    const auto outcome = runUploadTask(
        request, HTTPBody::fromData(dataFromString(head)).appendFile(path).appendData(dataFromString(tail)),
        delegate);

    ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription;
    const std::string expected = head + text(file) + tail;
    const RecordedRequest received = server.requests().front();
    EXPECT_EQ(received.body.size(), expected.size());
    EXPECT_TRUE(received.body == expected);
    EXPECT_EQ(received.header("Content-Type"), "multipart/form-data; boundary=Boundary-X");
    expectRisingTo(delegate->sent, static_cast<std::int64_t>(expected.size()));
    for (const auto& figure : delegate->sent)
        EXPECT_EQ(figure.expected, static_cast<std::int64_t>(expected.size()));
    EXPECT_FALSE(delegate->completed) << "a task with a completion handler reports its end there";
}

TEST_F(URLSessionTest, AnUploadOfAFileThatCannotBeReadSendsNothing) {
    const auto outcome =
        runUploadTask(requestFor(address("/echo"), "PUT"), HTTPBody::fromFile(folder.file("gone")));
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(hasURLErrorCode(*outcome.error, URLErrorCode::fileDoesNotExist));
    EXPECT_NE(outcome.error->localizedDescription.find(folder.file("gone")), std::string::npos);
    EXPECT_FALSE(outcome.data);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(URLSessionTest, ADownloadGoesToATemporaryFileThatIsRemovedAfterTheReport) {
    URLSessionConfiguration configuration;
    configuration.downloadDirectory = folder.path();
    auto delegate = std::make_shared<RecordingDelegate>();
    auto task = mainQueueSession(configuration, delegate)
                    ->downloadTaskWithRequest(requestFor(address("/bytes/1000000")));
    task->setTaskDescription("take 1.mp3");
    task->resume();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->completed; }, 20.0));

    EXPECT_FALSE(delegate->completionError);
    EXPECT_TRUE(delegate->downloaded == patternBytes(1000000));
    EXPECT_EQ(std::filesystem::path(delegate->downloadedPath).parent_path(), folder.path());
    EXPECT_FALSE(std::filesystem::exists(delegate->downloadedPath));
    EXPECT_EQ(delegate->descriptionAtFinish, "take 1.mp3");
    expectRisingTo(delegate->written, 1000000);
    EXPECT_EQ(delegate->written.back().expected, 1000000);
    EXPECT_EQ(delegate->events.back(), "completed");
    EXPECT_EQ(delegate->events[delegate->events.size() - 2], "finished");
    EXPECT_EQ(delegate->response->statusCode(), 200);
    EXPECT_EQ(task->state(), URLSessionTaskState::completed);
}

TEST_F(URLSessionTest, ADownloadWithACompletionHandlerGetsTheFileOnlyWhileTheHandlerRuns) {
    std::optional<URL> location;
    Data contents;
    std::optional<Error> error;
    bool ended = false;
    auto task = mainQueueSession()->downloadTaskWithRequest(
        requestFor(address("/chunked/70000")), [&](const auto& file, const auto&, const auto& failure) {
            location = file;
            if (file) contents = dataFromString(readTextFile(file->path()));
            error = failure;
            ended = true;
        });
    task->resume();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return ended; }, 20.0));
    ASSERT_FALSE(error);
    ASSERT_TRUE(location);
    EXPECT_TRUE(contents == patternBytes(70000));
    EXPECT_FALSE(std::filesystem::exists(location->path()));
}

TEST_F(URLSessionTest, DownloadProgressIsRateLimitedAndRises) {
    server.setResponsePace(16 * 1024, 0.01);
    const int size = 40 * 16 * 1024;
    auto delegate = std::make_shared<RecordingDelegate>();
    auto task = mainQueueSession({}, delegate)
                    ->downloadTaskWithRequest(requestFor(address("/bytes/" + std::to_string(size))));
    const auto start = std::chrono::steady_clock::now();
    task->resume();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->completed; }, 20.0));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    ASSERT_FALSE(delegate->completionError);
    expectRisingTo(delegate->written, size);
    EXPECT_GE(delegate->written.size(), 3u) << "progress comes while the body arrives, not only at the end";
    EXPECT_LE(delegate->written.size(), static_cast<std::size_t>(seconds / 0.05) + 2) << seconds << " s";
}

TEST_F(URLSessionTest, CancellingEndsTheTaskAtOnce) {
    server.setResponseDelay(30);
    std::optional<Error> error;
    bool ended = false;
    auto task = mainQueueSession()->dataTaskWithRequest(
        requestFor(address("/bytes/10")), [&](const auto& data, const auto&, const auto& failure) {
            EXPECT_FALSE(data);
            error = failure;
            ended = true;
        });
    task->resume();
    ASSERT_TRUE(server.waitForRequestCount(1, 10));
    const auto start = std::chrono::steady_clock::now();
    task->cancel();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return ended; }, 10.0));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    ASSERT_TRUE(error);
    EXPECT_TRUE(hasURLErrorCode(*error, URLErrorCode::cancelled));
    EXPECT_EQ(task->state(), URLSessionTaskState::completed);
}

TEST_F(URLSessionTest, ATaskCancelledBeforeItStartsSendsNothing) {
    std::optional<Error> error;
    auto task = mainQueueSession()->dataTaskWithRequest(
        requestFor(address("/bytes/10")),
        [&](const auto&, const auto&, const auto& failure) { error = failure; });
    task->cancel();
    task->resume();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return error.has_value(); }, 10.0));
    EXPECT_TRUE(hasURLErrorCode(*error, URLErrorCode::cancelled));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(URLSessionTest, TheTimeOutEndsOnlyAnExchangeWhereNothingMoves) {
    URLRequest stalled = requestFor(address("/bytes/10"));
    stalled.timeoutInterval = 0.3;
    server.setResponseDelay(30);
    const auto start = std::chrono::steady_clock::now();
    const auto timedOut = runDataTask(stalled);
    ASSERT_TRUE(timedOut.error);
    EXPECT_TRUE(hasURLErrorCode(*timedOut.error, URLErrorCode::timedOut));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    // A slow answer that keeps moving outlasts the time-out.
    server.setResponseDelay(0);
    server.setResponsePace(1000, 0.06);
    URLRequest slow = requestFor(address("/bytes/8000"));
    slow.timeoutInterval = 0.3;
    const auto arrived = runDataTask(slow);
    ASSERT_FALSE(arrived.error) << arrived.error->localizedDescription;
    EXPECT_TRUE(*arrived.data == patternBytes(8000));
}

TEST_F(URLSessionTest, CredentialsFollowARedirectOnlyWithinTheirOrigin) {
    LocalHTTPServer other;
    addTestRoutes(other);
    other.start();
    struct Case {
        std::string name;
        std::string target;
        LocalHTTPServer* receiver;
        bool keepsAuthorization;
    };
    const Case cases[] = {
        {"same scheme, host and port", server.baseURL() + "/echo/next", &server, true},
        {"another port", other.baseURL() + "/echo/next", &other, false},
        {"another host name", server.baseURLWithHost("localhost") + "/echo/next", &server, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        server.clearRequests();
        other.clearRequests();
        URLRequest request = requestFor(address("/redirect?to=" + percentEncoded(testCase.target)));
        request.setValue("Bearer secret", "Authorization");
        request.setValue("session=secret", "Cookie");
        request.setValue("kept", "X-Other");
        const auto outcome = runDataTask(request);
        ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription;
        EXPECT_EQ(outcome.response->url().absoluteString(), testCase.target);
        const auto received = testCase.receiver->requests().back();
        EXPECT_EQ(received.path, "/echo/next");
        EXPECT_EQ(received.hasHeader("Authorization"), testCase.keepsAuthorization);
        EXPECT_EQ(received.hasHeader("Cookie"), testCase.keepsAuthorization);
        EXPECT_EQ(received.header("X-Other"), "kept");
    }
}

TEST_F(URLSessionTest, OnlyAGetFollowsARedirectSoNoBodyOrCredentialLeaves) {
    LocalHTTPServer other;
    addTestRoutes(other);
    other.start();
    struct Case {
        std::string method;
        int status;
    };
    const Case cases[] = {{"POST", 307}, {"POST", 308},  {"POST", 303},   {"POST", 302}, {"POST", 301},
                          {"PUT", 307},  {"PATCH", 308}, {"DELETE", 307}, {"GET", 307}};
    for (const auto& [method, status] : cases) {
        SCOPED_TRACE(method + " " + std::to_string(status));
        other.clearRequests();
        URLRequest request = requestFor(address("/redirect?status=" + std::to_string(status) +
                                                "&to=" + percentEncoded(other.baseURL() + "/echo")),
                                        method);
        request.setValue("Bearer secret", "Authorization");
        if (method != "GET") request.httpBody = dataFromString("code=1&client_secret=s3cret");
        const auto outcome = runDataTask(request);
        ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription;
        if (method == "GET") {
            // A download follows, without the caller's credentials.
            EXPECT_EQ(outcome.response->statusCode(), 200);
            ASSERT_EQ(other.requestCount(), 1u);
            EXPECT_FALSE(other.requests().back().hasHeader("Authorization"));
            continue;
        }
        // The redirect is the answer; nothing went to the other server.
        EXPECT_EQ(outcome.response->statusCode(), status);
        EXPECT_EQ(other.requestCount(), 0u);
    }
}

TEST_F(URLSessionTest, ADataTaskBodyOverTheLimitFails) {
    EXPECT_EQ(URLSessionConfiguration::defaultSessionConfiguration().maximumDataTaskBodyBytes,
              64u * 1024 * 1024);
    URLSessionConfiguration configuration;
    configuration.maximumDataTaskBodyBytes = 1000;
    struct Case {
        std::string path;
        bool fits;
    };
    for (const auto& [path, fits] : {Case{"/bytes/1000", true}, Case{"/bytes/1001", false},
                                     Case{"/chunked/1000", true}, Case{"/chunked/50000", false}}) {
        SCOPED_TRACE(path);
        const auto outcome = runDataTask(requestFor(address(path)), configuration);
        if (fits) {
            ASSERT_FALSE(outcome.error);
            EXPECT_EQ(outcome.data->size(), 1000u);
            continue;
        }
        ASSERT_TRUE(outcome.error);
        EXPECT_TRUE(hasURLErrorCode(*outcome.error, URLErrorCode::dataLengthExceedsMaximum))
            << outcome.error->localizedDescription;
        EXPECT_FALSE(outcome.data);
    }
}

TEST_F(URLSessionTest, ARequestsOwnAnswerCapHoldsBelowTheSessions) {
    for (const char* path : {"/bytes/1001", "/chunked/50000"}) {
        SCOPED_TRACE(path);
        URLRequest request = requestFor(address(path));
        request.maximumAnswerBytes = 1000;
        const auto outcome = runDataTask(request);
        ASSERT_TRUE(outcome.error);
        EXPECT_TRUE(hasURLErrorCode(*outcome.error, URLErrorCode::dataLengthExceedsMaximum))
            << outcome.error->localizedDescription;
    }
    URLRequest fits = requestFor(address("/bytes/1000"));
    fits.maximumAnswerBytes = 1000;
    EXPECT_FALSE(runDataTask(fits).error);
}

TEST_F(URLSessionTest, AHeaderLineTooLongToReadIsToldAsSuch) {
    const auto outcome = runDataTask(requestFor(address("/header/1048576")));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->localizedDescription, "The answer's header was too large to read");
    EXPECT_TRUE(hasURLErrorCode(*outcome.error, URLErrorCode::badServerResponse));
}

TEST_F(URLSessionTest, ABodyCutShortIsAFailure) {
    server.setDropAfterBodyBytes(100);
    const auto outcome = runDataTask(requestFor(address("/bytes/5000")));
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(hasURLErrorCode(*outcome.error, URLErrorCode::networkConnectionLost))
        << outcome.error->localizedDescription;
    EXPECT_FALSE(outcome.data);
    ASSERT_TRUE(outcome.response) << "the header fields had arrived";
    EXPECT_EQ(outcome.response->statusCode(), 200);
}

TEST(URLSessionSecurityTest, AServerWhoseCertificateIsNotTrustedIsRefused) {
    LocalHTTPSServer server;
    addTestRoutes(server);
    server.start();
    const auto refused = runDataTask(requestFor(server.baseURL() + "/bytes/10"));
    ASSERT_TRUE(refused.error);
    EXPECT_TRUE(hasURLErrorCode(*refused.error, URLErrorCode::serverCertificateUntrusted))
        << refused.error->localizedDescription;
    EXPECT_EQ(server.requestCount(), 0u);

    // Trusted, the same server answers, under either of its names.
    TemporaryFolder folder;
    writeTextFile(folder.file("authority.pem"), server.certificate().pem());
    URLSessionConfiguration trusting;
    trusting.certificateAuthorityFile = folder.file("authority.pem");
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        const auto answered = runDataTask(requestFor(server.baseURLWithHost(host) + "/bytes/10"), trusting);
        ASSERT_FALSE(answered.error) << answered.error->localizedDescription;
        EXPECT_TRUE(*answered.data == patternBytes(10));
    }
}

TEST(URLSessionSecurityTest, PlainHTTPGoesOnlyToThisMachine) {
    LocalHTTPServer elsewhere; // stands for another machine: a loopback address outside the allowed names
    addTestRoutes(elsewhere);
    elsewhere.start("127.0.0.2");
    LocalHTTPServer local;
    addTestRoutes(local);
    local.start();
    const std::string redirectToElsewhere =
        local.baseURL() + "/redirect?to=" + percentEncoded(elsewhere.baseURL() + "/echo");
    for (const std::string& address :
         {std::string("http://example.com/"), elsewhere.baseURL() + "/echo", redirectToElsewhere}) {
        SCOPED_TRACE(address);
        const auto outcome = runDataTask(requestFor(address));
        ASSERT_TRUE(outcome.error);
        EXPECT_TRUE(
            hasURLErrorCode(*outcome.error, URLErrorCode::appTransportSecurityRequiresSecureConnection))
            << outcome.error->localizedDescription;
    }
    EXPECT_EQ(elsewhere.requestCount(), 0u);
}

TEST(URLSessionSecurityTest, AddressesThatCannotBeLoadedFailWithoutARequest) {
    struct Case {
        std::string address;
        URLErrorCode code;
    };
    for (const auto& [address, code] : {Case{"not an address", URLErrorCode::badURL},
                                        Case{"ftp://127.0.0.1/file", URLErrorCode::unsupportedURL},
                                        Case{"file:///etc/passwd", URLErrorCode::unsupportedURL},
                                        Case{"https://user:s3cret@example.com/", URLErrorCode::badURL}}) {
        SCOPED_TRACE(address);
        const auto outcome = runDataTask(requestFor(address));
        ASSERT_TRUE(outcome.error);
        EXPECT_TRUE(hasURLErrorCode(*outcome.error, code)) << outcome.error->localizedDescription;
        EXPECT_EQ(outcome.error->localizedDescription.find("s3cret"), std::string::npos);
    }
}

TEST(URLSessionSecurityTest, AHeaderFieldThatCouldSplitTheRequestIsRefused) {
    LocalHTTPServer server;
    addTestRoutes(server);
    server.start();
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"X-Value", "a\r\nInjected: yes"}, {"X Name", "a"}, {"X-Nul", std::string("a\0b", 3)}}) {
        URLRequest request = requestFor(server.baseURL() + "/echo");
        request.setValue(value, name);
        const auto outcome = runDataTask(request);
        ASSERT_TRUE(outcome.error);
        EXPECT_TRUE(hasURLErrorCode(*outcome.error, URLErrorCode::badURL));
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

} // namespace
