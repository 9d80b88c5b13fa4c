/*
 * Checks how the HTTP core handles coded answer bodies against a local server whose /coded route
 * sends a fixed 5000-byte pattern in whatever coding the query names. Before each test the fixture
 * registers that route and starts the server, and coded builds the address. The first test runs
 * each coding through a data task. It expects either the plain bytes or a badServerResponse
 * refusal naming the coding, and it checks which Accept-Encoding and TE headers reached the
 * server. The second test checks that the declared size, the session's memory limit and a
 * request's own cap all count decoded bytes, so a small coded body that inflates hugely is
 * stopped.
 */
#include "HTTPCoreTestSupport.h"

#include "platform/foundation/RunLoop.h"
#include "platform/net/HTTPContentCoding.h"
#include "platform/net/URLError.h"
#include "support/TemporaryFolder.h"
#include "support/http/CodedBody.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Size of the plain body every coding wraps; decoded results are compared with patternBytes of
// this count.
constexpr std::size_t plainBytes = 5000;

// Returns the pattern bytes as a std::string, the form that codedBody and sendBody take.
std::string plainBody() {
    const Data bytes = patternBytes(plainBytes);
    return std::string(bytes.begin(), bytes.end());
}

// GET /coded?coding=C[&filler=N][&chunked=1]: the plain body in coding C as a server sends it: "gzip",
// "x-gzip", "deflate", "identity" and "gzip, gzip" (coded once per name) as Content-Encoding; "br" and
// "x-unheard-of" named over a body left as it is; "transfer-gzip" gzip'd under Transfer-Encoding. filler:
// blanks after the body inside the coding; chunked: no length, chunks.
void addCodedRoute(LocalHTTPServer& server) {
    server.route("GET", "/coded", [](const RecordedRequest& request, httplib::Response& response) {
        // Every request to this route must carry coding; it is read with no fallback.
        const std::string coding = request.queryItems.find("coding")->second;
        const auto filler = request.queryItems.find("filler");
        // Filler defaults to 0; with filler=8388608 the coded stream inflates to the 5000 pattern
        // bytes followed by that many blanks.
        const std::size_t fillerBytes = filler == request.queryItems.end() ? 0 : std::stoul(filler->second);
        std::string body = plainBody();
        std::string field = "Content-Encoding";
        // x-gzip and transfer-gzip get the same gzip stream as gzip; only the header naming them
        // differs.
        if (coding == "gzip" || coding == "x-gzip" || coding == "transfer-gzip") {
            body = codedBody(body, BodyCoding::gzip, fillerBytes);
        } else if (coding == "deflate") {
            body = codedBody(body, BodyCoding::deflate, fillerBytes);
        } else if (coding == "gzip, gzip") {
            // Coded twice, inner then outer, with no filler, so the client must undo both layers.
            // A name no branch matches (identity, br, x-unheard-of, "gzip, x-unheard-of") leaves
            // the body plain while the header still names it.
            body = codedBody(codedBody(body, BodyCoding::gzip), BodyCoding::gzip);
        }
        // transfer-gzip is named as "gzip" under Transfer-Encoding, and then no Content-Encoding
        // is sent.
        if (coding == "transfer-gzip") {
            response.set_header("Transfer-Encoding", "gzip");
        } else {
            response.set_header("Content-Encoding", coding);
        }
        // Any chunked item, whatever its value, picks chunked framing; without it the body goes
        // with its length.
        sendBody(response, std::move(body),
                 request.queryItems.count("chunked") > 0 ? BodyFraming::chunked : BodyFraming::length);
    });
}

class HTTPContentCodingTest : public testing::Test {
  protected:
    void SetUp() override {
        addCodedRoute(server);
        server.start();
    }
    std::string coded(const std::string& query) const { return server.baseURL() + "/coded?" + query; }

    LocalHTTPServer server;
    TemporaryFolder folder;
};

// Result of one download: the file's contents when a file was handed over, the failure if any, and
// whether the download folder held anything once the task ended.
struct DownloadOutcome {
    Data contents;
    std::optional<Error> error;
    bool fileLeft = false;
};

TEST_F(HTTPContentCodingTest, TheCodingsAskedForAreUndoneAndAnyOtherIsRefusedWithItsReason) {
    struct Case {
        std::string query;
        // "" when the plain body arrives; else a part of the refusal's text.
        std::string refusal;
    };
    // Names are percent-encoded in the query: gzip%2C%20gzip reaches the route as "gzip, gzip".
    const Case cases[] = {
        {"coding=gzip", ""},
        {"coding=x-gzip", ""},
        {"coding=deflate", ""},
        {"coding=identity", ""},
        {"coding=gzip%2C%20gzip", ""},
        {"coding=gzip&chunked=1", ""},
        {"coding=deflate&chunked=1", ""},
        // libcurl reads br, but it was not asked for.
        {"coding=br", "the coding \"br\", which was not asked for"},
        {"coding=x-unheard-of", "the coding \"x-unheard-of\", which was not asked for"},
        {"coding=gzip%2C%20x-unheard-of", "the coding \"x-unheard-of\""},
        {"coding=transfer-gzip", "the transfer coding \"gzip\", which was not asked for"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.query);
        // Cleared per case so that requestCount and requests().front() see only this case's
        // request.
        server.clearRequests();
        URLRequest request = requestFor(coded(testCase.query));
        // The core asks for what it reads, whatever a caller set.
        request.setValue("identity", "Accept-Encoding");
        // The assertions below expect TE dropped and Accept-Encoding replaced, so the
        // transfer-gzip answer arrives unasked.
        request.setValue("gzip", "TE");
        const auto outcome = runDataTask(request);

        ASSERT_EQ(server.requestCount(), 1u);
        const RecordedRequest received = server.requests().front();
        EXPECT_EQ(received.header("Accept-Encoding"), acceptedContentCodings);
        EXPECT_FALSE(received.hasHeader("TE"));
        // An empty refusal means success: no error and exactly the 5000 plain bytes.
        if (testCase.refusal.empty()) {
            ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription;
            EXPECT_TRUE(*outcome.data == patternBytes(plainBytes));
            continue;
        }
        ASSERT_TRUE(outcome.error);
        EXPECT_TRUE(hasURLErrorCode(*outcome.error, URLErrorCode::badServerResponse));
        EXPECT_NE(outcome.error->localizedDescription.find(testCase.refusal), std::string::npos)
            << outcome.error->localizedDescription;
        // A refusal hands over no data at all, not even the still-coded bytes.
        EXPECT_FALSE(outcome.data);
    }
}

TEST_F(HTTPContentCodingTest, EveryBoundHoldsTheDecodedBytes) {
    URLSessionConfiguration configuration;
    configuration.downloadDirectory = folder.path();
    // 100000 bytes: far above the 5000 plain bytes, far below the 8 MiB a bomb inflates to.
    configuration.maximumDataTaskBodyBytes = 100000;
    // Runs one download on a main-queue session, passing any declared length through
    // setDeclaredBodyBytes, and waits up to 20 s for its completion handler.
    const auto download = [&](const std::string& query, std::optional<std::uint64_t> declared) {
        DownloadOutcome outcome;
        bool ended = false;
        auto task = mainQueueSession(configuration)
                        ->downloadTaskWithRequest(requestFor(coded(query)), [&](const auto& file, const auto&,
                                                                                const auto& failure) {
                            if (file) outcome.contents = dataFromString(readTextFile(file->path()));
                            outcome.error = failure;
                            ended = true;
                        });
        task->setDeclaredBodyBytes(declared);
        task->resume();
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return ended; }, 20.0));
        // Read after the task ended, so a refused download is seen to leave the folder empty.
        outcome.fileLeft = !std::filesystem::is_empty(folder.path());
        return outcome;
    };
    // 8 * 1024 * 1024 = 8388608 blanks of filler, carried inside the coding.
    const std::size_t bomb = 8 * 1024 * 1024;

    // The coded body is shorter than the file: its Content-Length bounds nothing and tells no length.
    const auto whole = download("coding=gzip", std::nullopt);
    ASSERT_FALSE(whole.error) << whole.error->localizedDescription;
    EXPECT_TRUE(whole.contents == patternBytes(plainBytes));
    // Chunked deflate declared at 5000 bytes; the declaration matches the decoded length, so it
    // passes.
    const auto declared = download("coding=deflate&chunked=1", plainBytes);
    ASSERT_FALSE(declared.error) << declared.error->localizedDescription;
    EXPECT_TRUE(declared.contents == patternBytes(plainBytes));
    const auto answer = runDataTask(requestFor(coded("coding=gzip")), configuration);
    ASSERT_TRUE(answer.response);
    // A coded answer's Content-Length counts coded bytes, so the response reports no expected
    // length.
    EXPECT_EQ(answer.response->expectedContentLength(), HTTPURLResponse::unknownLength);

    // A few KB that inflate past the declared size, the memory limit, a request's own cap.
    for (const char* coding : {"gzip", "deflate"}) {
        SCOPED_TRACE(coding);
        const std::string query = std::string("coding=") + coding + "&filler=" + std::to_string(bomb);
        // Declared 5000, yet decoding yields 5000 + 8388608 bytes, so the download is refused and
        // leaves no file.
        const auto pastDeclared = download(query, plainBytes);
        ASSERT_TRUE(pastDeclared.error);
        EXPECT_TRUE(hasURLErrorCode(*pastDeclared.error, URLErrorCode::badServerResponse))
            << pastDeclared.error->localizedDescription;
        EXPECT_FALSE(pastDeclared.fileLeft);

        // The same bomb in memory under the session's 100000-byte limit: refused as
        // dataLengthExceedsMaximum with no data.
        const auto pastMemory = runDataTask(requestFor(coded(query)), configuration);
        ASSERT_TRUE(pastMemory.error);
        EXPECT_TRUE(hasURLErrorCode(*pastMemory.error, URLErrorCode::dataLengthExceedsMaximum))
            << pastMemory.error->localizedDescription;
        EXPECT_FALSE(pastMemory.data);

        URLRequest capped = requestFor(coded(query));
        // 5010 bytes leave room for the plain body but not the filler, so the request's own cap
        // stops it even under the default configuration.
        capped.maximumAnswerBytes = plainBytes + 10;
        const auto pastCap = runDataTask(capped);
        ASSERT_TRUE(pastCap.error);
        EXPECT_TRUE(hasURLErrorCode(*pastCap.error, URLErrorCode::dataLengthExceedsMaximum))
            << pastCap.error->localizedDescription;
    }
}

} // namespace
