#include "HTTPCoreTestSupport.h"

#include "platform/foundation/RunLoop.h"
#include "platform/net/URLError.h"
#include "support/TemporaryFolder.h"
#include "support/http/CodedBody.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

constexpr std::size_t wholeBytes = 5000;

std::string wholeBody() {
    const Data bytes = patternBytes(wholeBytes);
    return std::string(bytes.begin(), bytes.end());
}

// GET /partial?from=F&count=C[&coding=gzip][&chunked=1][&range=R]: status 206 with C bytes of the whole body
// from byte F (gzip'd with coding=gzip), without a length with chunked=1, and R as Content-Range ("sent":
// "bytes 0-(S-1)/S" of the S bytes as sent; none without range). Without from and count the route answers
// as a server does a request that asks for a range: the whole body, which the server cuts to that range.
void addPartialRoute(LocalHTTPServer& server) {
    server.route("GET", "/partial", [](const RecordedRequest& request, httplib::Response& response) {
        const auto item = [&](const std::string& name) {
            const auto found = request.queryItems.find(name);
            return found == request.queryItems.end() ? std::optional<std::string>() : found->second;
        };
        if (!item("from")) {
            response.set_content(wholeBody(), "application/octet-stream");
            return;
        }
        std::string body = wholeBody().substr(std::stoul(*item("from")), std::stoul(*item("count")));
        if (item("coding")) {
            body = codedBody(body, BodyCoding::gzip);
            response.set_header("Content-Encoding", "gzip");
        }
        response.status = 206;
        if (const auto range = item("range")) {
            response.set_header("Content-Range", *range != "sent"
                                                     ? *range
                                                     : "bytes 0-" + std::to_string(body.size() - 1) + "/" +
                                                           std::to_string(body.size()));
        }
        sendBody(response, std::move(body),
                 item("chunked").has_value() ? BodyFraming::chunked : BodyFraming::length);
    });
}

class HTTPPartialAnswerTest : public testing::Test {
  protected:
    void SetUp() override {
        addPartialRoute(server);
        server.start();
    }
    std::string partial(const std::string& query) const { return server.baseURL() + "/partial?" + query; }

    struct Landing {
        std::optional<Data> contents;
        std::optional<Error> error;
        bool fileLeft = false;
    };
    Landing download(const URLRequest& request) {
        URLSessionConfiguration configuration;
        configuration.downloadDirectory = folder.path();
        Landing landing;
        bool ended = false;
        mainQueueSession(configuration)
            ->downloadTaskWithRequest(request,
                                      [&](const auto& file, const auto&, const auto& failure) {
                                          if (file)
                                              landing.contents = dataFromString(readTextFile(file->path()));
                                          if (file) std::filesystem::remove(file->path());
                                          landing.error = failure;
                                          ended = true;
                                      })
            ->resume();
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return ended; }, 20.0));
        landing.fileLeft = !std::filesystem::is_empty(folder.path());
        return landing;
    }

    LocalHTTPServer server;
    TemporaryFolder folder;
};

// A 206 answering a request that asked for no range is the whole body only when its Content-Range says so
// and its body is that long; anything else is refused with its reason, in memory and on disk alike.
TEST_F(HTTPPartialAnswerTest, APartialAnswerToARequestForTheWholeIsTakenOnlyWhenItIsTheWhole) {
    struct Case {
        std::string query;
        // "" when the whole body arrives; "*" for a refusal told in any words; else a part of its text.
        std::string refusal;
    };
    const Case cases[] = {
        {"from=0&count=5000&range=bytes%200-4999%2F5000", ""},
        {"from=0&count=5000&range=bytes%200-4999%2F5000&chunked=1", ""},
        {"from=0&count=5000&range=BYTES%200-4999%2F5000", ""},
        // A coded body's range counts the coded bytes, which its Content-Length holds to.
        {"from=0&count=5000&coding=gzip&range=sent", ""},
        {"from=0&count=5000&coding=gzip&range=sent&chunked=1", "is coded without a Content-Length"},
        // A part: the first 100 bytes missing, as the server said; the total unknown; the head alone.
        {"from=100&count=4900&range=bytes%20100-4999%2F5000",
         "a part of it (status 206, Content-Range: bytes 100-4999/5000)"},
        {"from=0&count=5000&range=bytes%200-4999%2F*", "(status 206, Content-Range: bytes 0-4999/*)"},
        {"from=0&count=100&range=bytes%200-99%2F5000", "Content-Range: bytes 0-99/5000"},
        {"from=0&count=5000", "without saying which part"},
        {"from=0&count=5000&range=bytes%3D0-4999%2F5000", "Content-Range: bytes=0-4999/5000"},
        {"from=0&count=5000&range=bytes%200-4999%2F5000x", "Content-Range: bytes 0-4999/5000x"},
        {"from=0&count=5000&range=bytes%20-0-4999%2F5000", "Content-Range: bytes -0-4999/5000"},
        {"from=0&count=5000&range=bytes%200-4999%2F0", "Content-Range: bytes 0-4999/0"},
        // The range says whole, the body is not.
        {"from=0&count=4000&range=bytes%200-4999%2F5000",
         "has a Content-Length of 4000, not the whole length"},
        {"from=0&count=4000&range=bytes%200-4999%2F5000&chunked=1", "held 4000 bytes of the 5000"},
        {"from=0&count=5000&range=bytes%200-3999%2F4000&chunked=1", "*"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.query);
        const auto request = requestFor(partial(testCase.query));
        const auto inMemory = runDataTask(request);
        const auto onDisk = download(request);
        if (testCase.refusal.empty()) {
            ASSERT_FALSE(inMemory.error) << inMemory.error->localizedDescription;
            ASSERT_FALSE(onDisk.error) << onDisk.error->localizedDescription;
            EXPECT_TRUE(inMemory.data == patternBytes(wholeBytes));
            EXPECT_TRUE(onDisk.contents == patternBytes(wholeBytes));
            continue;
        }
        for (const std::optional<Error>& error : {inMemory.error, onDisk.error}) {
            ASSERT_TRUE(error);
            EXPECT_TRUE(hasURLErrorCode(*error, URLErrorCode::badServerResponse))
                << error->localizedDescription;
            if (testCase.refusal != "*") {
                EXPECT_NE(error->localizedDescription.find(testCase.refusal), std::string::npos)
                    << error->localizedDescription;
            }
        }
        EXPECT_FALSE(inMemory.data);
        EXPECT_FALSE(onDisk.contents);
        EXPECT_FALSE(onDisk.fileLeft);
    }
}

// A request that asks for a range gets the part it asked for.
TEST_F(HTTPPartialAnswerTest, ARequestThatAsksForARangeTakesThePart) {
    URLRequest request = requestFor(partial(""));
    request.setValue("bytes=100-", "Range");
    const auto outcome = runDataTask(request);
    ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription;
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.response->statusCode(), 206);
    const Data whole = patternBytes(wholeBytes);
    EXPECT_TRUE(outcome.data == Data(whole.begin() + 100, whole.end()));
}

} // namespace
